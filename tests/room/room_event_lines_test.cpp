// The room window's event lines over a real room window (real chat panes in the real browser
// engine, recording hosts, a real media manager whose media server is a UDP socket of the test):
// one table drives a member's arrival, leaving, expulsion, microphone, the own requests for his
// video and their answers, and the shake, and reads the panes' pages back; then the siege and
// banner views as the frame hands them the session's records.
#include "room_video_fixture.h"

#include "chat/wnd_chat_input.h"
#include "chat/wnd_user_list.h"
#include "room/wnd_props_package.h"
#include "room/wnd_room_present.h"
#include "foundation/util/net_utils.h"

#include "notice_entry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace {

using namespace roomvideotest;

extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }

// Every member of the table carries markup in his nickname: it must show as written.
constexpr char16_t kNick[] = u"<b>x</b>&amp;";
// The nickname written into a line: its markup escaped, so that it shows as written.
constexpr char kNickHtml[] = "&lt;b&gt;x&lt;/b&gt;&amp;amp;";
constexpr char16_t kManagerNick[] = u"管理员M";
// A level the pack does not know: it has no right at all, 63 among them.
constexpr int kUnknownLevel = 77;

enum class Op { Enter, Leave, AdsKick, Mic, RequestVideo, Accepted, Refused, Shake };

struct Row {
    const char* what;
    Op op;
    bool inRoom = true;          // the member is in the room's record
    std::int32_t manager = 0;    // 0: none; the member's own id when negative
    bool managerInRoom = false;  // the manager is in the room's record
    int level = 2;               // the member's level
    int hidden = 0;              // the member's hidden flag
    bool blocked = false;        // the enter and leave notices are blocked
    std::uint32_t status = 0;    // the member's status word
    int ownLevel = 2;
    bool window = false;          // the member has a video window before the operation
    bool target = false;          // the member is the target before the operation
    std::uint64_t advanceMs = 0;  // the clock moves this far first
    int pane = 1;                 // where the line shows
    std::string line = {};        // the new line's markup as the member gets it, or "" for no line
};

class RoomEventLinesTest : public RoomVideoTest {
protected:
    void TearDown() override
    {
        g_clientSettings.pref17658 = 0;
        Own()->level = 2;
        RoomVideoTest::TearDown();
    }
    template <typename Pane>
    std::vector<chattest::PageDiv> Divs(Pane* pane)
    {
        return chattest::PaneDivs(*pane);
    }
    std::vector<std::int32_t> ChatTargets()
    {
        std::vector<std::int32_t> ids;
        CWndChatInput* bar = m_window->ChatWindow()->GetChatInput();
        auto* combo = bar ? dynamic_cast<CComboBox*>(bar->GetDlgItem(CWndChatInput::kTargetCombo)) : nullptr;
        for (int i = 0; combo && i < combo->GetCount(); ++i)
            ids.push_back(static_cast<std::int32_t>(combo->GetItemData(i)));
        return ids;
    }
    // How often the member is among the receivers the gift window and the props window offer.
    int Receivers(std::int32_t id)
    {
        int n = 0;
        const std::pair<CWnd*, UINT> combos[] = {{m_window->GiftWindow(), CWndRoomPresent::kReceiverCombo},
                                                 {m_window->PropsWindow(), CWndPropsPackage::kReceiverCombo}};
        for (const auto& [window, id_] : combos) {
            auto* combo = window ? dynamic_cast<CComboBox*>(window->GetDlgItem(id_)) : nullptr;
            for (int i = 0; combo && i < combo->GetCount(); ++i)
                n += static_cast<std::int32_t>(combo->GetItemData(i)) == id ? 1 : 0;
        }
        return n;
    }
    int ListRow(std::int32_t id)
    {
        return m_window->UserList()->AllList().FindUserItem(static_cast<std::uint32_t>(id));
    }
};

std::string Id(std::int32_t id) { return std::to_string(id); }

