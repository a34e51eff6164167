#include "platform/ui/web/inspect_channel.h"

#include "platform/base/inspect_request.h"
#include "platform/base/text.h"
#include "platform/msg/latency_probe.h"
#include "platform/ui/screen_grab.h"
#include "platform/ui/controls/header.h"
#include "platform/ui/controls/list_view.h"
#include "platform/ui/skin_id_hook.h"
#include "platform/ui/web/chat_view.h"
#include "platform/ui/web/chat_view_internal.h"
#include "platform/ui/web/web_browser.h"
#include "platform/ui/web/web_internal.h"
#include "platform/ui/window_internal.h"

#include <QCoreApplication>
#include <QImage>
#include <QImageWriter>
#include <QPointer>
#include <QSocketNotifier>
#include <QWebEngineView>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

namespace plat::ui::web {

namespace {

using plat::inspect::ErrorAnswer;
using plat::inspect::JsonString;
using plat::inspect::LineBuffer;
using plat::inspect::Request;
using plat::inspect::RequestKind;

// How long a page may take to answer a script (real time; the loop runs meanwhile).
constexpr DWORD kScriptAnswerMs = 10000;
// A connection stops reading while this much of its answers waits to be sent, and while it holds
// more than two request lines' worth of unanswered requests.
constexpr std::size_t kMaxPendingOutput = 4 * 1024 * 1024;
constexpr std::size_t kMaxHeldInput = 2 * plat::inspect::kMaxRequestLine;
constexpr std::size_t kReadChunk = 16 * 1024;

std::string Utf8(const std::u16string& s) { return plat::Utf16ToUtf8(s); }

std::string RectJson(const RECT& r)
{
    return "[" + std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom) + "]";
}

std::string HandleText(HWND hwnd) { return std::to_string(reinterpret_cast<std::uintptr_t>(hwnd)); }

HWND WindowOf(std::uint64_t value) { return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(value)); }

std::u16string ClassOf(HWND hwnd)
{
    char16_t name[256] = {};
    const int n = GetClassNameW(hwnd, name, 256);
    return std::u16string(name, n > 0 ? n : 0);
}

std::u16string TextOf(HWND hwnd)
{
    const int length = GetWindowTextLengthW(hwnd);
    if (length <= 0) return {};
    std::u16string text(static_cast<std::size_t>(length) + 1, u'\0');
    const int n = GetWindowTextW(hwnd, text.data(), length + 1);
    text.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    return text;
}

// The child windows of a window, in creation order (a window's list holds the top-level windows
// it owns too; those are listed as top-level windows).
std::vector<HWND> ChildrenOf(const plat::ui::detail::Window* w)
{
    std::vector<HWND> out;
    for (HWND c : w->children) {
        const plat::ui::detail::Window* child = plat::ui::detail::Find(c);
        if (child && child->IsChild()) out.push_back(c);
    }
    return out;
}

// Every window of the layer: each top-level window followed by its children, depth first, in
// creation order; each window once.
std::vector<HWND> AllWindows()
{
    std::vector<HWND> out;
    std::unordered_set<HWND> seen;
    std::vector<HWND> stack;
    const std::vector<HWND>& tops = plat::ui::detail::TopLevels();
    for (auto it = tops.rbegin(); it != tops.rend(); ++it) stack.push_back(*it);
    while (!stack.empty()) {
        const HWND h = stack.back();
        stack.pop_back();
        const plat::ui::detail::Window* w = plat::ui::detail::Find(h);
        if (!w || !seen.insert(h).second) continue;
        out.push_back(h);
        const std::vector<HWND> children = ChildrenOf(w);
        for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back(*it);
    }
    return out;
}

