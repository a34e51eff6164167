// Two members on the fake room server, each in a real client of its own (chat_test_host: the real
// session, the real main frame entering room 3001, the real room window driven with real input):
// what one sends is read byte for byte in the server's log of deciphered frames and in the other's
// panes, as the other member sees it. Private lines are relayed to everyone here, as a server may,
// so the clients must hide the ones that are not theirs. A run under Xvfb (CHAT_SHOT set) also
// saves alice's window as a picture.
#include "chat_host_driver.h"
#include "session_test_support.h"

#include "platform/base/random.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <thread>

namespace {

using chattest::Contains;
using chattest::Div;
using chattest::Dump;
using chattest::Eventually;
using chattest::HexOf;
using chattest::HostProcess;
using chattest::WaitDiv;
using chattest::Words;

constexpr std::uint32_t kRoom = 3001, kAlice = 1001, kBob = 1002, kMike = 2002;

std::string HostExe()
{
    char self[4096] = {};
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    std::string exe = n > 0 ? std::string(self, static_cast<size_t>(n)) : std::string();
    return exe.substr(0, exe.find_last_of('/')) + "/chat_test_host";
}

// The body of a chat request 0x102E as the room server must receive it: room, type, sender,
// receiver, the UTF-8 text in 1,400 bytes, 0, the line's message number.
std::string ChatBody(std::uint32_t type, std::uint32_t sender, std::uint32_t receiver, const std::string& text,
                     std::uint32_t number)
{
    std::string field = text;
    field.resize(1400, '\0');
    return Words({kRoom, type, sender, receiver}) + field + Words({0, number});
}

// The text field of a chat request's body (UTF-8 up to its first 0) and the line's message number
// at its end.
std::string TextOf(const std::string& body) { return body.substr(16, body.find('\0', 16) - 16); }

std::uint32_t NumberOf(const std::string& body)
{
    std::uint32_t number = 0;
    for (int i = 3; i >= 0; --i) number = number << 8 | static_cast<std::uint8_t>(body[1420 + i]);
    return number;
}

class TwoMembers : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::vector<std::string> overrides{"room/private_to_all=1"};
        for (const std::string& o : MoreOverrides()) overrides.push_back(o);
        m_server = std::make_unique<sessiontest::FakeServer>(overrides);
        ASSERT_TRUE(m_server->ok());
        auto args = [this](const char* account, const char* password) {
            return std::vector<std::string>{"--account",    account,
                                            "--password",   password,
                                            "--login-port", std::to_string(m_server->loginPort()),
                                            "--room-port",  std::to_string(m_server->roomPort())};
        };
        m_alice = std::make_unique<HostProcess>(HostExe(), args("alice", "secret"));
        ASSERT_EQ(m_alice->Ask("ready"), "ready 1001") << m_server->Log();
        m_bob = std::make_unique<HostProcess>(HostExe(), args("bob", "hunter2"));
        ASSERT_EQ(m_bob->Ask("ready"), "ready 1002") << m_server->Log();
        // Each knows the other: alice heard bob arrive, bob found alice in his first page.
        bool both = false;
        for (int i = 0; i < 200 && !both; ++i)
            both = m_alice->Ask("knows 1002") == "yes" && m_bob->Ask("knows 1001") == "yes";
        ASSERT_TRUE(both) << m_server->Log();
    }
    void TearDown() override
    {
        m_bob.reset();
        m_alice.reset();
        m_server.reset();
    }
    // What a fixture of its own adds to the community's configuration.
    virtual std::vector<std::string> MoreOverrides() const { return {}; }
    HostProcess& bob() { return *m_bob; }
    // The bodies of the chat requests the room server received, in order.
    std::vector<std::string> Requests() const
    {
        std::vector<std::string> out;
        for (const auto& m : m_server->Received("room", 0x102E)) out.push_back(m.substr(8));
        return out;
    }
    // Waits (bounded real time) until the server holds `count` chat requests.
    bool WaitRequests(std::size_t count) const
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (Requests().size() < count) {
            if (std::chrono::steady_clock::now() > end) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return true;
    }
    std::unique_ptr<sessiontest::FakeServer> m_server;
    std::unique_ptr<HostProcess> m_alice, m_bob;
};

