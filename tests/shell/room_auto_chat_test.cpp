// The member's automatic chat lines as preset phrases, against the fake servers (a separate
// process) over a test pack with a level that has the management right 29 and the phrase right 32
// but neither 30 nor 31: the chat input's phrase menu offers the stored lines through the real
// frame, a chosen one reaches the room server, and its editing item opens the room management
// dialog on the automatic-chat page.
#include "room_test_fixture.h"

#include "chat_test_pack.h"
#include "chat_test_support.h"

#include "app/local_database.h"
#include "room/auto_chat_table.h"
#include "chat/chat_window.h"
#include "chat/wnd_chat_input.h"
#include "platform/ui/controls/combo_box.h"
#include "platform/ui/framework_controls.h"
#include "platform/ui/menu.h"
#include "platform/ui/ui_loop.h"
#include "room/wnd_main_room.h"
#include "room/wnd_room_control.h"
#include "room/wnd_room_manager.h"
#include "room/wnd_tab_chat_mrg.h"
#include "session/room_object.h"
#include "session/user_object.h"

#include <QTest>

#include <string>
#include <vector>

namespace {

extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }

using namespace roomtest;

// Level 150: the pack's room manager (4) without the declaration and member-list rights.
constexpr int kPhraseLevel = 150;
std::string PhraseLevelSql()
{
    return "INSERT INTO levels SELECT 150, '自动发言', title, sort, listed, quota, picture, icon1, icon2 FROM levels "
           "WHERE level = 4;"
           "INSERT INTO rights SELECT 150, right_no, value, target FROM rights WHERE level = 4 AND right_no NOT IN "
           "(30, 31);";
}

class AutoChatPhrases : public RoomEntryTest {
protected:
    void SetUp() override
    {
        RoomEntryTest::SetUp();
        ASSERT_TRUE(m_folder.Load());
    }
    void TearDown() override
    {
        CLocalDatabase::GetInstance()->Close();
        RoomEntryTest::TearDown();
        m_folder.Unload();
    }

    CWndMainRoom* RoomWindow() { return Inside(*m_frame).RoomWindow(); }
    CWndChatWindow* Chat() { return RoomWindow() ? RoomWindow()->ChatWindow() : nullptr; }
    CWndChatInput* Bar() { return Chat() ? Chat()->GetChatInput() : nullptr; }

    void ClickBar(UINT id)
    {
        QWidget* w = plat::ui::WidgetForWindow(::GetDlgItem(Bar()->GetSafeHwnd(), static_cast<int>(id)));
        ASSERT_NE(w, nullptr) << id;
        QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
        plat::ui::PumpMessages();
    }
    // Opens the phrase menu (the send button with an empty box) and runs `act` in it.
    void InPhraseMenu(const std::function<void(QWidget*)>& act)
    {
        chattest::WhenMenuOpens when([&] { act(plat::ui::WidgetForWindow(plat::ui::OpenMenuWindows().front())); });
        ClickBar(CWndChatInput::kSendButton);
        plat::ui::PumpMessages();
        ASSERT_TRUE(when.Ran());
    }

    chattest::ProgramFolder m_folder{{chattest::TestPackSql(), PhraseLevelSql()}};
};

