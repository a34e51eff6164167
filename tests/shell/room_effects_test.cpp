// The room's effects, votes and games as the member sees them: the fake room server (a separate
// process) sends alice shakes, fireworks, gift notices, broadcast results, votes, dice and game
// hints; her real session turns each into the record it posts to the real frame, and what she
// sees is read back from the DOM of the room window's panes and broadcast area, from the frame's
// window (its moves and flashes) and from the media graph that plays the shake's sound. Rights
// come from the chat test pack, with the vote right of alice's level 4 (manager) limited to
// members of lower levels: Mike (2002, level 1) may be voted for, the owner (2001, level 5) not.
#include "room_test_fixture.h"

#include "chat_test_pack.h"
#include "chat_view_probe.h"

#include "app/config_values.h"
#include "app/frame_messages.h"
#include "app/hardware_id.h"
#include "chat/chat_panes.h"
#include "chat/chat_window.h"
#include "chat/wnd_chat_input.h"
#include "chat/html_wnd.h"
#include "platform/media/media_graph.h"
#include "platform/msg/msg.h"
#include "platform/ui/window_internal.h"
#include "platform/ui/winuser.h"
#include "room/wnd_main_room.h"
#include "room/wnd_room_control.h"
#include "session/room_records.h"
#include "session/session_messages.h"
#include "session/user_object.h"

#include <QPixmap>
#include <QScreen>
#include <QWidget>

#include <cstdint>
#include <cstring>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace {

extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }

using namespace roomtest;

// Plays nothing: counts, per file, how often a graph was run from the start.
struct SoundLog {
    std::mutex lock;
    std::map<std::u16string, int> runs;
    int Runs(const std::u16string& suffix)
    {
        std::lock_guard<std::mutex> hold(lock);
        int n = 0;
        for (const auto& [file, count] : runs)
            if (file.size() >= suffix.size() && file.compare(file.size() - suffix.size(), suffix.size(), suffix) == 0)
                n += count;
        return n;
    }
};
SoundLog g_sounds;

class CountingGraph : public plat::IMediaGraph {
public:
    HRESULT RenderFile(const std::u16string& path) override
    {
        m_file = path;
        return S_OK;
    }
    HRESULT Run() override
    {
        std::lock_guard<std::mutex> hold(g_sounds.lock);
        ++g_sounds.runs[m_file];
        return S_OK;
    }
    HRESULT Stop() override { return S_OK; }
    HRESULT put_CurrentPosition(double) override { return S_OK; }
    HRESULT get_Duration(double* seconds) override
    {
        *seconds = 0.2;
        return S_OK;
    }
    HRESULT GetEvent(long*, LONG_PTR*, LONG_PTR*) override { return E_ABORT; }
    HRESULT FreeEventParams(long, LONG_PTR, LONG_PTR) override { return S_OK; }
    HRESULT SetNotifyWindow(HWND, UINT, LONG_PTR) override { return S_OK; }

private:
    std::u16string m_file;
};

// The DIVs of a view's page (a pane's view or the broadcast area).
std::vector<chattest::PageDiv> ViewDivs(CHTMLWnd& view)
{
    if (!plat::ui::PumpUntil([&] { return view.GetSafeHwnd() && view.IsIdle(); }, 30000)) return {};
    std::u16string out;
    plat::ui::web::detail::ChatViewRunScriptSync(
        view.GetBrowserWindow(),
        u"(function(){var d=document.body?document.body.getElementsByTagName('div'):[];var o=[];"
        u"for(var i=0;i<d.length;i++)o.push([d[i].innerHTML,d[i].textContent]);return JSON.stringify(o);})()",
        &out, 30000);
    return chattest::Rows(out);
}

// With ORMA_SCREENSHOT_DIR set, the window as the screen shows it, saved there as <name>.png.
void Screenshot(HWND window, const char* name)
{
    const char* dir = std::getenv("ORMA_SCREENSHOT_DIR");
    QWidget* w = plat::ui::WidgetForWindow(window);
    if (!dir || !w) return;
    plat::ui::PumpUntil([] { return false; }, 1000);  // the pages and the controls painted
    QPixmap picture = w->screen() ? w->screen()->grabWindow(w->winId()) : QPixmap();
    if (picture.isNull()) picture = w->grab();
    picture.save(QString::fromUtf8(dir) + "/" + name + ".png");
}

