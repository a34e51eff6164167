// A tray host and real pointer clicks for tests under Xvfb: trayer takes tray icons in, xdotool
// moves the pointer and clicks through the X server.
#pragma once

#include "platform/base/wintypes.h"
#include "platform/ui/ui_loop.h"

#include <QProcess>
#include <QString>
#include <QStringList>

#include <functional>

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

// Runs xdotool with `args`; true when it did its work. The X server has the events when it returns.
inline bool Xdotool(const QStringList& args) { return QProcess::execute(QStringLiteral("xdotool"), args) == 0; }

// The icon's place once it holds still (the same place on two looks a quarter second apart). A
// host that has just taken an icon in may still grow to its icons and realign, so the place first
// reported can be stale for a moment.
inline bool SettledPlace(const std::function<bool(RECT*)>& where, RECT* out)
{
    RECT at{};
    RECT before{-1, -1, -1, -1};
    for (int look = 0; look < 40; ++look) {
        if (!plat::ui::PumpUntil([&] { return where(&at); }, 10000)) return false;
        if (at.left == before.left && at.top == before.top && at.right == before.right && at.bottom == before.bottom)
            break;
        before = at;
        plat::ui::PumpUntil([] { return false; }, 250);
    }
    *out = at;
    return true;
}

// Clicks the middle of the icon where `where` reports it until `seen` holds. A click on a stale
// place lands beside the icon and reaches nobody; the icon is looked up again and clicked once more.
inline bool ClickIconUntil(const std::function<bool(RECT*)>& where, int button, const std::function<bool()>& seen,
                           int tries = 4)
{
    for (int i = 0; i < tries; ++i) {
        RECT at{};
        if (!SettledPlace(where, &at)) return false;
        if (!ClickAt((at.left + at.right) / 2, (at.top + at.bottom) / 2, button)) return false;
        if (plat::ui::PumpUntil(seen, 5000)) return true;
    }
    return false;
}

}  // namespace tray_test
