// The inspection channel in a program of a few windows (offscreen, the real engine): the window
// list with its fields, a browser's link rectangles, a chat view's text, the folder check, the
// hostile clients, and answers while a modal run is up. Clients are real sockets on worker threads.
#include "inspect_client.h"
#include "web_test_util.h"

#include "platform/msg/latency_probe.h"
#include "platform/ui/controls/list_view.h"
#include "platform/ui/skin_id_hook.h"
#include "platform/ui/web/chat_view.h"
#include "platform/ui/web/inspect_channel.h"

#include <QJsonArray>

#include <signal.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <thread>
#include <vector>

using namespace inspecttest;
using namespace webtest;
using plat::ui::web::InspectChannel;

namespace {

// Any value but 0 would do: 0 is what the reader gives for the other windows, and the tree test
// has to tell the two apart.
constexpr int kSkinId = 2345;
// A text with everything an answer has to escape.
const char16_t kTopText[] = u"检查 \"top\" \\ tab\there\nline\x01 end";
// The links have fixed places and a fixed size of 120 by 30, so their rectangles can be worked out
// by hand: left 40 and top 50 give 40, 50, 160, 80. Two links share one href, which shows that the
// first in the document wins, and the last one has no box at all.
const char kPage[] =
    "<!DOCTYPE html><html><head><meta charset='utf-8'>"
    "<style>body{margin:0;font:16px sans-serif} a{position:absolute;display:block;width:120px;height:30px}"
    "</style></head><body>"
    "<a id='first' href='ormaid://12' style='left:40px;top:50px'>one</a>"
    "<a id='quoted' href='x&quot;y\\z &#x623F;&#x95F4;' style='left:300px;top:120px'>two</a>"
    "<a id='again' href='x&quot;y\\z &#x623F;&#x95F4;' style='left:300px;top:200px'>three</a>"
    "<a id='hidden' href='gone' style='display:none'>four</a>"
    "</body></html>";
// The same href after the HTML parser has decoded its entities: &quot; is a quote, and the two
// numeric entities are the two Chinese characters. A request carries this decoded form.
const char kQuotedHref[] = "x\"y\\z 房间";

int ReadSkinId(HWND hwnd);

// One set of windows shared by the whole suite. Members are destroyed in reverse order, so the
// channel, declared last, stops before the parent and its child windows go away. The handles are
// plain values and own nothing.
struct Scene {
    std::string folder;
    std::string socket;
    std::unique_ptr<Parent> parent;
    HWND browser = nullptr;
    HWND chat = nullptr;
    HWND button = nullptr;
    HWND edit = nullptr;
    HWND hiddenStatic = nullptr;
    HWND skinned = nullptr;
    HWND owned = nullptr;  // a top-level window owned by the parent
    InspectChannel channel;
};
// Global because the skin id reader is a plain function pointer and cannot carry the scene with
// it.
Scene* g_scene = nullptr;

int ReadSkinId(HWND hwnd) { return g_scene && hwnd == g_scene->skinned ? kSkinId : 0; }

LRESULT PlainProc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcW(h, m, w, l); }

std::string TempFolder()
{
    // mkdtemp writes the final name over the X characters, so this must be a writable array. It
    // creates the folder with mode 0700, which is the mode the channel accepts. A failure comes
    // back as an empty string, which the suite's setup checks for.
    char tmpl[] = "/tmp/orma_inspect_XXXXXX";
    const char* dir = ::mkdtemp(tmpl);
    return dir ? dir : "";
}

