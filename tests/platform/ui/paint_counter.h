// Counts the Qt paint events a widget gets while the counter lives: a control that settles after
// one paint gets none while the program idles.
#pragma once

#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include "platform/ui/ui_loop.h"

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

// Lets what a paint asked of Qt settle: pumps until the widget has gone a fifth of a second without
// a paint, for at most five seconds. A loaded machine may deliver a late expose well after the
// paint; a widget that keeps repainting itself never gets quiet, and the caller's count shows it.
inline bool SettlePaints(QWidget* widget)
{
    for (int round = 0; round < 25; ++round) {
        PaintCounter counter(widget);
        plat::ui::PumpUntil([] { return false; }, 200);
        if (counter.paints == 0) return true;
    }
    return false;
}
