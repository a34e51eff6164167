// Shared set-up of the owner-drawn menu tests: the application, a menu whose records a test can
// reach, a window object that owns the menu and logs the commands it gets, and pixel helpers.
#pragma once

#include "qt_start.h"

#include "platform/ui/cwnd.h"
#include "platform/ui/menu.h"
#include "platform/ui/ui_loop.h"
#include "platform/ui/window_internal.h"
#include "skinui/menu_ex.h"

#include <QApplication>
#include <QWidget>

#include <algorithm>
#include <vector>

namespace menutest {

inline QApplication& App() { return testsupport::StartQt("orma-menu-test"); }

// A CMenuEx whose records a test can hand to DrawItem and MeasureItem directly.
class OpenMenuEx : public CMenuEx {
public:
    tagMENUITEM* Record(std::size_t i) const { return i < m_items.size() ? m_items[i].get() : nullptr; }
    std::size_t RecordCount() const { return m_items.size(); }
};

// A window object that owns menus and keeps the command ids it gets (WM_COMMAND's low word).
class OwnerWnd : public CWnd {
public:
    static const char16_t* ClassName()
    {
        static bool done = false;
        if (!done) {
            done = true;
            WNDCLASSW wc{};
            wc.lpfnWndProc = &DefWindowProcW;
            wc.lpszClassName = u"OrmaMenuOwner";
            RegisterClassW(&wc);
        }
        return u"OrmaMenuOwner";
    }
    BOOL Make(int x, int y, int w, int h)
    {
        return CreateEx(0, ClassName(), u"owner", WS_POPUP | WS_VISIBLE, x, y, w, h, nullptr, 0);
    }
    void OnCommandId(UINT id) { commands.push_back(id); }
    std::vector<UINT> commands;

    DECLARE_MESSAGE_MAP()
};

// (Each test program includes this header from one source file.)
BEGIN_MESSAGE_MAP(OwnerWnd, CWnd)
ON_COMMAND_RANGE(0, 0xFFFF, OnCommandId)
END_MESSAGE_MAP()

inline COLORREF Pixel(const QImage& img, int x, int y)
{
    const QRgb p = img.pixel(x, y);
    return RGB(qRed(p), qGreen(p), qBlue(p));
}

// Where item `position` of a showing menu is, as the menu placed it: on the screen, in the
// client area of the popup that shows it (its pictures) and in that popup's widget (its mouse
// events). An empty rectangle when the menu is not showing.
inline RECT ScreenItem(HMENU menu, UINT position)
{
    RECT r{};
    GetMenuItemRect(nullptr, menu, position, &r);
    return r;
}
inline RECT ClientItem(HWND popup, HMENU menu, UINT position)
{
    const RECT r = ScreenItem(menu, position);
    POINT topLeft{r.left, r.top};
    POINT bottomRight{r.right, r.bottom};
    ScreenToClient(popup, &topLeft);
    ScreenToClient(popup, &bottomRight);
    return RECT{topLeft.x, topLeft.y, bottomRight.x, bottomRight.y};
}
inline QPoint WidgetMiddle(HWND popup, HMENU menu, UINT position)
{
    const RECT r = ScreenItem(menu, position);
    return plat::ui::WidgetForWindow(popup)->mapFromGlobal(QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2));
}

}  // namespace menutest