class InspectChannelTest : public ::testing::Test {
protected:
    // Runs once for the suite, so the tests share these windows and the channel. A test that adds
    // windows, lists or variables has to remove them again, or a later test sees them.
    static void SetUpTestSuite()
    {
        g_scene = new Scene;
        Scene& s = *g_scene;
        s.folder = TempFolder();
        ASSERT_FALSE(s.folder.empty());
        s.socket = s.folder + "/inspect.sock";
        std::string refusal;
        // The channel listens before any window exists. It can still report them all later,
        // because the tree is read at the time of the request.
        ASSERT_TRUE(s.channel.Listen(s.socket, &refusal)) << refusal;
        // The skin library's part, played by the test: it names the skinned window's id.
        plat::ui::SetSkinIdReader(&ReadSkinId);

        s.parent = std::make_unique<Parent>(640, 480);
        // The size arguments are ignored because of SWP_NOSIZE. The 640 by 480 parent therefore
        // covers 120, 70 to 760, 550 on the screen, the numbers the tree test expects.
        SetWindowPos(s.parent->hwnd, nullptr, 120, 70, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        s.browser = s.parent->MakeBrowser(77, 600, 300);
        s.chat = CreateWindowExW(0, kChatViewClass, u"", WS_CHILD | WS_VISIBLE, 0, 300, 600, 170, s.parent->hwnd,
                                 reinterpret_cast<HMENU>(78), nullptr, nullptr);
        s.button = CreateWindowExW(0, u"Button", u"确定 \"OK\"", WS_CHILD | WS_VISIBLE, 605, 10, 30, 20, s.parent->hwnd,
                                   reinterpret_cast<HMENU>(1001), nullptr, nullptr);
        // Created without WS_VISIBLE and with WS_DISABLED, so one entry of the tree has both flags
        // false while the others have them true.
        s.hiddenStatic = CreateWindowExW(0, u"Static", u"hidden", WS_CHILD | WS_DISABLED, 605, 40, 30, 20,
                                         s.parent->hwnd, reinterpret_cast<HMENU>(1002), nullptr, nullptr);
        s.edit = CreateWindowExW(0, u"Edit", u"", WS_CHILD | WS_VISIBLE, 605, 70, 30, 20, s.parent->hwnd,
                                 reinterpret_cast<HMENU>(1003), nullptr, nullptr);
        // The text is set after creation, so the tree has to report the control's present text and
        // not the empty one it was created with.
        SetWindowTextW(s.edit, u"输入");
        ASSERT_TRUE(s.browser && s.chat && s.button && s.hiddenStatic && s.edit);

        WNDCLASSW wc{};
        wc.lpfnWndProc = &PlainProc;
        wc.lpszClassName = u"InspectTop";
        RegisterClassW(&wc);
        // A top-level window without parent or owner. Nothing else destroys it, so the teardown
        // does so by hand.
        s.skinned = CreateWindowExW(0, u"InspectTop", kTopText, WS_POPUP | WS_VISIBLE, 800, 100, 200, 150, nullptr,
                                    nullptr, nullptr, nullptr);
        ASSERT_NE(s.skinned, nullptr);
        // For a WS_POPUP window the parent argument names an owner. The tree must therefore list
        // it with no parent.
        s.owned = CreateWindowExW(0, u"InspectTop", u"owned", WS_POPUP | WS_VISIBLE, 900, 300, 50, 40, s.parent->hwnd,
                                  nullptr, nullptr, nullptr);
        ASSERT_NE(s.owned, nullptr);

        // The page with the links, from a local file.
        const std::string page = s.folder + "/links.htm";
        std::ofstream(page) << kPage;
        // Counted before the navigation starts, so the wait ends on this page's completion and not
        // on an earlier one.
        const std::size_t before = s.parent->completes.size();
        ASSERT_TRUE(plat::ui::web::BrowserNavigate(s.browser, Wide(page).c_str()));
        ASSERT_TRUE(plat::ui::PumpUntil([&] { return s.parent->completes.size() > before; }, kLoadMs));
        ASSERT_TRUE(ReadyForInput(s.browser));

        // The chat view with two lines.
        plat::ui::web::ChatViewSetRequestFilter([](const std::u16string&) { return false; });
        bool flushed = false;
        plat::ui::web::ChatViewSetDocument(s.chat, u"<html><body></body></html>", Wide(s.folder));
        // One line has markup and quotes, the next has entities. The chat tests expect the text as
        // a reader sees it: tags gone, entities decoded, one line per message.
        plat::ui::web::ChatViewAppendLine(s.chat, u"你好 <b>\"world\"</b>", CVA_MEMBER);
        plat::ui::web::ChatViewAppendLine(s.chat, u"second &lt;line&gt;");
        plat::ui::web::ChatViewFlush(s.chat, [&](BOOL, long long) { flushed = true; });
        // Without this wait a chat request could be answered before both lines are in the page.
        ASSERT_TRUE(plat::ui::PumpUntil([&] { return flushed; }, kLoadMs));
    }
    static void TearDownTestSuite()
    {
        // The reader looks at the scene, so it is taken out before the scene is deleted.
        plat::ui::SetSkinIdReader(nullptr);
        if (g_scene) {
            // The setup may have stopped early through an ASSERT, so the scene and this window are
            // both checked before use.
            if (IsWindow(g_scene->skinned)) DestroyWindow(g_scene->skinned);
            std::system(("rm -rf '" + g_scene->folder + "'").c_str());
        }
        delete g_scene;
        g_scene = nullptr;
        plat::ui::FlushDestroyedWidgets();
    }

    Scene& S() { return *g_scene; }
    QJsonObject AskJson(const std::string& request) { return Json(Ask(S().socket, request)); }

    // The tree's entries by handle.
    std::map<qulonglong, QJsonObject> Tree()
    {
        const QJsonObject answer = AskJson("tree");
        EXPECT_TRUE(answer.value("ok").toBool()) << QJsonDocument(answer).toJson().toStdString();
        std::map<qulonglong, QJsonObject> out;
        for (const QJsonValue& v : answer.value("windows").toArray()) {
            const QJsonObject o = v.toObject();
            // JSON numbers arrive as doubles, which hold integers exactly up to 2^53. User-space
            // addresses on the usual 64-bit systems lie below that, so the handle survives the
            // trip unchanged.
            const qulonglong h = static_cast<qulonglong>(o.value("hwnd").toDouble());
            // Checked before the insertion, because the map would silently merge two entries with
            // the same handle.
            EXPECT_EQ(out.count(h), 0u) << "listed twice: " << h;
            out[h] = o;
        }
        return out;
    }
};

// The number by which the channel names a window, both in its answers and in the requests sent to
// it. A null handle becomes 0, the value the tree gives for "no parent".
qulonglong Id(HWND h) { return reinterpret_cast<std::uintptr_t>(h); }

// A missing or malformed value gives an empty vector, so the comparison fails with a readable
// message and nothing is read out of bounds.
std::vector<int> RectOf(const QJsonValue& v)
{
    std::vector<int> out;
    for (const QJsonValue& e : v.toArray()) out.push_back(e.toInt());
    return out;
}

// The windowing layer's own answer in the channel's order: left, top, right, bottom, with edges
// and not a width and height.
std::vector<int> ScreenRect(HWND h)
{
    RECT r{};
    GetWindowRect(h, &r);
    return {r.left, r.top, r.right, r.bottom};
}

// ---- tree -----------------------------------------------------------------------------------------
TEST_F(InspectChannelTest, TreeListsEveryWindowWithItsFields)
{
    const auto tree = Tree();
    // What one window's entry must say. A null parent stands for a top-level window.
    struct Expect {
        HWND hwnd;
        HWND parent;
        const char* cls;
        int skin;
        int id;
        std::u16string text;
        bool visible;
        bool enabled;
    };
    const Expect expected[] = {
        {S().parent->hwnd, nullptr, "WebTestParent", 0, 0, u"web test", true, true},
        {S().browser, S().parent->hwnd, "OrmaWebBrowser", 0, 77, u"", true, true},
        {S().chat, S().parent->hwnd, "OrmaChatView", 0, 78, u"", true, true},
        {S().button, S().parent->hwnd, "Button", 0, 1001, u"确定 \"OK\"", true, true},
        {S().hiddenStatic, S().parent->hwnd, "Static", 0, 1002, u"hidden", false, false},
        {S().edit, S().parent->hwnd, "Edit", 0, 1003, u"输入", true, true},
        {S().skinned, nullptr, "InspectTop", kSkinId, 0, kTopText, true, true},
        // Owned, not a child: a top-level window of its own, listed once.
        {S().owned, nullptr, "InspectTop", 0, 0, u"owned", true, true},
    };
    for (const Expect& e : expected) {
        const auto it = tree.find(Id(e.hwnd));
        // Has to be an ASSERT: the next line dereferences the iterator, which must not be the end
        // of the map.
        ASSERT_NE(it, tree.end()) << e.cls;
        const QJsonObject& o = it->second;
        EXPECT_EQ(static_cast<qulonglong>(o.value("parent").toDouble()), Id(e.parent)) << e.cls;
        EXPECT_EQ(o.value("class").toString().toStdString(), e.cls);
        EXPECT_EQ(o.value("skin").toInt(), e.skin) << e.cls;
        EXPECT_EQ(o.value("id").toInt(), e.id) << e.cls;
        EXPECT_EQ(o.value("text").toString().toStdU16String(), e.text) << e.cls;
        EXPECT_EQ(o.value("visible").toBool(), e.visible) << e.cls;
        EXPECT_EQ(o.value("enabled").toBool(), e.enabled) << e.cls;
        EXPECT_EQ(RectOf(o.value("rect")), ScreenRect(e.hwnd)) << e.cls;
    }
    // Screen rectangles: the children sit where their parent is on the screen.
    EXPECT_EQ(RectOf(tree.at(Id(S().parent->hwnd)).value("rect")), (std::vector<int>{120, 70, 760, 550}));
    // Worked by hand as a check independent of GetWindowRect: the button is at 605, 10 in a parent
    // at 120, 70, so it starts at 725, 80, and its size of 30 by 20 ends it at 755, 100.
    EXPECT_EQ(RectOf(tree.at(Id(S().button)).value("rect")), (std::vector<int>{725, 80, 755, 100}));
    // A window that is gone is no longer listed.
    HWND brief =
        CreateWindowExW(0, u"Static", u"brief", WS_CHILD, 0, 0, 5, 5, S().parent->hwnd, nullptr, nullptr, nullptr);
    // The window was created without WS_VISIBLE, so this also shows that hidden windows are
    // listed. After DestroyWindow the handle serves only as a number to look up.
    EXPECT_EQ(Tree().count(Id(brief)), 1u);
    DestroyWindow(brief);
    EXPECT_EQ(Tree().count(Id(brief)), 0u);
}

// ---- link -----------------------------------------------------------------------------------------
TEST_F(InspectChannelTest, LinkGivesTheScreenRectangleOfTheFirstElementWithThatHref)
{
    // The screen position of the pane's top left corner. Page coordinates plus this origin give
    // the screen rectangle the channel should answer with.
    POINT origin{0, 0};
    ClientToScreen(S().browser, &origin);
    const std::vector<int> pane = ScreenRect(S().browser);
    struct Case {
        HWND window;
        std::string href;
        const char* element;
        std::vector<int> rect;  // page coordinates
    };
    // The second case has an href that two links share: its rectangle is that of the one at top
    // 120, not the one at top 200.
    const Case cases[] = {
        {S().browser, "ormaid://12", "first", {40, 50, 160, 80}},
        {S().browser, kQuotedHref, "quoted", {300, 120, 420, 150}},
        // The window that holds the browser stands for it.
        {S().parent->hwnd, "ormaid://12", "first", {40, 50, 160, 80}},
    };
    for (const Case& c : cases) {
        const QJsonObject answer = AskJson("link " + std::to_string(Id(c.window)) + " " + c.href);
        ASSERT_TRUE(answer.value("ok").toBool()) << c.href << " " << QJsonDocument(answer).toJson().toStdString();
        const std::vector<int> r = RectOf(answer.value("rect"));
        ASSERT_EQ(r.size(), 4u);
        EXPECT_EQ(r, (std::vector<int>{origin.x + c.rect[0], origin.y + c.rect[1], origin.x + c.rect[2],
                                       origin.y + c.rect[3]}))
            << c.href;
        // The whole rectangle must lie inside the pane, since any point in it may be used for a
        // click.
        EXPECT_TRUE(r[0] >= pane[0] && r[1] >= pane[1] && r[2] <= pane[2] && r[3] <= pane[3]) << c.href;
        // The page itself finds the element at the rectangle's centre.
        const int x = (r[0] + r[2]) / 2 - origin.x;
        const int y = (r[1] + r[3]) / 2 - origin.y;
        // elementFromPoint takes page coordinates, so the origin has been taken off again; for the
        // first link the centre is 100, 65. It returns null where there is no element, and the
        // empty object then gives an undefined id, which fails the comparison without a script
        // error.
        EXPECT_EQ(Narrow(Dom(S().browser, Wide("(document.elementFromPoint(" + std::to_string(x) + "," +
                                               std::to_string(y) + ")||{}).id"))),
                  c.element);
    }
}

// A pane that was just sized shows its page laid out for the old size until the engine has laid it
// out again: the channel gives a rectangle only from a layout made for the pane's present size
// (a click at a rectangle of the old layout misses the link), and says so meanwhile.
TEST_F(InspectChannelTest, LinkComesFromALayoutOfThePanesPresentSize)
{
    // A browser of its own, because resizing the shared one would move the links other tests
    // measure.
    const HWND browser = S().parent->MakeBrowser(80, 400, 200);
    ASSERT_NE(browser, nullptr);
    const std::string page = S().folder + "/centred.htm";
    // The link's place follows the page's width.
    std::ofstream(page) << "<!DOCTYPE html><html><body style='margin:0'>"
                           "<a href='ormaid://centre' style='position:absolute;left:50%;top:20px;"
                           "width:40px;height:20px;margin-left:-20px;display:block'>c</a></body></html>";
    const std::size_t before = S().parent->completes.size();
    ASSERT_TRUE(plat::ui::web::BrowserNavigate(browser, Wide(page).c_str()));
    ASSERT_TRUE(plat::ui::PumpUntil([&] { return S().parent->completes.size() > before; }, kLoadMs));
    ASSERT_TRUE(ReadyForInput(browser));
    const std::string request = "link " + std::to_string(Id(browser)) + " ormaid://centre";
    int stale = 0, answered = 0;
    // Neighbouring widths differ widely, so a leftover layout shows. After 560 comes 240: the old
    // centre would be 280, the right one 120. All widths are even, so half of each is exact.
    for (int width : {560, 240, 500, 300, 620, 200, 480, 360}) {
        SCOPED_TRACE(width);
        SetWindowPos(browser, nullptr, 0, 0, width, 200, SWP_NOMOVE | SWP_NOZORDER);
        // Asked at once, before the engine has caught up, and again until it has.
        for (int ask = 0; ask < 50; ++ask) {
            const QJsonObject answer = AskJson(request);
            if (!answer.value("ok").toBool()) {
                // While the layout is behind, this one refusal is allowed and the request is made
                // again. Any other error fails the test.
                EXPECT_EQ(answer.value("error").toString().toStdString(), "the page is not laid out for its pane yet");
                continue;
            }
            ++answered;
            const std::vector<int> r = RectOf(answer.value("rect"));
            ASSERT_EQ(r.size(), 4u);
            POINT origin{0, 0};
            ClientToScreen(browser, &origin);
            // The link starts at half the width less 20 and is 40 wide, so its centre is half the
            // width. For 240 it runs from 100 to 140 with its centre at 120.
            if ((r[0] + r[2]) / 2 - origin.x != width / 2) ++stale;
            break;
        }
    }
    EXPECT_EQ(stale, 0) << "rectangles of a layout for another size";
    // Without this the test would pass even if each request had been refused and no rectangle had
    // ever been checked.
    EXPECT_GT(answered, 0);

    // Collapsed behind another browser (as a pane loads its page behind its loading page), the
    // page still has the link, but nothing of it is on the screen: so the answer says at once,
    // whether or not the engine lays the page out for no size at all.
    SetWindowPos(browser, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOZORDER);
    // Asked once, with no retry: the refusal has to be the final one about the link and not the
    // passing one about the layout.
    EXPECT_EQ(AskJson(request).value("error").toString().toStdString(), "the link is not shown");
    DestroyWindow(browser);
    plat::ui::FlushDestroyedWidgets();
}

TEST_F(InspectChannelTest, LinkRefusesWhatItCannotFindAndRunsNothingOfTheText)
{
    const std::string browser = std::to_string(Id(S().browser));
    // The texts with data-hit would set that attribute if they were pasted into a script
    // unescaped, one by closing a single-quoted string and one by closing a double-quoted one. The
    // text a[href] would match a link if it were used as a selector instead of compared as an
    // href.
    const std::string refused[] = {
        "link " + browser + " ormaid://1",    // a prefix is not the href
        "link " + browser + " ormaid://12 ",  // nor is a longer text
        "link " + browser + " gone",          // not shown
        "link " + browser + " ",
        "link " + browser + " ');document.body.setAttribute('data-hit','1');('",
        "link " + browser + " \"+(document.body.dataset.hit='2')+\"",
        "link " + browser + " a[href]",
        "link " + std::to_string(Id(S().button)) + " ormaid://12",  // no browser there
        "link 999999999 ormaid://12",                               // no window
    };
    for (const std::string& r : refused) {
        const QJsonObject answer = AskJson(r);
        // The default of true makes an answer without an "ok" field fail here as well. The other
        // refusal checks use the same form.
        EXPECT_FALSE(answer.value("ok").toBool(true)) << r;
        EXPECT_FALSE(answer.value("error").toString().isEmpty()) << r;
    }
    // dataset.hit and the attribute data-hit are the same thing, so this one look covers both
    // injected texts. An attribute that was never set reads as null, which String turns into
    // "null".
    EXPECT_EQ(Narrow(Dom(S().browser, u"String(document.body.getAttribute('data-hit'))")), "null");
}

// ---- chat -----------------------------------------------------------------------------------------
TEST_F(InspectChannelTest, ChatGivesTheViewsBodyText)
{
    // The parent holds one chat view and stands for it, as it does for the browser in link
    // requests.
    for (HWND window : {S().chat, S().parent->hwnd}) {
        const QJsonObject answer = AskJson("chat " + std::to_string(Id(window)));
        ASSERT_TRUE(answer.value("ok").toBool()) << QJsonDocument(answer).toJson().toStdString();
        EXPECT_EQ(answer.value("text").toString().toStdString(), "你好 \"world\"\nsecond <line>");
    }
    EXPECT_FALSE(AskJson("chat " + std::to_string(Id(S().browser))).value("ok").toBool(true));
    EXPECT_FALSE(AskJson("chat 12345").value("ok").toBool(true));
}

// ---- rows ---------------------------------------------------------------------------------------------
TEST_F(InspectChannelTest, RowsGiveEachItemsTextsUnderTheColumns)
{
    // A report list of its own, as a member list shows its members: three columns, three rows, one
    // sub-item left empty and texts a page would take for markup.
    HWND list = CreateWindowExW(0, WC_LISTVIEWW, u"", WS_CHILD | WS_VISIBLE | LVS_REPORT, 10, 10, 300, 100,
                                S().parent->hwnd, reinterpret_cast<HMENU>(1010), nullptr, nullptr);
    ASSERT_NE(list, nullptr);
    const char16_t* columns[] = {u"等级", u"昵称", u"号码"};
    for (int c = 0; c < 3; ++c) {
        LVCOLUMNW column{};
        column.mask = LVCF_TEXT | LVCF_WIDTH;
        column.cx = 90;
        // The structure's text field is not const because the same type is also used to read texts
        // back. Inserting only reads it.
        column.pszText = const_cast<char16_t*>(columns[c]);
        SendMessageW(list, LVM_INSERTCOLUMNW, static_cast<WPARAM>(c), reinterpret_cast<LPARAM>(&column));
    }
    const std::vector<std::vector<std::u16string>> rows = {
        {u"6", u"演示用户", u"10001"}, {u"1", u"<b>x</b>&amp;\"", u"10004"}, {u"", u"Bob", u""}};
    // Rows go in by ascending index, so their order in the list is the order of the vector.
    // Inserting the item creates the row with its first column, and only then can the other
    // columns be set on it.
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
        LVITEMW item{};
        item.mask = LVIF_TEXT;
        item.iItem = r;
        item.pszText = const_cast<char16_t*>(rows[r][0].c_str());
        SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
        for (int c = 1; c < 3; ++c) {
            LVITEMW sub{};
            sub.iSubItem = c;
            sub.pszText = const_cast<char16_t*>(rows[r][static_cast<std::size_t>(c)].c_str());
            SendMessageW(list, LVM_SETITEMTEXTW, static_cast<WPARAM>(r), reinterpret_cast<LPARAM>(&sub));
        }
    }
    // Asked of the list and of its parent: the same rows, in order, each where the list puts it.
    for (HWND window : {list, S().parent->hwnd}) {
        const QJsonObject answer = AskJson("rows " + std::to_string(Id(window)));
        ASSERT_TRUE(answer.value("ok").toBool()) << QJsonDocument(answer).toJson().toStdString();
        std::vector<std::vector<std::u16string>> got;
        int index = 0;
        for (const QJsonValue& row : answer.value("rows").toArray()) {
            got.emplace_back();
            for (const QJsonValue& text : row.toObject().value("texts").toArray())
                got.back().push_back(text.toString().toStdU16String());
            // On the way in the left field says which part of the item is wanted. The call then
            // overwrites the structure with the rectangle in the list's client coordinates, so the
            // origin is added before comparing with the screen rectangle in the answer.
            RECT r{LVIR_BOUNDS, 0, 0, 0};
            ASSERT_TRUE(SendMessageW(list, LVM_GETITEMRECT, static_cast<WPARAM>(index++), reinterpret_cast<LPARAM>(&r)));
            POINT origin{0, 0};
            ClientToScreen(list, &origin);
            EXPECT_EQ(RectOf(row.toObject().value("rect")),
                      (std::vector<int>{r.left + origin.x, r.top + origin.y, r.right + origin.x, r.bottom + origin.y}));
            // Two empty rectangles would also compare equal above, so the row must have some
            // height.
            EXPECT_GT(r.bottom, r.top);
        }
        // Comparing the whole table also checks the number of rows, the number of columns and the
        // places of the empty texts. A skipped empty cell would move its neighbours and fail here.
        EXPECT_EQ(got, rows);
    }
    // An emptied list has no rows; a window without a list and a handle of no window are refused.
    SendMessageW(list, LVM_DELETEALLITEMS, 0, 0);
    EXPECT_EQ(AskJson("rows " + std::to_string(Id(list))).value("rows").toArray().size(), 0);
    EXPECT_FALSE(AskJson("rows " + std::to_string(Id(S().chat))).value("ok").toBool(true));
    EXPECT_FALSE(AskJson("rows 12345").value("ok").toBool(true));
    // Removed before the later tests run, because the parent would otherwise still answer rows
    // requests through this list.
    DestroyWindow(list);

