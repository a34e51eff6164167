// The HTML chat view with the real web engine (offscreen): the log (one DIV per line, the caps,
// auto-scroll, lines from before the document, clearing, resetting, the renderer's death), link
// clicks made with real mouse events, and both menus driven with real keys.
#include "chat_test_support.h"

#include "app/config_values.h"
#include "chat/chat_output_view.h"
#include "platform/base/text.h"
#include "platform/respack/resource_mrg.h"
#include "session/room_object.h"
#include "session/user_object.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

#include <signal.h>

#include <algorithm>
#include <type_traits>

using namespace chattest;

namespace {

const std::string kRunDir = ORMA_RUN_DIR;

std::string Line(int i) { return "line " + std::to_string(i); }

// Base fixture for plain CHTMLWnd views; OutputView extends it for CChatOutputView. Tests build a
// view with Make, append lines, wait for WaitIdle, then read the page with Dom or Texts. The wait
// matters because writes reach the page asynchronously, so a read made earlier could miss lines
// still on their way.
class ChatView : public ::testing::Test {
protected:
    void SetUp() override
    {
        Log().clear();
        host = std::make_unique<Host>();
        main = std::make_unique<RecordingMainWnd>();
    }
    void TearDown() override
    {
        // The parent window goes before the main window, because views created under it may hold a
        // pointer to main->hosts. Left to member destruction the order would be reversed, since
        // main is declared after host.
        host.reset();
        main.reset();
        // This runs after each test, so a test that opens a link on purpose must empty the record
        // itself before it ends.
        EXPECT_EQ(webtest::DesktopCalls(), "") << "something reached the desktop";
    }

    // A view of the class filling the host, ready.
    template <typename View>
    std::unique_ptr<View> Make(int cap = 0, int width = 600, int height = 400)
    {
        auto view = std::make_unique<View>();
        // Only CChatOutputView and classes derived from it get a room host, and they get it before
        // Create. For other view classes the branch is discarded at compile time, so they need no
        // SetRoomHost.
        if constexpr (std::is_base_of_v<CChatOutputView, View>) view->SetRoomHost(&main->hosts);
        // EXPECT rather than ASSERT, because a fatal assertion returns without a value and so
        // cannot be used in a function that returns the view.
        EXPECT_TRUE(view->Create(WS_VISIBLE, RECT{0, 0, width, height}, host->Wnd(), 1000));
        // A cap of 0 leaves the view's own limit in place.
        if (cap) view->SetLineCap(cap);
        EXPECT_TRUE(WaitIdle(*view));
        return view;
    }

    // Returns the text of each DIV in document order, joined with '|' in the page and split again
    // here. A text containing '|' would come back as two entries, and a single empty DIV looks the
    // same as no DIV at all, so test lines avoid both. Text written outside a DIV does not appear.
    std::vector<std::string> Texts(HWND browser)
    {
        const std::string joined = Dom(browser, "Array.prototype.map.call(document.body.getElementsByTagName('div'),"
                                                "function(d){return d.textContent;}).join('|')");
        std::vector<std::string> out;
        std::size_t start = 0;
        while (!joined.empty()) {
            const std::size_t bar = joined.find('|', start);
            // For "a|b" the first pass takes one character from 0 and moves start to 2. On the
            // last piece bar is npos, so the length is huge and substr cuts it at the end of the
            // string.
            out.push_back(joined.substr(start, bar - start));
            if (bar == std::string::npos) break;
            start = bar + 1;
        }
        return out;
    }

