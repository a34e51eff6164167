// The chat view with the real web engine, offscreen:
//   chat_view_ready_ms            creating a view until its document is ready (median of 7, after
//                                 a first view that starts the engine)
//   chat_view_append_lines_per_s  5,000 lines into a pane of cap 100 with auto-scroll (trimming
//                                 included), until the document shows the last one
//   chat_views_rss_mb             8 views of 100 lines each: the proportional set size of this
//                                 process and every process it started (the engine's renderer,
//                                 GPU and utility processes), in MB
// Prints `name value` lines.
#include "chat/html_wnd.h"
#include "platform/base/text.h"
#include "platform/ui/ui_loop.h"
#include "platform/ui/web/chat_view.h"
#include "platform/ui/web/chat_view_internal.h"
#include "platform/ui/web/web_engine.h"

#include <QApplication>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
// Upper limit of a single wait, in milliseconds. Fail prints it in seconds, so it should stay a
// multiple of 1000.
constexpr int kWaitMs = 60000;

double Ms(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }

// Proportional set size of a process in kB (0 when unreadable).
long PssKb(int pid)
{
    // A process that has ended or may not be read leaves the stream failed, so the loop never runs
    // and the result is 0. Proportional sizes split each shared page among its users, which is why
    // they can be added up over several processes.
    std::ifstream in("/proc/" + std::to_string(pid) + "/smaps_rollup");
    std::string key;
    long value = 0;
    while (in >> key) {
        // The colon is part of the token, so keys such as "Pss_Dirty:" do not match.
        if (key == "Pss:") {
            in >> value;
            return value;
        }
        // Skips the rest of the line, so that the next token read is again the first of its line.
        in.ignore(1 << 20, '\n');
    }
    return 0;
}

int ParentOf(int pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(in, line);
    // The program name stands in brackets and may itself hold spaces or brackets, so the fields
    // are counted from the last one. In "70 (a b) c) S 12 ..." the text after it is "S 12 ...",
    // giving state S and parent 12.
    const std::size_t close = line.rfind(')');
    // An empty line, as from a process that has just ended, has no bracket and counts as having no
    // parent.
    if (close == std::string::npos) return 0;
    std::istringstream rest(line.substr(close + 2));
    char state;
    int ppid = 0;
    rest >> state >> ppid;
    return ppid;
}

// This process and all its descendants.
long TreePssKb()
{
    std::map<int, int> parent;
    if (DIR* d = ::opendir("/proc")) {
        while (dirent* e = ::readdir(d)) {
            // Names that are not numbers, such as "self", become 0 and are left out.
            const int pid = std::atoi(e->d_name);
            if (pid > 0) parent[pid] = ParentOf(pid);
        }
        ::closedir(d);
    }
    std::set<int> tree{::getpid()};
    // One pass is not enough: the map runs in order of process id, and a child can have a lower id
    // than its parent. With 900 as the root, 950 its child and 300 the child of 950, the first
    // pass adds 950, the second 300, and the third adds nothing and ends the loop.
    for (bool grown = true; grown;) {
        grown = false;
        for (const auto& [pid, ppid] : parent) {
            // The assignment runs only for an id not yet in the tree, so the insertion succeeds
            // and grown cannot fall back to false within a pass.
            if (!tree.count(pid) && tree.count(ppid)) grown = tree.insert(pid).second;
        }
    }
    long total = 0;
    // A process that ended since the scan adds 0.
    for (int pid : tree) total += PssKb(pid);
    return total;
}

// Asks the page itself for the text of the body's last element, without its markup; an empty body
// gives an empty string. The comparison is reached only if the script ran, since only then is the
// answer filled in.
bool LastLineIs(CHTMLWnd& view, const std::u16string& text)
{
    std::u16string out;
    return plat::ui::web::detail::ChatViewRunScriptSync(
               view.GetBrowserWindow(),
               u"(function(){var d=document.body.lastElementChild;return d?d.textContent:'';})()", &out, kWaitMs) &&
           out == text;
}

std::string Text(int i) { return "member" + std::to_string(i % 37) + " 对 [大家] 说: line " + std::to_string(i); }

int Fail(const char* what)
{
    std::fprintf(stderr, "chat_view_bench: %s (waited %d s at most)\n", what, kWaitMs / 1000);
    return 1;
}

std::u16string Line(int i)
{
    return plat::Utf8ToUtf16("<font color=#0066CC>member" + std::to_string(i % 37) + "</font> 对 [大家] 说: line " +
                             std::to_string(i));
}

}  // namespace