// Texts as they travel: what an honest input bar writes, and what a modified client may write,
// sent on alice's connection and shown by bob's frame, room window and panes.
TEST_F(TwoMembers, LinesOnTheWireReachTheOtherMemberAsHisFrameRendersThem)
{
    HostProcess& alice = *m_alice;
    HostProcess& bob = *m_bob;
    struct Row {
        const char* what;
        std::uint32_t type, receiver, number;
        std::string text;
        int pane;                       // bob's pane that shows it
        std::vector<std::string> html;  // what the line's markup holds
        std::string shown;              // what its text holds
        std::vector<std::string> absent;
    };
    const Row rows[] = {
        {"the characters an input bar escapes, shown as typed",
         1,
         0,
         11,
         "&amp; &lt; &gt; &quot; '",
         1,
         {"&amp; &lt; &gt; \" '"},
         "爱丽丝 对 [大家] 说:& < > \" '",
         {"&amp;amp;"}},
        {"a code of the line's own number expands, another stays",
         1,
         0,
         12,
         "看{!2-5-12!}和{!2-5-123!}",
         1,
         {"emotion/5.gif"},
         "说:看和{!2-5-123!}",
         {}},
        {"a mood", 1, 0, 13, "{!10-3-13!}", 1, {}, "赞", {"{!10"}},
        {"an action emoticon", 1, 0, 14, "{!9-1-14-拥抱-一下-12:00:00-1001!}", 1, {"<table"}, "爱丽丝拥抱你一下", {}},
        {"a bold red line with right 5",
         1,
         0,
         15,
         "{宋体,200,255,1,1}粗体红字",
         1,
         {"<font face=\"宋体\" style=\"font-size:15px\" color=\"#FF0000\"><b>粗体红字</b></font>"},
         "说:粗体红字",
         {}},
        {"raw markup stays text",
         1,
         0,
         16,
         "<script>document.title='pwned'</script><b>粗</b><img src=x onerror=\"document.title='pwned'\">",
         1,
         {"&lt;script&gt;", "&lt;b&gt;粗&lt;/b&gt;"},
         "<b>粗</b><img src=x",
         {"<script", "<b>", "<img src=\"x"}},
        {"a whisper to bob", 2, kBob, 17, "悄悄话", 2, {}, "爱丽丝 对 你 悄悄的说:悄悄话", {}},
    };
    std::size_t sent = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ASSERT_EQ(alice.Ask("raw " + std::to_string(row.type) + " " + std::to_string(row.receiver) + " " +
                            std::to_string(row.number) + " " + HexOf(row.text)),
                  "ok");
        ASSERT_TRUE(WaitRequests(++sent)) << m_server->Log();
        EXPECT_EQ(HexOf(Requests().back()), HexOf(ChatBody(row.type, kAlice, row.receiver, row.text, row.number)));
        Div line;
        ASSERT_TRUE(WaitDiv(
            bob, row.pane, [&](const Div& d) { return Contains(d.text, row.shown); }, &line))
            << Dump(bob, row.pane);
        for (const std::string& part : row.html) EXPECT_TRUE(Contains(line.html, part)) << line.html;
        for (const std::string& part : row.absent) EXPECT_FALSE(Contains(line.html, part)) << line.html;
    }
    EXPECT_TRUE(m_server->WaitLog("relay type=2 from=1001 to=1001,1002"));
    // Nothing of the markup ran or stayed an element.
    EXPECT_EQ(bob.Ask("title 1"), "title ");
    const std::string names = bob.Ask("names 1");
    for (const char* bad : {"script", "iframe", "object", "embed"}) EXPECT_FALSE(Contains(names, bad)) << names;

    // A private line to a third member reaches bob's client too; bob does not show it. A public
    // line after it shows that bob's client has handled everything before it.
    ASSERT_EQ(alice.Ask("raw 2 " + std::to_string(kMike) + " 21 " + HexOf("只给Mike")), "ok");
    ASSERT_EQ(alice.Ask("raw 1 0 22 " + HexOf("之后")), "ok");
    ASSERT_TRUE(WaitDiv(bob, 1, [](const Div& d) { return Contains(d.text, "说:之后"); }));
    for (int pane : {1, 2})
        for (const Div& d : bob.Divs(pane)) EXPECT_FALSE(Contains(d.text, "只给Mike")) << d.text;
}