TEST_F(AutoChatPhrases, TheStoredLinesAreOfferedSentAndEditedOnTheirPage)
{
    // Alice's lines as the phrase page stores them, another member's row beside them.
    const std::string db = m_folder / "omlocal.db";
    std::string own = "1001,3001,0";
    for (int i = 1; i <= 20; ++i) own += i == 2 ? ",'早上好'" : i == 7 ? ",'it''s me'" : i == 20 ? ",'晚安'" : ",''";
    std::string other = "1002,3001,0,'别人的'";
    for (int i = 2; i <= 20; ++i) other += ",''";
    ASSERT_EQ(std::system(("sqlite3 '" + db + "' \"" + plat::Utf16ToUtf8(autochat::kCreateStatement) +
                           "; INSERT INTO Tab_Automatic_Chat VALUES (" + own +
                           "); INSERT INTO Tab_Automatic_Chat VALUES (" + other + ");\"")
                              .c_str()),
              0);
    Start({"account alice/level=" + std::to_string(kPhraseLevel)});
    Enter();
    ASSERT_TRUE(Entered()) << m_server->Log();
    ASSERT_NE(Bar(), nullptr);
    CLocalDatabase::GetInstance()->Open(plat::Utf8ToUtf16(db).c_str());

    // The menu offers the lines in column order, then the editing item.
    std::vector<std::u16string> offered;
    InPhraseMenu([&](QWidget* menu) {
        for (UINT id = 2014; id <= 2040; ++id) {
            tagMENUITEM info;
            if (Bar()->PhraseMenu().GetItemInfo(id, info)) offered.push_back(info.text);
        }
        tagMENUITEM edit;
        EXPECT_TRUE(Bar()->PhraseMenu().GetItemInfo(2013, edit));
        EXPECT_EQ(edit.text, u"编辑预存聊天内容");
        QTest::keyClick(menu, Qt::Key_Escape);
    });
    EXPECT_EQ(offered, (std::vector<std::u16string>{u"早上好", u"it's me", u"晚安"}));

    // A chosen line goes to the room at once.
    m_clock.Advance(5000);
    const std::size_t before = Bodies(0x102E).size();
    InPhraseMenu([](QWidget* menu) {
        QTest::keyClick(menu, Qt::Key_Down);
        QTest::keyClick(menu, Qt::Key_Down);
        QTest::keyClick(menu, Qt::Key_Return);
    });
    ASSERT_TRUE(WaitBodies(0x102E, before + 1)) << m_server->Log();
    const std::string body = Bodies(0x102E).back();
    ASSERT_EQ(body.size(), 1424u);
    const std::string field = body.substr(16, 1400);
    const std::string text = field.substr(0, field.find('\0'));
    const std::string line = "it's me";
    ASSERT_GE(text.size(), line.size());
    EXPECT_EQ(text.substr(text.size() - line.size()), line) << text;

    // The editing item opens the management dialog on the automatic-chat page, its list holding
    // the lines; the dialog's cancel button closes it.
    bool onPage = false;
    std::vector<std::u16string> listed;
    plat::ui::WhenModal(
        [this](HWND hwnd) {
            CWndRoomManager* dialog = RoomWindow()->RoomControl().RoomManagerDialog();
            return dialog && dialog->GetSafeHwnd() == hwnd;
        },
        [&](HWND hwnd) {
            CWndRoomManager* dialog = RoomWindow()->RoomControl().RoomManagerDialog();
            CWndTabChatMrg& page = dialog->ChatPage();
            auto* radio = dynamic_cast<CButton*>(dialog->GetDlgItem(CWndRoomManager::kRadioAutoChat));
            onPage = ::IsWindowVisible(page.GetSafeHwnd()) && radio && radio->GetCheck() == BST_CHECKED;
            if (auto* list = dynamic_cast<CComboBox*>(page.GetDlgItem(CWndTabChatMrg::kLineList))) {
                for (int i = 0; i < list->GetCount(); ++i) {
                    std::u16string item;
                    list->GetLBText(i, item);
                    listed.push_back(item);
                }
            }
            QWidget* cancel = plat::ui::WidgetForWindow(::GetDlgItem(hwnd, 1129));
            ASSERT_NE(cancel, nullptr);
            QTest::mouseClick(cancel, Qt::LeftButton, {}, cancel->rect().center());
        });
    InPhraseMenu([](QWidget* menu) {
        QTest::keyClick(menu, Qt::Key_Up);
        QTest::keyClick(menu, Qt::Key_Return);
    });
    ASSERT_TRUE(Wait([&] { return onPage || !listed.empty(); })) << m_server->Log();
    EXPECT_TRUE(onPage);
    EXPECT_EQ(listed, (std::vector<std::u16string>{u"早上好", u"it's me", u"晚安"}));
    EXPECT_TRUE(Wait([&] { return plat::ui::ModalWindows().empty(); }));
}

}  // namespace