class RoomEffects : public RoomEntryTest {
protected:
    void SetUp() override
    {
        RoomEntryTest::SetUp();
        plat::SetMediaGraphFactory([] { return std::make_unique<CountingGraph>(); });
        ASSERT_TRUE(m_folder.Load());
        // Votes by alice's level only for the levels below it.
        m_folder.Unload();
        ASSERT_TRUE(chattest::ExecSql(m_folder / "resource/config.db",
                                      "UPDATE rights SET target = 'lower' WHERE level = 4 AND right_no = 45;"));
        const std::u16string folder = plat::Utf8ToUtf16(m_folder.path());
        ASSERT_TRUE(Res_InitializeResMrg(folder.c_str(), (folder + u"/resource/config.db").c_str(),
                                         (folder + u"/resource").c_str(), u"", 0));
        g_pResourceMrg.store(Res_GetResMrgInstance());
        m_packLoaded = true;
    }
    void TearDown() override
    {
        g_clientSettings.pref17661 = 0;
        RoomEntryTest::TearDown();
        if (m_packLoaded) Res_UnInitializeResMrg();
        plat::SetMediaGraphFactory({});
    }

    // Alice enters room 3001 of a community with the given changes; the room's opening lines are
    // in before the rows start.
    void Open(const std::vector<std::string>& overrides = {}, bool openingLines = true)
    {
        Start(overrides);
        Enter();
        ASSERT_TRUE(Entered()) << m_server->Log();
        if (!openingLines) {
            ASSERT_TRUE(Wait([&] { return Pane(1).IsReady() && Pane(2).IsReady() && Broadcast().IsReady(); }, 30000));
            return;
        }
        ASSERT_TRUE(Wait([&] { return Holds(Pane(1), "进入房间") && Holds(Pane(2), "耳边悄悄地说"); }, 30000))
            << m_server->Log();
    }

    CWndMainRoom* Room() { return Inside(*m_frame).RoomWindow(); }
    CWndChatWindow* Chat() { return Room()->ChatWindow(); }
    CHTMLWnd& Pane(int pane)
    {
        return pane == 1 ? static_cast<CChatOutputPane&>(*Chat()->GetPublicPane()).View()
                         : static_cast<CChatOutputPane&>(*Chat()->GetPrivatePane()).View();
    }
    CHTMLWnd& Broadcast() { return *Room()->BroadcastView(); }
    bool Holds(CHTMLWnd& view, const std::string& part)
    {
        for (const auto& d : ViewDivs(view))
            if (Contains(d.text, part)) return true;
        return false;
    }
    void Event(const std::string& line) { ASSERT_TRUE(m_server->Control("event @1001 " + line)) << line; }

    // What one row showed: the three views emptied, the row's events sent, then a marker line in
    // the public pane: once it is in the page, everything sent before it has been handled.
    struct Shown {
        std::vector<chattest::PageDiv> pub, priv, broadcast;
    };
    Shown Row(const std::function<void()>& send)
    {
        Shown shown;
        for (CHTMLWnd* view : {&Pane(1), &Pane(2), &Broadcast()}) {
            view->ClearLines();
            EXPECT_TRUE(plat::ui::PumpUntil([&] { return view->IsIdle(); }, 30000));
        }
        send();
        const std::string marker = "marker-" + std::to_string(++m_markers);
        Event("chat event=3001 kind=1 sender=2002 w44=1 text=" + marker + " w1452=1");
        EXPECT_TRUE(Wait([&] { return Holds(Pane(1), marker); })) << m_server->Log();
        for (const auto& d : ViewDivs(Pane(1)))
            if (!Contains(d.text, marker)) shown.pub.push_back(d);
        shown.priv = ViewDivs(Pane(2));
        shown.broadcast = ViewDivs(Broadcast());
        return shown;
    }
    static std::string Texts(const std::vector<chattest::PageDiv>& divs)
    {
        std::string out;
        for (const auto& d : divs) out += "[" + d.text + "]";
        return out;
    }