// Lines typed into alice's input bar with real keys, as the server receives them and as bob sees
// them. Alice's level has right 5: every line she types carries her room font's header.
TEST_F(TwoMembers, LinesTypedIntoTheBarReachTheServerAndTheOtherMember)
{
    HostProcess& alice = *m_alice;
    HostProcess& bob = *m_bob;
    ASSERT_EQ(alice.Ask("keys "), "ok") << "no chat input bar in alice's room window";

    struct Row {
        const char* what;
        std::vector<std::string> before;  // commands before typing
        std::string typed;
        std::uint32_t type, receiver;
        std::string wireEnd;  // what the wire text ends with
        int pane;             // bob's pane
        std::string shown;
    };
    const Row rows[] = {
        {"the characters a bar escapes", {}, "& < > \" '", 1, 0, "}&amp; &lt; &gt; &quot; '", 1, "说:& < > \" '"},
        // "所有人" stays chosen and the bar ticks its private box when it is made: a line to
        // everyone is public all the same.
        {"everyone with private ticked", {}, "大家好", 1, 0, "}大家好", 1, "说:大家好"},
    };
    std::size_t sent = Requests().size();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ASSERT_EQ(alice.Ask("later 2000"), "ok");
        for (const std::string& command : row.before) ASSERT_EQ(alice.Ask(command), "ok");
        ASSERT_EQ(alice.Type(row.typed), "ok");
        ASSERT_TRUE(WaitRequests(++sent)) << m_server->Log();
        const std::string body = Requests().back();
        ASSERT_EQ(body.size(), 1424u);
        const std::uint32_t number = NumberOf(body);
        const std::string text = TextOf(body);
        EXPECT_EQ(text.rfind("{宋体,", 0), 0u) << text;
        EXPECT_TRUE(text.size() >= row.wireEnd.size() &&
                    text.compare(text.size() - row.wireEnd.size(), row.wireEnd.size(), row.wireEnd) == 0)
            << text;
        EXPECT_EQ(HexOf(body), HexOf(ChatBody(row.type, kAlice, row.receiver, text, number)));
        ASSERT_TRUE(WaitDiv(bob, row.pane, [&](const Div& d) { return Contains(d.text, row.shown); }))
            << Dump(bob, row.pane);
    }

    // A whisper to bob, chosen by clicking his row in alice's user list (the private box still
    // ticked).
    const std::string row = alice.Ask("row 1002");
    ASSERT_EQ(row, "ok");
    ASSERT_EQ(alice.Ask("later 2000"), "ok");
    ASSERT_EQ(alice.Type("悄悄话"), "ok");
    ASSERT_TRUE(m_server->WaitLog("relay type=2 from=1001 to=1001,1002")) << m_server->Log();
    ASSERT_TRUE(WaitDiv(bob, 2, [](const Div& d) { return Contains(d.text, "悄悄的说:悄悄话"); })) << Dump(bob, 2);
}

