// The room's broadcast area and event lines as the member sees them: the fake room server (a
// separate process) sends alice horn and plain broadcasts, big presents, treasure boxes, system
// messages and user events; her real session posts the records to the real frame, and the lines
// are read back from the DOM of the real room window's broadcast view and chat panes. Rights and
// templates come from the chat test pack (tests/chat/chat_test_pack.h).
#include "room_test_fixture.h"

#include "chat_test_pack.h"
#include "chat_view_probe.h"

#include "app/config_values.h"
#include "chat/chat_output_view.h"
#include "chat/chat_panes.h"
#include "chat/chat_window.h"
#include "platform/ui/winuser.h"
#include "room/wnd_main_room.h"
#include "session/room_object.h"
#include "session/user_object.h"

#include <QPixmap>
#include <QScreen>
#include <QWidget>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }

using namespace roomtest;

// A body of UTF-8 text as the generic "words" event sets it: little-endian words w0, w1, ...
std::string TextWords(const std::string& text)
{
    std::string padded = text;
    padded.resize((text.size() / 4 + 1) * 4, '\0');
    std::string out;
    for (std::size_t i = 0; i < padded.size(); i += 4) {
        std::uint32_t w = 0;
        for (int b = 0; b < 4; ++b)
            w |= static_cast<std::uint32_t>(static_cast<unsigned char>(padded[i + b])) << (8 * b);
        out += " w" + std::to_string(i / 4) + "=" + std::to_string(w);
    }
    return out;
}

// A view's page, read through its isolated script world once everything handed to it is there.
std::u16string RunInView(CChatOutputView& view, const std::u16string& script)
{
    std::u16string out;
    if (!plat::ui::PumpUntil([&] { return view.GetSafeHwnd() && view.IsIdle(); }, 30000)) return out;
    plat::ui::web::detail::ChatViewRunScriptSync(view.GetBrowserWindow(), script.c_str(), &out, 30000);
    return out;
}

// With ORMA_SCREENSHOT_DIR set, the window as the screen shows it, saved there as <name>.png.
void Screenshot(HWND window, const char* name)
{
    const char* dir = std::getenv("ORMA_SCREENSHOT_DIR");
    QWidget* w = plat::ui::WidgetForWindow(window);
    if (!dir || !w) return;
    plat::ui::PumpUntil([] { return false; }, 1000);  // the pages painted
    QPixmap picture = w->screen() ? w->screen()->grabWindow(w->winId()) : QPixmap();
    if (picture.isNull()) picture = w->grab();
    picture.save(QString::fromUtf8(dir) + "/" + name + ".png");
}

struct ViewLine {
    std::string html, text;
    std::vector<std::string> images;  // each picture's resolved address
};