std::string TreeAnswer()
{
    // The handles first: reading a text sends a message, and its handler may change the tree.
    const std::vector<HWND> windows = AllWindows();
    std::string out = "{\"ok\":true,\"windows\":[";
    bool first = true;
    for (HWND h : windows) {
        const plat::ui::detail::Window* w = plat::ui::detail::Find(h);
        if (!w) continue;
        const bool child = w->IsChild();
        const HWND parent = child ? w->parent : nullptr;
        const int id = child ? GetDlgCtrlID(h) : 0;
        const std::string cls = Utf8(ClassOf(h));
        const std::string text = Utf8(TextOf(h));
        if (!plat::ui::detail::Find(h)) continue;
        RECT r{};
        GetWindowRect(h, &r);
        if (!first) out.push_back(',');
        first = false;
        out += "{\"hwnd\":" + HandleText(h) + ",\"parent\":" + HandleText(parent) + ",\"class\":" + JsonString(cls) +
               ",\"skin\":" + std::to_string(plat::ui::SkinIdOf(h)) + ",\"id\":" + std::to_string(id) +
               ",\"text\":" + JsonString(text) + ",\"visible\":" + (IsWindowVisible(h) ? "true" : "false") +
               ",\"enabled\":" + (IsWindowEnabled(h) ? "true" : "false") + ",\"rect\":" + RectJson(r) + "}";
    }
    out += "]}\n";
    return out;
}

// The window itself when it is of the class, and its descendants that are, in window order.
std::vector<HWND> AllOfClass(HWND root, const char16_t* cls)
{
    std::vector<HWND> out;
    if (!plat::ui::detail::Find(root)) return out;
    std::vector<HWND> stack{root};
    while (!stack.empty()) {
        const HWND h = stack.back();
        stack.pop_back();
        const plat::ui::detail::Window* w = plat::ui::detail::Find(h);
        if (!w) continue;
        if (w->cls && w->cls->name == cls) out.push_back(h);
        const std::vector<HWND> children = ChildrenOf(w);
        for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back(*it);
    }
    return out;
}

// The window itself when it is of the class, else the first of its descendants that is.
HWND FindOfClass(HWND root, const char16_t* cls)
{
    const std::vector<HWND> all = AllOfClass(root, cls);
    return all.empty() ? nullptr : all.front();
}

// Finds the element by comparing each href attribute with the text, which reaches the script
// as a string literal: it is never part of a selector or of the code. The answer starts with the
// size of the viewport the page is laid out for.
std::u16string LinkScript(const std::string& href)
{
    return plat::Utf8ToUtf16("(function(h){var all=document.querySelectorAll('[href]');"
                             "for(var i=0;i<all.length;i++){if(all[i].getAttribute('href')===h){"
                             "var r=all[i].getBoundingClientRect();return [innerWidth,innerHeight,"
                             "r.left,r.top,r.right,r.bottom].join(',');}}"
                             "return '';})(" +
                             JsonString(href) + ")");
}

// The link's rectangle on the screen in one browser, or why there is none.
std::string LinkInBrowser(HWND browser, const std::string& href)
{
    std::u16string result;
    if (!BrowserRunScriptSync(browser, LinkScript(href).c_str(), &result, kScriptAnswerMs))
        return ErrorAnswer("the page gave no answer");
    if (result.empty()) return ErrorAnswer("no such link");
    double values[6] = {};
    const std::string text = Utf8(result);
    const char* p = text.c_str();
    for (double& value : values) {
        char* end = nullptr;
        value = std::strtod(p, &end);
        if (end == p || !std::isfinite(value)) return ErrorAnswer("the page gave no rectangle");
        p = *end == ',' ? end + 1 : end;
    }
    const double* edge = values + 2;
    if (edge[2] <= edge[0] || edge[3] <= edge[1]) return ErrorAnswer("the link is not shown");
    RECT client{};
    if (!IsWindow(browser) || !IsWindowVisible(browser) || !GetClientRect(browser, &client))
        return ErrorAnswer("no browser there");
    // A browser collapsed behind another (a pane loading its page behind its loading page) shows
    // nothing, whatever size its page was last laid out for; the engine need not lay it out again.
    if (client.right <= 0 || client.bottom <= 0) return ErrorAnswer("the link is not shown");
    QWebEngineView* view = detail::ViewOf(browser);
    const double zoom = view ? view->zoomFactor() : 1.0;
    // A pane sized a moment ago shows its page laid out for the old size until the engine has laid
    // it out again, and takes a click in the new layout: a rectangle of the old one would miss.
    if (view && (std::abs(values[0] * zoom - view->width()) > 1 || std::abs(values[1] * zoom - view->height()) > 1))
        return ErrorAnswer("the page is not laid out for its pane yet");
    // Only a link whose middle the browser shows can be clicked, not one scrolled away.
    const double midX = (edge[0] + edge[2]) / 2 * zoom, midY = (edge[1] + edge[3]) / 2 * zoom;
    if (midX < 0 || midY < 0 || midX >= client.right || midY >= client.bottom)
        return ErrorAnswer("the link is not shown");
    POINT origin{0, 0};
    if (!ClientToScreen(browser, &origin)) return ErrorAnswer("no browser there");
    // Whole pixels that the element covers.
    const RECT r{origin.x + static_cast<LONG>(std::floor(edge[0] * zoom)),
                 origin.y + static_cast<LONG>(std::floor(edge[1] * zoom)),
                 origin.x + static_cast<LONG>(std::ceil(edge[2] * zoom)),
                 origin.y + static_cast<LONG>(std::ceil(edge[3] * zoom))};
    return "{\"ok\":true,\"rect\":" + RectJson(r) + "}\n";
}

