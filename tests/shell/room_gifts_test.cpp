// Gifts, treats, money and the golden-egg countdown of the open room as the member meets them:
// the frame's gift operation (as the room's gift windows call it) against the fake room server
// (a separate process) that prices, answers and announces; the server's money, day-total and
// golden-egg messages through alice's real session into the real frame, its control bar and its
// chat panes; boxes answered by the script and read from their log.
#include "room_pack_fixture.h"

#include "chat_view_probe.h"

#include "app/config_values.h"
#include "app/frame_messages.h"
#include "chat/chat_output_view.h"
#include "chat/chat_panes.h"
#include "chat/chat_window.h"
#include "room/wnd_main_room.h"
#include "shell/frame/egg_timer.h"
#include "room/wnd_room_control.h"
#include "session/user_object.h"

#include "md5_hex.h"

#include <QImage>
#include <QString>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }

using namespace roomtest;

constexpr char16_t kRechargePage[] = u"http://pay.example/recharge?site=1";

using testsupport::Md5Hex;

// A fixed text field as the client writes it: the UTF-8 bytes, zero-padded.
std::string Field(const std::string& text, std::size_t size)
{
    std::string out = text.substr(0, size);
    out.resize(size, '\0');
    return out;
}

class RoomGiftsTest : public RoomWithPackTest {
protected:
    void SetUp() override
    {
        RoomWithPackTest::SetUp();
        std::memset(g_clientSettings.rechargePage, 0, sizeof g_clientSettings.rechargePage);
        std::memcpy(g_clientSettings.rechargePage, kRechargePage, sizeof kRechargePage);
        m_savedPreference = g_clientSettings.giftPreference;
        g_clientSettings.giftPreference = 7;
    }
    void TearDown() override
    {
        g_clientSettings.giftPreference = m_savedPreference;
        std::memset(g_clientSettings.rechargePage, 0, sizeof g_clientSettings.rechargePage);
        RoomWithPackTest::TearDown();
    }
    void EnterTheRoom(const std::vector<std::string>& overrides = {})
    {
        Start(overrides);
        Enter();
        ASSERT_TRUE(Entered()) << m_server->Log();
        ASSERT_TRUE(WaitBodies(0x102B, 1)) << m_server->Log();
    }
    CWndMainRoom* Room() { return Inside(*m_frame).RoomWindow(); }
    CWndRoomControl& Bar() { return Room()->RoomControl(); }
    std::u16string Coins() { return Bar().GetDlgItem(CWndRoomControl::kMoneyField)->GetWindowText(); }
    std::u16string GiftCoins() { return Bar().GetDlgItem(CWndRoomControl::kGiftMoneyField)->GetWindowText(); }
    CChatOutputPane& Private() { return *Room()->ChatWindow()->GetPrivatePane(); }
    void SendGift(int receiver, int gift, int count, int kind)
    {
        Inside(*m_frame).RoomHost().SendGift(receiver, gift, count, static_cast<int>(kRoom), kind);
    }
    std::string RechargeLine(const std::string& message, std::uint32_t room = kRoom) const
    {
        return "CWndMessageBox\t" + message + "\t点此进行充值\t" + plat::Utf16ToUtf8(kRechargePage) +
               "&nuserid=1001&cpassword=" + Md5Hex("secret") + "&roomid=" + std::to_string(room) + "\t0";
    }
    static std::string PlainBox(const std::string& message) { return "CWndMessageBox\t" + message + "\t\t\t0"; }
    // The server event to alice.
    void Event(const std::string& line) { ASSERT_TRUE(m_server->Control("event @1001 " + line)) << line; }
    // The private pane holds a line that reads as `html` once the browser has parsed it.
    bool PrivateHolds(const std::u16string& html)
    {
        const std::string parsed = chattest::ParseInPane(Private(), html);
        return Wait([&] { return Contains(chattest::PaneBody(Private()).html, parsed); });
    }
    int PrivateCount(const std::string& part)
    {
        const std::string body = chattest::PaneBody(Private()).text;
        int n = 0;
        for (auto at = body.find(part); at != std::string::npos; at = body.find(part, at + 1)) ++n;
        return n;
    }

    DWORD m_savedPreference = 0;
};

// ---- sending ---------------------------------------------------------------------------------------

