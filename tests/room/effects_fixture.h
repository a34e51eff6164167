// What the effect popup tests share: one application per process with the message pump, a
// registered class for the room window the popups open over, that window shown as a popup, and
// the manual process clock the popups' timers run on.
#pragma once

#include "qt_start.h"

#include "platform/base/clock.h"
#include "platform/ui/ui_loop.h"
#include "platform/ui/window_internal.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace room_test {

class EffectsFixture : public ::testing::Test {
protected:
    // Once per test program: the application named `appName`, and the parent window's class
    // painted with `background`.
    static void StartApplication(const char* appName, const char16_t* parentClass, HBRUSH background)
    {
        testsupport::StartQt(appName);
        WNDCLASSW wc{};
        wc.lpfnWndProc = DefWindowProcW;
        wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        wc.hbrBackground = background;
        wc.lpszClassName = parentClass;
        RegisterClassW(&wc);
    }
    // The room window, a visible popup at `screenRect`.
    bool CreateParent(const char16_t* parentClass, const CRect& screenRect)
    {
        return parent.CreateEx(0, parentClass, u"room", WS_POPUP | WS_VISIBLE, screenRect, nullptr, 0);
    }
    void TearDown() override
    {
        if (parent.GetSafeHwnd()) parent.DestroyWindow();
        plat::ui::FlushDestroyedWidgets();
    }
    void Tick(std::uint64_t ms)
    {
        clock.Advance(ms);
        plat::ui::PumpMessages();
    }

    plat::ManualClock clock;
    plat::ScopedClock scopedClock{clock};
    CWnd parent;
};

}  // namespace room_test