// The first browser below the window that shows the link gives its rectangle; without one, the
// first browser's reason.
std::string LinkAnswer(const Request& request)
{
    const std::vector<HWND> browsers = AllOfClass(WindowOf(request.window), kWebBrowserClass);
    if (browsers.empty()) return ErrorAnswer("no browser there");
    std::string first;
    for (HWND browser : browsers) {
        std::string answer = LinkInBrowser(browser, request.text);
        if (answer.rfind("{\"ok\":true", 0) == 0) return answer;
        if (first.empty()) first = std::move(answer);
    }
    return first;
}

std::string ChatAnswer(const Request& request)
{
    const HWND view = FindOfClass(WindowOf(request.window), kChatViewClass);
    if (!view) return ErrorAnswer("no chat view there");
    std::u16string text;
    if (!detail::ChatViewRunScriptSync(view, u"document.body ? document.body.innerText : ''", &text, kScriptAnswerMs))
        return ErrorAnswer("the chat view gave no answer");
    return "{\"ok\":true,\"text\":" + JsonString(Utf8(text)) + "}\n";
}

// A combo box's entries, in order, each with the combo's rectangle on the screen.
std::string ComboRows(HWND combo)
{
    RECT r{};
    GetWindowRect(combo, &r);
    const int count = static_cast<int>(SendMessageW(combo, CB_GETCOUNT, 0, 0));
    std::string out = "{\"ok\":true,\"rows\":[";
    for (int item = 0; item < count && IsWindow(combo); ++item) {
        const LRESULT length = SendMessageW(combo, CB_GETLBTEXTLEN, static_cast<WPARAM>(item), 0);
        std::u16string text(length > 0 ? static_cast<std::size_t>(length) : 0, u'\0');
        if (length > 0) {
            std::vector<char16_t> buffer(static_cast<std::size_t>(length) + 1, u'\0');
            SendMessageW(combo, CB_GETLBTEXT, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(buffer.data()));
            text.assign(buffer.data());
        }
        out += (item ? ",{\"texts\":[" : "{\"texts\":[") + JsonString(Utf8(text)) + "],\"rect\":" + RectJson(r) + "}";
    }
    return out + "]}\n";
}