// A member's name as a line links it: the link opens his card, its right click his menu.
std::string Link(std::int32_t id, const std::string& nick, const std::string& style = "color:#0066CC")
{
    return "<a style='" + style + "' href=ormaid://" + Id(id) + " oncontextmenu=getMousePoint('" + Id(id) + "')>" +
           nick + "</a>";
}
// The same without a style: a member the room does not know.
std::string BareLink(std::int32_t id, const std::string& text)
{
    return "<a href=ormaid://" + Id(id) + " oncontextmenu=getMousePoint('" + Id(id) + "')>" + text + "</a>";
}
std::string Green(const std::string& text) { return "<font color=green>" + text + "</font>"; }

using roomtest::MakeNotice;

TEST_F(RoomEventLinesTest, EachEventShowsItsLineInItsPaneOrNone)
{
    ASSERT_NE(MakeRoom(), nullptr);
    MakeMedia();
    const char* expel = "驱逐出本房间，请大家引以为戒，遵守房间纪律。";
    // The rows run in order; each member id is the row's (2100 + index), each manager 2200 + index.
    std::vector<Row> rows;
    auto add = [&rows](Row r) { rows.push_back(std::move(r)); };
    auto uid = [&rows] { return 2100 + static_cast<std::int32_t>(rows.size()); };
    auto mid = [&rows] { return 2200 + static_cast<std::int32_t>(rows.size()); };
    // Nobody is the target before the first member is made one.
    const std::string nick = kNickHtml;
    const std::string black = "<font color=black>";
    const std::string left = "<font color=#006600>走啦......</font>";
    const std::string expelled = "<font color=#006600>" + std::string(expel);
    // The expel line of a member and a manager both in the room, and of either one unknown.
    const auto expelLine = [&](const std::string& tail) {
        const std::int32_t u = uid(), m = mid();
        return Link(u, nick) + " " + black + "(" + Id(u) + ")</font> 被管理员 " + Link(m, "管理员M") + " " + black +
               "(" + Id(m) + ")</font> " + expelled + tail + "</font>";
    };
    const auto expelLineUnknown = [&](const std::string& tail) {
        const std::int32_t u = uid(), m = mid();
        return BareLink(u, " " + Id(u)) + " 被管理员( " + BareLink(m, Id(m)) + ") " + expelled + tail + "</font>";
    };
    // Nobody is the target before the first member is made one.
    add({.what = "shake without a target", .op = Op::Shake, .pane = 2, .line = Green("请选择您要震动的对方用户！")});
    // The pack's entry line of level 2, its first token the level's picture; level 1 has none.
    add({.what = "arrival",
         .op = Op::Enter,
         .line = "<img src=resource/level/2.gif /><a href=ormaid://" + Id(uid()) + ">" + nick + "</a>(" + Id(uid()) +
                 ") 进入房间"});
    add({.what = "arrival at a level without an entry line of the pack",
         .op = Op::Enter,
         .level = 1,
         .line = Link(uid(), nick) + black + "(" + Id(uid()) + ")</font> <font color=#006600>进入房间!</font>"});
    add({.what = "arrival unknown to the room", .op = Op::Enter, .inRoom = false});
    add({.what = "arrival with notices blocked and no right 21", .op = Op::Enter, .blocked = true});
    add({.what = "leaving",
         .op = Op::Leave,
         .line = Link(uid(), nick + " ") + black + "(" + Id(uid()) + ")</font>" + left});
    add({.what = "leaving hidden", .op = Op::Leave, .hidden = 1});
    add({.what = "leaving without right 63", .op = Op::Leave, .level = kUnknownLevel});
    add({.what = "leaving with notices blocked", .op = Op::Leave, .blocked = true});
    add({.what = "leaving unknown to the room",
         .op = Op::Leave,
         .inRoom = false,
         .line = Link(uid(), " " + Id(uid()) + " ", "color:black") + left});
    add({.what = "leaving unknown, notices blocked", .op = Op::Leave, .inRoom = false, .blocked = true});
    add({.what = "the manager leaving himself",
         .op = Op::Leave,
         .manager = -1,
         .line = Link(uid(), nick + " ") + black + "(" + Id(uid()) + ")</font>" + left});
    add({.what = "expelled, notices blocked",
         .op = Op::Leave,
         .manager = mid(),
         .managerInRoom = true,
         .blocked = true,
         .line = expelLine("")});
    add({.what = "expelled by a manager the room does not know",
         .op = Op::Leave,
         .manager = mid(),
         .line = expelLineUnknown("")});
    add({.what = "expelled for advertising",
         .op = Op::AdsKick,
         .manager = mid(),
         .managerInRoom = true,
         .blocked = true,
         .line = expelLine("(发违规广告)")});
    add({.what = "expelled for advertising by a manager the room does not know",
         .op = Op::AdsKick,
         .manager = mid(),
         .line = expelLineUnknown("(发违规广告)")});
    add({.what = "expelled for advertising by nobody", .op = Op::AdsKick, .target = true});
    add({.what = "expelled for advertising by himself", .op = Op::AdsKick, .manager = -1, .target = true});
    add({.what = "public microphone",
         .op = Op::Mic,
         .status = 0x1,
         .line = Link(uid(), nick) + " <font color=green>上了公麦!</font>"});
    add({.what = "private microphone",
         .op = Op::Mic,
         .status = 0x100 | 0x2,
         .line = Link(uid(), nick) + "<font color=green> 上了私麦!</font>"});
    add({.what = "friend microphone",
         .op = Op::Mic,
         .status = 0x200,
         .line = Link(uid(), nick) + " <font color=green>上了好友麦!</font>"});
    add({.what = "friend chat",
         .op = Op::Mic,
         .status = 0x400,
         .line = Link(uid(), nick) + " <font color=green>进入好友聊天状态!</font>"});
    add({.what = "no microphone", .op = Op::Mic, .status = 0x2});
    add({.what = "microphone of a member the room does not know", .op = Op::Mic, .inRoom = false, .status = 0x1});
    add({.what = "video of a private microphone without right 51",
         .op = Op::RequestVideo,
         .status = 0x100,
         .ownLevel = 1,
         .pane = 2,
         .line = Green("你没有权限查看用户视频")});
    add({.what = "video asked for",
         .op = Op::RequestVideo,
         .status = 0x100,
         .pane = 2,
         .line = Green("向用户(" + Id(uid()) + ")发出视频连接请求,正在等待对方连接...")});
    add({.what = "video already shown",
         .op = Op::RequestVideo,
         .window = true,
         .pane = 2,
         .line = Green("用户视频窗口打开,如长时间没有画面,请先关闭后再重试请求连接.")});
    add({.what = "video of a member the room does not know", .op = Op::RequestVideo, .inRoom = false, .pane = 2});
    add({.what = "accepted",
         .op = Op::Accepted,
         .window = true,
         .pane = 2,
         .line = "用户(" + Id(uid()) + ") " + Green("同意了建立与你连接")});
    add({.what = "refused",
         .op = Op::Refused,
         .window = true,
         .pane = 2,
         .line = Link(uid(), nick + " ") + black + "(" + Id(uid()) + ")</font>" + Green("拒绝了和你连接.")});
    add({.what = "refused by a member the room does not know",
         .op = Op::Refused,
         .inRoom = false,
         .window = true,
         .pane = 2,
         .line = BareLink(uid(), Id(uid())) + Green(" 拒绝了和你连接.")});
    add({.what = "refused without a window", .op = Op::Refused, .pane = 2});
    add({.what = "shake without right 10",
         .op = Op::Shake,
         .ownLevel = 1,
         .target = true,
         .pane = 2,
         .line = Green("对不起，您没有权限！")});
    add({.what = "shake", .op = Op::Shake, .target = true, .pane = 2});
    add({.what = "shake ten seconds later",
         .op = Op::Shake,
         .target = true,
         .advanceMs = 10000,
         .pane = 2,
         .line = Green("请勿频繁发送震动，请十秒后再试！")});
    add({.what = "shake eleven seconds later", .op = Op::Shake, .target = true, .advanceMs = 1000, .pane = 2});

    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Row& row = rows[i];
        SCOPED_TRACE(row.what);
        const std::int32_t user = 2100 + static_cast<std::int32_t>(i);
        const std::int32_t manager = row.manager < 0 ? user : row.manager;
        g_clientSettings.pref17658 = row.blocked ? 1 : 0;
        Own()->level = row.ownLevel;
        if (row.inRoom) {
            CRefPtr<CUserObject> member = Member(user, kNick, row.status, row.level);
            member->ishide = row.hidden;
        }
        if (row.managerInRoom) Member(manager, kManagerNick);
        if (row.window) {
            ASSERT_TRUE(Manager().AddWindow(user));
        }
        // A member of the room who leaves or is expelled was chosen first, so that he is among every
        // window's receivers.
        const bool departs = row.op == Op::Leave || row.op == Op::AdsKick;
        if (row.target || (departs && row.inRoom)) {
            // He is in the list and the chat input's and the room's target, as a click makes him.
            if (!row.inRoom) Member(user, kNick);
            m_window->OnUserEnterRoom(user);
            m_window->SetTargetUser(user);
            ASSERT_EQ(m_window->TargetUserId(), user);
            ASSERT_EQ(Receivers(user), 2);
        }
        if (row.advanceMs) m_clock.Advance(row.advanceMs);
        CChatOutputPane* pane = row.pane == 1 ? static_cast<CChatOutputPane*>(m_window->ChatWindow()->GetPublicPane())
                                              : static_cast<CChatOutputPane*>(m_window->ChatWindow()->GetPrivatePane());
        const std::size_t before = Divs(pane).size();

        switch (row.op) {
        case Op::Enter: m_window->OnUserEnterRoom(user); break;
        case Op::Leave: m_window->OnUserLeaveRoom(user, manager); break;
        case Op::AdsKick: m_window->OnUserKickedForAds(user, manager); break;
        case Op::Mic: m_window->OnMicStateChanged(user); break;
        case Op::RequestVideo: m_window->RequestUserVideo(user); break;
        case Op::Accepted:
            m_window->OnVideoRequestAccepted(Answer(kRoomId, static_cast<std::uint32_t>(user), "2"));
            break;
        case Op::Refused:
            m_window->OnVideoRequestRefused(Answer(kRoomId, static_cast<std::uint32_t>(user), "2", 3));
            break;
        case Op::Shake: m_window->SendShake(); break;
        }
        plat::ui::PumpMessages();

        const std::vector<chattest::PageDiv> divs = Divs(pane);
        ASSERT_GE(divs.size(), before);
        if (row.line.empty()) {
            EXPECT_EQ(divs.size(), before) << divs.back().text;
        } else {
            ASSERT_EQ(divs.size(), before + 1);
            // The whole line, as the page holds it: links, menu hooks, colours and the nickname's
            // markup shown as text.
            const std::string line = "<font color=green>【系统】</font><span>" + row.line + "</span><br>";
            EXPECT_EQ(divs.back().html, chattest::ParseInPane(*pane, plat::Utf8ToUtf16(line)));
        }
        if (row.op == Op::Leave || row.op == Op::AdsKick) {
            // Gone from the list, the chat input's targets and the gift and props receivers in
            // every case.
            EXPECT_LT(ListRow(user), 0);
            const std::vector<std::int32_t> targets = ChatTargets();
            EXPECT_EQ(std::count(targets.begin(), targets.end(), user), 0);
            EXPECT_EQ(Receivers(user), 0);
        }
        if (row.op == Op::Refused && row.window) {
            EXPECT_FALSE(Manager().HasUser(user));
        }
        if (row.op == Op::Mic && row.inRoom) {
            EXPECT_EQ(Manager().HasUser(user), row.status == 0x1);
        }
    }
    // With ORMA_SCREENSHOT_DIR set: the panes with these lines, a siege and a banner of two.
    if (std::getenv("ORMA_SCREENSHOT_DIR")) {
        const auto now = static_cast<std::uint32_t>(plat_time(nullptr));
        std::uint8_t siege[92] = {};
        const NoticeEntry held = MakeNotice(1001, "爱丽丝", 1002, "Bob", 1, 50000, now - 90061);
        std::memcpy(siege + 4, &held, sizeof held);
        m_window->ShowSiegeBanner(siege);
        std::uint8_t banner[848] = {};
        const std::int32_t two = 2;
        std::memcpy(banner + 4, &two, 4);
        const NoticeEntry first = MakeNotice(1001, "爱丽丝", 1002, "Bob", 1, 1314, now);
        const NoticeEntry second = MakeNotice(1003, "卡罗尔", 0, "", 2, 880000, now);
        std::memcpy(banner + 8, &first, sizeof first);
        std::memcpy(banner + 8 + 84, &second, sizeof second);
        m_window->ShowBannerMessage(banner);
        Screenshot("room_event_lines");
    }
}