    std::unique_ptr<Host> host;
    std::unique_ptr<RecordingMainWnd> main;
};

TEST_F(ChatView, OneDivPerLineInTheWrapperAndTheCaps)
{
    struct Case {
        const char* name;
        int cap;  // 0: the view's own (50)
        int lines;
        int left;
    } cases[] = {
        {"cap 50: the 51st line leaves 26", 0, 51, 26},
        {"cap 50: 50 lines stay", 0, 50, 50},
        {"cap 100 in a pane: the 101st leaves 51", 100, 101, 51},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto view = Make<CHTMLWnd>(c.cap);
        EXPECT_EQ(view->GetLineCap(), c.cap ? c.cap : 50);
        for (int i = 1; i <= c.lines; ++i) view->AppendLine(Wide("<b>" + Line(i) + "</b>"));
        ASSERT_TRUE(WaitIdle(*view));
        const HWND b = view->GetBrowserWindow();
        EXPECT_EQ(DivCount(b), c.left);
        const std::vector<std::string> texts = Texts(b);
        ASSERT_EQ(texts.size(), static_cast<std::size_t>(c.left));
        EXPECT_EQ(texts.front(), Line(c.lines - c.left + 1));
        EXPECT_EQ(texts.back(), Line(c.lines));
        // Each line is one DIV of the body, in the wrapper, holding the line.
        EXPECT_EQ(Dom(b, "var d=document.body.lastElementChild; [d.parentNode===document.body, d.localName, "
                         "d.getAttribute('style'), d.getAttribute('align'), d.innerHTML].join('|')"),
                  "true|div|WIDTH: 100%; WORD-WRAP: break-word|left|<b>" + Line(c.lines) + "</b>");
        // The line count covers everything appended, trimmed lines included: 51 here while the
        // page holds 26 DIVs.
        EXPECT_EQ(view->GetLineCount(), c.lines);
    }
}

TEST_F(ChatView, ALineCannotLeaveItsDiv)
{
    auto view = Make<CHTMLWnd>();
    // Two stray closing tags and an unclosed bold tag try to break out of the wrapper. The text
    // after them must still belong to the first child of the body, giving "one" followed by "still
    // inside", and the next line must be the second and last child.
    view->AppendLine(u"<b>one</div></div><i>still inside</i>");
    view->AppendLine(u"two");
    ASSERT_TRUE(WaitIdle(*view));
    const HWND b = view->GetBrowserWindow();
    EXPECT_EQ(Dom(b, "document.body.children.length + '|' + document.body.firstElementChild.textContent"),
              "2|onestill inside");
}

TEST_F(ChatView, AutoScroll)
{
    for (const bool on : {true, false}) {
        SCOPED_TRACE(on ? "on" : "off");
        // The small view makes 40 lines overflow. Without overflow the largest scroll position
        // would be 0, and the on and off cases could not be told apart.
        auto view = Make<CHTMLWnd>(0, 300, 120);
        view->SetAutoScroll(on ? TRUE : FALSE);
        for (int i = 1; i <= 40; ++i) view->AppendLine(Wide(Line(i)));
        ASSERT_TRUE(WaitIdle(*view));
        const HWND b = view->GetBrowserWindow();
        const std::string s =
            Dom(b, "var e=document.scrollingElement; [e.scrollTop, e.scrollHeight - e.clientHeight].join(',')");
        const int top = std::atoi(s.c_str());
        // The script returns "top,end", where end is the furthest the page can scroll. atoi stops
        // at the comma for the first number, and the second is read from just after it. An empty
        // result gives 0 for both, which the next assertion catches.
        const int end = std::atoi(s.c_str() + s.find(',') + 1);
        ASSERT_GT(end, 100) << "the lines overflow the view";
        if (on)
            EXPECT_EQ(top, end);
        else
            EXPECT_EQ(top, 0);
    }
}

TEST_F(ChatView, LinesFromBeforeReadyAppearInOrder)
{
    CHTMLWnd view;
    // Created directly instead of through Make, which waits until the view is idle and would leave
    // no time before ready to append anything.
    ASSERT_TRUE(view.Create(WS_VISIBLE, RECT{0, 0, 400, 300}, host->Wnd(), 1000));
    ASSERT_FALSE(view.IsReady());  // the engine is never that fast
    view.AppendLine(u"first");
    view.WriteHtml(u"<span id=raw>raw</span>");
    view.AppendLine(u"second");
    ASSERT_TRUE(WaitIdle(view));
    const HWND b = view.GetBrowserWindow();
    // The raw write keeps its place between the two lines but gets no DIV, so it is missing from
    // Texts and shows only in the text of the whole body.
    EXPECT_EQ(Texts(b), (std::vector<std::string>{"first", "second"}));
    EXPECT_EQ(Dom(b, "document.body.textContent"), "firstrawsecond");
    // Before ready, at most the cap of lines waits, the oldest going first.
    CHTMLWnd small;
    ASSERT_TRUE(small.Create(WS_VISIBLE, RECT{0, 0, 400, 300}, host->Wnd(), 1001));
    small.SetLineCap(4);
    ASSERT_FALSE(small.IsReady());
    for (int i = 1; i <= 9; ++i) small.AppendLine(Wide(Line(i)));
    ASSERT_TRUE(WaitIdle(small));
    // Waiting lines are trimmed by the same halving as lines in the page. With cap 4 the fifth
    // line drops two and leaves 3 to 5, the seventh leaves 5 to 7, and the ninth leaves 7 to 9.
    // Dropping one line at a time would have left four.
    EXPECT_EQ(Texts(small.GetBrowserWindow()), (std::vector<std::string>{Line(7), Line(8), Line(9)}));
}

TEST_F(ChatView, ClearResetAndTheRendererDying)
{
    auto view = Make<CHTMLWnd>(10);
    // One handle serves the whole test: the browser window stays the same through the reset and
    // the loss of the renderer, and only the document and the process behind it change.
    const HWND b = view->GetBrowserWindow();
    view->WriteHtml(u"<span>notice</span>");
    for (int i = 1; i <= 3; ++i) view->AppendLine(Wide(Line(i)));
    ASSERT_TRUE(WaitIdle(*view));
    view->ClearLines();
    ASSERT_TRUE(WaitIdle(*view));
    EXPECT_EQ(DivCount(b), 0);
    EXPECT_EQ(Dom(b, "document.body.textContent"), "notice");  // the raw write is no line
    // Clearing removes only the line DIVs, while a reset replaces the document, so the raw notice
    // goes as well.
    view->ResetDocument();
    ASSERT_TRUE(WaitIdle(*view));
    EXPECT_EQ(Dom(b, "document.body.textContent"), "");

    // After the renderer is killed, the log comes back: the notice and the last lines, in order.
    view->WriteHtml(u"<span>notice</span>");
    for (int i = 1; i <= 12; ++i) view->AppendLine(Wide(Line(i)));
    ASSERT_TRUE(WaitIdle(*view));
    const std::vector<std::string> before = Texts(b);
    EXPECT_EQ(before.size(), 7u);  // the 11th line trimmed 5 of 10
    const long long pid = plat::ui::web::detail::ChatViewRendererPid(b);
    ASSERT_GT(pid, 0);
    ASSERT_EQ(::kill(static_cast<pid_t>(pid), SIGKILL), 0);
    // The loss has to be noticed before going on. Otherwise WaitIdle could still see the old idle
    // state and return before recovery began. It also means "after" is appended while no document
    // is ready, so it has to queue behind the restored log.
    ASSERT_TRUE(plat::ui::PumpUntil([&] { return !view->IsReady(); }, kWaitMs));
    view->AppendLine(u"after");
    ASSERT_TRUE(WaitIdle(*view));
    std::vector<std::string> want = before;
    want.push_back("after");
    EXPECT_EQ(Texts(b), want);
    // The notice was written before the lines and must come back ahead of them, although trimming
    // has since removed the oldest lines.
    EXPECT_EQ(Dom(b, "document.body.firstChild.textContent"), "notice");
    EXPECT_NE(plat::ui::web::detail::ChatViewRendererPid(b), pid);
}

TEST_F(ChatView, ViewsShareOneRendererOfTheirOwnAndAllComeBackWhenItEnds)
{
    // A browser pane of the program's other pages, showing a local page: its renderer is never
    // the chat views' one.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString pagePath = folder.filePath(QStringLiteral("page.html"));
    {
        QFile page(pagePath);
        ASSERT_TRUE(page.open(QIODevice::WriteOnly));
        page.write("<html><body>pane</body></html>");
    }
    webtest::Parent parent;
    const HWND pane = parent.MakeBrowser();
    ASSERT_TRUE(webtest::Load(parent, pane, Wide(QUrl::fromLocalFile(pagePath).toString().toStdString())));
    const long long panePid = plat::ui::web::detail::RendererPid(pane);
    ASSERT_GT(panePid, 0);

    // Each view gets text with its own number in it, so a log restored into the wrong view would
    // show up in the comparison below.
    std::vector<std::unique_ptr<CHTMLWnd>> views;
    std::vector<std::vector<std::string>> logs;
    for (int v = 0; v < 3; ++v) {
        views.push_back(Make<CHTMLWnd>(10));
        logs.emplace_back();
        for (int i = 1; i <= 3; ++i) {
            const std::string text = "view " + std::to_string(v) + " " + Line(i);
            views.back()->AppendLine(Wide(text));
            logs.back().push_back(text);
        }
    }
    for (auto& view : views) ASSERT_TRUE(WaitIdle(*view));
    const long long pid = plat::ui::web::detail::ChatViewRendererPid(views[0]->GetBrowserWindow());
    ASSERT_GT(pid, 0);
    for (auto& view : views) EXPECT_EQ(plat::ui::web::detail::ChatViewRendererPid(view->GetBrowserWindow()), pid);
    EXPECT_NE(pid, panePid);

    // Its end takes every view's document; each sets one up again and writes its log back.
    ASSERT_EQ(::kill(static_cast<pid_t>(pid), SIGKILL), 0);
    // Each entry stays true once its view has been seen not ready. The views need not lose their
    // documents in the same pass, and an early one may be ready again before the last is noticed,
    // so asking for all of them to be not ready at one moment could time out.
    std::vector<bool> lost(views.size(), false);
    ASSERT_TRUE(plat::ui::PumpUntil(
        [&] {
            for (std::size_t v = 0; v < views.size(); ++v) lost[v] = lost[v] || !views[v]->IsReady();
            return std::find(lost.begin(), lost.end(), false) == lost.end();
        },
        kWaitMs));
    for (auto& view : views) ASSERT_TRUE(WaitIdle(*view));
    for (std::size_t v = 0; v < views.size(); ++v) EXPECT_EQ(Texts(views[v]->GetBrowserWindow()), logs[v]) << v;
    const long long again = plat::ui::web::detail::ChatViewRendererPid(views[0]->GetBrowserWindow());
    EXPECT_NE(again, pid);
    for (auto& view : views) EXPECT_EQ(plat::ui::web::detail::ChatViewRendererPid(view->GetBrowserWindow()), again);
    // The other browser pane keeps its process, which shows that the end of the chat renderer does
    // not reach beyond the chat views.
    EXPECT_EQ(plat::ui::web::detail::RendererPid(pane), panePid) << "the pane's renderer went too";
}

TEST_F(ChatView, MarqueesPauseUnderThePointer)
{
    auto view = Make<CHTMLWnd>();
    view->AppendLine(u"<marquee width=\"300\" scrollamount=\"2\" onmouseover=\"this.stop()\" "
                     u"onmouseout=\"this.start()\">news of the room</marquee>");
    view->AppendLine(u"<span>elsewhere</span>");
    ASSERT_TRUE(WaitIdle(*view));
    const HWND b = view->GetBrowserWindow();
    // The view's own world does the pausing (page script is off): count its calls there.
    Dom(b, "window.__calls = []; HTMLMarqueeElement.prototype.stop = function () { __calls.push('stop'); }; "
           "HTMLMarqueeElement.prototype.start = function () { __calls.push('start'); }; 1");
    QWidget* input = Input(b);
    ASSERT_NE(input, nullptr);
    const QPoint over = PointOf(b, "document.querySelector('marquee')");
    const QPoint away = PointOf(b, "document.querySelector('span')");
    ASSERT_GE(over.x(), 0);
    ASSERT_GE(away.x(), 0);
    // The pointer starts off the marquee so that the next move really enters it. Had it already
    // been there, no mouseover would follow.
    QTest::mouseMove(input, away);
    Settle(b, 100);
    QTest::mouseMove(input, over);
    ASSERT_TRUE(plat::ui::PumpUntil([&] { return Dom(b, "__calls.join(',')") == "stop"; }, kWaitMs));
    QTest::mouseMove(input, away);
    // The whole sequence is compared, so a repeated stop or a start that came too early would fail
    // as well as a missing call.
    ASSERT_TRUE(plat::ui::PumpUntil([&] { return Dom(b, "__calls.join(',')") == "stop,start"; }, kWaitMs));
}

// ---- the chat panes' view: links and menus ------------------------------------------------------

// A room with the member (level 4, a manager) and four others: bob (12, level 2), amy (5, on a
// friend microphone), cat (7, on the public microphone), dan (6, the owner's level).
class OutputView : public ChatView {
protected:
    // The resources are loaded and the room is filled before the view is made, and the view is
    // given its room and user before a test appends anything. The member's level is an ordinary
    // field that tests change later to try other rights.
    void SetUp() override
    {
        ChatView::SetUp();
        ASSERT_TRUE(Res_InitializeConfigfile(Wide(kRunDir + "/config.db").c_str(), Wide(kRunDir + "/resource").c_str()))
            << Res_LastError();
        g_pResourceMrg.store(Res_GetResMrgInstance());
        own.level = 4;
        Add(12, u"bob", 2, 0);
        Add(5, u"amy", 2, 0x200);
        Add(7, u"cat", 2, 0x1);
        Add(6, u"dan", 6, 0x400);
        view = Make<CChatOutputView>(100);
        view->SetRoomContext(&room, &own);
        b = view->GetBrowserWindow();
    }
    void TearDown() override
    {
        // The view goes first, because it was given pointers to the room, the own user and
        // main->hosts. The base then closes the windows, and the resources are released last, once
        // no view is left.
        view.reset();
        ChatView::TearDown();
        Res_UnInitializeResMrg();
    }
    void Add(int id, const char16_t* nick, int level, std::uint32_t status)
    {
        CRefPtr<CUserObject> user(new CUserObject(id));
        user->nickname = nick;
        user->level = level;
        // AddUser returns 0 on success. A failure here would otherwise surface only later, as a
        // click on a user who is not in the room.
        ASSERT_EQ(room.AddUser(status, user), 0);
    }
    // Clicks the element and lets the view report what it will.
    void ClickOn(const std::string& element, std::size_t expectMessages, Qt::MouseButton button = Qt::LeftButton)
    {
        const QPoint p = PointOf(b, element);
        ASSERT_GE(p.x(), 0) << element;
        Click(b, p, button);
        if (expectMessages) {
            ASSERT_TRUE(plat::ui::PumpUntil([&] { return main->sent.size() >= expectMessages; }, kWaitMs));
        }
        Settle(b);
        EXPECT_EQ(main->sent.size(), expectMessages) << element;
    }