class BroadcastLines : public RoomEntryTest {
protected:
    void SetUp() override
    {
        RoomEntryTest::SetUp();
        ASSERT_TRUE(m_folder.Load());
        Start();
        Enter();
        ASSERT_TRUE(Entered()) << m_server->Log();
        ASSERT_TRUE(Wait([&] { return PaneHolds(1, "进入房间") && PaneHolds(2, "耳边悄悄地说"); }, 30000))
            << m_server->Log();
    }
    void TearDown() override
    {
        g_clientSettings.blockBroadcasts = 0;
        g_blockGifts = 0;
        RoomEntryTest::TearDown();
        m_folder.Unload();
    }
    CWndMainRoom* Room() { return Inside(*m_frame).RoomWindow(); }
    CChatOutputView& View() { return *Room()->BroadcastView(); }
    CChatOutputPane& Pane(int pane)
    {
        CWndChatWindow* chat = Room()->ChatWindow();
        return pane == 1 ? static_cast<CChatOutputPane&>(*chat->GetPublicPane())
                         : static_cast<CChatOutputPane&>(*chat->GetPrivatePane());
    }
    bool PaneHolds(int pane, const std::string& part)
    {
        for (const auto& d : chattest::PaneDivs(Pane(pane)))
            if (Contains(d.text, part)) return true;
        return false;
    }
    // The broadcast view's lines: each span the area wrote, with its pictures.
    std::vector<ViewLine> Lines()
    {
        const std::u16string json =
            RunInView(View(), u"(function(){var s=document.body?document.body.querySelectorAll('span'):[];var o=[];"
                              u"for(var i=0;i<s.length;i++){if(s[i].parentElement.closest('span'))continue;var m=[];"
                              u"var g=s[i].getElementsByTagName('img');for(var j=0;j<g.length;j++)m.push(g[j].src);"
                              u"o.push([s[i].outerHTML,s[i].textContent,m.join('|')]);}return JSON.stringify(o);})()");
        std::vector<ViewLine> out;
        const QJsonArray rows = QJsonDocument::fromJson(QString::fromStdU16String(json).toUtf8()).array();
        for (const auto& r : rows) {
            const QJsonArray row = r.toArray();
            ViewLine line{row.at(0).toString().toStdString(), row.at(1).toString().toStdString(), {}};
            for (const QString& src : row.at(2).toString().split('|', Qt::SkipEmptyParts))
                line.images.push_back(src.toStdString());
            out.push_back(line);
        }
        return out;
    }
    void Event(const std::string& line) { ASSERT_TRUE(m_server->Control("event @1001 " + line)) << line; }
    // The row's events sent, then a marker broadcast: once the marker is in the view, everything
    // sent before it has been handled. The lines before the marker come back, with how often the
    // frame flashed meanwhile (the marker's own flash not counted).
    struct Shown {
        std::vector<ViewLine> lines;
        int flashes = 0;
    };
    Shown Row(const std::function<void()>& send)
    {
        const std::size_t before = Lines().size();
        const int flashesBefore = plat::ui::FlashCount(m_frame->GetSafeHwnd());
        send();
        const std::string marker = "marker-" + std::to_string(++m_markers);
        const bool blocked = g_clientSettings.blockBroadcasts != 0;
        // While broadcasts are blocked the marker is a box line, which no block stops.
        if (blocked)
            Event("chat7 event=" + std::to_string(kRoom) + " sender=2002 name=" + marker + " boxes=0x1100");
        else
            Event("chat event=" + std::to_string(kRoom) + " kind=5 text=" + marker);
        Shown shown;
        EXPECT_TRUE(Wait([&] {
            const auto lines = Lines();
            return !lines.empty() && Contains(lines.back().text, marker);
        })) << m_server->Log();
        auto lines = Lines();
        shown.lines.assign(lines.begin() + static_cast<std::ptrdiff_t>(before), lines.end() - 1);
        shown.flashes = plat::ui::FlashCount(m_frame->GetSafeHwnd()) - flashesBefore - 1;
        return shown;
    }
    std::string Folder() const { return m_folder.path(); }

    chattest::ProgramFolder m_folder;
    int m_markers = 0;
};