    // Asked of a combo box: its entries in order, an empty one kept.
    HWND combo = CreateWindowExW(0, u"ComboBox", u"", WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST, 10, 120, 120, 200,
                                 S().parent->hwnd, reinterpret_cast<HMENU>(1101), nullptr, nullptr);
    ASSERT_NE(combo, nullptr);
    const std::vector<std::u16string> entries = {u"会员", u"", u"房间管理员<b>"};
    for (const std::u16string& entry : entries)
        SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry.c_str()));
    const QJsonObject answer = AskJson("rows " + std::to_string(Id(combo)));
    ASSERT_TRUE(answer.value("ok").toBool()) << QJsonDocument(answer).toJson().toStdString();
    std::vector<std::u16string> got;
    // Each entry comes as a row with a single text. If the empty entry were dropped, two texts
    // would be left instead of three and the comparison below would fail.
    for (const QJsonValue& row : answer.value("rows").toArray())
        got.push_back(row.toObject().value("texts").toArray().at(0).toString().toStdU16String());
    EXPECT_EQ(got, entries);
    DestroyWindow(combo);
}

// ---- shot without an X server -----------------------------------------------------------------------
TEST_F(InspectChannelTest, ShotWithoutAnXScreenIsRefusedAndWritesNothing)
{
    const std::string path = S().folder + "/none.png";
    const QJsonObject answer = AskJson("shot " + path);
    EXPECT_FALSE(answer.value("ok").toBool(true));
    // access gives 0 for a file that exists, so this also rules out an empty file left at the
    // path.
    EXPECT_NE(::access(path.c_str(), F_OK), 0);
}

