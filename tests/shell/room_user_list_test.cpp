// Other members arriving in and leaving alice's open room, as the fake room server announces
// them: their rows in the real room window's user list, and the lines of their leaving.
#include "room_pack_fixture.h"

#include "chat_test_support.h"
#include "chat_view_probe.h"

#include "app/skin_colors.h"
#include "chat/chat_window.h"
#include "chat/wnd_chat_input.h"
#include "chat/wnd_user_list.h"
#include "room/wnd_main_room.h"

#include <QTest>

#include <fstream>
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace {

extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }

using namespace roomtest;

// Bob and carol enter once alice has asked for the three id lists; at alice's first keep-alive
// (ten seconds in) bob leaves and a manager's kick takes carol out. Their nicknames carry markup.
constexpr char kScript[] = "on 0x104A 3\n"
                           "arrive event=3001 user=1003 nick=bob%3Cb%3E%26 level=2 deco=0xFF0000\n"
                           "arrive event=3001 user=1004 nick=c%3Ci%3Ed level=2\n"
                           "on 0x1004 1\n"
                           "leave user=1003 event=3001\n"
                           "kick room=3001 detail=1001 user=1004 reason=1\n";

// The chat input bar's target list as the member sees it: the user id of each entry, with the
// selected entry's text.
struct Targets {
    std::vector<std::int32_t> ids;
    std::int32_t selected = -1;
    std::u16string selectedText;
};

Targets TargetsOf(CWndChatWindow* chat)
{
    Targets out;
    CWndChatInput* bar = chat ? chat->GetChatInput() : nullptr;
    auto* combo = bar ? dynamic_cast<CComboBox*>(bar->GetDlgItem(CWndChatInput::kTargetCombo)) : nullptr;
    if (!combo) return out;
    for (int i = 0; i < combo->GetCount(); ++i) out.ids.push_back(static_cast<std::int32_t>(combo->GetItemData(i)));
    const int selected = combo->GetCurSel();
    if (selected >= 0) {
        out.selected = static_cast<std::int32_t>(combo->GetItemData(selected));
        combo->GetLBText(selected, out.selectedText);
    }
    return out;
}

class RoomUserListTest : public RoomWithPackTest {
protected:
    CWndUserList& List() { return *Inside(*m_frame).RoomWindow()->UserList(); }
    int RowOf(std::uint32_t id) { return List().AllList().FindUserItem(id); }
    chattest::PageDiv PublicPane()
    {
        return chattest::PaneBody(*Inside(*m_frame).RoomWindow()->ChatWindow()->GetPublicPane());
    }
    std::u16string AllCaption() { return List().GetDlgItem(CWndUserList::kAllTab)->GetWindowText(); }
};

TEST_F(RoomUserListTest, ArrivalsGetTheirRowsAndDeparturesTakeThemAwayWithTheirLines)
{
    const std::string script = m_dir + "/script.txt";
    std::ofstream(script) << kScript;
    // The skin's colours, as the client reads them once logged in (the list's bands among them).
    LoadSkinColorsFromResMrg();
    Start({"room/script=" + script});
    Enter();
    ASSERT_TRUE(Entered()) << m_server->Log();
    ASSERT_NE(Inside(*m_frame).RoomWindow()->UserList(), nullptr);

    // The arrivals, and the room's list as the room window refills it from the room's table.
    ASSERT_TRUE(Wait([&] { return RowOf(1003) >= 0 && RowOf(1004) >= 0 && RowOf(1001) >= 0; })) << m_server->Log();
    CSkinUserListCtrl& rows = List().AllList().List();
    EXPECT_EQ(rows.GetItemText(RowOf(1003), 2), u"bob<b>&");

    // A click on bob's row: the list tells the frame, the frame makes him the room's target and
    // the chat input's.
    CWndChatWindow* chat = Inside(*m_frame).RoomWindow()->ChatWindow();
    m_frame->MoveWindow(0, 0, 1000, 800, TRUE);  // a list tall enough to show every row
    plat::ui::PumpMessages();
    RECT cell{};
    ASSERT_TRUE(rows.GetSubItemRect(RowOf(1003), 2, LVIR_BOUNDS, cell));
    QWidget* list = plat::ui::WidgetForWindow(rows.GetSafeHwnd());
    QTest::mouseClick(list, Qt::LeftButton, {}, QPoint((cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2));
    plat::ui::PumpMessages();
    const Targets chosen = TargetsOf(chat);
    EXPECT_EQ(chosen.selected, 1003);
    EXPECT_EQ(chosen.selectedText, u"bob<b>&");
    EXPECT_EQ(Inside(*m_frame).RoomWindow()->TargetUserId(), 1003);
    EXPECT_EQ(rows.GetItemText(RowOf(1004), 2), u"c<i>d");
    const int before = rows.GetItemCount();
    EXPECT_EQ(AllCaption(), u"用户(" + plat::Utf8ToUtf16(std::to_string(before)) + u")");

    // Ten seconds on the room window sends its keep-alive; the server answers with the departures.
    ASSERT_TRUE(Wait([&] { return RowOf(1003) < 0 && RowOf(1004) < 0; }, 30000)) << m_server->Log();
    EXPECT_EQ(rows.GetItemCount(), before - 2);
    // Both are forgotten as chat targets too.
    const Targets left = TargetsOf(chat);
    EXPECT_EQ(std::count(left.ids.begin(), left.ids.end(), 1003), 0);
    EXPECT_EQ(std::count(left.ids.begin(), left.ids.end(), 1004), 0);
    EXPECT_EQ(left.selected, -1);
    EXPECT_EQ(AllCaption(), u"用户(" + plat::Utf8ToUtf16(std::to_string(before - 2)) + u")");
    ASSERT_TRUE(Wait([&] {
        const std::string text = PublicPane().text;
        return text.find("走啦......") != std::string::npos && text.find("驱逐出本房间") != std::string::npos;
    }));
    const chattest::PageDiv pane = PublicPane();
    // Bob was gone from the room's table when his departure was read; the departure carried his
    // record: the line names him, escaped, as a link of his id.
    EXPECT_NE(pane.text.find("bob<b>& (1003)走啦......"), std::string::npos) << pane.text;
    EXPECT_NE(pane.html.find("href=\"ormaid://1003\" oncontextmenu=\"getMousePoint('1003')\">bob&lt;b&gt;&amp; </a>"),
              std::string::npos)
        << pane.html;
    EXPECT_EQ(pane.text.find(" 1003 走啦"), std::string::npos) << pane.text;
    // Carol was still there when the kick was read: her nickname, escaped, and the manager's.
    EXPECT_NE(pane.text.find("c<i>d (1004) 被管理员 爱丽丝 (1001)"), std::string::npos) << pane.text;
    EXPECT_NE(pane.html.find("c&lt;i&gt;d"), std::string::npos) << pane.html;
    EXPECT_EQ(pane.html.find("<i>d"), std::string::npos) << pane.html;
}

}  // namespace