// Five emoticons chosen in alice's emoticon box (button 1022, a click on a cell of its page) round
// a typed word: the wire text carries five codes with the line's message number, and bob's pane
// shows the five pictures round the word.
TEST_F(TwoMembers, EmoticonsChosenInTheBoxReachTheOtherMemberAsPictures)
{
    HostProcess& alice = *m_alice;
    ASSERT_EQ(alice.Ask("row 1002"), "ok");  // a whisper: room 3001 forbids public chat
    for (int cell = 0; cell < 5; ++cell) {
        ASSERT_EQ(alice.Ask("click 1022"), "ok");
        // The centre of cell `cell` of the first row: 6 pixels of margin, 30 a cell.
        const int x = 6 + cell * 30 + 15, y = 6 + 15;
        ASSERT_EQ(alice.Ask("pick OVEmotionViewer " + std::to_string(x) + " " + std::to_string(y)), "ok");
        if (cell == 2) {
            ASSERT_EQ(alice.Ask("keys " + HexOf("mid")), "ok");
        }
    }
    const std::size_t sent = Requests().size();
    ASSERT_EQ(alice.Ask("later 2000"), "ok");
    ASSERT_EQ(alice.Type(""), "ok");
    ASSERT_TRUE(WaitRequests(sent + 1)) << m_server->Log();
    const std::string body = Requests().back();
    const std::uint32_t number = NumberOf(body);
    const std::string text = TextOf(body);
    const std::string tail = "-" + std::to_string(number) + "!}";
    std::size_t codes = 0;
    for (std::size_t at = text.find("{!2-"); at != std::string::npos; at = text.find("{!2-", at + 1)) {
        ++codes;
        const std::size_t end = text.find("!}", at);
        ASSERT_NE(end, std::string::npos) << text;
        EXPECT_EQ(text.compare(end + 2 - tail.size(), tail.size(), tail), 0) << text;
    }
    EXPECT_EQ(codes, 5u) << text;
    EXPECT_NE(text.find("!}mid{!2-"), std::string::npos) << text;
    EXPECT_EQ(HexOf(body), HexOf(ChatBody(2, kAlice, kBob, text, number)));
    Div line;
    ASSERT_TRUE(WaitDiv(
        bob(), 2, [](const Div& d) { return Contains(d.text, "mid"); }, &line))
        << Dump(bob(), 2);
    // The first five emoticons of the first tab, in the order chosen, round the word.
    std::size_t pictures = 0;
    for (std::size_t at = line.html.find("skins/ui/emotion/"); at != std::string::npos;
         at = line.html.find("skins/ui/emotion/", at + 1))
        ++pictures;
    EXPECT_EQ(pictures, 5u) << line.html;
    EXPECT_NE(line.html.find("emotion/3.gif\">mid<img src=\"skins/ui/emotion/4.gif"), std::string::npos) << line.html;
}

// A line whose wire text would not fit the request's field is refused, and alice's edit keeps it
// as she typed it, the emoticon as a picture: she takes the end off it with the keys and sends it
// again, and bob sees the picture, not its code.
TEST_F(TwoMembers, ALineRefusedAsTooLongKeepsItsPictureForTheShortenedResend)
{
    HostProcess& alice = *m_alice;
    ASSERT_EQ(alice.Ask("row 1002"), "ok");
    ASSERT_EQ(alice.Ask("click 1022"), "ok");
    ASSERT_EQ(alice.Ask("pick OVEmotionViewer 21 21"), "ok");  // the first cell of the first row
    // 300 "&", five bytes each once escaped: more than the field's 1,400 bytes, within the 450
    // of the weighted length.
    ASSERT_EQ(alice.Ask("keys " + HexOf(std::string(300, '&'))), "ok");
    const std::size_t sent = Requests().size();
    ASSERT_EQ(alice.Ask("later 2000"), "ok");
    ASSERT_EQ(alice.Type(""), "ok");
    ASSERT_TRUE(WaitDiv(alice, 2, [](const Div& d) { return Contains(d.text, "您发送的文字或表情太多!"); }))
        << Dump(alice, 2);
    EXPECT_EQ(Requests().size(), sent);

    ASSERT_EQ(alice.Ask("erase 200"), "ok");
    ASSERT_EQ(alice.Ask("later 2000"), "ok");
    ASSERT_EQ(alice.Type(""), "ok");
    ASSERT_TRUE(WaitRequests(sent + 1)) << m_server->Log();
    const std::string body = Requests().back();
    const std::string text = TextOf(body);
    // One code, numbered for this line, and the hundred "&" left after it.
    const std::size_t code = text.find("{!2-");
    ASSERT_NE(code, std::string::npos) << text;
    EXPECT_EQ(text.find("{!", code + 1), std::string::npos) << text;
    std::string rest;
    for (int i = 0; i < 100; ++i) rest += "&amp;";
    EXPECT_EQ(text.substr(code), text.substr(code, text.find("!}", code) + 2 - code) + rest);
    const std::string tail = "-" + std::to_string(NumberOf(body)) + "!}";
    EXPECT_EQ(text.compare(text.find("!}", code) + 2 - tail.size(), tail.size(), tail), 0) << text;

    Div line;
    ASSERT_TRUE(WaitDiv(
        bob(), 2, [](const Div& d) { return Contains(d.text, std::string(100, '&')); }, &line))
        << Dump(bob(), 2);
    EXPECT_NE(line.html.find("emotion/1.gif"), std::string::npos) << line.html;
    EXPECT_EQ(line.text.find("{!"), std::string::npos) << line.text;
}