// ---- the siege and banner views -----------------------------------------------------------------

// The session's records as the frame receives them (freed by the frame).
LPARAM SiegeRecord(const NoticeEntry& entry, std::uint32_t secondLine)
{
    auto* record = new std::uint8_t[92]();
    std::memcpy(record + 4, &entry, sizeof entry);
    std::memcpy(record + 88, &secondLine, 4);
    return reinterpret_cast<LPARAM>(record);
}

LPARAM BannerRecord(std::int32_t count, const std::vector<NoticeEntry>& entries)
{
    auto* record = new std::uint8_t[848]();
    std::memcpy(record + 4, &count, 4);
    for (std::size_t i = 0; i < entries.size() && i < 10; ++i)
        std::memcpy(record + 8 + 84 * i, &entries[i], sizeof(NoticeEntry));
    return reinterpret_cast<LPARAM>(record);
}

std::size_t Occurrences(const std::string& text, const std::string& what)
{
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
    return n;
}

class RoomNoticeViewsTest : public RoomWindowTest {
protected:
    // Each picture of the view as the page resolved and loaded it ("<address> <width>"), then
    // each cell background as written.
    static std::string Pictures(CChatOutputView& view)
    {
        plat::ui::PumpUntil([&] { return false; }, 300);  // the pictures load
        return plat::Utf16ToUtf8(chattest::RunInPane(
            view, u"(function(){var o=[];var a=document.images;for(var i=0;i<a.length;i++)"
                  u"o.push(a[i].src+' '+a[i].naturalWidth);var t=document.getElementsByTagName('td');"
                  u"for(var i=0;i<t.length;i++)if(t[i].getAttribute('background'))"
                  u"o.push('background '+t[i].getAttribute('background'));return o.join('\\n');})()"));
    }
    static std::string Folder() { return plat::Utf16ToUtf8(GetModuleDirectory()); }
};