// ---- where it listens ---------------------------------------------------------------------------------
TEST_F(InspectChannelTest, ListensOnlyInAFolderOfTheUsersOwnClosedToOthers)
{
    struct Case {
        mode_t mode;
        bool listens;
    };
    // A single permission bit for group or others is enough for a refusal: 0701 only lets others
    // pass through the folder, and it is still turned down.
    for (const Case& c : {Case{0700, true}, Case{0750, false}, Case{0770, false}, Case{0705, false}, Case{0777, false},
                          Case{0701, false}}) {
        const std::string folder = TempFolder();
        // mkdtemp has made the folder 0700. chmod sets the exact mode, without the umask taking
        // bits away from it.
        ASSERT_EQ(::chmod(folder.c_str(), c.mode), 0);
        const std::string path = folder + "/s";
        std::string refusal;
        {
            // The channel lives only in this inner block, so its destructor has run by the time
            // the test looks whether the socket file is gone.
            InspectChannel channel;
            EXPECT_EQ(channel.Listen(path, &refusal), c.listens) << std::oct << c.mode;
            struct stat st { };
            if (c.listens) {
                // lstat looks at the entry itself, so a symbolic link to a socket would not pass
                // for one.
                ASSERT_EQ(::lstat(path.c_str(), &st), 0);
                EXPECT_TRUE(S_ISSOCK(st.st_mode));
                // The socket file is readable and writable for its owner alone, in addition to the
                // closed folder around it.
                EXPECT_EQ(st.st_mode & 0777, 0600u);
                EXPECT_TRUE(Json(Ask(path, "tree")).value("ok").toBool());
            } else {
                EXPECT_FALSE(refusal.empty());
                // A refused channel must leave nothing at the path, not just something that
                // rejects connections.
                EXPECT_NE(::lstat(path.c_str(), &st), 0) << std::oct << c.mode;
                int fd = -1;
                OnWorker([&] { fd = Connect(path); });
                EXPECT_LT(fd, 0);
                if (fd >= 0) ::close(fd);
            }
        }
        // The socket goes with the channel.
        EXPECT_NE(::access(path.c_str(), F_OK), 0);
        ::rmdir(folder.c_str());
    }
}