    chattest::ProgramFolder m_folder;
    bool m_packLoaded = false;
    int m_markers = 0;
};

// A horn record as the server writes it: kind 0 a shake, 1 to 6 fireworks; scope 1 the whole site.
std::string Horn(std::uint32_t room, std::uint32_t sender, const std::string& name, std::uint32_t receiver,
                 std::uint32_t kind, std::uint32_t scope, const std::string& text = "")
{
    return "horn event=" + std::to_string(room) + " w4=" + std::to_string(sender) + " name=hex:" + Hex(name) +
           " w40=" + std::to_string(receiver) + " w76=1 w80=" + std::to_string(kind) + " w84=" + std::to_string(scope) +
           (text.empty() ? "" : " text=hex:" + Hex(text));
}

// Each row: what the server sends, then the exact text of every line in the private pane, the
// public pane and the broadcast area (a system line is marked "【系统】"), and what a line's
// markup holds (a name escaped, a link, a picture) or must not hold.
TEST_F(RoomEffects, ResultsNoticesVotesDiceAndHintsShowTheirLines)
{
    Open({"member 2002/nickname=<i>Mike&"});
    const std::string hugeName(32, 'N'), hugePrize(128, 'P');
    struct Case {
        const char* what;
        std::vector<std::string> events;
        std::string priv, pub, broadcast;  // "[text]" per line, in order
        std::string html;                  // a line's markup holds it ("" none)
        std::string absent;                // no line's markup holds it ("" none)
    };
    const std::string dice = std::to_string(3 | (5 << 16));
    const Case cases[] = {
        {"a shake that failed",
         {"fireworks result=1 kind=0"},
         "[【系统】对不起，发送震动窗口失败，您已达本日使用上限次数，请明日再试！！]",
         "",
         "",
         "",
         ""},
        {"fireworks that failed",
         {"fireworks result=0x800D kind=3"},
         "[【系统】发送烟花失败，请确保您的烟花数量足够！]",
         "",
         "",
         "",
         ""},
        {"fireworks sent",
         {"fireworks result=0 kind=3 item1=" + std::to_string(402 | (4 << 16))},
         "[【系统】恭喜您，发送烟花成功！]",
         "",
         "",
         "",
         ""},
        {"a shake sent", {"fireworks result=0 kind=0"}, "", "", "", "", ""},
        {"a treasure-box prize",
         {"giftnotice user=2002 name=hex:" + Hex("<i>Mike&") + " prize=hex:" + Hex("金钥匙<b>")},
         "",
         "",
         "[系统提示: 恭喜 <i>Mike&(2002) 开宝箱得到 金钥匙<b>！]",
         "恭喜 &lt;i&gt;Mike&amp;(2002)",
         "<i>"},
        {"a prize whose texts fill their fields",
         {"giftnotice user=2002 name=hex:" + Hex(hugeName) + " prize=hex:" + Hex(hugePrize)},
         "",
         "",
         "[系统提示: 恭喜 " + hugeName + "(2002) 开宝箱得到 " + hugePrize + "！]",
         "skins/ui/box.gif",
         ""},
        {"horns banned",
         {"words type=0x102F size=28 w0=0x8018 w1=4 w2=1 w3=2"},
         "[【系统】对不起,目前全站 禁止广播!]",
         "",
         "",
         "",
         ""},
        {"a horn too dear",
         {"words type=0x102F size=28 w0=0x800D w1=4 w2=1 w3=2"},
         "[【系统】您的金币余额不够，请充值！]",
         "",
         "",
         "",
         ""},
        {"the server busy",
         {"words type=0x102F size=28 w0=0x800E w1=4 w2=1 w3=2"},
         "[【系统】对不起,系统忙，请稍候再试。]",
         "",
         "",
         "",
         ""},
        {"another broadcast code", {"words type=0x102F size=28 w0=0x8001 w1=4 w2=1 w3=2"}, "", "", "", "", ""},
        {"a vote taken", {"words type=0x1042 size=4 w0=0"}, "[【系统】恭喜您,投票成功!]", "", "", "", ""},
        {"a vote for the same member today",
         {"words type=0x1042 size=4 w0=0x8015"},
         "[【系统】对不起,您今天已经给该宝贝投过票了!]",
         "",
         "",
         "",
         ""},
        {"a vote without the right",
         {"words type=0x1042 size=4 w0=0x8028"},
         "[【系统】对不起,您没有权限给她投票！]",
         "",
         "",
         "",
         ""},
        {"a vote that failed otherwise",
         {"words type=0x1042 size=4 w0=0x8003"},
         "[【系统】对不起,投票失败，请检查网络！]",
         "",
         "",
         "",
         ""},
        {"a vote from a member in the room",
         {"words type=0x1043 size=12 w0=1001 w1=2002 w2=3001"},
         "[【系统】<i>Mike& (2002) 觉得您很有亲和力给 您 投了一票!]",
         "",
         "",
         "<a href=\"ormaid://2002\" oncontextmenu=\"getMousePoint('2002')\">&lt;i&gt;Mike&amp; (2002)</a>",
         "<i>"},
        {"a vote from a member not in the room",
         {"words type=0x1043 size=12 w0=1001 w1=3333 w2=3001"},
         "[【系统】3333 觉得您很有亲和力给 您 投了一票!]",
         "",
         "",
         "",
         "ormaid"},
        {"a vote for another member", {"words type=0x1043 size=12 w0=2001 w1=2002 w2=3001"}, "", "", "", "", ""},
        {"a roll of a member in the room",
         {"words type=0x1094 size=12 w0=3001 w1=2002 w2=" + dice},
         "",
         "[【系统】<i>Mike& 掷色子啦！(禁止赌博)]",
         "",
         "&lt;i&gt;Mike&amp; 掷色子啦！<font color=\"red\">(禁止赌博)</font><img src=\"skins/ui/dice/3.gif\" "
         "alt=\"3\"><img src=\"skins/ui/dice/5.gif\" alt=\"5\">",
         "<i>"},
        {"a roll of a member not in the room",
         {"words type=0x1094 size=12 w0=3001 w1=4444 w2=" + dice},
         "",
         "[【系统】4444 掷色子啦！(禁止赌博)]",
         "",
         "skins/ui/dice/5.gif",
         ""},
        {"a game hint",
         {"gamehint text=hex:" + Hex("猜拳开始，<u>快来</u>")},
         "[ 游戏提示:猜拳开始，快来]",
         "[ 游戏提示:猜拳开始，快来]",
         "[ 游戏提示:猜拳开始，快来]",
         "<font color=\"purple\"><b> 游戏提示:",
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Shown shown = Row([&] {
            for (const std::string& e : c.events) Event(e);
        });
        EXPECT_EQ(Texts(shown.priv), c.priv);
        EXPECT_EQ(Texts(shown.pub), c.pub);
        EXPECT_EQ(Texts(shown.broadcast), c.broadcast);
        std::string html;
        for (const auto* lines : {&shown.priv, &shown.pub, &shown.broadcast})
            for (const auto& d : *lines) html += d.html + "\n";
        if (!c.html.empty()) { EXPECT_TRUE(Contains(html, c.html)) << html; }
        if (!c.absent.empty()) { EXPECT_FALSE(Contains(html, c.absent)) << html; }
    }
    // The game hint's broadcast line carries the horn.
    const Shown hint = Row([&] { Event("gamehint text=x"); });
    ASSERT_EQ(hint.broadcast.size(), 1u);
    EXPECT_TRUE(Contains(hint.broadcast[0].html, "skins/ui/horn.gif")) << hint.broadcast[0].html;

    // What a member sees of a few of them together.
    Row([&] {
        Event(Horn(4001, 2001, "管理员", 0, 2, 1, "生日快乐"));
        Event("giftnotice user=2002 name=hex:" + Hex("<i>Mike&") + " prize=hex:" + Hex("金钥匙"));
        Event("gamehint text=hex:" + Hex("猜拳开始"));
        Event("words type=0x1043 size=12 w0=1001 w1=2002 w2=3001");
        Event("words type=0x1042 size=4 w0=0x8015");
        Event("words type=0x1094 size=12 w0=3001 w1=2002 w2=" + dice);
    });
    Screenshot(m_frame->GetSafeHwnd(), "room_effects");
}

// The shake: the frame moves five times a step, the first step 50 ms after the shake came and
// then every 100 ms, ten steps, ending where it started; it flashes and its sound plays once.
// The sender's own shake shakes too. A sender whose chat the member blocked only writes.
TEST_F(RoomEffects, AShakeMovesTheFrameFlashesItAndSoundsOnce)
{
    Open();
    HWND frame = m_frame->GetSafeHwnd();
    for (const bool own : {false, true}) {
        SCOPED_TRACE(own ? "the member's own shake" : "a shake from the owner");
        POINT origin{0, 0};
        ClientToScreen(frame, &origin);
        m_frame->movedTo.clear();
        const int flashes = plat::ui::FlashCount(frame);
        const int sounds = g_sounds.Runs(u"resource/sound/shake.wav");
        Event(own ? Horn(3001, 1001, "爱丽丝", 2001, 0, 0) : Horn(3001, 2001, "<b>管理员&", 1001, 0, 0));
        // The handler starts the shake: nothing moves before the clock does.
        ASSERT_TRUE(plat::ui::PumpUntil([&] { return plat::ui::FlashCount(frame) > flashes; }, 10000));
        EXPECT_TRUE(m_frame->movedTo.empty());
        std::vector<int> stepsAt;  // ms after the shake's start
        for (int ms = 10; ms <= 1500; ms += 10) {
            const std::size_t before = m_frame->movedTo.size();
            m_clock.Advance(10);
            plat::ui::PumpMessages();
            const std::size_t after = m_frame->movedTo.size();
            if (after == before) continue;
            stepsAt.push_back(ms);
            ASSERT_EQ(after - before, 5u) << "at " << ms << " ms";
            const POINT want[] = {{-5, 0}, {5, 0}, {0, -5}, {0, 5}, {0, 0}};
            for (std::size_t i = 0; i < 5; ++i) {
                EXPECT_EQ(m_frame->movedTo[before + i].x - origin.x, want[i].x) << ms << " ms, move " << i;
                EXPECT_EQ(m_frame->movedTo[before + i].y - origin.y, want[i].y) << ms << " ms, move " << i;
            }
        }
        EXPECT_EQ(stepsAt, (std::vector<int>{50, 150, 250, 350, 450, 550, 650, 750, 850, 950}));
        POINT end{0, 0};
        ClientToScreen(frame, &end);
        EXPECT_EQ(end.x, origin.x);
        EXPECT_EQ(end.y, origin.y);
        // One flash for the shake, one for its line (every chat line flashes the frame).
        EXPECT_EQ(plat::ui::FlashCount(frame), flashes + 2);
        EXPECT_EQ(g_sounds.Runs(u"resource/sound/shake.wav"), sounds + 1);
        ASSERT_TRUE(Wait([&] { return Holds(Pane(2), "一个震动窗口"); }));
        const std::vector<chattest::PageDiv> lines = ViewDivs(Pane(2));
        const std::string last = lines.back().text;
        EXPECT_EQ(last, own ? "【系统】您发给 2001 一个震动窗口！" : "【系统】<b>管理员& 发给您一个震动窗口！");
        if (!own) { EXPECT_TRUE(Contains(lines.back().html, "&lt;b&gt;管理员&amp;</a>")) << lines.back().html; }
    }
    // The sound is the pack's: a PCM WAV.
    std::ifstream wav(m_folder / "resource/sound/shake.wav", std::ios::binary);
    char head[36] = {};
    ASSERT_TRUE(wav.read(head, sizeof head));
    EXPECT_EQ(std::string(head, 4), "RIFF");
    EXPECT_EQ(std::string(head + 8, 8), "WAVEfmt ");
    EXPECT_EQ(head[20], 1) << "PCM";

    // The owner blocked through the menus' command: the line, no shake, no flash, no sound.
    ::SendMessageW(frame, WM_UI_TOGGLE_BLOCK_USER, 0, 2001);
    Pane(2).ClearLines();
    ASSERT_TRUE(plat::ui::PumpUntil([&] { return Pane(2).IsIdle(); }, 30000));
    m_frame->movedTo.clear();
    const int flashes = plat::ui::FlashCount(frame);
    const int sounds = g_sounds.Runs(u"resource/sound/shake.wav");
    Event(Horn(3001, 2001, "管理员", 1001, 0, 0));
    ASSERT_TRUE(Wait([&] { return Holds(Pane(2), "一个震动窗口"); }));
    EXPECT_EQ(Texts(ViewDivs(Pane(2))), "[【系统】管理员 发给您一个震动窗口！]");
    for (int ms = 0; ms < 1500; ms += 10) {
        m_clock.Advance(10);
        plat::ui::PumpMessages();
    }
    EXPECT_TRUE(m_frame->movedTo.empty());
    EXPECT_EQ(plat::ui::FlashCount(frame), flashes + 1) << "the line's flash only";
    EXPECT_EQ(g_sounds.Runs(u"resource/sound/shake.wav"), sounds);

    // The owner unblocked, but the member's block menu refuses every shake: the line only.
    ::SendMessageW(frame, WM_UI_TOGGLE_BLOCK_USER, 0, 2001);
    HWND input = Chat()->GetChatInput()->GetSafeHwnd();
    ::SendMessageW(input, WM_COMMAND, CWndChatInput::kBlockShakes, 0);
    ASSERT_EQ(g_clientSettings.pref17661, 1);
    Pane(2).ClearLines();
    ASSERT_TRUE(plat::ui::PumpUntil([&] { return Pane(2).IsIdle(); }, 30000));
    Event(Horn(3001, 2001, "管理员", 1001, 0, 0));
    ASSERT_TRUE(Wait([&] { return Holds(Pane(2), "一个震动窗口"); }));
    for (int ms = 0; ms < 1500; ms += 10) {
        m_clock.Advance(10);
        plat::ui::PumpMessages();
    }
    EXPECT_TRUE(m_frame->movedTo.empty());
    EXPECT_EQ(g_sounds.Runs(u"resource/sound/shake.wav"), sounds);
}

// Dice lines go while the chat bar's dice switch blocks them.
TEST_F(RoomEffects, BlockedDiceShowNothing)
{
    Open();
    const std::string dice = std::to_string(3 | (5 << 16));
    ::SendMessageW(Chat()->GetChatInput()->GetSafeHwnd(), WM_COMMAND, CWndChatInput::kBlockDice, 0);
    const Shown blocked = Row([&] { Event("words type=0x1094 size=12 w0=3001 w1=2002 w2=" + dice); });
    EXPECT_EQ(Texts(blocked.pub), "");
    ::SendMessageW(Chat()->GetChatInput()->GetSafeHwnd(), WM_COMMAND, CWndChatInput::kBlockDice, 0);
    const Shown shown = Row([&] { Event("words type=0x1094 size=12 w0=3001 w1=2002 w2=" + dice); });
    EXPECT_EQ(Texts(shown.pub), "[【系统】Mike 掷色子啦！(禁止赌博)]");
}

// Fireworks for the whole site: the show reaches the player and the broadcast area names the
// sender; for the room: only the show, and only in the open room.
TEST_F(RoomEffects, FireworksForTheSiteAndForTheRoom)
{
    const std::string players = m_dir + "/player.log";
    const std::string script = m_dir + "/player.sh";
    {
        std::ofstream out(script);
        out << "#!/bin/sh\nprintf '%s|' \"$@\" >> '" << players << "'\necho >> '" << players << "'\n";
    }
    ASSERT_EQ(::chmod(script.c_str(), 0755), 0);
    ::setenv("ORMA_FIREWORKS_PLAYER", script.c_str(), 1);
    Open();
    auto shows = [&] { return chattest::ReadFileText(players); };
    struct Case {
        const char* what;
        std::uint32_t room, kind, scope;
        std::string show;       // the player's arguments, each ended by "|" ("" nothing)
        std::string broadcast;  // the broadcast line's text ("" none)
    };
    const Case cases[] = {
        {"roses for the site from another room", 4001, 2, 1, "show1.gif|<b>管理员&(2001) 的烟花|生日&text=快乐|",
         "[系统提示: <b>管理员&(2001) 发射了一个玫瑰烟花！]"},
        {"a birthday for the open room", 3001, 6, 0, "show5.gif|<b>管理员&(2001) 的烟花|生日&text=快乐|", ""},
        {"a heart for another room", 3002, 1, 0, "", ""},
        {"an unknown scope", 3001, 1, 2, "", ""},
        {"an unknown kind", 3001, 7, 1, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string before = shows();
        const Shown shown = Row([&] { Event(Horn(c.room, 2001, "<b>管理员&", 0, c.kind, c.scope, "生日&text=快乐")); });
        EXPECT_EQ(Texts(shown.broadcast), c.broadcast);
        EXPECT_TRUE(shown.priv.empty() && shown.pub.empty());
        if (!c.broadcast.empty()) {
            EXPECT_TRUE(Contains(shown.broadcast[0].html,
                                 "<img src=\"skins/ui/horn.gif\"><font color=\"#7EB9F3\"><b>系统提示: </b></font><font "
                                 "color=\"#FF0000\">&lt;b&gt;管理员&amp;(2001)</font>"))
                << shown.broadcast[0].html;
        }
        if (c.show.empty()) {
            // The player looks at the queue each second.
            for (int ms = 0; ms < 1500; ms += 10) {
                m_clock.Advance(10);
                plat::ui::PumpMessages();
            }
            EXPECT_EQ(shows(), before);
            EXPECT_EQ(Room()->FireworksQueueSize(), 0u);
            continue;
        }
        // The player writes its arguments, then the line's end: the call is whole once that is in.
        ASSERT_TRUE(Wait([&] {
            const std::string now = shows();
            return now.size() > before.size() && now.back() == '\n';
        })) << shows();
        const std::string handed = shows().substr(before.size());
        EXPECT_TRUE(Contains(handed, "resource/flash/" + c.show + "\n")) << handed;
    }
    ::unsetenv("ORMA_FIREWORKS_PLAYER");
}

// A horn's own result (code 0, kind 4) brings the new balances: a member whose level has right 23
// keeps what the bar shows; another member's bar and record take them.
TEST_F(RoomEffects, AHornsBalancesReachTheBarUnlessTheLevelKeepsThem)
{
    Open();  // alice's level 4 has right 23
    CWndRoomControl& bar = Room()->RoomControl();
    auto coins = [&] { return bar.GetDlgItem(CWndRoomControl::kMoneyField)->GetWindowText(); };
    auto giftCoins = [&] { return bar.GetDlgItem(CWndRoomControl::kGiftMoneyField)->GetWindowText(); };
    ASSERT_EQ(coins(), u"5000");
    Row([&] { Event("words type=0x102F size=28 w0=0 w1=4 w2=4700 w3=99"); });
    EXPECT_EQ(coins(), u"5000");
    EXPECT_EQ(giftCoins(), u"120");
}

TEST_F(RoomEffects, AHornsBalancesReachTheBarOfAMemberWithoutRight23)
{
    // The lines that open the room differ by level: the rows wait for none of them.
    Open({"account alice/level=3"}, false);
    CWndRoomControl& bar = Room()->RoomControl();
    auto coins = [&] { return bar.GetDlgItem(CWndRoomControl::kMoneyField)->GetWindowText(); };
    auto giftCoins = [&] { return bar.GetDlgItem(CWndRoomControl::kGiftMoneyField)->GetWindowText(); };
    ASSERT_EQ(coins(), u"5000");
    // Another kind is not the horn's.
    Row([&] { Event("words type=0x102F size=28 w0=0 w1=3 w2=1 w3=2"); });
    EXPECT_EQ(coins(), u"5000");
    Row([&] { Event("words type=0x102F size=28 w0=0 w1=4 w2=4700 w3=99"); });
    EXPECT_EQ(coins(), u"4700");
    EXPECT_EQ(giftCoins(), u"99");
    EXPECT_EQ(CClientApplication::GetInstance()->OwnUser()->money, 4700);
}

// A vote as the user menus send it: for oneself a line, without right 45 over the member a line,
// otherwise 0x1041 at the server, whose answer shows.
TEST_F(RoomEffects, AVoteGoesOutOnlyWhereTheRightAllows)
{
    Open();
    HWND frame = m_frame->GetSafeHwnd();
    struct Case {
        const char* what;
        std::int32_t target;
        std::string line;
    };
    const Case cases[] = {
        {"for herself", 1001, "[【系统】请不要给自己投票]"},
        {"for the owner, above her level", 2001, "[【系统】只能给艺员和代理投票]"},
        {"for Mike, below her level", 2002, "[【系统】恭喜您,投票成功!]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::size_t sent = Bodies(0x1041).size();
        const Shown shown = Row([&] {
            ::SendMessageW(frame, WM_UI_VOTE, 0, c.target);
            if (c.target == 2002) {
                ASSERT_TRUE(WaitBodies(0x1041, sent + 1)) << m_server->Log();
            }
        });
        EXPECT_EQ(Texts(shown.priv), c.line);
        if (c.target != 2002) {
            EXPECT_EQ(Bodies(0x1041).size(), sent);
            continue;
        }
        const std::string body = Bodies(0x1041).back();
        ASSERT_EQ(body.size(), 48u);
        EXPECT_EQ(body.substr(0, 16), Words({3001, 2002, 1001, 1}));
        const std::string mac(g_szAdapterMac, ::strnlen(g_szAdapterMac, sizeof g_szAdapterMac));
        EXPECT_EQ(body.substr(16, mac.size()), mac);
        EXPECT_EQ(body.substr(16 + mac.size()), std::string(32 - mac.size(), '\0'));
        EXPECT_TRUE(Contains(m_server->Log(), "vote room=3001 target=2002 voter=1001 result=0")) << m_server->Log();
    }
}

// Every record of these messages is freed once, whatever the handler does with it: for another
// room, with nothing to show, and once the room window is gone (the sanitizer builds watch).
TEST_F(RoomEffects, RecordsAreFreedForAnotherRoomAndWithoutARoomWindow)
{
    Open();
    HWND frame = m_frame->GetSafeHwnd();
    auto post = [&](std::uint32_t room, std::uint32_t kind, std::uint32_t scope) {
        auto* horn = new HornRecord;
        horn->eventWord = room;
        horn->word4 = 2001;
        horn->word40 = 1001;
        horn->word80 = kind;
        horn->word84 = scope;
        horn->name = u"管理员";
        EXPECT_TRUE(plat::PostOwnedMessage(frame, WM_HORN_MESSAGE, room, horn));
        EXPECT_TRUE(PostByteRecord(frame, WM_GIFT_NOTICE, 0, new std::uint8_t[164]()));
        EXPECT_TRUE(PostByteRecord(frame, WM_VOTE_RECEIVED, 0, new std::uint8_t[16]()));
        EXPECT_TRUE(PostWParamRecord(frame, WM_BROADCAST_BANNED, 0, new std::uint8_t[24]()));
        EXPECT_TRUE(PostWParamRecord(frame, WM_DICE_ROLL, 0, new std::uint8_t[12]()));
        EXPECT_TRUE(PostWParamRecord(frame, WM_GAME_HINT, 0, new std::uint8_t[1032]()));
        plat::ui::PumpMessages();
    };
    for (std::uint32_t kind : {0u, 1u, 9u}) post(3002, kind, 0);
    LetSleepsPass();
    Inside(*m_frame).LeaveRoom(1);
    ASSERT_EQ(Inside(*m_frame).RoomWindow(), nullptr);
    for (std::uint32_t kind : {0u, 1u}) post(3001, kind, 1);
    ::SendMessageW(frame, WM_UI_VOTE, 0, 2002);
    EXPECT_TRUE(IsWindow(frame));
}

}  // namespace
