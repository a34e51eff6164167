// Counts the Qt paint events a widget gets while the counter lives: a control that settles after
// one paint gets none while the program idles.
#pragma once

#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QWidget>

class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget* widget) : m_widget(widget) { widget->installEventFilter(this); }
    ~PaintCounter() override
    {
        if (m_widget) m_widget->removeEventFilter(this);
    }
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint) ++paints;
        return false;
    }

private:
    QPointer<QWidget> m_widget;
};