TEST_F(RoomGiftsTest, EachGiftOrTreatIsRefusedWithItsBoxOrReachesTheServerByteForByte)
{
    // The server answers no treat here: only timer 101121 lets the next one go. Alice holds
    // props enough for one after every row.
    EnterTheRoom({"room 3001/treat_result=silent", "account alice/props=401:100"});
    const auto giftBytes = [](std::uint32_t receiver, std::uint32_t gift, std::uint32_t count, std::uint32_t kind,
                              const std::string& receiverName) {
        return Words({count, kOwnId, receiver, kind, gift, kRoom, 7}) + Field(receiverName, 32) + Field("爱丽丝", 32);
    };
    const auto treatBytes = [](std::uint32_t scope, std::uint32_t gift, std::uint32_t count) {
        return Words({count, kOwnId}) + Field("爱丽丝", 32) + Field("大厅", 64) + Words({scope, gift, kRoom});
    };
    struct Row {
        const char* what;
        int receiver, gift, count, kind;
        std::string box;     // the box it gives, or
        std::uint16_t type;  // the request it sends (0: nothing at all)
        std::string body;
    };
    // Alice holds 5000 coins; the refusals come first, and what is sent after them stays within
    // what is left whenever the server's answers arrive.
    const Row rows[] = {
        {"a member who left", 9999, 101, 1, 1, PlainBox("您赠送的用户目前不在房间!"), 0, ""},
        {"a guest", 2002, 101, 1, 1, PlainBox("Mike为游客,不能接收您的礼物!"), 0, ""},
        {"a price equal to the balance", 2001, 102, 10, 1, RechargeLine("对不起,您的余额不足,请先充值!"), 0, ""},
        {"a castle beyond it", 2001, 301, 1, 3, RechargeLine("对不起,您的余额不足,请先充值!"), 0, ""},
        // 42 949 673 x 100 is 4 294 967 300: 4 once it wraps in 32 bits.
        {"a count whose price wraps in 32 bits", 2001, 101, 42949673, 1, RechargeLine("对不起,您的余额不足,请先充值!"),
         0, ""},
        // A cheque costs its count, whatever its unit price.
        {"a cheque of the balance", 2001, 801, 5000, 5, RechargeLine("对不起,您的余额不足,请先充值!"), 0, ""},
        {"a gift the pack does not know", 2001, 999, 1, 1, "", 0, ""},
        {"roses within the balance", 2001, 101, 3, 1, "", 0x1032, giftBytes(2001, 101, 3, 1, "管理员")},
        {"a sports car", 2001, 201, 2, 2, "", 0x1032, giftBytes(2001, 201, 2, 2, "管理员")},
        {"applause, kind 6", 2001, 601, 10, 6, "", 0x1032, giftBytes(2001, 601, 10, 6, "管理员")},
        {"a cheque below the balance", 2001, 801, 499, 5, "", 0x1032, giftBytes(2001, 801, 499, 5, "管理员")},
        // Kind 4 is sent unpriced, whatever the count.
        {"a prop", 2001, 402, 100000000, 4, "", 0x1032, giftBytes(2001, 402, 100000000, 4, "管理员")},
        {"a treat for the room", -1, 601, 5, 1, "", 0x106D, treatBytes(1, 601, 5)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const std::size_t boxes = BoxLines().size();
        const std::size_t gifts = Bodies(0x1032).size(), treats = Bodies(0x106D).size();
        SendGift(row.receiver, row.gift, row.count, row.kind);
        if (!row.box.empty()) {
            ASSERT_EQ(BoxLines().size(), boxes + 1);
            EXPECT_EQ(BoxLines().back(), row.box);
        } else if (row.type) {
            ASSERT_TRUE(WaitBodies(row.type, (row.type == 0x1032 ? gifts : treats) + 1)) << m_server->Log();
            EXPECT_EQ(Hex(Bodies(row.type).back()), Hex(row.body));
        }
        // A prop goes out last: nothing of the row can still be on its way behind it.
        SendGift(2001, 401, 1, 4);
        ASSERT_TRUE(WaitBodies(0x1032, gifts + (row.type == 0x1032 ? 2 : 1))) << m_server->Log();
        EXPECT_EQ(Bodies(0x106D).size(), treats + (row.type == 0x106D ? 1 : 0));
        // The server refuses that many props: the answer's box, empty of any recharge link.
        if (row.gift == 402) {
            EXPECT_TRUE(Wait([&] { return !BoxLines().empty() && BoxLines().back() == PlainBox("道具数量不正确!"); }));
        } else if (row.box.empty()) {
            EXPECT_EQ(BoxLines().size(), boxes);
        }
    }

    // A second treat within 30 s is refused; once timer 101121 has run the next one goes.
    SendGift(-2, 601, 5, 1);
    ASSERT_FALSE(BoxLines().empty());
    EXPECT_EQ(BoxLines().back(), PlainBox("请客速度太快拉,请稍稍休息会！"));
    const std::size_t boxes = BoxLines().size();
    m_clock.Advance(27000);
    plat::ui::PumpUntil([] { return false; }, 50);
    SendGift(-2, 601, 5, 1);
    ASSERT_EQ(BoxLines().size(), boxes + 1);
    EXPECT_EQ(BoxLines().back(), PlainBox("请客速度太快拉,请稍稍休息会！"));
    m_clock.Advance(3000);
    plat::ui::PumpUntil([] { return false; }, 50);
    SendGift(-2, 601, 5, 1);
    ASSERT_TRUE(WaitBodies(0x106D, 2)) << m_server->Log();
    EXPECT_EQ(Hex(Bodies(0x106D).back()), Hex(treatBytes(2, 601, 5)));
}

}  // namespace