// Each row's texts (its item's, then its sub-items' under the header's columns) and its rectangle
// on the screen, wherever the list's scrolling has put it; asked of a combo box, its entries.
std::string RowsAnswer(const Request& request)
{
    const HWND window = WindowOf(request.window);
    if (window && ClassOf(window) == u"ComboBox") return ComboRows(window);
    const HWND list = FindOfClass(window, WC_LISTVIEWW);
    if (!list) return ErrorAnswer("no list view there");
    const HWND header = reinterpret_cast<HWND>(SendMessageW(list, LVM_GETHEADER, 0, 0));
    const int columns = header ? std::max(1, static_cast<int>(SendMessageW(header, HDM_GETITEMCOUNT, 0, 0))) : 1;
    const int count = static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
    std::string out = "{\"ok\":true,\"rows\":[";
    for (int item = 0; item < count && IsWindow(list); ++item) {
        out += item ? ",{\"texts\":[" : "{\"texts\":[";
        for (int column = 0; column < columns; ++column) {
            char16_t text[512] = {};
            LVITEMW lv{};
            lv.iSubItem = column;
            lv.pszText = text;
            lv.cchTextMax = static_cast<int>(sizeof text / sizeof text[0]);
            const LRESULT n =
                SendMessageW(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&lv));
            const std::size_t length = n > 0 ? std::min<std::size_t>(static_cast<std::size_t>(n), 511) : 0;
            out += (column ? "," : "") + JsonString(Utf8(std::u16string(text, length)));
        }
        RECT r{LVIR_BOUNDS, 0, 0, 0};
        if (!SendMessageW(list, LVM_GETITEMRECT, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&r))) r = RECT{};
        POINT origin{0, 0};
        ClientToScreen(list, &origin);
        const RECT screen{r.left + origin.x, r.top + origin.y, r.right + origin.x, r.bottom + origin.y};
        out += "],\"rect\":" + RectJson(screen) + "}";
    }
    return out + "]}\n";
}

std::string ShotAnswer(const Request& request)
{
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> dib;
    if (!plat::ui::GrabScreenPixels(dib, width, height) || width <= 0 || height <= 0 ||
        dib.size() < static_cast<std::size_t>(width) * height * 4)
        return ErrorAnswer("no screen to grab");
    // The grab is bottom-up B, G, R, X: the memory order of a 32-bit QImage, rows reversed.
    const QImage bottomUp(dib.data(), width, height, width * 4, QImage::Format_RGB32);
    QImageWriter writer(QString::fromUtf8(request.text.c_str()), "png");
    if (!writer.write(bottomUp.mirrored(false, true)))
        return ErrorAnswer("cannot write the file: " + writer.errorString().toStdString());
    return "{\"ok\":true}\n";
}

std::string Numbers(const std::vector<std::uint32_t>& values)
{
    std::string out = "[";
    for (std::size_t i = 0; i < values.size(); ++i) out += (i ? "," : "") + std::to_string(values[i]);
    return out + "]";
}

// The first request for a window starts the probe posting to it (and answers with nothing noted
// yet); each later one takes what was noted since the one before.
std::string LatencyAnswer(const Request& request)
{
    const std::uint32_t periodMs = plat::LatencyProbePeriodFromEnvironment();
    if (periodMs == 0) return ErrorAnswer("the latency probe is off (ORMA_LATENCY_PROBE)");
    const HWND window = WindowOf(request.window);
    if (!IsWindow(window)) return ErrorAnswer("no such window");
    if (plat::LatencyProbeTarget() != window && !plat::StartLatencyProbe(window, periodMs))
        return ErrorAnswer("the probe did not start");
    const plat::LatencySamples samples = plat::TakeLatencySamples();
    return "{\"ok\":true,\"period\":" + std::to_string(periodMs) + ",\"waits\":" + Numbers(samples.waitsMs) +
           ",\"pending\":" + Numbers(samples.pendingMs) + ",\"refused\":" + std::to_string(samples.refusedPosts) +
           "}\n";
}

std::string Answer(const std::string& line)
{
    const Request request = plat::inspect::ParseRequest(line);
    switch (request.kind) {
    case RequestKind::Tree: return TreeAnswer();
    case RequestKind::Link: return LinkAnswer(request);
    case RequestKind::Chat: return ChatAnswer(request);
    case RequestKind::Rows: return RowsAnswer(request);
    case RequestKind::Shot: return ShotAnswer(request);
    case RequestKind::Latency: return LatencyAnswer(request);
    case RequestKind::Invalid: break;
    }
    return ErrorAnswer(request.error);
}

