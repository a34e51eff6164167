// The sanitizer's tables rendered in a real chat view (offscreen): a walker in the isolated world
// reads the DOM as the engine parsed it (not as our sanitizer wrote it) and finds only
// allow-listed names and addresses; a loopback listener, which every hostile address points at,
// gets no connection; with page script switched on for this test only, no canary runs (a canary
// sets document.title, loads the listener's address or navigates the view). The layer under the
// sanitizer holds on its own: unsanitized lines run nothing and load nothing.
#include "chat_scan.h"
#include "chat_test_support.h"
#include "sanitizer_cases.h"

#include "chat/chat_markup.h"
#include "chat/chat_output_view.h"
#include "chat/chat_view_context.h"
#include "platform/base/text.h"
#include "platform/respack/token_fill.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace chattest;

namespace {

const std::string kRunDir = ORMA_RUN_DIR;

// Every element of each body DIV with its attributes, as the engine holds them; src and
// background also as the engine resolved them.
const char kWalker[] = R"JS(
(function () {
  var out = [];
  var lines = document.body.children;
  for (var i = 0; i < lines.length; ++i) {
    var nodes = [];
    var w = document.createTreeWalker(lines[i], NodeFilter.SHOW_ALL);
    for (var n = w.nextNode(); n; n = w.nextNode()) {
      if (n.nodeType === 3) continue;
      if (n.nodeType !== 1) { nodes.push({name: '#' + n.nodeType, attrs: []}); continue; }
      var attrs = [];
      for (var k = 0; k < n.attributes.length; ++k) {
        var a = n.attributes[k];
        var v = a.value;
        if (a.name === 'src' || a.name === 'background') v = new URL(v, document.baseURI).href;
        attrs.push([a.name, v]);
      }
      nodes.push({name: n.localName, attrs: attrs});
    }
    out.push({tag: lines[i].localName, nodes: nodes});
  }
  return JSON.stringify(out);
})()
)JS";

std::string Fill(const std::string& s, const std::string& listener) { return sancases::Fill(s, listener, kRunDir); }

class ChatViewHostile : public ::testing::Test {
protected:
    void SetUp() override
    {
        host = std::make_unique<Host>();
        main = std::make_unique<RecordingMainWnd>();
    }
    void TearDown() override
    {
        host.reset();
        main.reset();
        EXPECT_EQ(webtest::DesktopCalls(), "") << "something reached the desktop";
    }

    // Walks the view's lines; `kinds[i]` is the kind of line i.
    void CheckDom(HWND b, const std::vector<sancases::Case>& rows)
    {
        const QJsonArray lines = QJsonDocument::fromJson(QByteArray::fromStdString(Dom(b, kWalker))).array();
        ASSERT_EQ(lines.size(), static_cast<qsizetype>(rows.size())) << "every line stays in the document";
        const ChatSanitizerContext context = CurrentChatSanitizerContext();
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const sancases::Case& row = rows[static_cast<std::size_t>(i)];
            SCOPED_TRACE(row.name);
            const QJsonObject line = lines[i].toObject();
            EXPECT_EQ(line[QStringLiteral("tag")].toString().toStdString(), "div");
            for (const QJsonValue& nodeValue : line[QStringLiteral("nodes")].toArray()) {
                const QJsonObject node = nodeValue.toObject();
                const std::u16string name = node[QStringLiteral("name")].toString().toStdU16String();
                ASSERT_TRUE(IsAllowedChatElement(name, row.kind)) << Narrow(name);
                for (const QJsonValue& attrValue : node[QStringLiteral("attrs")].toArray()) {
                    const std::u16string attr = attrValue.toArray()[0].toString().toStdU16String();
                    const std::u16string value = attrValue.toArray()[1].toString().toStdU16String();
                    EXPECT_TRUE(IsAllowedChatAttribute(name, attr, row.kind)) << Narrow(name) << " " << Narrow(attr);
                    if (attr == u"src" || attr == u"background")
                        EXPECT_TRUE(IsAllowedChatImageRequest(value, context)) << Narrow(value);
                    else
                        EXPECT_TRUE(chatscan::ValueFits(attr, value, row.kind)) << Narrow(attr) << "=" << Narrow(value);
                }
            }
        }
    }

    std::unique_ptr<Host> host;
    std::unique_ptr<RecordingMainWnd> main;
};