    CClientRoomObject room{3001, nullptr};
    CUserObject own{99};
    std::unique_ptr<CChatOutputView> view;
    HWND b = nullptr;
};

// A member's line as the chat writes it: the number in the link's address is the user's id and
// must match the 12 given to bob in SetUp. The attributes are unquoted on purpose, so the tests
// also cover that form.
const std::u16string kBob = u"<a href=ormaid://12 oncontextmenu=getMousePoint('12')>bob</a> 对 <font "
                            u"color=#0066CC>[大家]</font> 说:hi";

TEST_F(OutputView, TheDocumentHasTheChatHead)
{
    // Node type 8 is a comment, so the document opens with the saved-from mark. The four digits in
    // brackets are the length of the address that follows, 22 characters, and must change with it.
    EXPECT_EQ(Dom(b, "document.firstChild.nodeType + '|' + document.firstChild.data"),
              "8| saved from url=(0022)http://www.orma.local/ ");
    EXPECT_EQ(
        Dom(b, "[document.querySelectorAll('head style').length, getComputedStyle(document.body).fontSize].join('|')"),
        "1|14px");
}

TEST_F(OutputView, AUserLinkClickSendsTheTargetAndTheDocumentStays)
{
    view->AppendLine(kBob, ChatLineKind::Member);
    view->AppendLine(u"second");
    ASSERT_TRUE(WaitIdle(*view));
    const std::vector<std::string> texts = Texts(b);
    const std::u16string location = plat::ui::web::detail::ChatViewLocation(b);
    main->sent.clear();
    ClickOn("document.querySelector('a')", 1);
    ASSERT_EQ(main->sent.size(), 1u);
    EXPECT_EQ(main->sent[0].message, WM_UI_SET_TARGET_USER);
    EXPECT_EQ(main->sent[0].wParam, 0u);
    EXPECT_EQ(main->sent[0].lParam, 12);
    // The click is answered with a message only; the same texts and the same location show that
    // the link was not followed as a navigation.
    EXPECT_EQ(Texts(b), texts);
    EXPECT_EQ(plat::ui::web::detail::ChatViewLocation(b), location);
}

TEST_F(OutputView, CallLinks)
{
    // Long values test that the fields of the call record do not run into each other. The id's 32
    // characters and its terminator take 33 bytes, padded to the number at offset 36. The type
    // starts at 52, and its 512 characters and terminator end at 565, padded to the number at 568.
    const std::string longId(32, 'c'), longType(512, 'm');
    const std::string accept = "vcx://callid:" + longId +
                               ";seq:7;caller:12;callee:5;vcbid:3001;action:1;mediatype:" + longType +
                               ";host:16777343;port:9000;";
    // Eleven fields count: the twelfth callee and the refusal after it are not read.
    const std::string twelve =
        "VCX://callee:5;seq:1;seq:1;seq:1;seq:1;seq:1;seq:1;seq:1;seq:1;seq:1;seq:9;callee:6;refuse";
    const std::string refuse = "vcx://callid:r1;callee:6;refuse;";
    const std::string publicMic = "vcx://callid:p;callee:7;";
    const std::string absent = "vcx://callid:a;callee:8;";
    std::string line;
    for (const std::string& href : {accept, twelve, refuse, publicMic, absent})
        line += "<a href=\"" + href + "\" onclick=\"Click(this)\"><u>link</u></a> ";
    view->AppendLine(Wide(line));
    // The same link in a member's line loses its address.
    view->AppendLine(Wide("<a href=\"" + accept + "\">member</a>"), ChatLineKind::Member);
    ASSERT_TRUE(WaitIdle(*view));
    main->sent.clear();
    // Links are found by position in the page: 0 to 4 are the system line's links in the order of
    // the list above, 5 is the member's line, and 6 is the raw line added at the end.
    auto link = [](int i) { return "document.querySelectorAll('a')[" + std::to_string(i) + "]"; };

    ClickOn(link(0), 1);
    ASSERT_EQ(main->sent.size(), 1u);
    const Sent& first = main->sent[0];
    EXPECT_EQ(first.message, WM_VIDEO_CALL_ACCEPT);
    EXPECT_EQ(first.wParam, 0u);
    const auto* bytes = reinterpret_cast<const unsigned char*>(&first.call);
    auto word = [&](std::size_t offset) {
        std::uint32_t v;
        std::memcpy(&v, bytes + offset, 4);
        return v;
    };
    // The text is read up to its terminator, so a missing one would run on into the number behind
    // it and make the comparison fail.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes)), longId);
    EXPECT_EQ(word(36), 7u);
    EXPECT_EQ(word(40), 3001u);
    EXPECT_EQ(word(44), 12u);
    EXPECT_EQ(word(48), 5u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes + 52)), longType);
    EXPECT_EQ(word(568), 1u);
    EXPECT_EQ(word(572), 16777343u);
    EXPECT_EQ(word(576), 9000u);

    // A second click on the same link does nothing.
    ClickOn(link(0), 1);

    main->sent.clear();
    ClickOn(link(1), 1);
    ASSERT_EQ(main->sent.size(), 1u);
    EXPECT_EQ(main->sent[0].wParam, 0u) << "the refusal is the 13th field";
    EXPECT_EQ(word(0), word(0));
    std::uint32_t seq = 0, callee = 0;
    std::memcpy(&seq, reinterpret_cast<const unsigned char*>(&main->sent[0].call) + 36, 4);
    std::memcpy(&callee, reinterpret_cast<const unsigned char*>(&main->sent[0].call) + 48, 4);
    // The value 9 comes from the eleventh field and replaces the earlier ones. The callee stays 5
    // because the 6 is in the twelfth.
    EXPECT_EQ(seq, 9u);
    EXPECT_EQ(callee, 5u);

    main->sent.clear();
    ClickOn(link(2), 1);
    ASSERT_EQ(main->sent.size(), 1u);
    EXPECT_EQ(main->sent[0].message, WM_VIDEO_CALL_ACCEPT);
    EXPECT_EQ(main->sent[0].wParam, 1u) << "refuse";

    // The callee on the public microphone, and one not in the room: nothing.
    main->sent.clear();
    ClickOn(link(3), 0);
    ClickOn(link(4), 0);
    // The member's line: its link has no address left.
    EXPECT_EQ(Dom(b, link(5) + ".hasAttribute('href')"), "false");
    ClickOn(link(5), 0);

    // Written without the sanitizer, a call link in a member's line is still not honoured.
    ASSERT_TRUE(plat::ui::web::ChatViewAppendLine(b, Wide("<a href=\"" + accept + "\">raw</a>"), CVA_MEMBER));
    ASSERT_TRUE(WaitIdle(*view));
    ClickOn(link(6), 0);
}

