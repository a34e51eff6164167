// A tray host and real pointer clicks for tests under Xvfb: trayer takes tray icons in, xdotool
// moves the pointer and clicks through the X server.
#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

namespace tray_test {

// trayer along the screen's bottom edge, as small as its icons; stopped with the object.
class TrayHost {
public:
    ~TrayHost()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.terminate();
            m_process.waitForFinished(5000);
        }
    }
    bool Start()
    {
        m_process.start(QStringLiteral("trayer"),
                        {QStringLiteral("--edge"), QStringLiteral("bottom"), QStringLiteral("--align"),
                         QStringLiteral("right"), QStringLiteral("--widthtype"), QStringLiteral("request")});
        return m_process.waitForStarted(5000);
    }

private:
    QProcess m_process;
};

// Moves the pointer to (x, y) and clicks the button there (1 left, 3 right); the server takes the
// two in order.
inline bool ClickAt(int x, int y, int button)
{
    return QProcess::execute(QStringLiteral("xdotool"),
                             {QStringLiteral("mousemove"), QString::number(x), QString::number(y),
                              QStringLiteral("click"), QString::number(button)}) == 0;
}

}  // namespace tray_test
