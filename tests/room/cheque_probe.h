// The cheque dialog as a member meets it in tests: finding the one that shows, reading its
// controls and typing into an edit with real input.
#pragma once

#include "platform/ui/ui_loop.h"
#include "platform/ui/window_internal.h"
#include "room/wnd_check.h"

#include <QString>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <string>

namespace chequetest {

// The cheque dialog that shows now (a top-level window with the amount edit), or null.
inline HWND ChequeShown()
{
    for (HWND h : plat::ui::detail::TopLevelWindows())
        if (IsWindowVisible(h) && GetDlgItem(h, CWndCheck::kAmountEdit) && GetDlgItem(h, CWndCheck::kReceiverText))
            return h;
    return nullptr;
}

inline std::u16string TextOf(HWND dialog, int id)
{
    char16_t text[128] = {};
    GetWindowTextW(GetDlgItem(dialog, id), text, 128);
    return text;
}

// An edit's text replaced as a member does it: a click into it, the old text deleted, the new
// one typed.
inline void TypeInto(HWND edit, const std::string& text)
{
    QWidget* w = plat::ui::WidgetForWindow(edit);
    ASSERT_NE(w, nullptr);
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
    QTest::keyClick(w, Qt::Key_End);
    for (int i = 0; i < 16; ++i) QTest::keyClick(w, Qt::Key_Backspace);
    QTest::keyClicks(w, QString::fromStdString(text));
    plat::ui::PumpMessages();
}

}  // namespace chequetest