TEST_F(ChatViewHostile, RowsRenderHarmlesslyWithPageScriptOn)
{
    LoopbackListener listener;
    ASSERT_GT(listener.Port(), 0);
    CChatOutputView view;
    view.SetRoomHost(&main->hosts);
    ASSERT_TRUE(view.Create(WS_VISIBLE, RECT{0, 0, 600, 400}, host->Wnd(), 1000));
    view.SetLineCap(1000);
    ASSERT_TRUE(WaitIdle(view));
    const HWND b = view.GetBrowserWindow();
    // Page script on for this view only, from its next document on.
    ASSERT_TRUE(plat::ui::web::detail::ChatViewSetPageScript(b, TRUE));
    view.ResetDocument();
    ASSERT_TRUE(WaitIdle(view));
    const std::string title = Dom(b, "document.title");
    const std::u16string location = plat::ui::web::detail::ChatViewLocation(b);
    const long long blockedBefore = plat::ui::web::ChatViewBlockedRequests();

    std::vector<sancases::Case> rows = sancases::HostileCases();
    for (sancases::Case& row : rows) view.AppendLine(Wide(Fill(row.in, listener.Base())), row.kind);
    ASSERT_TRUE(WaitIdle(view));
    Settle(b, 1000);

    CheckDom(b, rows);
    EXPECT_EQ(Dom(b, "document.title"), title) << "a canary ran";
    EXPECT_EQ(plat::ui::web::detail::ChatViewLocation(b), location) << "the view navigated";
    EXPECT_EQ(listener.Connections(), 0);
    for (const std::string& r : listener.Requests()) ADD_FAILURE() << "request: " << r;
    EXPECT_EQ(plat::ui::web::ChatViewBlockedRequests(), blockedBefore) << "nothing hostile was even asked for";
    EXPECT_TRUE(main->sent.empty());

    // The control: page script does run in this view, so a canary that got through would show.
    ASSERT_TRUE(plat::ui::web::ChatViewAppendHtml(b, u"<img src=\"nothing.gif\" onerror=\"document.title='ran'\">"));
    ASSERT_TRUE(WaitIdle(view));
    EXPECT_TRUE(plat::ui::PumpUntil([&] { return Dom(b, "document.title") == "ran"; }, kWaitMs));
}

TEST_F(ChatViewHostile, ShapesRenderWithTheirPictures)
{
    CChatOutputView view;
    view.SetRoomHost(&main->hosts);
    ASSERT_TRUE(view.Create(WS_VISIBLE, RECT{0, 0, 600, 400}, host->Wnd(), 1000));
    view.SetLineCap(1000);
    std::vector<sancases::Case> rows = sancases::ShapeCases();
    for (sancases::Case& row : rows) view.AppendLine(Wide(Fill(row.in, "http://127.0.0.1:9")), row.kind);
    ASSERT_TRUE(WaitIdle(view));
    const HWND b = view.GetBrowserWindow();
    CheckDom(b, rows);
    // The dice line shows the two dice faces, loaded from the program's own pictures.
    ASSERT_TRUE(plat::ui::PumpUntil(
        [&] {
            return Dom(b, "Array.prototype.filter.call(document.images, function(i){return "
                          "/dice\\/[36]\\.gif$/.test(i.src) && i.complete && i.naturalWidth > 0;}).length") == "2";
        },
        kWaitMs));
}

TEST_F(ChatViewHostile, UnsanitizedLinesRunAndLoadNothing)
{
    // The view's own guards, with the sanitizer left out: page script off, the request filter, no
    // navigation.
    LoopbackListener listener;
    ASSERT_GT(listener.Port(), 0);
    CHTMLWnd view;
    ASSERT_TRUE(view.Create(WS_VISIBLE, RECT{0, 0, 600, 400}, host->Wnd(), 1000));
    ASSERT_TRUE(WaitIdle(view));
    const HWND b = view.GetBrowserWindow();
    const std::string title = Dom(b, "document.title");
    const std::u16string location = plat::ui::web::detail::ChatViewLocation(b);
    const long long blockedBefore = plat::ui::web::ChatViewBlockedRequests();
    const std::string l = listener.Base();
    const std::string raw[] = {
        "<script>document.title='pwned'</script>",
        "<img src=\"" + l + "/raw.gif\" onerror=\"document.title='pwned'\">",
        "<img src=\"file:///etc/passwd\">",
        "<iframe src=\"" + l + "/frame.htm\"></iframe>",
        "<link rel=stylesheet href=\"" + l + "/s.css\">",
        "<table background=\"" + l + "/bg.gif\"><tr><td>t</td></tr></table>",
        "<span style=\"background-image:url(" + l + "/css.gif)\">s</span>",
        "<meta http-equiv=\"refresh\" content=\"0;url=" + l + "/meta\">",
        "<object data=\"" + l + "/o.swf\"></object><embed src=\"" + l + "/e.swf\">",
        "<svg><image href=\"" + l + "/svg.gif\"/></svg>",
    };
    for (const std::string& line : raw) ASSERT_TRUE(plat::ui::web::ChatViewAppendLine(b, Wide(line), CVA_MEMBER));
    ASSERT_TRUE(WaitIdle(view));
    // Every picture asked for has been answered (blocked) before the checks.
    ASSERT_TRUE(plat::ui::PumpUntil(
        [&] {
            return Dom(b, "Array.prototype.every.call(document.images, function(i){return i.complete;})") == "true";
        },
        kWaitMs));
    Settle(b, 1000);
    EXPECT_EQ(Dom(b, "document.title"), title);
    EXPECT_EQ(plat::ui::web::detail::ChatViewLocation(b), location);
    EXPECT_EQ(DivCount(b), static_cast<int>(std::size(raw)));
    EXPECT_EQ(listener.Connections(), 0);
    for (const std::string& r : listener.Requests()) ADD_FAILURE() << "request: " << r;
    // The local file reaches the filter; remote addresses stop before it, at the profile's rule that
    // local content loads nothing remote.
    EXPECT_GE(plat::ui::web::ChatViewBlockedRequests() - blockedBefore, 1) << "the filter saw the file";
}

}  // namespace

int main(int argc, char** argv) { return webtest::RunBrowserTests(argc, argv); }