TEST_F(OutputView, WebLinksOpenTheBrowserOtherAddressesNothingAndKeysDoNothing)
{
    view->AppendLine(u"<a href=\"http://example.test/page?x=1&amp;y=2\">web</a>");
    ASSERT_TRUE(WaitIdle(*view));
    ASSERT_TRUE(plat::ui::web::ChatViewAppendLine(b, u"<a href=\"file:///etc/passwd\">file</a> <a "
                                                     u"href=\"ormap://3/\">gift</a> <a href=\"#top\">here</a>"));
    ASSERT_TRUE(WaitIdle(*view));
    ClickOn("document.querySelectorAll('a')[0]", 0);
    // The link is opened outside the program and sends the room no message, so the test waits on
    // the record of desktop calls instead. The &amp; in the markup arrives there as a plain &.
    ASSERT_TRUE(plat::ui::PumpUntil([] { return !webtest::DesktopCalls().empty(); }, kWaitMs));
    EXPECT_EQ(webtest::DesktopCalls(), "xdg-open http://example.test/page?x=1&y=2\n");
    // Emptied so that the next three links are judged on their own and TearDown finds nothing left
    // over.
    ClearDesktopCalls();
    for (int i = 1; i <= 3; ++i) ClickOn("document.querySelectorAll('a')[" + std::to_string(i) + "]", 0);
    Settle(b, 500);
    EXPECT_EQ(webtest::DesktopCalls(), "");

    // Reload and history keys: the document stays as it is.
    const std::vector<std::string> texts = Texts(b);
    QWidget* input = Input(b);
    ASSERT_NE(input, nullptr);
    QTest::keyClick(input, Qt::Key_F5);
    QTest::keyClick(input, Qt::Key_R, Qt::ControlModifier);
    QTest::keyClick(input, Qt::Key_Left, Qt::AltModifier);
    Settle(b, 500);
    EXPECT_TRUE(view->IsReady());
    EXPECT_EQ(Texts(b), texts);
    EXPECT_EQ(main->sent.size(), 0u);
}

