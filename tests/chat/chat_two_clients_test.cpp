// Two members on the fake room server, each in a client of its own (chat_test_host: the real
// session and the real chat window), exchange lines; each checks what the other's page holds.
// Private lines are relayed to everyone here, as a server may, so the clients must hide the ones
// that are not theirs. A run under Xvfb (CHAT_SHOT set) also saves alice's window as a picture.
#include "chat_host_driver.h"
#include "session_test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace {

using chattest::Div;
using chattest::HostProcess;

std::string HostExe()
{
    char self[4096] = {};
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    std::string exe = n > 0 ? std::string(self, static_cast<size_t>(n)) : std::string();
    return exe.substr(0, exe.find_last_of('/')) + "/chat_test_host";
}

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Types a line 2 s (of the host's wall clock) after the previous one, past the flood interval.
std::string Say(HostProcess& host, const std::string& text)
{
    if (host.Ask("later 2000") != "ok") return "fail";
    return host.Type(text);
}

// Waits (asking again) until some DIV of the pane satisfies `match`; returns it.
template <typename Match>
bool WaitDiv(HostProcess& host, int pane, Match match, Div* found = nullptr, int tries = 200)
{
    for (int i = 0; i < tries; ++i) {
        for (const Div& d : host.Divs(pane))
            if (match(d)) {
                if (found) *found = d;
                return true;
            }
    }
    return false;
}

// A pane's lines as text, for a failure's message.
std::string Dump(HostProcess& host, int pane)
{
    std::string out;
    for (const Div& d : host.Divs(pane)) out += d.html + "\n";
    return out;
}

class TwoClients : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_server = std::make_unique<sessiontest::FakeServer>(std::vector<std::string>{"room/private_to_all=1"});
        ASSERT_TRUE(m_server->ok());
        auto args = [this](const char* account, const char* password) {
            return std::vector<std::string>{"--account",    account,
                                            "--password",   password,
                                            "--login-port", std::to_string(m_server->loginPort()),
                                            "--room-port",  std::to_string(m_server->roomPort())};
        };
        m_alice = std::make_unique<HostProcess>(HostExe(), args("alice", "secret"));
        ASSERT_EQ(m_alice->Ask("ready"), "ready 1001");
        m_bob = std::make_unique<HostProcess>(HostExe(), args("bob", "hunter2"));
        ASSERT_EQ(m_bob->Ask("ready"), "ready 1002");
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
    std::unique_ptr<sessiontest::FakeServer> m_server;
    std::unique_ptr<HostProcess> m_alice, m_bob;
};