TEST_F(RoomNoticeViewsTest, ASiegeShowsOneFramedBarWithTheTimeHeldAndItsBroadcastLineOnRequest)
{
    CWndMainRoom* room = Enter();
    ASSERT_NE(room, nullptr);
    CChatOutputView& siege = *room->SiegeView();
    CChatOutputView& broadcast = *room->BroadcastView();
    const auto now = static_cast<std::uint32_t>(plat_time(nullptr));

    // Held for a day, an hour, a minute and a second, without a broadcast line.
    m_frame->SendMessage(WM_SIEGE_BANNER, 0,
                         SiegeRecord(MakeNotice(1001, "<b>x</b>&amp;", 1002, "Bob", 1, 50000, now - 90061), 0));
    chattest::PageDiv page = chattest::PaneBody(siege);
    EXPECT_NE(page.text.find("<b>x</b>&amp;(1001) 以 50000 金币攻下了 Bob(1002) 的城池，已坚守 1天1小时1分1秒"),
              std::string::npos)
        << page.text;
    EXPECT_EQ(Occurrences(page.html, "<table"), 1u) << page.html;
    EXPECT_EQ(Occurrences(page.html, "<marquee"), 1u) << page.html;
    // The pictures are the program folder's, and there.
    EXPECT_EQ(Pictures(siege), "file://" + Folder() + "/skins/ui/siegeleft.gif 3\n" +   //
                                   "file://" + Folder() + "/skins/ui/Siege.gif 26\n" +  //
                                   "file://" + Folder() + "/skins/ui/siegeright.gif 3\n" +
                                   "background skins/ui/siegecenter.gif");
    EXPECT_EQ(page.html.find("<b>x"), std::string::npos) << page.html;
    EXPECT_EQ(chattest::PaneDivs(broadcast).size(), 0u);

    // A stamp ahead of the clock holds for no time; the bar replaces the one before; the
    // second-line flag puts template 1's line into the broadcast view.
    m_frame->SendMessage(WM_SIEGE_BANNER, 0, SiegeRecord(MakeNotice(1003, "卡罗尔", 1004, "Dave", 1, 7, now + 500), 1));
    page = chattest::PaneBody(siege);
    EXPECT_NE(page.text.find("卡罗尔(1003) 以 7 金币攻下了 Dave(1004) 的城池，已坚守 0天0小时0分0秒"),
              std::string::npos)
        << page.text;
    EXPECT_EQ(page.text.find("Bob"), std::string::npos) << page.text;
    EXPECT_EQ(Occurrences(page.html, "<table"), 1u) << page.html;
    const std::vector<chattest::PageDiv> lines = chattest::PaneDivs(broadcast);
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines.back().text.find("卡罗尔(1003) 以 7 金币攻下了 Dave(1004) 的城池！"), std::string::npos)
        << lines.back().text;

    // A notice without a template still gives the framed bar, with nothing scrolling in it.
    m_frame->SendMessage(WM_SIEGE_BANNER, 0, SiegeRecord(MakeNotice(1005, "E", 1006, "F", 0, 1, now), 1));
    page = chattest::PaneBody(siege);
    EXPECT_EQ(Occurrences(page.html, "<table"), 1u) << page.html;
    EXPECT_EQ(page.text.find("E("), std::string::npos) << page.text;
    EXPECT_EQ(chattest::PaneDivs(broadcast).size(), lines.size());
}

