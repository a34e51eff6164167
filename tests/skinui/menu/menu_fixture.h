// Shared set-up of the owner-drawn menu tests: the application, a menu whose records a test can
// reach, a window object that owns the menu and logs the commands it gets, and pixel helpers.
#pragma once

#include "platform/ui/cwnd.h"
#include "platform/ui/menu.h"
#include "platform/ui/ui_loop.h"
#include "platform/ui/window_internal.h"
#include "skinui/menu_ex.h"

#include <QApplication>

#include <algorithm>
#include <vector>

namespace menutest {

inline QApplication& App()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "orma-menu-test";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    plat::ui::InstallMessagePump();
    return *app;
}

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

// The height of an item of the default font: the 15-pixel icon cell, or the font's line when it
// is taller, plus the text's 4-pixel top.
inline int ItemHeight()
{
    HDC dc = GetDC(nullptr);
    SIZE size{};
    GetTextExtentPoint32W(dc, u"显", 1, &size);
    ReleaseDC(nullptr, dc);
    return std::max(15, static_cast<int>(size.cy)) + 4;
}

}  // namespace menutest