TEST_F(TwoClients, ExchangeLinesAndEachChecksTheOthersPage)
{
    HostProcess& alice = *m_alice;
    HostProcess& bob = *m_bob;

    // Entry lines: bob's arrival in alice's public pane, after the green 【系统】.
    ASSERT_TRUE(WaitDiv(alice, 1, [](const Div& d) { return Contains(d.text, "【系统】Bob(1002) 进入房间"); }))
        << m_server->Log();

    // The characters & < > " ' arrive as the member typed them, as text.
    ASSERT_EQ(alice.Ask("target 0 0"), "ok");
    ASSERT_EQ(Say(alice, "& < > \" '"), "ok");
    Div line;
    ASSERT_TRUE(WaitDiv(
        bob, 1, [](const Div& d) { return Contains(d.text, "说:& < > \" '"); }, &line));
    EXPECT_TRUE(Contains(line.text, "爱丽丝 对 [大家] 说:& < > \" '")) << line.text;
    EXPECT_TRUE(Contains(line.html, "&amp; &lt; &gt; \" '")) << line.html;
    ASSERT_TRUE(WaitDiv(alice, 2, [](const Div& d) { return Contains(d.text, "你 对 [大家] 说:& < > \" '"); }));

    // A message code of the line's own number expands; one of another number stays as typed.
    ASSERT_EQ(Say(alice, "看{!2-5-*#$bo@&*!}和{!2-5-123!}"), "ok");
    ASSERT_TRUE(WaitDiv(
        bob, 1, [](const Div& d) { return Contains(d.text, "看和{!2-5-123!}"); }, &line))
        << Dump(bob, 1);
    EXPECT_TRUE(Contains(line.html, "emotion/5.gif")) << line.html;

    // A mood greeting and an action emoticon (its sentence names the sender and "你").
    ASSERT_EQ(Say(alice, "{!10-3-*#$bo@&*!}"), "ok");
    ASSERT_TRUE(WaitDiv(
        bob, 1, [](const Div& d) { return Contains(d.text, "赞"); }, &line));
    EXPECT_FALSE(Contains(line.text, "{!10")) << line.text;
    ASSERT_EQ(Say(alice, "{!9-1-*#$bo@&*-拥抱-一下-12:00:00-1001!}"), "ok");
    ASSERT_TRUE(WaitDiv(
        bob, 1, [](const Div& d) { return Contains(d.text, "爱丽丝拥抱你一下"); }, &line));
    EXPECT_TRUE(Contains(line.html, "<table")) << line.html;
    EXPECT_TRUE(Contains(line.text, "12:00:00")) << line.text;

    // A whisper: bob's private pane names alice and "你"; alice's own line names bob.
    ASSERT_EQ(alice.Ask("target 1002 1"), "ok");
    ASSERT_EQ(Say(alice, "悄悄话"), "ok");
    ASSERT_TRUE(WaitDiv(bob, 2, [](const Div& d) { return Contains(d.text, "爱丽丝 对 你 悄悄的说:悄悄话"); }));
    ASSERT_TRUE(WaitDiv(alice, 2, [](const Div& d) { return Contains(d.text, "你 对 Bob悄悄的说:悄悄话"); }));

    // A private line to a third member reaches bob's client too; bob does not show it. A public
    // line after it shows that bob's client has handled everything before it.
    ASSERT_EQ(alice.Ask("target 2002 1"), "ok");
    ASSERT_EQ(Say(alice, "只给Mike"), "ok");
    ASSERT_EQ(alice.Ask("target 0 0"), "ok");
    ASSERT_EQ(Say(alice, "之后"), "ok");
    ASSERT_TRUE(WaitDiv(bob, 1, [](const Div& d) { return Contains(d.text, "说:之后"); }));
    for (int pane : {1, 2})
        for (const Div& d : bob.Divs(pane)) EXPECT_FALSE(Contains(d.text, "只给Mike")) << d.text;
    ASSERT_TRUE(m_server->WaitLog("relay type=2 from=1001 to=1001,1002"));

    // Raw hostile markup from a client that skips escaping: nothing runs, only allowed elements.
    ASSERT_EQ(bob.Ask("target 0 0"), "ok");
    ASSERT_EQ(bob.Ask("raw " + chattest::HexOf("<script>document.title='pwned'</script><img src=x "
                                               "onerror=\"document.title='pwned'\"><b>粗体</b><a "
                                               "href=\"javascript:document.title='pwned'\">链接</a><iframe "
                                               "src=\"http://127.0.0.1:1/\"></iframe>结束")),
              "ok");
    ASSERT_TRUE(WaitDiv(
        alice, 1, [](const Div& d) { return Contains(d.text, "粗体链接结束"); }, &line));
    EXPECT_FALSE(Contains(line.html, "script")) << line.html;
    EXPECT_FALSE(Contains(line.html, "onerror")) << line.html;
    EXPECT_FALSE(Contains(line.html, "javascript")) << line.html;
    EXPECT_FALSE(Contains(line.html, "iframe")) << line.html;
    EXPECT_TRUE(Contains(line.html, "<b>粗体</b>")) << line.html;
    EXPECT_EQ(alice.Ask("title 1"), "title ");
    const std::string names = alice.Ask("names 1");
    for (const char* bad : {"script", "iframe", "style", "object", "embed"})
        EXPECT_FALSE(Contains(names, bad)) << names;

    // An automatic reply: "*#$bo@&*" becomes the reply's number at the other client, so its
    // emoticon code shows as a picture there.
    ASSERT_EQ(bob.Ask("reply " + chattest::HexOf("我不在{!2-7-*#$bo@&*!}")), "ok");
    ASSERT_EQ(alice.Ask("target 1002 1"), "ok");
    ASSERT_EQ(Say(alice, "在吗"), "ok");
    ASSERT_TRUE(WaitDiv(
        alice, 2, [](const Div& d) { return Contains(d.text, "Bob 对 你 悄悄的说:我不在"); }, &line));
    EXPECT_TRUE(Contains(line.html, "emotion/7.gif")) << line.html;
    EXPECT_FALSE(Contains(line.text, "bo@&")) << line.text;

    // A reply less than a second after bob's own last line is refused by the flood rule, and
    // bob's private pane says so.
    ASSERT_EQ(bob.Ask("target 0 0"), "ok");
    ASSERT_EQ(Say(bob, "我马上回来"), "ok");
    ASSERT_TRUE(WaitDiv(alice, 1, [](const Div& d) { return Contains(d.text, "说:我马上回来"); }));
    ASSERT_EQ(alice.Ask("later 2000"), "ok");
    ASSERT_EQ(alice.Type("还在吗"), "ok");
    ASSERT_TRUE(WaitDiv(bob, 2, [](const Div& d) { return Contains(d.text, "说:还在吗"); }));
    ASSERT_TRUE(WaitDiv(bob, 2, [](const Div& d) {
        return d.html ==
               "<font color=\"green\">【系统】</font><span><font color=\"green\">请不要刷屏!</font></span><br>";
    })) << Dump(bob, 2);
}