TEST_F(BroadcastLines, EachBroadcastKindShowsItsLineOnceWithItsPicture)
{
    const std::string room = std::to_string(kRoom);
    const std::string horn = "file://" + Folder() + "/skins/ui/horn.gif";
    const std::string box = "file://" + Folder() + "/skins/ui/box.gif";
    struct Case {
        const char* what;
        std::string event;
        bool blockBroadcasts;
        std::string html;  // the line's markup holds it ("" : no line)
        std::string text;  // its text
        std::string image;
    };
    const Case cases[] = {
        {"horn",
         "chat event=" + room +
             " kind=4 sender=2001 level=2 receiver=1002 text=hex:" + Hex("{2001,管理员,16711680}大家好 &lt;3"),
         false, "<font color=\"#0000ff\">大家好 &lt;3</font>", "管理员(2001): 大家好 <3", horn},
        {"horn while broadcasts are blocked",
         "chat event=" + room + " kind=4 sender=2001 level=2 text=hex:" + Hex("{2001,管理员,255}x"), true, "", "", ""},
        {"plain broadcast", "chat event=" + room + " kind=5 level=0 text=hex:" + Hex("今晚<b>维护</b>"), false,
         "今晚&lt;b&gt;维护&lt;/b&gt;", "今晚<b>维护</b>", ""},
        {"big present from another room",
         "chat6 event=3002 sender=1001 name=hex:" + Hex("爱丽丝") + " receiver=1002 roomname=hex:" + Hex("别的<房间>") +
             " receivername=Bob present=201 count=3",
         true, "系统提示:", "爱丽丝(1001) 在 别的<房间>(3002) 送给 Bob(1002) 3 辆跑车", horn},
        {"gold boxes", "chat7 event=" + room + " sender=1002 name=hex:" + Hex("<i>Bob</i>") + " boxes=0x2300", false,
         "恭喜 &lt;i&gt;Bob&lt;/i&gt;(1002) 获得2只金宝箱！", "恭喜 <i>Bob</i>(1002) 获得2只金宝箱！", box},
        {"no box bit", "chat7 event=" + room + " sender=1002 name=Bob boxes=0x2000", false, "", "", ""},
        {"a present without its template",
         "chat6 event=" + room + " sender=1001 name=a receiver=1002 roomname=r receivername=b present=999 count=1",
         false, "", "", ""},
        {"system message", "words type=0x1052 size=501" + TextWords("服务器 <b>维护</b>"), true, "<b>维护</b>",
         "系统消息: 服务器 维护", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_clientSettings.blockBroadcasts = c.blockBroadcasts ? 1 : 0;
        const Shown shown = Row([&] { Event(c.event); });
        g_clientSettings.blockBroadcasts = 0;
        if (c.html.empty()) {
            EXPECT_TRUE(shown.lines.empty()) << (shown.lines.empty() ? "" : shown.lines[0].html);
            EXPECT_EQ(shown.flashes, 0);
            continue;
        }
        ASSERT_EQ(shown.lines.size(), 1u);
        const ViewLine& line = shown.lines[0];
        EXPECT_EQ(shown.flashes, 1);
        EXPECT_TRUE(Contains(line.html, "font-size:12px") || Contains(line.html, "FONT-SIZE:12px")) << line.html;
        EXPECT_TRUE(Contains(line.html, c.html)) << line.html;
        EXPECT_TRUE(Contains(line.text, c.text)) << line.text;
        if (c.image.empty()) {
            EXPECT_TRUE(line.images.empty()) << line.html;
        } else {
            ASSERT_EQ(line.images.size(), 1u) << line.html;
            EXPECT_EQ(line.images[0], c.image);
        }
    }
    // The pictures are the program folder's: each one loads (16 by 16).
    EXPECT_TRUE(Wait([&] {
        return RunInView(View(), u"(function(){var g=document.getElementsByTagName('img');if(!g.length)return 'none';"
                                 u"for(var i=0;i<g.length;i++)if(!g[i].complete||g[i].naturalWidth!=16)return 'no';"
                                 u"return 'yes';})()") == u"yes";
    }));
    // The chat beside them: a red bold line in the room font, an owner post and a private line.
    Event("chat event=" + room + " kind=1 sender=2001 level=3 text=hex:" + Hex("{宋体,240,255,1,1}大家晚上好"));
    Event("chat event=" + room + " kind=3 sender=2001 level=3 text=hex:" + Hex("{2001,管理员}今晚八点开会"));
    Event("chat event=" + room + " kind=2 sender=2001 level=3 receiver=" + std::to_string(kOwnId) +
          " text=hex:" + Hex("你好, 爱丽丝"));
    EXPECT_TRUE(Wait([&] {
        return PaneHolds(1, "大家晚上好") && PaneHolds(2, "今晚八点开会") && PaneHolds(2, "你好, 爱丽丝");
    })) << m_server->Log();
    if (std::getenv("ORMA_SCREENSHOT_DIR")) RunInView(View(), u"window.scrollTo(0, document.body.scrollHeight)");
    Screenshot(m_frame->GetSafeHwnd(), "room_broadcast");
}

// A user event: the line of the event template in the private pane with the good mark for its
// receiver; with gifts shown the room announces the item step by step, with the gift display
// blocked every event line is shown instead (the giver's in the private pane, others' in public).
// The announcement itself is counted in tests/room/item_queue_test.cpp.
TEST_F(BroadcastLines, UserEventLinesFollowTheGiftDisplaySwitch)
{
    auto event = [&](std::uint32_t giver, std::uint32_t receiver) {
        // kind 1, giver, receiver, gift 101 (玫瑰), count 3, first step 0
        Event("words type=0x1034 size=28 w0=1 w1=" + std::to_string(giver) + " w2=" + std::to_string(receiver) +
              " w3=101 w4=3 w5=0 w6=0");
    };
    const std::string good = "skins/ui/good.gif";
    struct Case {
        const char* what;
        int blockGifts;
        std::uint32_t giver, receiver;
        int pane;          // 0: not shown
        std::string text;  // the line's text
        bool goodMark;
    };
    const Case cases[] = {
        {"to the own member", 0, 2001, kOwnId, 2, "管理员 送给 您 3 朵玫瑰", true},
        {"from the own member", 0, kOwnId, 2001, 0, "", false},
        {"between others", 0, 2001, 2002, 0, "", false},
        {"to the own member, gifts blocked", 1, 2001, kOwnId, 2, "管理员 送给 您 3 朵玫瑰", true},
        {"from the own member, gifts blocked", 1, kOwnId, 2001, 2, "您 送给 管理员 3 朵玫瑰", false},
        {"between others, gifts blocked", 1, 2001, 2002, 1, "管理员 送给 Mike 3 朵玫瑰", false},
        {"from someone not in the room", 1, 4242, 2002, 1, "4242 送给 Mike 3 朵玫瑰", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_blockGifts = static_cast<BYTE>(c.blockGifts);
        ASSERT_TRUE(chattest::ResetPane(Pane(1)));
        ASSERT_TRUE(chattest::ResetPane(Pane(2)));
        event(c.giver, c.receiver);
        // A private marker line: once it shows, the event before it has been handled.
        const std::string marker = "marker-" + std::to_string(++m_markers);
        Event("chat event=" + std::to_string(kRoom) + " kind=2 sender=2001 level=3 receiver=" + std::to_string(kOwnId) +
              " text=" + marker);
        ASSERT_TRUE(Wait([&] { return PaneHolds(2, marker); })) << m_server->Log();
        std::vector<chattest::PageDiv> lines[3];
        for (int pane : {1, 2})
            for (const auto& d : chattest::PaneDivs(Pane(pane)))
                // The item announcements ("…，共 N 玫瑰") run on the room's timer meanwhile.
                if (!Contains(d.text, marker) && Contains(d.text, "玫瑰") && !Contains(d.text, "，共"))
                    lines[pane].push_back(d);
        for (int pane : {1, 2}) {
            if (pane != c.pane) {
                EXPECT_TRUE(lines[pane].empty()) << pane << ": " << (lines[pane].empty() ? "" : lines[pane][0].html);
                continue;
            }
            ASSERT_EQ(lines[pane].size(), 1u);
            EXPECT_TRUE(Contains(lines[pane][0].text, c.text)) << lines[pane][0].text;
            EXPECT_EQ(Contains(lines[pane][0].html, good), c.goodMark) << lines[pane][0].html;
        }
        if (c.goodMark && !c.blockGifts) {
            Wait([&] { return PaneHolds(1, "，共 3"); });
            Screenshot(m_frame->GetSafeHwnd(), "room_event_lines");
        }
    }
}

}  // namespace