TEST_F(InspectChannelTest, AStaleSocketIsReplacedAndAnyOtherFileIsLeftAlone)
{
    const std::string folder = TempFolder();
    const std::string path = folder + "/s";
    {
        // A socket left behind (its program is gone).
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        // A path such as /tmp/orma_inspect_ plus six characters and /s has 26 characters, well
        // within the address field of a Unix socket.
        std::strcpy(addr.sun_path, path.c_str());
        // bind creates the file, and closing the descriptor does not remove it. A plain bind to
        // the same path would then fail with "address in use", so Listen has to clear the old
        // socket away first.
        ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof(addr)), 0);
        ::close(fd);
        InspectChannel channel;
        std::string refusal;
        ASSERT_TRUE(channel.Listen(path, &refusal)) << refusal;
        EXPECT_TRUE(Json(Ask(path, "tree")).value("ok").toBool());
    }
    {
        // The channel of the block above took its socket with it, so the path is free and this
        // creates an ordinary file there.
        std::ofstream(path) << "keep me";
        InspectChannel channel;
        std::string refusal;
        EXPECT_FALSE(channel.Listen(path, &refusal));
        std::ifstream in(path);
        std::string text;
        std::getline(in, text);
        // Read back after the refusal: the file is neither removed nor emptied.
        EXPECT_EQ(text, "keep me");
    }
    // The kept file is still in the folder, so rmdir alone would fail.
    std::system(("rm -rf '" + folder + "'").c_str());
}