// The user menu's commands as the table gives them: what follows WM_UI_SET_TARGET_USER.
struct CommandRow {
    UINT item;
    UINT message;  // 0: none
    WPARAM wParam;
    bool targetFirst;
};

// The two extra items depend on the member's own level: 4 and 6 get both against bob's level 2,
// while an equal level of 2 gets neither. The block item is always there, and its text follows the
// blocked flag set in the room.
TEST_F(OutputView, UserMenuItemsByRightsAndTheBlockText)
{
    view->AppendLine(kBob, ChatLineKind::Member);
    ASSERT_TRUE(WaitIdle(*view));
    struct Case {
        const char* name;
        int ownLevel;
        bool blocked;
        bool kick2, autoBan;
    } cases[] = {
        {"manager", 4, false, true, true},
        {"member", 2, true, false, false},
        {"owner", 6, false, true, true},
    };
    CMenuEx& menu = view->GetUserMenu();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        own.level = c.ownLevel;
        room.SetUserChatBlocked(12, c.blocked ? 1 : 0);
        main->sent.clear();
        int items = -1;
        tagMENUITEM block, kick2, autoBan;
        bool hasKick2 = false, hasAutoBan = false;
        // Set up before the click, because the items have to be read while the menu is open.
        // Escape then closes it without choosing anything, which leaves the target message as the
        // only one.
        WhenMenuOpens act([&] {
            items = menu.GetMenuItemCount();
            menu.GetItemInfo(CChatOutputView::kItemBlock, block);
            hasKick2 = menu.GetItemInfo(CChatOutputView::kItemKick2, kick2) != FALSE;
            hasAutoBan = menu.GetItemInfo(CChatOutputView::kItemAutoBan, autoBan) != FALSE;
            Key(Qt::Key_Escape);
        });
        ClickOn("document.querySelector('a')", 1, Qt::RightButton);
        // The menu must be gone before the next case, or its right click would meet the old menu
        // instead of the link.
        ASSERT_TRUE(plat::ui::PumpUntil([&] { return act.Ran() && plat::ui::OpenMenuWindows().empty(); }, kWaitMs));
        ASSERT_EQ(main->sent.size(), 1u);
        EXPECT_EQ(main->sent[0].message, WM_UI_SET_TARGET_USER);
        EXPECT_EQ(main->sent[0].lParam, 12);
        EXPECT_EQ(view->GetSelectedUserId(), 12);
        EXPECT_EQ(Narrow(view->GetSelectedNickname()), "bob");
        // A manager sees 17 entries and a plain member 15. The count includes entries the keys
        // cannot choose: the next test reaches only 15 of the manager's 17.
        EXPECT_EQ(items, 15 + (c.kick2 ? 1 : 0) + (c.autoBan ? 1 : 0));
        EXPECT_EQ(Narrow(block.text), c.blocked ? "解除屏蔽" : "屏蔽他，这个人很烦");
        EXPECT_EQ(hasKick2, c.kick2);
        EXPECT_EQ(hasAutoBan, c.autoBan);
        if (hasKick2) {
            EXPECT_EQ(Narrow(kick2.text), "大踢，这个人违规");
        }
        if (hasAutoBan) {
            EXPECT_EQ(Narrow(autoBan.text), "自动封号");
        }
    }
}