// The folder of the socket path must be the user's own and closed to group and others.
bool FolderIsPrivate(const std::string& path, std::string* why)
{
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    struct stat st { };
    if (::lstat(folder.c_str(), &st) != 0) {
        *why = "its folder " + folder + " cannot be read: " + std::strerror(errno);
        return false;
    }
    if (!S_ISDIR(st.st_mode)) {
        *why = "its folder " + folder + " is not a folder";
        return false;
    }
    if (st.st_uid != ::geteuid()) {
        *why = "its folder " + folder + " is not the user's own";
        return false;
    }
    if (st.st_mode & 077) {
        *why = "its folder " + folder + " is open to group or others";
        return false;
    }
    return true;
}

}  // namespace

// ---- the channel ----------------------------------------------------------------------------------
struct InspectChannel::State : QObject {
    struct Connection {
        int fd = -1;
        std::unique_ptr<QSocketNotifier> readable;
        std::unique_ptr<QSocketNotifier> writable;
        LineBuffer input;
        std::string output;  // answers not yet sent
        bool busy = false;   // answering a request (a page script may run the loop meanwhile)
        bool eof = false;    // the peer sends nothing more
        bool closed = false;
    };

    int listenFd = -1;
    std::string path;
    std::unique_ptr<QSocketNotifier> accepting;
    std::map<int, std::shared_ptr<Connection>> connections;

    ~State() override { Stop(); }

    void Stop()
    {
        accepting.reset();
        while (!connections.empty()) Close(connections.begin()->second);
        if (listenFd >= 0) {
            ::close(listenFd);
            listenFd = -1;
            ::unlink(path.c_str());
        }
    }