// Each block below owns its views, so they are destroyed before the next block measures, and
// before the host window that is their parent.
int main(int argc, char** argv)
{
    // Qt reads the platform name when the application object is built and the sandbox setting when
    // the engine starts, so both are set before either happens.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    plat::ui::web::PrepareWebEngine();
    QApplication app(argc, argv);
    plat::ui::InstallMessagePump();

    WNDCLASSW wc{};
    wc.lpfnWndProc = &DefWindowProcW;
    wc.lpszClassName = u"ChatBenchHost";
    RegisterClassW(&wc);
    const HWND host = CreateWindowExW(0, u"ChatBenchHost", u"bench", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 640, 480,
                                      nullptr, nullptr, nullptr, nullptr);
    CWnd* parent = CWnd::FromHandle(host);

    // Returns an empty pointer if the window cannot be created, which each caller checks before
    // use. The empty pointer is spelled out with its type because both returns of the lambda must
    // have the same one.
    auto make = [&](int cap) {
        auto view = std::make_unique<CHTMLWnd>();
        if (!view->Create(WS_VISIBLE, RECT{0, 0, 600, 400}, parent, 1000)) return std::unique_ptr<CHTMLWnd>();
        view->SetLineCap(cap);
        return view;
    };

    {
        // The first view starts the engine's processes.
        auto first = make(100);
        // This view lives to the end of the block, so the timed ones start with the engine
        // running. It is also the existing view whose document is replaced further down.
        if (!first || !plat::ui::PumpUntil([&] { return first->IsIdle() != FALSE; }, kWaitMs)) {
            return Fail("the first view was never idle");
        }
        std::vector<double> runs;
        // Where the time goes (stderr): each stage's time since creation began, median of the
        // runs. made: the window, the engine's view and page exist; started: the engine began
        // loading the document; renderer: the page's renderer process is known; loaded: the
        // engine finished the document; ready: the view took it (its isolated world answers).
        const char* const kStages[] = {"made", "started", "renderer", "loaded"};
        std::vector<std::vector<double>> stages(std::size(kStages));
        std::set<long long> readyRenderers;
        for (int i = 0; i < 7; ++i) {
            // -1 marks a stage that was not seen. Such values sort to the front, so a printed
            // median of -1.0 means that at least four of the seven runs missed the stage.
            std::vector<double> at(std::size(kStages), -1.0);
            const auto start = Clock::now();
            auto view = make(100);
            at[0] = Ms(start, Clock::now());
            if (!view) return Fail("a view was not made");
            // The page exists only once the view is made, so a load signal sent during the
            // creation itself would be missed and its stage left at -1.
            if (QWebEngineView* engineView = plat::ui::web::detail::ChatViewOf(view->GetBrowserWindow())) {
                QWebEnginePage* page = engineView->page();
                QObject::connect(page, &QWebEnginePage::loadStarted, page, [&] { at[1] = Ms(start, Clock::now()); });
                QObject::connect(page, &QWebEnginePage::loadFinished, page, [&] { at[3] = Ms(start, Clock::now()); });
            }
            if (!plat::ui::PumpUntil(
                    [&] {
                        // The renderer has no signal connected here, so its process id is polled
                        // each time the wait checks its condition. The test for a negative time
                        // keeps the first sighting from being overwritten.
                        if (at[2] < 0 && plat::ui::web::detail::ChatViewRendererPid(view->GetBrowserWindow()) > 0)
                            at[2] = Ms(start, Clock::now());
                        return view->IsReady() != FALSE;
                    },
                    kWaitMs))
                return Fail("a new view's document was never ready");
            runs.push_back(Ms(start, Clock::now()));
            // A set, so views that share a renderer process count once.
            readyRenderers.insert(plat::ui::web::detail::ChatViewRendererPid(view->GetBrowserWindow()));
            for (std::size_t s = 0; s < at.size(); ++s) stages[s].push_back(at[s]);
        }
        for (std::size_t s = 0; s < stages.size(); ++s) {
            // Each stage is sorted by itself, so the medians printed side by side may come from
            // different runs.
            std::sort(stages[s].begin(), stages[s].end());
            std::fprintf(stderr, "ready stage %-8s %.1f ms\n", kStages[s], stages[s][stages[s].size() / 2]);
        }
        std::fprintf(stderr, "renderer processes for the 7 views: %zu\n", readyRenderers.size());
        {
            // A new document in a view that exists: what is left without a new page or renderer.
            std::vector<double> again, againStarted, againLoaded;
            QWebEnginePage* page = plat::ui::web::detail::ChatViewOf(first->GetBrowserWindow())->page();
            for (int i = 0; i < 7; ++i) {
                const auto start = Clock::now();
                double st = -1, ld = -1;
                // Connected before the reset, so that the start of the load is caught.
                auto c1 =
                    QObject::connect(page, &QWebEnginePage::loadStarted, page, [&] { st = Ms(start, Clock::now()); });
                auto c2 =
                    QObject::connect(page, &QWebEnginePage::loadFinished, page, [&] { ld = Ms(start, Clock::now()); });
                first->ResetDocument();
                if (!plat::ui::PumpUntil([&] { return first->IsReady() != FALSE; }, kWaitMs))
                    return Fail("a new document in an existing view was never ready");
                again.push_back(Ms(start, Clock::now()));
                againStarted.push_back(st);
                againLoaded.push_back(ld);
                // The page outlives this pass, while the lambdas write to variables local to it.
                // Without disconnecting, the next load would write through dangling references.
                QObject::disconnect(c1);
                QObject::disconnect(c2);
            }
            std::sort(again.begin(), again.end());
            std::sort(againStarted.begin(), againStarted.end());
            std::sort(againLoaded.begin(), againLoaded.end());
            // Index 3 is the middle of the seven sorted values.
            std::fprintf(stderr, "a new document in an existing view: started %.1f loaded %.1f ready %.1f ms\n",
                         againStarted[3], againLoaded[3], again[again.size() / 2]);
        }
        std::sort(runs.begin(), runs.end());
        std::printf("chat_view_ready_ms %.1f\n", runs[runs.size() / 2]);
    }

    {
        auto view = make(100);
        // Waiting here keeps the creation of the view out of the append time.
        if (!view || !plat::ui::PumpUntil([&] { return view->IsIdle() != FALSE; }, kWaitMs))
            return Fail("the view for the appends was never idle");
        view->SetAutoScroll(TRUE);
        constexpr int kLines = 5000;
        const auto start = Clock::now();
        // Counting from 1 makes the last line number kLines, the one looked for below.
        for (int i = 1; i <= kLines; ++i) view->AppendLine(Line(i));
        // Only the time spent in the calls themselves. The printed figure also covers the wait
        // until the page has caught up.
        std::fprintf(stderr, "appending (sanitizing, queueing) took %.0f ms\n", Ms(start, Clock::now()));
        const bool idle = plat::ui::PumpUntil([&] { return view->IsIdle() != FALSE; }, kWaitMs);
        // Being idle is not taken as proof: the document is asked too, but only if the wait
        // succeeded. The clock is read after the answer, so 5000 lines in 2500 ms give 2000.
        const bool shown = idle && LastLineIs(*view, plat::Utf8ToUtf16(Text(kLines)));
        const double ms = Ms(start, Clock::now());
        if (!shown) return Fail("the view never showed the last of the appended lines");
        std::printf("chat_view_append_lines_per_s %.0f\n", kLines * 1000.0 / ms);
    }

    {
        std::vector<std::unique_ptr<CHTMLWnd>> views;
        for (int v = 0; v < 8; ++v) {
            // The vector keeps all eight alive until their memory is read.
            views.push_back(make(100));
            if (!views.back()) return Fail("a view was not made");
            // Offsets of 1000 give each view its own lines: the first gets 1 to 100, the last 7001
            // to 7100.
            for (int i = 1; i <= 100; ++i) views.back()->AppendLine(Line(v * 1000 + i));
        }
        for (auto& view : views) {
            if (!plat::ui::PumpUntil([&] { return view->IsIdle() != FALSE; }, kWaitMs))
                return Fail("a view of the eight never took its lines");
        }
        // The condition never holds, so this handles events for the full second before memory is
        // read.
        plat::ui::PumpUntil([] { return false; }, 1000);
        std::set<long long> renderers;
        for (auto& view : views) renderers.insert(plat::ui::web::detail::ChatViewRendererPid(view->GetBrowserWindow()));
        const long pss = TreePssKb();
        if (pss <= 0) return Fail("the processes' memory could not be read");
        std::printf("chat_views_rss_mb %.1f\n", pss / 1024.0);
        std::fprintf(stderr, "renderer processes for 8 views: %zu\n", renderers.size());
    }
    DestroyWindow(host);
    return 0;
}
