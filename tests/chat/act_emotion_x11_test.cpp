// The action-emoticon picker on a real X server (run under xvfb-run, no window manager), driven by
// real X input (XTest at screen positions): once its add dialog has run, a click into another of
// the program's windows still puts the picker away, as it does before the dialog ever ran.
#include "chat/act_emotion_catalog.h"
#include "chat/act_emotion_viewer.h"
#include "chat/add_action.h"
#include "chat/emotion_loader.h"

#include "act_emotion_folder.h"
#include "client_start.h"
#include "xtest_input.h"

#include "platform/base/files.h"
#include "platform/base/text.h"
#include "platform/respack/resource_mrg.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/ui_loop.h"
#include "platform/ui/window_internal.h"

#include <QGuiApplication>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <utility>
#include <string>

extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig\nleak:libX11\nleak:libxcb\nleak:libQt6XcbQpa\nleak:libdbus\nleak:libEGL\nleak:libGLX\n";
}

namespace {

using acttest::FindTopLevel;
using acttest::TextOf;

POINT CentreOnScreen(HWND h)
{
    RECT r{};
    GetWindowRect(h, &r);
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

class ActEmotionX11Test : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(testsupport::StartSkinnedQt("act-emotion-x11-test")); }

    void SetUp() override
    {
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"))
            << "run under xvfb-run with QT_QPA_PLATFORM=xcb";
        ASSERT_TRUE(m_input.Available()) << "the X server has no XTest extension";
        ASSERT_NO_FATAL_FAILURE(m_pack.Make("orma-act-x11"));
        std::ofstream(m_pack.Pictures() / "actemotions.ini", std::ios::binary)
            << acttest::Catalogue(kFirstOwnActSection - 1, "emotion_num=16");
        plat::ui::SetMessageBoxHook([](const plat::ui::MessageBoxCall&) { return IDOK; });
        // The owner stands for the room: the window a member clicks into beside the picker.
        m_owner.CreateEx(0, nullptr, u"owner", WS_POPUP | WS_VISIBLE, 20, 20, 200, 120, nullptr, 0);
        ASSERT_TRUE(Exposed(m_owner.GetSafeHwnd()));
        m_owner.SetFocus();
        ASSERT_TRUE(HasXFocus(m_owner.GetSafeHwnd())) << "the owner never got the focus";
    }

    void TearDown() override
    {
        m_picker.reset();
        if (m_owner.GetSafeHwnd()) m_owner.DestroyWindow();
        plat::ui::PumpMessages();
        plat::ui::FlushDestroyedWidgets();
        plat::ui::SetMessageBoxHook(nullptr);
        m_pack.Remove();
    }

    bool Until(const std::function<bool()>& done, int ms = 10000)
    {
        return plat::ui::PumpUntil(
            [&] {
                m_input.Sync();
                return done();
            },
            ms);
    }
    // Until the server shows the window.
    bool Exposed(HWND top)
    {
        QWidget* w = plat::ui::WidgetForWindow(top);
        return w && Until([&] { return w->windowHandle() && w->windowHandle()->isExposed(); });
    }
    // Until the X server has given the window the input focus and Qt has heard of it.
    bool HasXFocus(HWND top)
    {
        QWidget* w = plat::ui::WidgetForWindow(top);
        return w && Until([&] { return QGuiApplication::focusWindow() == w->windowHandle(); });
    }
    void ClickOn(HWND h)
    {
        const POINT c = CentreOnScreen(h);
        m_input.Click(c.x, c.y);
    }

    // The picker as the chat bar makes it, shown right of the owner with the focus, as the bar's
    // button opens it; the X server has given it the focus before the member acts.
    void OpenPicker()
    {
        m_picker = std::make_unique<CActEmotionViewer>(&m_owner);
        ASSERT_TRUE(m_picker->CreatePicker(&m_owner));
        CEmotionLoader loader;
        ASSERT_TRUE(loader.SetIniPath(kActEmotionIniPath));
        ASSERT_TRUE(loader.LoadActEmotions());
        for (std::size_t i = 0; i < loader.ActEmotions().size(); ++i)
            m_picker->AddItem(loader.ActEmotions()[i], i < 20);
        m_picker->SetWindowPos(nullptr, 300, 60, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        // A focus change the server reports late (the owner's, from the set-up) can still put a
        // picker just opened away: the member opens it once more, as he would click its button
        // again.
        for (int attempt = 0; attempt < 3; ++attempt) {
            if (attempt) std::fprintf(stderr, "the picker went as it opened; it is opened again\n");
            m_picker->ShowWindow(SW_SHOW);
            m_picker->SetFocus();
            ASSERT_TRUE(Exposed(Picker()));
            ASSERT_TRUE(HasXFocus(Picker())) << "the picker never got the focus";
            if (IsWindowVisible(Picker()) && GetFocus() == Picker()) break;
        }
    }
    HWND Picker() const { return m_picker->GetSafeHwnd(); }

    CWnd m_owner;
    std::unique_ptr<CActEmotionViewer> m_picker;
    acttest::ActEmotionFolder m_pack;
    xtest::XTestInput m_input;
};

TEST_F(ActEmotionX11Test, AClickIntoTheRoomHidesThePickerBeforeAndAfterItsAddDialog)
{
    struct Case {
        const char* what;
        UINT closeWith;  // 0: the dialog does not run
        int count;       // the picker's entries afterwards
    };
    const Case cases[] = {
        {"the dialog never ran", 0, 16},
        {"an entry added", kAddActionAdd, 17},
        {"the dialog cancelled", kAddActionCancel, 17},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OpenPicker();
        ASSERT_TRUE(IsWindowVisible(Picker()));
        if (c.closeWith) {
            // The dialog runs modally inside the click's handling: it is driven from a timer of
            // that run, once it shows.
            bool driving = false;
            bool done = false;
            QTimer poll;
            poll.setInterval(20);
            QObject::connect(&poll, &QTimer::timeout, [&] {
                const HWND dialog = driving ? nullptr : FindTopLevel(u"SKINDIALOG");
                if (!dialog) return;
                driving = true;
                poll.stop();
                EXPECT_TRUE(Exposed(dialog));
                for (const auto& [id, text] : {std::pair<UINT, std::string>{kAddActionFirstEdit, "hug"},
                                              std::pair<UINT, std::string>{kAddActionSecondEdit, "you"}}) {
                    const HWND edit = GetDlgItem(dialog, id);
                    ClickOn(edit);
                    EXPECT_TRUE(Until([&] { return GetFocus() == edit; }));
                    EXPECT_TRUE(m_input.Type(text));
                    EXPECT_TRUE(Until([&] { return TextOf(edit) == plat::Utf8ToUtf16(text); }));
                }
                ClickOn(GetDlgItem(dialog, c.closeWith));
                done = true;
            });
            poll.start();
            ClickOn(GetDlgItem(Picker(), kActAddButton));
            // Evaluated between the outer loop's events, that is once the click's handling (and
            // the dialog's run in it) is over.
            ASSERT_TRUE(Until([&] { return done && FindTopLevel(u"SKINDIALOG") == nullptr; }, 30000));
            ASSERT_TRUE(IsWindowVisible(Picker()));
            EXPECT_EQ(m_picker->Count(), c.count);
        }
        ClickOn(m_owner.GetSafeHwnd());
        EXPECT_TRUE(Until([&] { return !IsWindowVisible(Picker()); })) << "the picker stays up";
        // The room has the focus again before the next case opens its picker.
        ASSERT_TRUE(HasXFocus(m_owner.GetSafeHwnd()));
        m_picker.reset();
        plat::ui::PumpMessages();
    }
}

}  // namespace