    bool Listen(const std::string& socketPath, std::string* refusal)
    {
        Stop();
        std::string why;
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        if (socketPath.empty() || socketPath.size() >= sizeof(addr.sun_path)) {
            *refusal = "the socket path is empty or too long";
            return false;
        }
        if (!FolderIsPrivate(socketPath, &why)) {
            *refusal = why;
            return false;
        }
        struct stat st { };
        if (::lstat(socketPath.c_str(), &st) == 0) {
            if (!S_ISSOCK(st.st_mode)) {
                *refusal = "the path is taken by something that is not a socket";
                return false;
            }
            ::unlink(socketPath.c_str());  // left behind by an earlier run
        }
        std::memcpy(addr.sun_path, socketPath.data(), socketPath.size());
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd < 0) {
            *refusal = std::string("no socket: ") + std::strerror(errno);
            return false;
        }
        // The socket file is made without group and other bits (the folder keeps others out
        // meanwhile), then given exactly 0600.
        const mode_t oldMask = ::umask(0177);
        const int bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof(addr));
        const int bindErrno = errno;
        ::umask(oldMask);
        if (bound != 0 || ::chmod(socketPath.c_str(), 0600) != 0 || ::listen(fd, 64) != 0) {
            *refusal = std::string("cannot listen: ") + std::strerror(bound != 0 ? bindErrno : errno);
            if (bound == 0) ::unlink(socketPath.c_str());
            ::close(fd);
            return false;
        }
        listenFd = fd;
        path = socketPath;
        accepting = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
        QObject::connect(accepting.get(), &QSocketNotifier::activated, this, [this] { Accept(); });
        return true;
    }

    void Accept()
    {
        for (;;) {
            const int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (fd < 0) return;  // EAGAIN, or a peer that left before it was taken
            auto c = std::make_shared<Connection>();
            c->fd = fd;
            c->readable = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
            c->writable = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Write);
            c->writable->setEnabled(false);
            std::weak_ptr<Connection> weak = c;
            QObject::connect(c->readable.get(), &QSocketNotifier::activated, this, [this, weak] {
                if (auto c = weak.lock()) OnReadable(c);
            });
            QObject::connect(c->writable.get(), &QSocketNotifier::activated, this, [this, weak] {
                if (auto c = weak.lock()) OnWritable(c);
            });
            connections[fd] = c;
        }
    }

    void Close(const std::shared_ptr<Connection>& c)
    {
        if (c->closed) return;
        c->closed = true;
        // The notifiers may be the senders of the signal being handled: they go once the loop
        // is back.
        c->readable->setEnabled(false);
        c->writable->setEnabled(false);
        c->readable.release()->deleteLater();
        c->writable.release()->deleteLater();
        ::close(c->fd);
        connections.erase(c->fd);
    }

    // Reading goes on while the connection can take more; it pauses while answers pile up.
    void UpdateReading(const std::shared_ptr<Connection>& c)
    {
        if (c->closed) return;
        c->readable->setEnabled(!c->eof && c->output.size() < kMaxPendingOutput && c->input.Held() < kMaxHeldInput);
    }

    void OnReadable(const std::shared_ptr<Connection>& c)
    {
        if (c->closed) return;
        char buffer[kReadChunk];
        const ssize_t n = ::recv(c->fd, buffer, sizeof(buffer), 0);
        if (n < 0) {
            if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) Close(c);
            return;
        }
        if (n == 0)
            c->eof = true;
        else
            c->input.Append(buffer, static_cast<std::size_t>(n));
        Serve(c);
    }

    void OnWritable(const std::shared_ptr<Connection>& c)
    {
        Send(c);
        if (!c->closed) Serve(c);
    }

    // Answers the whole lines held, one at a time. An answer may run the loop (a page script),
    // and this connection's events then only collect input: the loop here takes it on.
    void Serve(const std::shared_ptr<Connection>& c)
    {
        if (c->closed) return;
        if (c->busy) {
            UpdateReading(c);
            return;
        }
        const QPointer<QObject> alive(this);
        bool drained = false;
        std::string line;
        while (c->output.size() < kMaxPendingOutput) {
            const LineBuffer::Next next = c->input.Take(&line);
            if (next == LineBuffer::Next::NeedMore) {
                drained = true;
                break;
            }
            if (next == LineBuffer::Next::TooLong) {
                // Nothing more is read from a peer that sends such lines.
                c->output += ErrorAnswer("request line too long");
                c->eof = true;
                drained = true;
                break;
            }
            c->busy = true;
            std::string answer = Answer(line);
            if (!alive) return;
            c->busy = false;
            if (c->closed) return;
            c->output += answer;
            Send(c);
            if (c->closed) return;
        }
        Send(c);
        if (c->closed) return;
        if (c->eof && drained && c->output.empty()) {
            Close(c);
            return;
        }
        UpdateReading(c);
    }

    void Send(const std::shared_ptr<Connection>& c)
    {
        if (c->closed) return;
        while (!c->output.empty()) {
            const ssize_t n = ::send(c->fd, c->output.data(), c->output.size(), MSG_NOSIGNAL);
            if (n < 0) {
                if (errno == EINTR) continue;
                if (errno == EAGAIN || errno == EWOULDBLOCK) break;
                Close(c);  // the peer is gone: its answers go nowhere
                return;
            }
            c->output.erase(0, static_cast<std::size_t>(n));
        }
        c->writable->setEnabled(!c->output.empty());
    }
};

InspectChannel::InspectChannel() : m_state(new State) { }

InspectChannel::~InspectChannel() { delete m_state; }

bool InspectChannel::Listen(const std::string& path, std::string* refusal)
{
    std::string ignored;
    return m_state->Listen(path, refusal ? refusal : &ignored);
}

bool InspectChannel::IsListening() const { return m_state->listenFd >= 0; }

bool StartInspectChannelFromEnvironment()
{
    static const bool listening = [] {
        const char* path = std::getenv("ORMA_INSPECT");
        if (!path || !*path) return false;
        auto* channel = new InspectChannel;
        std::string refusal;
        if (!channel->Listen(path, &refusal)) {
            std::fprintf(stderr, "orma: inspection channel refused on %s: %s\n", path, refusal.c_str());
            delete channel;
            return false;
        }
        // Ends with the application (its socket file with it).
        if (QCoreApplication* app = QCoreApplication::instance())
            QObject::connect(app, &QCoreApplication::aboutToQuit, [channel] { delete channel; });
        return true;
    }();
    return listening;
}

}  // namespace plat::ui::web