TEST_F(RoomNoticeViewsTest, ABannerScrollsItsFirstTenEntriesWith48BlanksBetween)
{
    CWndMainRoom* room = Enter();
    ASSERT_NE(room, nullptr);
    CChatOutputView& banner = *room->BannerView();
    const auto now = static_cast<std::uint32_t>(plat_time(nullptr));
    std::vector<NoticeEntry> entries;
    // Template 2 of the server notices: "恭喜 <first> 获得 <amount in ten thousands> 大奖！".
    for (int i = 0; i < 10; ++i)
        entries.push_back(MakeNotice(3000 + i, ("名" + std::to_string(i)).c_str(), 1, "b", 2, 10000 * (i + 1), now));
    entries[1] = MakeNotice(3001, "<b>x</b>&amp;", 1, "b", 2, 20000, now);
    const std::string gap = [] {
        std::string s;
        for (int i = 0; i < 48; ++i) s += "&nbsp;";
        return s;
    }();

    m_frame->SendMessage(WM_BANNER_MESSAGE, 0, BannerRecord(3, entries));
    chattest::PageDiv page = chattest::PaneBody(banner);
    EXPECT_EQ(Occurrences(page.html, "<table"), 1u) << page.html;
    EXPECT_EQ(Pictures(banner), "file://" + Folder() + "/skins/ui/main2_r2_c2_01.gif 10\n" +  //
                                    "file://" + Folder() + "/skins/ui/main2_r2_c2_03.gif 11\n" +
                                    "background skins/ui/main2_r2_c2_02.gif");
    const auto marquee = page.html.find("<marquee");
    ASSERT_NE(marquee, std::string::npos) << page.html;
    const std::string inside = page.html.substr(page.html.find('>', marquee) + 1);
    EXPECT_EQ(inside.substr(0, inside.find("</marquee>")),
              "<font color=\"red\">恭喜 名0 获得 1万 大奖！</font>" + gap +
                  "<font color=\"red\">恭喜 &lt;b&gt;x&lt;/b&gt;&amp;amp; 获得 2万 大奖！</font>" + gap +
                  "<font color=\"red\">恭喜 名2 获得 3万 大奖！</font>")
        << page.html;

    // Twelve named: the first ten, each followed by the blanks; the view keeps only this banner.
    m_frame->SendMessage(WM_BANNER_MESSAGE, 0, BannerRecord(12, entries));
    page = chattest::PaneBody(banner);
    EXPECT_EQ(Occurrences(page.html, "<table"), 1u) << page.html;
    EXPECT_EQ(Occurrences(page.html, "大奖！</font>" + gap), 10u) << page.html;
    EXPECT_NE(page.text.find("恭喜 名9 获得 10万 大奖！"), std::string::npos) << page.text;
}

}  // namespace