TEST_F(OutputView, EveryUserCommandSendsItsMessages)
{
    view->AppendLine(kBob, ChatLineKind::Member);
    ASSERT_TRUE(WaitIdle(*view));
    own.level = 4;  // both items by rights
    // The items that can be chosen, in the menu's order (the keys walk them).
    const CommandRow rows[] = {
        {CChatOutputView::kItemUserDialog, WM_UI_USER_DIALOG, 0, true},
        {CChatOutputView::kItemCopyNumber, WM_UI_FWD_7441, 0, true},
        {CChatOutputView::kItemCopyNickname, WM_UI_FWD_7442, 0, true},
        {CChatOutputView::kItemLocate, WM_UI_LOCATE_USER, 0, false},
        {CChatOutputView::kItemRequestVideo, WM_UI_REQUEST_VIDEO, 0, true},
        {CChatOutputView::kItemVote, WM_UI_VOTE, 0, true},
        {CChatOutputView::kItemAddManager, WM_UI_ADD_MANAGER, 0, true},
        {CChatOutputView::kItemPutOnMic, WM_UI_PUT_ON_MIC, 1, true},
        {CChatOutputView::kItemTakeMic, WM_UI_PUT_ON_MIC, 0, true},
        {CChatOutputView::kItemBlacklist, WM_UI_BLACKLIST_USER, 0, true},
        {CChatOutputView::kItemMute, WM_UI_MUTE_USER, 0, true},
        {CChatOutputView::kItemBlock, WM_UI_TOGGLE_BLOCK_USER, 0, true},
        {CChatOutputView::kItemKick, WM_UI_KICK_USER, 0, true},
        {CChatOutputView::kItemKick2, WM_UI_KICK_USER_2, 0, true},
        {CChatOutputView::kItemAutoBan, WM_UI_AUTO_BAN, 0, true},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const CommandRow& row = rows[i];
        SCOPED_TRACE(row.item);
        main->sent.clear();
        WhenMenuOpens act([&] {
            // Row i takes i + 1 presses of Down, because nothing is selected when the menu opens.
            // The rows must therefore stay in the menu's order, and both items that depend on
            // rights must be present.
            for (std::size_t k = 0; k <= i; ++k) Key(Qt::Key_Down);
            Key(Qt::Key_Return);
        });
        // The target goes at the menu's opening, the command's messages once the keys chose it.
        const QPoint p = PointOf(b, "document.querySelector('a')");
        ASSERT_GE(p.x(), 0);
        Click(b, p, Qt::RightButton);
        // The opening sends one message. Most commands add the target and their own, making 3;
        // locating a user adds only its own, making 2.
        const std::size_t want = 1 + (row.targetFirst ? 2 : 1);
        ASSERT_TRUE(plat::ui::PumpUntil([&] { return main->sent.size() >= want; }, kWaitMs));
        Settle(b, 100);
        ASSERT_EQ(main->sent.size(), want);
        std::size_t at = 1;
        if (row.targetFirst) {
            EXPECT_EQ(main->sent[at].message, WM_UI_SET_TARGET_USER);
            EXPECT_EQ(main->sent[at].lParam, 12);
            ++at;
        }
        EXPECT_EQ(main->sent[at].message, row.message);
        EXPECT_EQ(main->sent[at].lParam, 12);
        if (row.message == WM_UI_AUTO_BAN) {
            // This command passes the nickname's address in wParam, so no fixed value can be
            // expected. The recorded text shows what it pointed to.
            EXPECT_NE(main->sent[at].wParam, 0u);
            EXPECT_EQ(Narrow(main->sent[at].text), "bob") << "the nickname's address";
        } else {
            // Putting a user on the microphone and taking it away share one message and differ
            // only here, 1 against 0.
            EXPECT_EQ(main->sent[at].wParam, row.wParam);
        }
    }
}