// An action emoticon chosen in alice's picker (button 1037, the first cell of its first page) for
// bob: its code goes out with the halves, the time and alice's id, and bob's pane shows the action.
TEST_F(TwoMembers, AnActionEmoticonChosenInThePickerReachesTheOtherMember)
{
    HostProcess& alice = *m_alice;
    ASSERT_EQ(alice.Ask("row 1002"), "ok");
    const std::size_t sent = Requests().size();
    ASSERT_EQ(alice.Ask("click 1037"), "ok");
    // The centre of the first cell: 109 x 29 from (5, 29).
    ASSERT_EQ(alice.Ask("pick OVActEmotionViewer 59 43 stays"), "ok");
    ASSERT_TRUE(WaitRequests(sent + 1)) << m_server->Log();
    const std::string body = Requests().back();
    const std::string text = TextOf(body);
    EXPECT_EQ(text.rfind("{!9-1-", 0), 0u) << text;
    EXPECT_NE(text.find("-拥抱-一下-"), std::string::npos) << text;
    EXPECT_EQ(text.compare(text.size() - 7, 7, "-1001!}"), 0) << text;
    const std::uint32_t number = NumberOf(body);
    EXPECT_EQ(HexOf(body), HexOf(ChatBody(2, kAlice, kBob, text, number)));
    ASSERT_TRUE(WaitDiv(bob(), 2, [](const Div& d) { return Contains(d.html, "bg1.gif") && Contains(d.text, "拥抱"); }))
        << Dump(bob(), 2);
}

// A mood sent with alice's mood button (1023) to bob. The bar draws the mood and then the line's
// number from the process's random numbers: seeded so that the mood is 3 (its bars read "赞"), the
// code is known whole, and bob's pane shows the bars, not the code.
TEST_F(TwoMembers, AMoodFromTheBarReachesTheOtherMember)
{
    HostProcess& alice = *m_alice;
    ASSERT_EQ(alice.Ask("row 1002"), "ok");
    std::uint32_t seed = 1;
    for (;; ++seed) {
        plat::SRand(seed);
        if (plat::Rand() % 10 + 1 == 3) break;
    }
    const std::uint32_t expectedNumber = static_cast<std::uint32_t>(plat::Rand());
    const std::size_t sent = Requests().size();
    ASSERT_EQ(alice.Ask("later 2000"), "ok");
    ASSERT_EQ(alice.Ask("seed " + std::to_string(seed)), "ok");
    ASSERT_EQ(alice.Ask("click 1023"), "ok");
    ASSERT_TRUE(WaitRequests(sent + 1)) << m_server->Log();
    const std::string body = Requests().back();
    EXPECT_EQ(TextOf(body), "{!10-3-" + std::to_string(expectedNumber) + "!}");
    EXPECT_EQ(NumberOf(body), expectedNumber);
    EXPECT_EQ(HexOf(body), HexOf(ChatBody(2, kAlice, kBob, TextOf(body), expectedNumber)));
    Div line;
    ASSERT_TRUE(WaitDiv(
        bob(), 2, [](const Div& d) { return Contains(d.text, "悄悄的说:") && Contains(d.text, "赞"); }, &line))
        << Dump(bob(), 2);
    EXPECT_FALSE(Contains(line.html, "{!10")) << line.html;
}

// Alice at level 1000, whose lines are cut to 15 characters: of 20 typed, 15 go, in her room font,
// and bob sees those 15 in that font.
class TwoMembersOneShortLevel : public TwoMembers {
protected:
    // Public chat allowed in the room: a level 1000 has no right over the room's ban.
    std::vector<std::string> MoreOverrides() const override
    {
        return {"account alice/level=1000", "room 3001/flags=0"};
    }
};