// What a member sees: alice's window after a short conversation, saved as a picture (run under
// Xvfb with CHAT_SHOT naming the file; looked at by a person).
class PictureOfTwoClients : public TwoClients {
protected:
    void SetUp() override
    {
        if (!std::getenv("CHAT_SHOT")) GTEST_SKIP() << "CHAT_SHOT names the picture";
        TwoClients::SetUp();
    }
};

TEST_F(PictureOfTwoClients, WhatAPersonSees)
{
    const char* shot = std::getenv("CHAT_SHOT");
    HostProcess& alice = *m_alice;
    HostProcess& bob = *m_bob;
    ASSERT_TRUE(WaitDiv(alice, 1, [](const Div& d) { return Contains(d.text, "Bob(1002) 进入房间"); }));
    ASSERT_EQ(bob.Ask("target 0 0"), "ok");
    ASSERT_EQ(Say(bob, "大家好！{!2-5-*#$bo@&*!}"), "ok");
    ASSERT_EQ(Say(bob, "{!10-1-*#$bo@&*!}"), "ok");
    ASSERT_EQ(Say(bob, "{!9-1-*#$bo@&*-拥抱-一下-20:08:08-1002!}"), "ok");
    ASSERT_EQ(Say(bob, "<script>alert('你好')</script>"), "ok");
    ASSERT_EQ(bob.Ask("target 1001 1"), "ok");
    ASSERT_EQ(Say(bob, "晚上一起看直播吧"), "ok");
    ASSERT_EQ(alice.Ask("target 0 0"), "ok");
    ASSERT_EQ(Say(alice, "好的，我也在"), "ok");
    ASSERT_TRUE(WaitDiv(alice, 2, [](const Div& d) { return Contains(d.text, "晚上一起看直播吧"); }));
    ASSERT_TRUE(WaitDiv(alice, 1, [](const Div& d) { return Contains(d.text, "alert('你好')"); }));
    ASSERT_EQ(alice.Ask(std::string("shot ") + shot), "ok");
}

}  // namespace