TEST_F(InspectChannelTest, TheProgramsSwitchRefusesAnOpenFolderWithOneLine)
{
    const std::string folder = TempFolder();
    ASSERT_EQ(::chmod(folder.c_str(), 0777), 0);
    const std::string path = folder + "/s";
    ::setenv("ORMA_INSPECT", path.c_str(), 1);
    // Captured around this one call, so the single line counted below comes from the refusal
    // itself.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(plat::ui::web::StartInspectChannelFromEnvironment());
    const std::string said = testing::internal::GetCapturedStderr();
    ::unsetenv("ORMA_INSPECT");
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    // The line names the path, so whoever set the variable can see which folder was refused.
    EXPECT_NE(said.find(path), std::string::npos) << said;
    EXPECT_NE(::access(path.c_str(), F_OK), 0);
    ::rmdir(folder.c_str());
}

// ---- latency --------------------------------------------------------------------------------------
TEST_F(InspectChannelTest, LatencyIsOffWithoutItsVariableAndThenGivesTheWaitsOfThePosts)
{
    const std::string owned = "latency " + std::to_string(Id(S().owned));
    ::unsetenv("ORMA_LATENCY_PROBE");
    const QJsonObject off = AskJson(owned);
    EXPECT_FALSE(off.value("ok").toBool(true));
    const std::string why = off.value("error").toString().toStdString();
    EXPECT_NE(why.find("ORMA_LATENCY_PROBE"), std::string::npos) << why;
    // The refused request must not have started the probe on its way to the error.
    EXPECT_EQ(plat::LatencyProbeTarget(), nullptr);

    ::setenv("ORMA_LATENCY_PROBE", "5", 1);
    // Created and destroyed at once to get a handle that was valid a moment ago. It is refused
    // even though the variable is now set.
    HWND gone = CreateWindowExW(0, u"Static", u"", WS_CHILD, 0, 0, 5, 5, S().parent->hwnd, nullptr, nullptr, nullptr);
    DestroyWindow(gone);
    EXPECT_FALSE(AskJson("latency " + std::to_string(Id(gone))).value("ok").toBool(true));
    const QJsonObject first = AskJson(owned);
    EXPECT_TRUE(first.value("ok").toBool());
    // The first accepted request starts the probe on its window and answers with the period taken
    // from the variable.
    EXPECT_EQ(first.value("period").toInt(), 5);
    EXPECT_EQ(plat::LatencyProbeTarget(), S().owned);
    // The loop dispatches the posts while the requests come: the answers carry their waits.
    int waits = 0;
    int refused = 0;
    // Waits are added up over the answers, because one answer may carry none yet. The limit of 200
    // requests ends the loop if the posts never arrive.
    for (int i = 0; i < 200 && waits < 3; ++i) {
        const QJsonObject next = AskJson(owned);
        ASSERT_TRUE(next.value("ok").toBool());
        waits += static_cast<int>(next.value("waits").toArray().size());
        refused += next.value("refused").toInt();
        EXPECT_TRUE(next.value("pending").isArray());
    }
    EXPECT_GE(waits, 3);
    EXPECT_EQ(refused, 0);
    // The probe belongs to the whole process, so it is stopped here and does not go on posting to
    // the window during later tests.
    plat::StopLatencyProbe();
    ::unsetenv("ORMA_LATENCY_PROBE");
}