TEST_F(TwoMembersOneShortLevel, TwentyCharactersOfALevelThousandMemberArriveAsFifteen)
{
    HostProcess& alice = *m_alice;
    const std::size_t sent = Requests().size();
    ASSERT_EQ(alice.Ask("later 2000"), "ok");
    ASSERT_EQ(alice.Type("一二三四五六七八九十abcdefghij"), "ok");
    ASSERT_TRUE(WaitRequests(sent + 1)) << Dump(alice, 2);
    const std::string body = Requests().back();
    const std::string text = TextOf(body);
    EXPECT_EQ(text.rfind("{宋体,200,", 0), 0u) << text;
    EXPECT_EQ(text.substr(text.find('}') + 1), "一二三四五六七八九十abcde") << text;
    const std::uint32_t number = NumberOf(body);
    EXPECT_EQ(HexOf(body), HexOf(ChatBody(1, kAlice, 0, text, number)));
    ASSERT_TRUE(WaitDiv(bob(), 1, [](const Div& d) {
        return Contains(
            d.html, "<font face=\"宋体\" style=\"font-size:15px\" color=\"#000000\">一二三四五六七八九十abcde</font>");
    })) << Dump(bob(), 1);
}

// Bob's automatic reply: he chooses "睡觉中……" in his reply menu (button 1034, item 2007); alice
// whispers to him and gets the reply in her private pane.
TEST_F(TwoMembers, AnAutomaticReplyAnswersAWhisper)
{
    HostProcess& alice = *m_alice;
    ASSERT_EQ(bob().Ask("click 1034"), "ok");
    ASSERT_EQ(bob().Ask("menu 2007"), "ok");
    ASSERT_EQ(alice.Ask("row 1002"), "ok");
    ASSERT_EQ(alice.Ask("later 2000"), "ok");
    ASSERT_EQ(alice.Type("在吗"), "ok");
    ASSERT_TRUE(m_server->WaitLog("relay type=2 from=1002 to=1001,1002")) << m_server->Log();
    ASSERT_TRUE(WaitDiv(alice, 2, [](const Div& d) { return Contains(d.text, "睡觉中……"); })) << Dump(alice, 2);
}

// Departures: bob's client ends; alice's list loses his row and her public pane shows him leave.
TEST_F(TwoMembers, ADepartureTakesTheRowAwayWithItsLine)
{
    HostProcess& alice = *m_alice;
    // The room windows fill their lists from the room's table half a second after entering.
    ASSERT_EQ(alice.Ask("later 1000"), "ok");
    ASSERT_EQ(bob().Ask("later 1000"), "ok");
    ASSERT_TRUE(Eventually([&] { return alice.Ask("hasrow 1002") == "yes" && bob().Ask("hasrow 1001") == "yes"; }))
        << bob().Ask("hasrow 1001");
    m_bob.reset();
    EXPECT_TRUE(Eventually([&] { return alice.Ask("hasrow 1002") == "no"; }));
    ASSERT_TRUE(WaitDiv(alice, 1, [](const Div& d) { return Contains(d.text, "走啦"); })) << Dump(alice, 1);
}

// Bob entered hidden (隐身进入: the server tells the room his hidden flag). His departure reaches
// alice after her room has let him go; it must not give him away: her public pane shows no line
// for him. Carol, visible, leaves after him and gets the named line of a member who leaves.
class HiddenMemberLeaves : public TwoMembers {
protected:
    std::vector<std::string> MoreOverrides() const override { return {"account bob/hidden=1"}; }
};

TEST_F(HiddenMemberLeaves, TheHiddenMembersDepartureShowsNothingAndAVisibleOneIsNamed)
{
    HostProcess& alice = *m_alice;
    auto carol = std::make_unique<HostProcess>(
        HostExe(), std::vector<std::string>{"--account", "carol", "--password", "guest", "--login-port",
                                            std::to_string(m_server->loginPort()), "--room-port",
                                            std::to_string(m_server->roomPort())});
    ASSERT_EQ(carol->Ask("ready"), "ready 1003") << m_server->Log();
    ASSERT_TRUE(Eventually([&] { return alice.Ask("knows 1003") == "yes"; })) << m_server->Log();

    m_bob.reset();
    ASSERT_TRUE(Eventually([&] { return alice.Ask("knows 1002") == "no"; })) << m_server->Log();
    carol.reset();
    // Departures are handled in the order they came: once carol's line shows, bob's is through.
    Div carolLeft;
    ASSERT_TRUE(WaitDiv(
        alice, 1, [](const Div& d) { return Contains(d.text, "走啦"); }, &carolLeft))
        << Dump(alice, 1);
    EXPECT_EQ(carolLeft.text, "【系统】卡罗尔 (1003)走啦......");
    EXPECT_TRUE(Contains(carolLeft.html, "href=\"ormaid://1003\"")) << carolLeft.html;
    // Carol's is the one departure line: none for bob, named or by his id.
    std::vector<std::string> leaves;
    for (const Div& d : alice.Divs(1))
        if (Contains(d.text, "走啦")) leaves.push_back(d.text);
    EXPECT_EQ(leaves, std::vector<std::string>{"【系统】卡罗尔 (1003)走啦......"}) << Dump(alice, 1);
}

