// Two members, each in a process of the test build of the client under a real X server: alice and
// bob log in through the real session against the fake servers, their lobbies enter room 3001 (the
// room with public chat allowed here), and each process is driven over its command channel
// (tests/support/client_commands.h) with real input on its real windows. What one member does
// is read at the server (its log of deciphered frames) and in the other member's windows: the
// chat panes' pages, the control bar's balance fields, the message-box log, the lobby.
//
// A run with TWO_CLIENTS_SHOT naming a folder also saves both members' windows there.
#include "app_test_support.h"
#include "chat_host_driver.h"
#include "session_test_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using chattest::Contains;
using chattest::Div;
using chattest::Dump;
using chattest::Eventually;
using chattest::HostProcess;
using chattest::WaitDiv;
using chattest::Words;

constexpr std::uint32_t kRoom = 3001, kAlice = 1001, kBob = 1002;
// The generated pack's rose: a gift of kind 1 at 100 coins a piece.
constexpr std::uint32_t kRose = 101, kGiftKind = 1, kRosePrice = 100;
// The user list's member menu: "踢出房间，这个人违规".
constexpr unsigned kKickItem = 10005;
// The kicked member's box, with the link to the room rules.
const std::string kKickedBox = "CWndMessageBox\t对不起,您被 管理员 踢出房间!\t点此查看聊天室管理条例\t";

// Whether the message-box log holds exactly the kick box.
bool OnlyTheKickBox(const std::vector<std::string>& boxes)
{
    return boxes.size() == 1 && boxes[0].rfind(kKickedBox, 0) == 0;
}

std::string Joined(const std::vector<std::string>& lines)
{
    std::string out;
    for (const std::string& line : lines) out += line + "\n";
    return out;
}

// One member's module folder (the test build and its own pack, settings and temporary folder) and
// the process running in it.
class Member {
public:
    Member(const sessiontest::FakeServer& server, const std::string& account)
    {
        const fs::path folder = m_dir.path();
        app_test::MakeShellModuleFolder(folder);
        app_test::WriteNoRemindSetting(folder.string());
        fs::create_directories(folder / "runtime");
        fs::permissions(folder / "runtime", fs::perms::owner_all, fs::perm_options::replace);
        m_process = std::make_unique<HostProcess>(
            (folder / "app_test_shell").string(), std::vector<std::string>{},
            std::vector<std::string>{
                "ORMA_TEST_LOGIN=fake", "ORMA_TEST_LOGIN_PORT=" + std::to_string(server.loginPort()),
                "ORMA_TEST_ACCOUNT=" + account, "ORMA_TEST_ROOM=" + std::to_string(kRoom),
                "ORMA_TEST_ROOM_PORT=" + std::to_string(server.roomPort()), "ORMA_TEST_CHANNEL=stdin",
                "ORMA_MSGBOX_SCRIPT=", "ORMA_MSGBOX_LOG=" + (folder / "boxes.txt").string(),
                "XDG_RUNTIME_DIR=" + (folder / "runtime").string()},
            folder.string());
    }
    HostProcess& operator*() { return *m_process; }
    HostProcess* operator->() { return m_process.get(); }
    // Saves the member's window when the run asks for pictures.
    void Shot(const std::string& name)
    {
        const char* dir = std::getenv("TWO_CLIENTS_SHOT");
        if (dir && *dir) EXPECT_EQ(m_process->Ask("shot " + std::string(dir) + "/" + name + ".png"), "ok");
    }

private:
    app_test::TempDir m_dir;
    std::unique_ptr<HostProcess> m_process;
};

class TwoClients : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Room 3001 without flag 0x0800: bob may talk in public.
        m_server = std::make_unique<sessiontest::FakeServer>(std::vector<std::string>{"room 3001/flags=0x2000"});
        ASSERT_TRUE(m_server->ok());
        m_alice = std::make_unique<Member>(*m_server, "alice:secret");
        m_bob = std::make_unique<Member>(*m_server, "bob:hunter2");
        ASSERT_EQ(alice().Ask("ready"), "ready 1001") << m_server->Log();
        ASSERT_EQ(bob().Ask("ready"), "ready 1002") << m_server->Log();
        // Each knows the other: alice heard bob arrive, bob found alice in his first page.
        ASSERT_TRUE(Eventually([&] { return alice().Ask("knows 1002") == "yes" && bob().Ask("knows 1001") == "yes"; }))
            << m_server->Log();
    }
    void TearDown() override
    {
        m_bob.reset();
        m_alice.reset();
        m_server.reset();
    }
    HostProcess& alice() { return **m_alice; }
    HostProcess& bob() { return **m_bob; }
    // The bodies (after the 8-byte header) of the frames of `type` the room server received.
    std::vector<std::string> Bodies(std::uint16_t type) const
    {
        std::vector<std::string> out;
        for (const auto& m : m_server->Received("room", type)) out.push_back(m.substr(8));
        return out;
    }

    std::unique_ptr<sessiontest::FakeServer> m_server;
    std::unique_ptr<Member> m_alice, m_bob;
};