// ---- hostile clients -------------------------------------------------------------------------------
TEST_F(InspectChannelTest, GarbageGetsAnErrorLineAndTheConnectionGoesOn)
{
    // Unknown words, an empty line, an extra argument, missing arguments, bytes that are not
    // UTF-8, a terminal escape and an answer sent back as a request. The text with a zero byte is
    // given its length, since it would otherwise end at "tr".
    const std::vector<std::string> garbage = {
        "hello", "",        "tree please",   "\xff\xfe\xfd", "link x y", "chat", std::string("tr\0ee", 5),
        "shot",  "\x1b[2J", "{\"ok\":true}",
    };
    std::vector<std::string> answers;
    std::string after;
    // All lines go over one connection, and each answer is read before the next line is sent.
    // Answer i therefore belongs to line i, and an answer too few ends in a missing or empty
    // entry.
    ASSERT_TRUE(OnWorker([&] {
        const int fd = Connect(S().socket);
        if (fd < 0) return;
        for (const std::string& g : garbage) {
            if (!SendAll(fd, g + "\n")) break;
            answers.push_back(ReadLine(fd));
        }
        if (SendAll(fd, "tree\n")) after = ReadLine(fd);
        ::close(fd);
    }));
    // Checked before the loop, which uses the same index for both vectors.
    ASSERT_EQ(answers.size(), garbage.size());
    for (std::size_t i = 0; i < garbage.size(); ++i) {
        const QJsonObject a = Json(answers[i]);
        EXPECT_FALSE(a.value("ok").toBool(true)) << i;
        EXPECT_FALSE(a.value("error").toString().isEmpty()) << i << " " << answers[i];
    }
    // A proper request on the same connection still works after ten bad ones.
    EXPECT_TRUE(Json(after).value("ok").toBool());
}

TEST_F(InspectChannelTest, AMegabyteLineIsRefusedAndTheConnectionEnds)
{
    std::string answer;
    bool ended = false;
    ASSERT_TRUE(OnWorker([&] {
        const int fd = Connect(S().socket);
        if (fd < 0) return;
        // The channel stops taking it part way: the send may fail, the answer still comes.
        SendAll(fd, "link 1 " + std::string(1024 * 1024, 'a') + "\n");
        answer = ReadLine(fd);
        // After the error line the channel closes the connection; it does not try to find the
        // start of a next request in the rest of the long line.
        ended = EndsHere(fd);
        ::close(fd);
    }));
    const QJsonObject a = Json(answer);
    EXPECT_FALSE(a.value("ok").toBool(true)) << answer;
    EXPECT_FALSE(a.value("error").toString().isEmpty());
    EXPECT_TRUE(ended);
    // This request comes over a new connection: only the offending client was cut off.
    EXPECT_TRUE(AskJson("tree").value("ok").toBool());
}

TEST_F(InspectChannelTest, APeerThatLeavesMidAnswerCostsNothing)
{
    // The web engine ignores SIGPIPE for the whole process; a program without it would die of a
    // write to a peer that left, and so does this test then.
    struct sigaction dflt { };
    struct sigaction before { };
    // SIGPIPE gets its default action, which ends the process, and the previous handling is kept
    // so it can be put back after the client has left.
    dflt.sa_handler = SIG_DFL;
    ::sigaction(SIGPIPE, &dflt, &before);
    std::string start;
    ASSERT_TRUE(OnWorker([&] {
        const int fd = Connect(S().socket);
        if (fd < 0) return;
        // Far more answers than the socket holds; the client reads a little and leaves.
        std::string many;
        // Every third request is for the chat and the others for the tree, 100 and 200 in all. The
        // client leaves while answers of both kinds are still owed.
        for (int i = 0; i < 300; ++i) many += i % 3 == 2 ? "chat " + std::to_string(Id(S().chat)) + "\n" : "tree\n";
        SendAll(fd, many);
        char head[64] = {};
        // MSG_WAITALL holds the read until all 64 bytes are there or the connection ends, so the
        // prefix checked below does not arrive in part.
        const ssize_t n = ::recv(fd, head, sizeof(head), MSG_WAITALL);
        start.assign(head, n > 0 ? static_cast<std::size_t>(n) : 0);
        ::close(fd);
    }));
    // rfind with position 0 tests only the beginning of the text: it gives 0 when the answer
    // starts with this prefix.
    EXPECT_EQ(start.rfind("{\"ok\":true,\"windows\":[", 0), 0u) << start;
    ::sigaction(SIGPIPE, &before, nullptr);
    // The channel serves the next client as before.
    EXPECT_TRUE(AskJson("tree").value("ok").toBool());
    EXPECT_EQ(AskJson("chat " + std::to_string(Id(S().chat))).value("text").toString().toStdString(),
              "你好 \"world\"\nsecond <line>");
}