// The host's clicks and menus on what the room window has today: alice opens the control bar's
// microphone menu (button 1043) and chooses the private microphone (item 100002); the server
// receives her state with its flag. A control or an item that is not there is an error.
TEST_F(TwoMembers, TheHostClicksControlsAndChoosesMenuItems)
{
    HostProcess& alice = *m_alice;
    const std::size_t before = m_server->Received("room", 0x102B).size();
    ASSERT_EQ(alice.Ask("click 1043"), "ok");
    ASSERT_EQ(alice.Ask("menu 100002"), "ok");
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (m_server->Received("room", 0x102B).size() <= before && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const auto states = m_server->Received("room", 0x102B);
    ASSERT_GT(states.size(), before) << m_server->Log();
    EXPECT_EQ(HexOf(states.back().substr(8)), HexOf(Words({kRoom, kAlice, 0x0100})));
    EXPECT_EQ(alice.Ask("click 987654"), "error no control 987654");
    EXPECT_EQ(alice.Ask("menu 100002"), "error no menu");
}

// Arrivals: bob's arrival line in alice's public pane comes with the frame's share of arrivals.
TEST_F(TwoMembers, AnArrivalShowsItsLineAtTheOtherMember)
{
    ASSERT_NE(m_alice->Ask("row 1002"), "error no user list row 1002") << "bob's arrival did not reach alice's list";
    ASSERT_TRUE(WaitDiv(*m_alice, 1, [](const Div& d) { return Contains(d.text, "【系统】Bob(1002) 进入房间"); }))
        << Dump(*m_alice, 1);
}

// What a member sees: alice's window after a short conversation, saved as a picture (run under
// Xvfb with CHAT_SHOT naming the file; looked at by a person).
class PictureOfTwoMembers : public TwoMembers {
protected:
    void SetUp() override
    {
        if (!std::getenv("CHAT_SHOT")) GTEST_SKIP() << "CHAT_SHOT names the picture";
        TwoMembers::SetUp();
    }
};

TEST_F(PictureOfTwoMembers, WhatAPersonSees)
{
    const char* shot = std::getenv("CHAT_SHOT");
    HostProcess& alice = *m_alice;
    HostProcess& bob = *m_bob;
    ASSERT_EQ(bob.Ask("raw 1 0 31 " + HexOf("大家好！{!2-5-31!}")), "ok");
    ASSERT_EQ(bob.Ask("raw 1 0 32 " + HexOf("{!10-1-32!}")), "ok");
    ASSERT_EQ(bob.Ask("raw 1 0 33 " + HexOf("{!9-1-33-拥抱-一下-20:08:08-1002!}")), "ok");
    ASSERT_EQ(bob.Ask("raw 1 0 34 " + HexOf("&lt;script&gt;alert('你好')&lt;/script&gt; &lt;3")), "ok");
    ASSERT_EQ(bob.Ask("raw 2 1001 35 " + HexOf("晚上一起看直播吧")), "ok");
    ASSERT_TRUE(WaitDiv(alice, 2, [](const Div& d) { return Contains(d.text, "晚上一起看直播吧"); }));
    ASSERT_TRUE(WaitDiv(alice, 1, [](const Div& d) { return Contains(d.text, "alert('你好')"); }));
    ASSERT_EQ(alice.Ask(std::string("shot ") + shot), "ok");
}

}  // namespace