TEST_F(TwoClients, BobsPublicLineShowsInAlicesPublicPane)
{
    const std::string text = "大家好, alice";
    ASSERT_EQ(bob().Type(text), "ok");
    // It left bob's client as a public line to everyone (type 1, receiver 0) ...
    ASSERT_TRUE(Eventually([&] { return !Bodies(0x102E).empty(); })) << m_server->Log();
    const std::string request = Bodies(0x102E).front();
    EXPECT_EQ(request.substr(0, 16), Words({kRoom, 1, kBob, 0}));
    EXPECT_EQ(request.substr(16, text.size() + 1), text + '\0');
    // ... and alice reads it in her public pane under bob's name.
    EXPECT_TRUE(WaitDiv(alice(), 1, [&](const Div& d) { return Contains(d.text, "Bob") && Contains(d.text, text); }))
        << Dump(alice(), 1);
    m_alice->Shot("alice_chat_line");
}

// Alice's process asks its frame for a gift as the room's gift windows do: the request at the
// server, both members' balances, bob's event line and the item announcement in both rooms.
TEST_F(TwoClients, AGiftFromAliceReachesBothControlBarsAndBothPublicPanes)
{
    const auto aliceBefore = alice().Balances();
    const auto bobBefore = bob().Balances();
    ASSERT_EQ(aliceBefore.first, "5000");
    ASSERT_EQ(alice().Ask("gift " + std::to_string(kBob) + " " + std::to_string(kRose) + " 1 " + std::to_string(kRoom) +
                          " " + std::to_string(kGiftKind)),
              "ok");
    // The gift request: count, giver, receiver, kind, gift, the caller's value (the room).
    ASSERT_TRUE(Eventually([&] { return !Bodies(0x1032).empty(); })) << m_server->Log();
    EXPECT_EQ(Bodies(0x1032).front().substr(0, 24), Words({1, kAlice, kBob, kGiftKind, kRose, kRoom}));
    // Alice paid the rose's price; bob's bar took what he received.
    EXPECT_TRUE(Eventually([&] { return alice().Balances().first == std::to_string(5000 - kRosePrice); }))
        << alice().Balances().first;
    EXPECT_TRUE(Eventually([&] { return bob().Balances() != bobBefore; })) << bob().Balances().first;
    // The event line of a gift to bob, with the good mark, in his private pane.
    EXPECT_TRUE(WaitDiv(bob(), 2, [](const Div& d) { return Contains(d.html, "good.gif"); })) << Dump(bob(), 2);
    // The item announcement counts the roses in both public panes.
    auto announcement = [](const Div& d) { return Contains(d.text, "，共 ") && Contains(d.text, "玫瑰"); };
    EXPECT_TRUE(WaitDiv(alice(), 1, announcement)) << Dump(alice(), 1);
    EXPECT_TRUE(WaitDiv(bob(), 1, announcement)) << Dump(bob(), 1);
    m_alice->Shot("alice_gift");
    m_bob->Shot("bob_gift");
}

// Alice, a room manager (level 4 over bob's 2), kicks bob with the member menu of her user list.
TEST_F(TwoClients, AliceKicksBobThroughHerUserListMenu)
{
    ASSERT_EQ(alice().Ask("hasrow 1002"), "yes");
    ASSERT_EQ(alice().UserMenu(kBob, kKickItem), "ok");
    m_alice->Shot("alice_kick_chosen");
    // The kick request: room, manager, target, kind 1.
    ASSERT_TRUE(Eventually([&] { return !Bodies(0x1028).empty(); })) << m_server->Log();
    EXPECT_EQ(Bodies(0x1028).front(), Words({kRoom, kAlice, kBob, 1}));
    // Bob is told why and is back in the lobby.
    EXPECT_TRUE(Eventually([&] { return !bob().Boxes().empty(); })) << m_server->Log();
    EXPECT_TRUE(OnlyTheKickBox(bob().Boxes())) << Joined(bob().Boxes());
    EXPECT_TRUE(Eventually([&] { return bob().Ask("lobby") == "yes"; }));
    m_bob->Shot("bob_kicked");
}

// The kicked member's side as the server tells it (0x102A, reason 1, his own id).
TEST_F(TwoClients, AKickNoticeForBobPutsHimInTheLobbyWithTheKickBox)
{
    EXPECT_EQ(bob().Ask("lobby"), "no");
    EXPECT_TRUE(bob().Boxes().empty());
    ASSERT_TRUE(m_server->Control("event @1002 kick room=3001 detail=1001 user=1002 reason=1"));
    EXPECT_TRUE(Eventually([&] { return !bob().Boxes().empty(); })) << m_server->Log();
    EXPECT_TRUE(OnlyTheKickBox(bob().Boxes())) << Joined(bob().Boxes());
    EXPECT_TRUE(Eventually([&] { return bob().Ask("lobby") == "yes"; }));
    // Alice stays in the room.
    EXPECT_EQ(alice().Ask("lobby"), "no");
    m_bob->Shot("bob_kick_notice");
}

}  // namespace
