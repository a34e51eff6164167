// The room management dialog in alice's room against the fake room server (room_panes_fixture.h):
// its two closing buttons end the run without saving, whatever the pages hold, and the control
// bar deletes the dialog; the server receives no room properties (0x1022).
#include "room_panes_fixture.h"

#include "chat_test_pack.h"

#include "room/wnd_main_room.h"
#include "room/wnd_room_control.h"
#include "room/wnd_room_manager.h"

#include <QTest>
#include <QWidget>

#include <cstdlib>
#include <functional>

namespace {

extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }

using namespace roomtest;

class RoomManagerCloseTest : public RoomPanesTest {
protected:
    void SetUp() override
    {
        RoomPanesTest::SetUp();
        ASSERT_TRUE(m_folder.Load());
    }
    void TearDown() override
    {
        RoomPanesTest::TearDown();
        m_folder.Unload();
        ::unsetenv("ORMA_MSGBOX_SCRIPT");
    }

    // alice (level 4, rights 29 to 32) in room 3001, the entry's own microphone request answered.
    void EnterRoom()
    {
        Start();
        Enter();
        ASSERT_TRUE(Entered()) << m_server->Log();
        ASSERT_TRUE(WaitBodies(0x102B, 1)) << m_server->Log();
        ASSERT_TRUE(Wait([&] { return MicNews() >= 1; })) << m_server->Log();
        Fence();
    }

    static void Click(HWND parent, int id)
    {
        QWidget* w = plat::ui::WidgetForWindow(::GetDlgItem(parent, id));
        ASSERT_NE(w, nullptr) << id;
        QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
        plat::ui::PumpMessages();
    }
    // Clicks into the box `id` of the dialog's page `page` and types `text` at its end.
    static void Type(HWND dialog, int page, int id, const char* text)
    {
        const HWND box = ::GetDlgItem(::GetDlgItem(dialog, page), id);
        QWidget* w = plat::ui::WidgetForWindow(box);
        ASSERT_NE(w, nullptr) << id;
        QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
        QTest::keyClick(w, Qt::Key_End);
        QTest::keyClicks(w, text);
        plat::ui::PumpMessages();
    }

    // The module folder: the run folder's skins and the generated pack as it is.
    chattest::ProgramFolder m_folder{std::vector<std::string>{}};
};

TEST_F(RoomManagerCloseTest, CancelAndCloseSendNothingAndTheBarDeletesTheDialog)
{
    EnterRoom();
    // Every save question a page asks on a switch is answered No.
    ::setenv("ORMA_MSGBOX_SCRIPT", "no,no,no,no,no,no,no,no", 1);
    CWndRoomControl& bar = Inside(*m_frame).RoomWindow()->RoomControl();
    for (int button : {CWndRoomManager::kCancelButton, CWndRoomManager::kCloseButton}) {
        SCOPED_TRACE(button);
        bool ran = false;
        const int id = plat::ui::WhenModal(
            [&](HWND h) { return bar.RoomManagerDialog() && h == bar.RoomManagerDialog()->GetSafeHwnd(); },
            [&](HWND h) {
                ran = true;
                ASSERT_TRUE(plat::ui::PumpUntil([h] { return ::IsWindowVisible(h) != FALSE; }, 5000));
                // The room's name and its notice changed on their pages.
                Click(h, CWndRoomManager::kRadioProperty);
                Type(h, CWndRoomManager::kPropertyPageId, CWndTabPropertyMrg::kNameBox, "x");
                Click(h, CWndRoomManager::kRadioDeclare);
                Type(h, CWndRoomManager::kDeclarePageId, CWndTabDeclareMrg::kNoticeBox, "y");
                Click(h, button);
            });
        Click(bar.GetSafeHwnd(), CWndRoomControl::kManageButton);
        plat::ui::CancelWhenModal(id);
        EXPECT_TRUE(ran) << Text(2);
        EXPECT_EQ(bar.RoomManagerDialog(), nullptr);
        // Whatever the dialog sent has reached the server before the fence's request.
        Fence();
        EXPECT_TRUE(Bodies(0x1022).empty()) << m_server->Log();
    }
}

}  // namespace