namespace {

// ---- money ---------------------------------------------------------------------------------------

TEST_F(RoomGiftsTest, BalancesFromEveryMessageThatCarriesThemReachTheBar)
{
    EnterTheRoom();
    EXPECT_EQ(Coins(), u"5000");
    EXPECT_EQ(GiftCoins(), u"120");
    struct Row {
        const char* what;
        std::function<void()> act;
        const char16_t* coins;
        const char16_t* giftCoins;
    };
    const Row rows[] = {
        {"the giver's result 0x1033", [&] { SendGift(2001, 101, 3, 1); }, u"4700", u"120"},
        {"the receiver's balance 0x1035", [&] { Event("words type=0x1035 size=28 w0=1001 w1=4800 w2=150"); }, u"4800",
         u"150"},
        // The server's treat announcement takes the price off the giver's coins.
        {"a treat's announcement 0x106F", [&] { SendGift(-1, 601, 5, 1); }, u"4750", u"150"},
        {"a purchase 0x1054", [&] { Event("words type=0x1054 size=24 w0=0 w1=1001 w2=7000 w3=200"); }, u"7000", u"200"},
        {"a change 0x1091", [&] { Event("money user=1001 money=-10 gift=5"); }, u"6990", u"205"},
        // The room window's coin notice adds to the balance; gift coins stay.
        {"coins added (N, -3)", [&] { Inside(*m_frame).RoomHost().BalanceChanged(10); }, u"7000", u"205"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        row.act();
        EXPECT_TRUE(Wait([&] { return Coins() == row.coins && GiftCoins() == row.giftCoins; }))
            << plat::Utf16ToUtf8(Coins()) << " " << plat::Utf16ToUtf8(GiftCoins()) << "\n"
            << m_server->Log();
    }
    // The announcement ended the treat's wait: the next treat goes at once.
    SendGift(-1, 601, 5, 1);
    EXPECT_TRUE(WaitBodies(0x106D, 2)) << m_server->Log();
}

TEST_F(RoomGiftsTest, TheTreasureBoxRequestFollowsTheDaysTotals)
{
    // The server does not know alice's day, so the frame's totals are what the test tells it.
    EnterTheRoom({"account alice/spent_today=unknown"});
    const auto requests = [&] { return Bodies(0x104F).size(); };
    int balance = 5000, gifts = 120;
    // Everything alice's session sent before this has reached the server once a prop it sends
    // afterwards has; and what the server answered before that has reached the frame once two
    // exchange results it sends afterwards are on the bar (they leave the day's totals alone).
    const auto settle = [&] {
        const std::size_t props = Bodies(0x1032).size();
        SendGift(2001, 401, 1, 4);
        EXPECT_TRUE(WaitBodies(0x1032, props + 1)) << m_server->Log();
        for (int mark : {7, 0}) {
            const std::string shown = std::to_string(gifts + mark);
            Event("words type=0x105B size=28 w0=0 w1=" + std::to_string(balance) + " w2=" + shown);
            EXPECT_TRUE(Wait([&] { return GiftCoins() == plat::Utf8ToUtf16(shown); })) << m_server->Log();
        }
    };
    // The room window asks once on its own a second after the entry; the day stays unknown.
    ASSERT_TRUE(Wait([&] { return requests() >= 1 && Contains(m_server->Log(), "answer=unknown"); }))
        << m_server->Log();
    const auto setBalances = [&](int coins, int giftCoins) {
        balance = coins, gifts = giftCoins;
        Event("words type=0x1035 size=28 w0=1001 w1=" + std::to_string(coins) + " w2=" + std::to_string(giftCoins));
        ASSERT_TRUE(Wait([&] {
            return Coins() == plat::Utf8ToUtf16(std::to_string(coins)) &&
                   GiftCoins() == plat::Utf8ToUtf16(std::to_string(giftCoins));
        }));
    };
    struct Row {
        const char* what;
        std::string day;  // the day's totals the server tells first ("" for none)
        int spend, receive;
        bool asks;
    };
    const Row rows[] = {
        {"a day not yet told", "", -1, 0, true},
        // What goes before the server has told the day is part of what it will tell: the day
        // stays untold, and the next balance asks again.
        {"500 spent before the day is told", "", 500, 0, true},
        {"999 999 spent", "daily room=3001 spent=0", 999999, 0, false},
        {"1 000 000 spent", "daily room=3001 spent=999999", 1, 0, true},
        {"1 000 000 spent with the silver box won", "daily room=3001 spent=999999 boxes=1", 1, 0, false},
        {"5 000 000 spent with the silver box won", "daily room=3001 spent=4999999 boxes=1", 1, 0, true},
        {"5 000 000 spent with both boxes won", "daily room=3001 spent=4999999 boxes=2", 1, 0, false},
        {"499 999 gift coins", "daily room=3001 received=499998", 0, 1, false},
        {"500 000 gift coins", "daily room=3001 received=499999", 0, 1, true},
        {"2 500 000 gift coins with the silver box won", "daily room=3001 received=2499999 boxes=1", 0, 1, true},
        {"2 500 000 gift coins with both boxes won", "daily room=3001 received=2499999 boxes=2", 0, 1, false},
    };
    setBalances(6000000, 100);
    settle();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        if (!row.day.empty()) Event(row.day);
        settle();
        const std::size_t before = requests();
        setBalances(balance - row.spend, gifts + row.receive);
        settle();
        EXPECT_EQ(requests(), before + (row.asks ? 1 : 0)) << m_server->Log();
        if (row.asks) {
            // The request names the room and kind 1 (alice's level is 4).
            EXPECT_EQ(Hex(Bodies(0x104F).back()), Hex(Words({kRoom, kOwnId, 1})));
        }
    }
}

// ---- results and lines ----------------------------------------------------------------------------

TEST_F(RoomGiftsTest, PropGiftAndTreatResultsGiveTheirBoxes)
{
    EnterTheRoom({"room 3001/treat_result=0x801C", "room 3001/treat_wait=25"});
    const std::string appBox = plat::Utf16ToUtf8(g_szAppName);
    struct Row {
        const char* what;
        std::string event;
        std::string box;  // "" for none
    };
    const Row rows[] = {
        {"a prop refused 0x8005", "words type=0x1033 size=32 w0=0x8005 w1=1001 w4=4", PlainBox("")},
        {"a prop short 0x800D", "words type=0x1033 size=32 w0=0x800D w1=1001 w4=4",
         PlainBox("您剩余的道具数目不足够!")},
        {"a gift refused 0x8005", "words type=0x1033 size=32 w0=0x8005 w1=1001 w4=1", ""},
        {"a gift of an unknown kind 0x800B", "words type=0x1033 size=32 w0=0x800B w1=1001 w4=1",
         appBox + "\t礼物类型不存在!\tOK\tOK"},
        {"a gift short 0x800D", "words type=0x1033 size=32 w0=0x800D w1=1001 w4=2",
         RechargeLine("对不起,您的余额不足,请先充值!")},
        {"a treat short 0x800D", "words type=0x106E size=24 w0=0x800D w1=1234 w2=1",
         RechargeLine("本次请客需要金钱:1234 K币,请先充值!")},
        {"a busy server 0x801A", "words type=0x106E size=24 w0=0x801A", PlainBox("服务器忙,请稍后再尝试请客")},
        {"too few in the room", "words type=0x106E size=24 w0=0x801B w2=1",
         PlainBox("目前房间人数少于50,不能进行房间请客!")},
        {"too few on the site", "words type=0x106E size=24 w0=0x801B w2=2",
         PlainBox("目前全站人数少于50,不能进行全站请客!")},
        {"too few, another scope", "words type=0x106E size=24 w0=0x801B w2=3", ""},
        {"another treat running", "words type=0x106E size=24 w0=0x801C w3=12",
         PlainBox("目前有人正在请客,请12秒后再尝试请客")},
        {"any other code", "words type=0x106E size=24 w0=0x8099", PlainBox("目前不能请客,请稍后再尝试请客")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const std::size_t boxes = BoxLines().size();
        Event(row.event);
        // A prop result of 0x8005 comes last: its empty box marks that the row's own is in.
        Event("words type=0x1033 size=32 w0=0x8005 w1=1001 w4=4");
        ASSERT_TRUE(Wait([&] { return BoxLines().size() >= boxes + (row.box.empty() ? 1 : 2); })) << m_server->Log();
        const auto lines = BoxLines();
        ASSERT_EQ(lines.size(), boxes + (row.box.empty() ? 1 : 2));
        if (!row.box.empty()) {
            EXPECT_EQ(lines[boxes], row.box);
        }
    }

    // The server's refusal of a treat ends its wait as well: the next treat goes at once.
    SendGift(-1, 601, 5, 1);
    ASSERT_TRUE(Wait([&] {
        return !BoxLines().empty() && BoxLines().back() == PlainBox("目前有人正在请客,请25秒后再尝试请客");
    })) << m_server->Log();
    SendGift(-1, 601, 5, 1);
    EXPECT_TRUE(WaitBodies(0x106D, 2)) << m_server->Log();
}

}  // namespace

namespace {

constexpr char16_t kBoxPage[] = u"http://box.example/open?site=1";

class RoomLinesTest : public RoomGiftsTest {
protected:
    void SetUp() override
    {
        RoomGiftsTest::SetUp();
        std::memset(g_clientSettings.roomEventPage, 0, sizeof g_clientSettings.roomEventPage);
        std::memcpy(g_clientSettings.roomEventPage, kBoxPage, sizeof kBoxPage);
        std::memset(g_clientSettings.currencyName, 0, sizeof g_clientSettings.currencyName);
        std::memcpy(g_clientSettings.currencyName, u"K", sizeof u"K");
    }
    void TearDown() override
    {
        std::memset(g_clientSettings.roomEventPage, 0, sizeof g_clientSettings.roomEventPage);
        std::memset(g_clientSettings.currencyName, 0, sizeof g_clientSettings.currencyName);
        RoomGiftsTest::TearDown();
    }
    void EnterAndSettle(const std::vector<std::string>& overrides = {})
    {
        EnterTheRoom(overrides);
        // The room window's opening lines come on its timer: the rows start after them.
        ASSERT_TRUE(Wait([&] { return Contains(chattest::PaneBody(Private()).text, "耳边悄悄地说"); }, 30000));
    }
    // The private pane's lines from a fresh page: what `act` shows, up to the marker line that
    // the server sends after it.
    std::vector<std::string> LinesOf(const std::function<void()>& act)
    {
        EXPECT_TRUE(chattest::ResetPane(Private()));
        act();
        Event("eggquota quota=2");
        EXPECT_TRUE(Wait([&] { return Contains(chattest::PaneBody(Private()).text, "今天赠送金蛋的数量已满"); }))
            << m_server->Log();
        std::vector<std::string> out;
        for (const auto& d : chattest::PaneDivs(Private()))
            if (!Contains(d.text, "今天赠送金蛋的数量已满")) out.push_back(d.html);
        return out;
    }
    // `html` as the page holds it.
    std::string Parsed(const std::u16string& html) { return chattest::ParseInPane(Private(), html); }
    // The treasure-box page's link as the page holds it (the chat view opens links itself and
    // drops their target).
    std::string BoxLink() const
    {
        return "<a href=\"" + plat::Utf16ToUtf8(kBoxPage) + "&amp;nuserid=1001&amp;cpassword=" + Md5Hex("secret") +
               "\"><font color=blue><u>点此进入开宝箱页面</u></font></a>";
    }
    // The page's form of a line whose markup is `html`: each line the pane holds contains it.
    bool Holds(const std::vector<std::string>& lines, const std::string& html)
    {
        const std::string parsed = Parsed(plat::Utf8ToUtf16(html));
        for (const auto& l : lines)
            if (Contains(l, parsed)) return true;
        return false;
    }
};

TEST_F(RoomLinesTest, DailyNoticeExchangeAndGoldenEggLinesReadAsTheyShould)
{
    EnterAndSettle();
    const std::string head = "<font color=red>【系统公告】</font><font color=green>";
    struct Row {
        const char* what;
        std::string event;
        std::vector<std::string> lines;  // the markup of each line, in order
    };
    const Row rows[] = {
        {"999 999 coins spent",
         "daily room=3001 spent=999999",
         {head + "您今天已经刷出999999K币，当天只需刷满100万就可获得银宝箱，开启神秘礼物，加油哦！</font>" +
          BoxLink()}},
        {"exactly 1 000 000", "daily room=3001 spent=1000000", {}},
        {"1 000 001 spent and 250 001 received",
         "daily room=3001 spent=1000001 received=250001",
         {head + "您今天已经刷出1000001K币，当天只需刷满500万就可获得金宝箱，开启神秘礼物，加油哦！</font>" + BoxLink(),
          head + "您今天已经获得250001礼物币，当天只需获得50万就可获得银宝箱，开启神秘礼物，加油哦！</font>" +
              BoxLink()}},
        {"500 001 received",
         "daily room=3001 received=500001",
         {head + "您今天已经获得500001礼物币，当天只需获得250万就可获得金宝箱，开启神秘礼物，加油哦！</font>" +
          BoxLink()}},
        {"two silver boxes by spending",
         "daily room=3001 flags=0x2101",
         {head + "<font color=red>恭喜您获得银宝箱2只！今天刷满500万可获得金宝箱,加油哦！</font></font>" + BoxLink()}},
        {"a silver box by gift coins",
         "daily room=3001 flags=0x1102",
         {head + "<font color=red>恭喜您获得银宝箱1只！今天获得250万礼物币就可获得金宝箱,加油哦！</font></font>" +
          BoxLink()}},
        {"a gold box",
         "daily room=3001 flags=0x1201",
         {head + "<font color=red>恭喜您获得金宝箱1只！您已获得今日全部奖励，厉害！明天再接再励！</font></font>" +
          BoxLink()}},
        {"another room's day", "daily room=3002 spent=999999", {}},
        {"an exchange", "words type=0x105B size=28 w0=0 w1=4321 w2=12", {}},
        {"too few gift coins to exchange",
         "words type=0x105B size=28 w0=0x8017",
         {"<font color=green>您的礼物币不够！</font>"}},
        {"an exchange error",
         "words type=0x105B size=28 w0=0x8030",
         {"<font color=green>兑换错误，错误号：32816 </font>"}},
        {"an egg", "eggquota quota=1", {"<font  color=purple>恭喜您，获得了一个金蛋！</font><br>"}},
        {"an egg for an unknown room",
         "eggresult code=0x8004",
         {"<font  color=Violet>请重新查找房间信息！操作失败！</font><br>"}},
        {"an egg for an unknown member",
         "eggresult code=0x8009",
         {"<font  color=Violet>请重新确定用户身份！操作失败！</font><br>"}},
        {"an egg without the right",
         "eggresult code=0x8028",
         {"<font  color=Violet>请重新确定用户权限！操作失败！</font><br>"}},
        {"an egg's other failure", "eggresult code=7", {"<font  color=Violet>操作失败！</font><br>"}},
        {"an egg's success", "eggresult code=0", {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const auto lines = LinesOf([&] { Event(row.event); });
        ASSERT_EQ(lines.size(), row.lines.size());
        for (const std::string& html : row.lines) EXPECT_TRUE(Holds(lines, html)) << html << "\n" << lines[0];
    }
    // The exchange's balances are on the bar.
    EXPECT_EQ(Coins(), u"4321");
    EXPECT_EQ(GiftCoins(), u"12");

    // With ORMA_SHOT_DIR set, the room with a few of these lines is saved for a person to look at.
    if (const char* shots = std::getenv("ORMA_SHOT_DIR")) {
        EXPECT_TRUE(chattest::ResetPane(Private()));
        for (const char* event : {"daily room=3001 spent=999999 received=250001", "daily room=3001 flags=0x2101",
                                  "eggquota quota=1", "eggresult code=0x8028", "eggquota quota=2"})
            Event(event);
        EXPECT_TRUE(Wait([&] { return Contains(chattest::PaneBody(Private()).text, "今天赠送金蛋的数量已满"); }));
        EXPECT_TRUE(chattest::WaitIdle(Private()));
        plat::ui::PumpUntil([] { return false; }, 1000);
        const QImage shot = plat::ui::GrabClient(m_frame->GetSafeHwnd());
        EXPECT_TRUE(shot.save(QString::fromStdString(std::string(shots) + "/room_gift_lines.png")));
    }
}

// A treat's announcement in the broadcast area: the giver's and the room's names are text, not
// markup; an unknown gift or giver, or another scope, says nothing.
TEST_F(RoomLinesTest, TreatAnnouncementsShowInTheBroadcastAreaWithTheirNamesAsText)
{
    EnterAndSettle();
    CChatOutputView& view = *Room()->BroadcastView();
    const auto shown = [&] {
        std::u16string out;
        plat::ui::PumpUntil([&] { return view.IsIdle(); }, 30000);
        plat::ui::web::detail::ChatViewRunScriptSync(view.GetBrowserWindow(),
                                                     u"document.body?document.body.textContent:''", &out, 30000);
        return plat::Utf16ToUtf8(out);
    };
    const std::string name = "%3Cb%3EMi%26ke%3C/b%3E";  // "<b>Mi&ke</b>"
    Event("treat room=3001 giver=2002 name=" + name + " roomname=%3Ci%3E大厅 scope=1 gift=101 count=5");
    ASSERT_TRUE(Wait([&] { return Contains(shown(), "房间所有朋友"); })) << shown();
    EXPECT_TRUE(Contains(shown(), "系统提示: <b>Mi&ke</b>(2002)赠送给<i>大厅(3001)房间所有朋友5朵玫瑰。")) << shown();
    Event("treat room=3001 giver=2002 name=Mike scope=3 gift=101 count=5");
    Event("treat room=3001 giver=2002 name=Mike scope=1 gift=999 count=5");
    Event("treat room=3001 giver=-1 name=Mike scope=1 gift=101 count=5");
    Event("treat room=4001 giver=2002 name=Mike scope=2 gift=201 count=2");
    ASSERT_TRUE(Wait([&] { return Contains(shown(), "全站所有人"); })) << shown();
    const std::string text = shown();
    EXPECT_TRUE(Contains(text, "系统提示: Mike(2002)赠送给全站所有人2辆跑车。")) << text;
    EXPECT_EQ(text.find("系统提示: Mike(2002)赠送给<"), std::string::npos);
    int lines = 0;
    for (auto at = text.find("系统提示"); at != std::string::npos; at = text.find("系统提示", at + 1)) ++lines;
    EXPECT_EQ(lines, 2) << text;
    // Nor a horn without words for the treats that say nothing.
    std::u16string html;
    plat::ui::web::detail::ChatViewRunScriptSync(view.GetBrowserWindow(), u"document.body.innerHTML", &html, 30000);
    const std::string markup = plat::Utf16ToUtf8(html);
    int horns = 0;
    for (auto at = markup.find("horn.gif"); at != std::string::npos; at = markup.find("horn.gif", at + 1)) ++horns;
    EXPECT_EQ(horns, 2) << markup;
}

// ---- the golden-egg countdown ------------------------------------------------------------------------

TEST_F(RoomLinesTest, TheCountdownGivesEachNoticeOnceWithItsOwnWords)
{
    EnterAndSettle();
    // The countdown counts whole seconds from when the frame took the start: a point is checked
    // 1.5 s before it is due (not yet there) and 0.5 s after (there). Waiting for the start to
    // arrive moves the clock as well, so the frame took it somewhere between the clock before the
    // event was sent and the clock after its lines were read: "before" counts from the first,
    // "after" from the second.
    std::uint64_t sent = 0, read = 0;
    const auto start = [&](int seconds) {
        sent = m_clock.MonotonicMs();
        const auto lines = LinesOf([&] { Event("eggstart seconds=" + std::to_string(seconds)); });
        EXPECT_TRUE(lines.empty());
        read = m_clock.MonotonicMs();
        EXPECT_TRUE(chattest::ResetPane(Private()));
    };
    // Moves the clock to `target` and gives the timer its tick.
    const auto moveTo = [&](std::uint64_t target) {
        MoveClockTo(target);
        plat::ui::PumpUntil([] { return false; }, 30);
    };
    const auto before = [&](std::int64_t ms) { moveTo(sent + static_cast<std::uint64_t>(ms)); };
    const auto at = [&](std::int64_t ms) { moveTo(read + static_cast<std::uint64_t>(ms)); };
    const auto notices = [&] {
        std::vector<std::string> out;
        for (const auto& d : chattest::PaneDivs(Private()))
            if (Contains(d.text, "金蛋啦")) out.push_back(d.html);
        return out;
    };
    // The nine notices as the member reads them (two blanks between "font" and "color").
    static const char* const kNotices[] = {
        "<font  color=purple>再过60分钟，您就可以产生一个金蛋啦！</font><br>",
        "<font  color=purple>再过30分钟，您就可以产生一个金蛋啦！</font><br>",
        "<font  color=purple>再过15分钟，您就可以产生一个金蛋啦！</font><br>",
        "<font  color=purple>再过10分钟，您就可以产生一个金蛋啦！</font><br>",
        "<font  color=purple>再过5分钟，您就可以产生一个金蛋啦！</font><br>",
        "<font  color=purple>再过60秒，您就可以产生一个金蛋啦！</font><br>",
        "<font  color=purple>再过30秒，您就可以产生一个金蛋啦！</font><br>",
        "<font  color=purple>再过15秒，您就可以产生一个金蛋啦！</font><br>",
        "<font  color=purple>再过10秒，您就可以产生一个金蛋啦！</font><br>",
    };
    const auto text = [&](int index) { return Parsed(plat::Utf8ToUtf16(kNotices[index - 1])); };

    // 3700 s: the nine notices, each as its point is reached.
    start(3700);
    const int points[] = {3600, 1800, 900, 600, 300, 60, 30, 15, 10};
    for (int i = 0; i < 9; ++i) {
        SCOPED_TRACE(points[i]);
        const std::int64_t due = (3700 - points[i]) * 1000LL;
        before(due - 1500);
        EXPECT_EQ(notices().size(), static_cast<std::size_t>(i));
        at(due + 500);
        ASSERT_TRUE(plat::ui::PumpUntil([&] { return notices().size() == static_cast<std::size_t>(i + 1); }, 10000));
        EXPECT_EQ(notices().back(), text(i + 1));
    }
    at(3700 * 1000LL + 20000);
    EXPECT_EQ(notices().size(), 9u);

    // A jump over two points gives both, once each, with their own words; the next point still
    // names its own time.
    EXPECT_TRUE(chattest::ResetPane(Private()));
    start(3700);
    at(2000 * 1000LL);
    ASSERT_TRUE(plat::ui::PumpUntil([&] { return notices().size() == 2; }, 10000));
    at(2001 * 1000LL);
    const auto jumped = notices();
    ASSERT_EQ(jumped.size(), 2u);
    EXPECT_EQ(jumped[0], text(1));
    EXPECT_EQ(jumped[1], text(2));
    at(2800 * 1000LL + 500);
    ASSERT_TRUE(plat::ui::PumpUntil([&] { return notices().size() == 3; }, 10000));
    EXPECT_EQ(notices()[2], text(3));

    // 20 s: the 15 s and the 10 s notice.
    start(20);
    at(5500);
    ASSERT_TRUE(plat::ui::PumpUntil([&] { return notices().size() == 1; }, 10000));
    at(10500);
    ASSERT_TRUE(plat::ui::PumpUntil([&] { return notices().size() == 2; }, 10000));
    EXPECT_EQ(notices()[0], text(8));
    EXPECT_EQ(notices()[1], text(9));

    // 10 s: nothing at all.
    start(10);
    at(11000);
    EXPECT_TRUE(LinesOf([] {}).empty());
}

TEST_F(RoomLinesTest, ANewcomerGetsNoCountdownNotices)
{
    EnterAndSettle({"account alice/userlevel=1000"});
    const auto lines = LinesOf([&] {
        Event("eggstart seconds=20");
        Event("eggquota quota=1");
    });
    m_clock.Advance(6000);
    plat::ui::PumpUntil([] { return false; }, 30);
    m_clock.Advance(5000);
    plat::ui::PumpUntil([] { return false; }, 30);
    const auto later = LinesOf([] {});
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(Contains(lines[0], "恭喜您，获得了一个金蛋！"));
    EXPECT_TRUE(later.empty());
}

}  // namespace

namespace {

TEST_F(RoomGiftsTest, TooLowABalanceTakesTheMemberToTheLobbyWithTheRechargeBox)
{
    EnterTheRoom();
    // Stopping the room's media threads rests on the clock.
    LetSleepsPass();
    Event("words type=0x1054 size=24 w0=1 w1=1001 w2=3 w3=4");
    ASSERT_TRUE(Wait([&] { return Inside(*m_frame).RoomWindow() == nullptr; })) << m_server->Log();
    EXPECT_TRUE(Inside(*m_frame).Lobby().IsWindowVisible());
    ASSERT_TRUE(Wait([&] { return !BoxLines().empty(); }));
    EXPECT_EQ(BoxLines().back(), RechargeLine("对不起,您的余额不足,请先充值!", 0));
    EXPECT_TRUE(WaitBodies(0x101C, 1)) << m_server->Log();
}

}  // namespace

namespace {

// Every record of the money, treat and golden-egg messages is the handler's to free, whatever
// it shows: with the room open, for another room, and with no room window at all. Under the
// address sanitizer a record freed twice or never fails the run.
TEST_F(RoomGiftsTest, EveryRecordIsFreedOnceWhateverIsShown)
{
    EnterTheRoom();
    const HWND frame = m_frame->GetSafeHwnd();
    const auto record = [](std::initializer_list<std::uint32_t> words, std::size_t size) {
        auto* r = new std::uint8_t[size]();
        std::size_t at = 0;
        for (std::uint32_t w : words) {
            for (int i = 0; i < 4; ++i) r[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(w >> (8 * i));
            at += 4;
        }
        return reinterpret_cast<std::uintptr_t>(r);
    };
    const auto sendAll = [&](std::uint32_t room) {
        SendMessageW(frame, WM_PROP_RESULT, 0x8005, static_cast<LPARAM>(record({0, kOwnId, 0, 0, 0, 1, 0}, 28)));
        SendMessageW(frame, WM_PROP_RESULT, 0, static_cast<LPARAM>(record({0, kOwnId, 0, 0, 0, 4, 0}, 28)));
        SendMessageW(frame, WM_DAILY_NOTICE, room, static_cast<LPARAM>(record({999999, 0, 0, 0, room, 0}, 24)));
        SendMessageW(frame, WM_GIFT_EXCHANGE_RESULT, static_cast<WPARAM>(record({0x8017}, 28)), 0);
        SendMessageW(frame, WM_TREAT_COST, 0, static_cast<LPARAM>(record({0x801B, 0, 3}, 24)));
        SendMessageW(frame, WM_SYSTEM_HINT_LINE, 0, static_cast<LPARAM>(record({room, kOwnId}, 152)));
        SendMessageW(frame, WM_SYSTEM_HINT_LINE, 0, static_cast<LPARAM>(record({room, 0xFFFFFFFFu}, 152)));
        SendMessageW(frame, WM_EGG_RESULT, static_cast<WPARAM>(record({0, 0, 0}, 12)), 0);
        SendMessageW(frame, WM_EGG_RESULT, static_cast<WPARAM>(record({0, 0, 7}, 12)), 0);
    };
    sendAll(kRoom);
    sendAll(3002);
    LetSleepsPass();
    Inside(*m_frame).LeaveRoom(1);
    ASSERT_EQ(Inside(*m_frame).RoomWindow(), nullptr);
    sendAll(kRoom);
    // A null record is only ignored.
    SendMessageW(frame, WM_DAILY_NOTICE, kRoom, 0);
    SendMessageW(frame, WM_EGG_RESULT, 0, 0);
}

}  // namespace