TEST_F(OutputView, EditMenuCopiesOnlyASelection)
{
    view->AppendLine(u"<span>plain words to copy</span>");
    ASSERT_TRUE(WaitIdle(*view));
    CMenuEx& menu = view->GetEditMenu();
    for (const bool selected : {false, true}) {
        SCOPED_TRACE(selected ? "with a selection" : "without");
        Dom(b, selected ? "getSelection().selectAllChildren(document.querySelector('span')); 1"
                        : "getSelection().removeAllRanges(); 1");
        // A known text is put on the clipboard first, so that the copy can be recognised by the
        // change.
        QApplication::clipboard()->setText(QStringLiteral("before"));
        main->sent.clear();
        UINT copy = 0, cut = 0, paste = 0;
        WhenMenuOpens act([&] {
            copy = menu.GetMenuState(CChatOutputView::kItemCopy, MF_BYCOMMAND);
            cut = menu.GetMenuState(CChatOutputView::kItemCut, MF_BYCOMMAND);
            paste = menu.GetMenuState(CChatOutputView::kItemPaste, MF_BYCOMMAND);
            if (!(copy & MF_GRAYED)) {
                // One press is enough: cut and paste are grayed, which leaves Copy as the first
                // entry the keys can choose.
                Key(Qt::Key_Down);
                Key(Qt::Key_Return);
            } else {
                Key(Qt::Key_Escape);  // nothing to choose
            }
        });
        // A right click on plain text opens the edit menu instead of the user menu, so no target
        // is sent. It must also leave the selection alone, or Copy would be grayed in the second
        // pass.
        ClickOn("document.querySelector('span')", 0, Qt::RightButton);
        ASSERT_TRUE(plat::ui::PumpUntil([&] { return act.Ran() && plat::ui::OpenMenuWindows().empty(); }, kWaitMs));
        EXPECT_TRUE(cut & MF_GRAYED);
        EXPECT_TRUE(paste & MF_GRAYED);
        EXPECT_EQ((copy & MF_GRAYED) != 0, !selected);
        if (selected) {
            // The text can reach the clipboard after the menu has closed, so the test waits for
            // the change before comparing.
            ASSERT_TRUE(plat::ui::PumpUntil(
                [] { return QApplication::clipboard()->text() != QStringLiteral("before"); }, kWaitMs));
            EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "plain words to copy");
        }
        EXPECT_EQ(main->sent.size(), 0u) << "copying sends nothing";
    }
}

}  // namespace

int main(int argc, char** argv) { return webtest::RunBrowserTests(argc, argv); }