TEST_F(InspectChannelTest, TwentyClientsAtOnceAreAllServed)
{
    constexpr int kClients = 20;
    // Sized before the threads start. Each client writes only to its own element and the vectors
    // never grow, so no lock is needed.
    std::vector<std::string> trees(kClients);
    std::vector<std::string> chats(kClients);
    const std::string chat = "chat " + std::to_string(Id(S().chat)) + "\n";
    ASSERT_TRUE(OnWorker([&] {
        std::vector<std::thread> clients;
        for (int i = 0; i < kClients; ++i) {
            clients.emplace_back([&, i] {
                const int fd = Connect(S().socket);
                if (fd < 0) return;
                // Requests cut in pieces and sent together.
                if (SendAll(fd, "tr") && SendAll(fd, "ee\n" + chat.substr(0, 3)) && SendAll(fd, chat.substr(3))) {
                    // The request was sent as "tr", then the rest of tree with "cha", then the
                    // remainder of the chat line. The channel has to join pieces up to a line
                    // break and keep what follows it, and the two answers come in the order of the
                    // requests.
                    trees[i] = ReadLine(fd);
                    chats[i] = ReadLine(fd);
                }
                ::close(fd);
            });
        }
        // Joined inside the worker, so both vectors are complete before the checks below read
        // them.
        for (std::thread& t : clients) t.join();
    }));
    for (int i = 0; i < kClients; ++i) {
        EXPECT_TRUE(Json(trees[i]).value("ok").toBool()) << i << " " << trees[i].substr(0, 80);
        EXPECT_EQ(Json(chats[i]).value("text").toString().toStdString(), "你好 \"world\"\nsecond <line>") << i;
    }
}

// ---- modal runs -------------------------------------------------------------------------------------
TEST_F(InspectChannelTest, AnswersWhileAModalRunIsUp)
{
    // Created hidden: the modal run shows it through MLF_SHOWONIDLE. Its owner is the skinned
    // window, which the run disables.
    HWND dialog =
        CreateWindowExW(0, u"InspectTop", u"模态", WS_POPUP, 300, 200, 120, 80, S().skinned, nullptr, nullptr, nullptr);
    ASSERT_NE(dialog, nullptr);
    std::string tree;
    std::string chat;
    std::thread worker;
    // Registered before the run starts, because RunWindowModal does not return until the dialog is
    // ended. The first function picks out this dialog, and the second then starts the client.
    plat::ui::WhenModal([&](HWND h) { return h == dialog; },
                        [&](HWND) {
                            // The client blocks while it waits for its answers, so it gets a
                            // thread of its own and the modal run stays free to serve the channel.
                            worker = std::thread([&] {
                                const int fd = Connect(S().socket);
                                if (fd >= 0) {
                                    if (SendAll(fd, "tree\nchat " + std::to_string(Id(S().chat)) + "\n")) {
                                        tree = ReadLine(fd);
                                        chat = ReadLine(fd);
                                    }
                                    ::close(fd);
                                }
                                // Outside the connection check, so a client that could not connect
                                // still ends the run and the test fails instead of hanging.
                                plat::ui::EndWindowModal(dialog, 7);
                            });
                        });
    // The 7 given to EndWindowModal comes back here, which shows that the client ended the run and
    // nothing else did.
    EXPECT_EQ(plat::ui::RunWindowModal(dialog, S().skinned, plat::ui::MLF_SHOWONIDLE), 7);
    // Only after the join may this thread read the two texts the worker wrote. A thread object
    // still joinable at its destruction would also end the program.
    worker.join();
    // Answered inside the run: the dialog is up and its owner disabled.
    bool found = false;
    for (const QJsonValue& v : Json(tree).value("windows").toArray()) {
        const QJsonObject o = v.toObject();
        const qulonglong h = static_cast<qulonglong>(o.value("hwnd").toDouble());
        if (h == Id(dialog)) {
            found = true;
            EXPECT_TRUE(o.value("visible").toBool());
            EXPECT_EQ(o.value("text").toString().toStdString(), "模态");
        }
        // The default of true makes a missing field fail too, so "disabled" has to be stated in
        // the answer.
        if (h == Id(S().skinned)) { EXPECT_FALSE(o.value("enabled").toBool(true)); }
    }
    // Without this the checks in the loop would pass silently if the dialog were missing from the
    // tree.
    EXPECT_TRUE(found) << tree.substr(0, 200);
    EXPECT_EQ(Json(chat).value("text").toString().toStdString(), "你好 \"world\"\nsecond <line>");
    DestroyWindow(dialog);
    // The run must enable the owner again when it ends, and the tests share this window.
    EXPECT_TRUE(IsWindowEnabled(S().skinned));
}

}  // namespace

int main(int argc, char** argv) { return RunBrowserTests(argc, argv); }
