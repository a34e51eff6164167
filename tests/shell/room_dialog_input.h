// What the room dialogs' tests share: a member's clicks on a dialog's controls, the windows and
// texts they read back, and the MD5 digest (by OpenSSL) the member pages' addresses carry.
#pragma once

#include "platform/base/text.h"
#include "platform/ui/ui_loop.h"
#include "platform/ui/window_internal.h"

#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>
#include "md5_hex.h"

#include <string>

namespace roomtest {

// The Qt widget of a dialog's control, or null.
inline QWidget* Widget(HWND parent, UINT id)
{
    const HWND child = ::GetDlgItem(parent, static_cast<int>(id));
    return child ? plat::ui::WidgetForWindow(child) : nullptr;
}

// A real click in the middle of a window.
inline void ClickWindow(HWND w)
{
    QWidget* widget = plat::ui::WidgetForWindow(w);
    ASSERT_NE(widget, nullptr);
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
    plat::ui::PumpMessages();
}

// A real click in the middle of a dialog's control.
inline void Click(HWND parent, UINT id)
{
    QWidget* w = Widget(parent, id);
    ASSERT_NE(w, nullptr) << id;
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
    plat::ui::PumpMessages();
}

inline std::string WindowText(HWND w)
{
    const int n = GetWindowTextLengthW(w);
    std::u16string text(static_cast<std::size_t>(n) + 1, u'\0');
    GetWindowTextW(w, text.data(), n + 1);
    text.resize(static_cast<std::size_t>(n));
    return plat::Utf16ToUtf8(text);
}

// The visible top-level popup whose window class starts with `word` and a space.
inline HWND ShownPopup(const std::string& word)
{
    for (HWND top : plat::ui::detail::TopLevelWindows()) {
        char16_t name[128] = {};
        ::GetClassNameW(top, name, 128);
        const std::string cls = plat::Utf16ToUtf8(name);
        if (::IsWindowVisible(top) && cls.compare(0, word.size() + 1, word + " ") == 0 &&
            plat::ui::WidgetForWindow(top))
            return top;
    }
    return nullptr;
}

using testsupport::Md5Hex;

}  // namespace roomtest
