// Gifts, treats, money and the golden-egg countdown of the open room as the member meets them:
// the frame's gift operation (as the room's gift windows call it) against the fake room server
// (a separate process) that prices, answers and announces; the server's money, day-total and
// golden-egg messages through alice's real session into the real frame, its control bar and its
// chat panes; boxes answered by the script and read from their log.
#include "room_pack_fixture.h"

#include "chat_view_probe.h"

#include "app/config_values.h"
#include "chat/chat_panes.h"
#include "chat/chat_window.h"
#include "room/wnd_main_room.h"
#include "room/wnd_room_control.h"
#include "session/user_object.h"

#include <openssl/md5.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }

using namespace roomtest;

constexpr char16_t kRechargePage[] = u"http://pay.example/recharge?site=1";

std::string Md5Hex(const std::string& text)
{
    unsigned char digest[MD5_DIGEST_LENGTH];
    MD5(reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest);
    static const char hex[] = "0123456789abcdef";
    std::string out;
    for (unsigned char b : digest) {
        out += hex[b >> 4];
        out += hex[b & 15];
    }
    return out;
}

// A fixed text field as the client writes it: the UTF-8 bytes, zero-padded.
std::string Field(const std::string& text, std::size_t size)
{
    std::string out = text.substr(0, size);
    out.resize(size, '\0');
    return out;
}

std::string Hex(const std::string& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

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
    // The server answers no treat here: only timer 101121 lets the next one go.
    EnterTheRoom({"room 3001/treat_result=silent"});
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
        if (row.gift == 402)
            EXPECT_TRUE(Wait([&] { return !BoxLines().empty() && BoxLines().back() == PlainBox("道具数量不正确!"); }));
        else if (row.box.empty())
            EXPECT_EQ(BoxLines().size(), boxes);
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
