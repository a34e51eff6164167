// The chat view: a QWebEngineView made by the window class's widget factory, on the shared chat
// profile; its page's navigation policy; the web channel object its isolated world reports to;
// the FIFO of log operations; and the window procedure that turns what the engine reported into
// the parent's notifications and the operations' callbacks.
//
// As in the browser window, the engine's callbacks (acceptNavigationRequest, the web channel,
// loadFinished, renderProcessTerminated, script results) only decide what the engine may do at
// once and post a record to the view's window; everything else runs from the window's messages.
#include "platform/ui/web/chat_view.h"

#include "platform/base/text.h"
#include "platform/ui/ui_loop.h"
#include "platform/ui/web/chat_view_internal.h"
#include "platform/ui/web/web_engine.h"
#include "platform/ui/web/quiet_page_internal.h"
#include "platform/ui/web/web_internal.h"
#include "platform/ui/window_internal.h"

#include <QChildEvent>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QKeyEvent>
#include <QPointer>
#include <QWebChannel>
#include <QWebEngineFileSystemAccessRequest>
#include <QWebEngineFullScreenRequest>
#include <QWebEngineNewWindowRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineQuotaRequest>
#include <QWebEngineRegisterProtocolHandlerRequest>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include <algorithm>
#include <deque>
#include <memory>
#include <vector>

namespace plat::ui::web::detail {
namespace {

using plat::ui::detail::WindowHost;

// Messages the view posts to itself (records owned by the message).
constexpr UINT kMsgPump = WM_APP + 0x3F0;
// This message and the next three carry a heap record in lParam; the pump and gone messages carry
// nothing.
constexpr UINT kMsgDocument = WM_APP + 0x3F1;
constexpr UINT kMsgResults = WM_APP + 0x3F2;
constexpr UINT kMsgLink = WM_APP + 0x3F3;
constexpr UINT kMsgMenu = WM_APP + 0x3F4;
constexpr UINT kMsgGone = WM_APP + 0x3F5;

// A batch travels to the page as one script of at most this many operations or characters.
constexpr std::size_t kBatchOperations = 1000;
constexpr qsizetype kBatchCharacters = 4 * 1024 * 1024;

// Sets the isolated world up where the profile's script did not run in it: a page that joins a
// renderer started for another page (as the views' pages do when their shared renderer has ended
// and a new one starts) can miss the profile's scripts at its document's creation. The
// script keeps to what it finds in place, so the statement does nothing where it ran.
const QString& WorldSetUpStatement()
{
    static const QString statement =
        QStringLiteral("if (!window.__ormaChat) {\n") + ChatViewScript() + QStringLiteral("\n}\n");
    return statement;
}

// The length is passed along, so a zero inside the text does not end it here; NoZeros deals with
// those.
std::u16string ToU16(const QString& s)
{
    return std::u16string(reinterpret_cast<const char16_t*>(s.utf16()), s.size());
}
QString ToQ(const std::u16string& s) { return QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size())); }

// A text from the page goes to C strings of the receivers: no zero inside.
std::u16string NoZeros(std::u16string text)
{
    // Replaced rather than removed, so the length stays: "a", zero, "b" reaches a receiver as
    // three characters instead of ending after "a".
    std::replace(text.begin(), text.end(), u'\0', u'\uFFFD');
    return text;
}

// A finished load. The generation tells which document it belongs to, so OnDocument can drop one
// that no longer matters.
struct DocumentRecord {
    quint64 generation;
    bool ok;
};
// The answer to one batch: a list with one value per operation, in the order they were sent, or
// something else when the script gave no list.
struct ResultsRecord {
    quint64 generation;
    QVariant values;
};
// An address for the parent to decide on: CVL_LINK when the isolated world reported it, CVL_PAGE
// when the page tried to navigate there.
struct LinkRecord {
    std::u16string href;
    DWORD origin;
    bool member;
};
struct MenuRecord {
    std::u16string href, text;
    POINT point;
};

// One entry of the queue. A Script uses `call`, a Document uses `html` and `base`, and a Copy
// needs neither; `done` may be empty in all three.
struct Operation {
    enum Kind { Script, Copy, Document } kind = Script;
    QString call;  // Script: the JSON array [name, arguments...]
    std::u16string html, base;
    ChatViewCallback done;
};

// The keys that would reload the page or step through its history. Modifiers are tested as bits,
// so Ctrl+Shift+R counts as well as Ctrl+R.
bool IsNavigationKey(const QKeyEvent* key)
{
    const int k = key->key();
    const Qt::KeyboardModifiers mods = key->modifiers();
    if (k == Qt::Key_F5 || k == Qt::Key_Refresh || k == Qt::Key_Back || k == Qt::Key_Forward || k == Qt::Key_Reload)
        return true;
    if ((mods & Qt::ControlModifier) && k == Qt::Key_R) return true;
    if ((mods & Qt::AltModifier) && (k == Qt::Key_Left || k == Qt::Key_Right)) return true;
    return false;
}

class ChatView;

// What the isolated world reports to (registered in that world only).
class ChatBridge : public QObject {
    Q_OBJECT
public:
    explicit ChatBridge(ChatView* view) : m_view(view) { }
    // kind "link": a = href, b = "1" in a member line; kind "menu": a = href, b = the link's
    // text, c and d the point.
    Q_INVOKABLE void report(const QString& kind, const QString& a, const QString& b, const QString& c,
                            const QString& d);

private:
    ChatView* m_view;
};

// The navigation policy: one main-frame navigation passes for each document given, and later ones
// are refused and turned into link records.
class ChatPage : public QuietPage {
public:
    ChatPage(QWebEngineProfile* profile, ChatView* view);

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;

private:
    ChatView* m_view;
};

// The widget and the state machine of the queue. At most one document load or one script batch is
// under way: Pump starts it, the engine's answer comes back as a posted record, and OnDocument or
// OnResults clears the state and schedules the next Pump. Callbacks and notifications run
// receivers' code that may destroy the view, hence the QPointer tests after such calls.
class ChatView : public QWebEngineView, public WindowHost {
public:
    explicit ChatView(QWidget* parent) : QWebEngineView(parent)
    {
        m_page = new ChatPage(ChatViewProfile(), this);
        setPage(m_page);
        m_page->setBackgroundColor(Qt::white);
        QWebEngineSettings* s = m_page->settings();
        // This setting governs the page's main world. The operations run in the isolated world and
        // work with it off; ChatViewSetPageScript can turn it on.
        s->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
        s->setAttribute(QWebEngineSettings::PluginsEnabled, false);
        s->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
        s->setAttribute(QWebEngineSettings::NavigateOnDropEnabled, false);
        setContextMenuPolicy(Qt::NoContextMenu);
        setAcceptDrops(false);

        m_channel = new QWebChannel(m_page);
        m_bridge = new ChatBridge(this);
        // The channel owns the bridge and is itself a child of the page, so both go when the page
        // does.
        m_bridge->setParent(m_channel);
        m_channel->registerObject(QStringLiteral("ormaChatView"), m_bridge);
        m_page->setWebChannel(m_channel, kIsolatedWorld);

        connect(m_page, &QWebEnginePage::loadFinished, this, &ChatView::OnLoadFinished);
        connect(m_page, &QWebEnginePage::renderProcessTerminated, this,
                [this](QWebEnginePage::RenderProcessTerminationStatus, int) {
                    // Posted, not called: OnRendererGone runs callbacks that may destroy the view,
                    // which must not happen inside the page's own signal.
                    if (hwnd) PostMessageW(hwnd, kMsgGone, 0, 0);
                });
        // No window is ever made.
        connect(m_page, &QWebEnginePage::newWindowRequested, this, [](QWebEngineNewWindowRequest&) {});
        connect(m_page, &QWebEnginePage::featurePermissionRequested, this,
                [this](const QUrl& origin, QWebEnginePage::Feature feature) {
                    m_page->setFeaturePermission(origin, feature, QWebEnginePage::PermissionDeniedByUser);
                });
        connect(m_page, &QWebEnginePage::fullScreenRequested, this,
                [](QWebEngineFullScreenRequest request) { request.reject(); });
        connect(m_page, &QWebEnginePage::registerProtocolHandlerRequested, this,
                [](QWebEngineRegisterProtocolHandlerRequest request) { request.reject(); });
        connect(m_page, &QWebEnginePage::fileSystemAccessRequested, this,
                [](QWebEngineFileSystemAccessRequest request) { request.reject(); });
        connect(m_page, &QWebEnginePage::quotaRequested, this,
                [](QWebEngineQuotaRequest request) { request.reject(); });
    }

    ChatPage* Page() const { return m_page; }

    // The page's next main-frame navigation is the document just given.
    bool TakeDocumentNavigation()
    {
        // The flag works once. StartDocument raises it and the first main-frame navigation takes
        // it, so a second one from the same document is refused.
        if (!m_documentNavigation) return false;
        m_documentNavigation = false;
        return true;
    }

    // The caller gives the record up here. ChatViewProc takes it back by casting lParam, so the
    // record type posted with a message must match the type its case names.
    template <typename Record>
    void PostRecord(UINT message, Record* record)
    {
        // No window, or one that is gone: the message layer frees the record.
        plat::PostOwnedMessage(hwnd, message, 0, record);
    }

    // Nothing runs inside this call; the work starts from the pump message, so `done` cannot be
    // called before the caller has its return value.
    void Enqueue(Operation op)
    {
        m_queue.push_back(std::move(op));
        SchedulePump();
    }

    // Three queued operations behind a loading document count as 4. Operations whose callbacks are
    // being run have already left m_inflight and are not counted.
    int Pending() const { return static_cast<int>(m_queue.size() + m_inflight.size()) + (m_loading ? 1 : 0); }

    // ---- what the window's messages run ----
    void Pump()
    {
        // Cleared first, so that an operation queued by a callback further down posts a new pump
        // message.
        m_pumpPosted = false;
        // Nothing is lost by leaving: the end of the load or of the batch schedules the pump
        // again.
        if (m_loading || !m_inflight.empty()) return;
        while (!m_queue.empty()) {
            Operation& front = m_queue.front();
            if (front.kind == Operation::Document) {
                // Moved out before the pop, because `front` refers into the queue and dies with
                // its entry.
                Operation op = std::move(front);
                m_queue.pop_front();
                StartDocument(op);
                return;
            }
            if (!m_ready) return;
            // Reached with no batch in flight, so the scripts queued before the copy have been
            // answered. The action gives no answer to wait for: the copy counts as done once asked
            // for, and the loop goes on.
            if (front.kind == Operation::Copy) {
                ChatViewCallback done = std::move(front.done);
                m_queue.pop_front();
                m_page->triggerAction(QWebEnginePage::Copy);
                // The callback may destroy the view, and the loop reads m_queue again afterwards;
                // the pointer turns null in that case.
                QPointer<ChatView> self(this);
                if (done) done(TRUE, 0);
                if (!self) return;
                continue;
            }
            SendBatch();
            return;
        }
    }

    // Ends a load. The parent gets its notification before the document's own callback runs, and
    // the pump is scheduled last, so operations waiting for this document start after both.
    void OnDocument(const DocumentRecord& record)
    {
        // Drops a record that came too late. If the renderer ends while document 3 loads, the
        // generation becomes 4 and a record still queued for 3 changes nothing.
        if (record.generation != m_generation || !m_loading) return;
        m_loading = false;
        m_ready = record.ok;
        if (!record.ok) FailQueued();
        // Taken out before the notification: a parent that runs a nested loop there lets Pump
        // start the next document, which sets this member anew.
        ChatViewCallback done = std::move(m_documentDone);
        QPointer<ChatView> self(this);
        NMCHATVIEWDOC nm{};
        nm.ok = record.ok ? TRUE : FALSE;
        SendNotify(&nm.hdr, CVN_DOCUMENTCOMPLETE);
        if (!self) return;
        if (done) done(record.ok ? TRUE : FALSE, 0);
        if (!self) return;
        SchedulePump();
    }

    // Hands each value of a batch to the callback at the same position, then lets the next batch
    // start.
    void OnResults(const ResultsRecord& record)
    {
        if (record.generation != m_generation || m_inflight.empty()) return;
        // Emptied before any callback runs, so that a pump running inside one does not take the
        // batch for unfinished.
        std::vector<ChatViewCallback> callbacks = std::move(m_inflight);
        m_inflight.clear();
        const QVariantList values = record.values.toList();
        const bool answered = record.values.typeId() == QMetaType::QVariantList;
        QPointer<ChatView> self(this);
        for (std::size_t i = 0; i < callbacks.size(); ++i) {
            // A missing or null value means failure. Three operations answered with [5, null]
            // report TRUE with 5, then FALSE with 0 twice; an answer that is no list fails them
            // all.
            const QVariant v =
                answered && static_cast<qsizetype>(i) < values.size() ? values[static_cast<qsizetype>(i)] : QVariant();
            const bool ok = v.isValid() && !v.isNull();
            if (callbacks[i]) callbacks[i](ok ? TRUE : FALSE, ok ? static_cast<long long>(v.toDouble()) : 0);
            if (!self) return;
        }
        SchedulePump();
    }

    // Fails what the lost renderer can no longer answer: first the batch or the load under way,
    // then the queue up to the next document. The parent is told after that, and a document still
    // queued is then started by the pump.
    void OnRendererGone()
    {
        // Makes records already posted for the old renderer stale, so no callback is answered
        // twice.
        ++m_generation;
        m_ready = false;
        m_loading = false;
        std::vector<ChatViewCallback> failed = std::move(m_inflight);
        m_inflight.clear();
        if (m_documentDone) failed.push_back(std::move(m_documentDone));
        // A moved-from std::function has no specified content, so it is emptied explicitly.
        m_documentDone = {};
        QPointer<ChatView> self(this);
        for (auto& cb : failed) {
            if (cb) cb(FALSE, 0);
            if (!self) return;
        }
        FailQueued();
        if (!self) return;
        NMHDR hdr{};
        SendNotify(&hdr, CVN_RENDERERGONE);
        if (!self) return;
        SchedulePump();
    }

    void NotifyLink(const LinkRecord& r)
    {
        // The strings belong to the record, which is freed when the message has been handled. A
        // parent that needs them after WM_NOTIFY must copy them.
        NMCHATVIEWLINK nm{};
        nm.href = r.href.c_str();
        nm.origin = r.origin;
        nm.inMemberLine = r.member ? TRUE : FALSE;
        SendNotify(&nm.hdr, CVN_LINKCLICKED);
    }
    void NotifyMenu(const MenuRecord& r)
    {
        NMCHATVIEWMENU nm{};
        nm.href = r.href.c_str();
        nm.text = r.text.c_str();
        nm.point = r.point;
        SendNotify(&nm.hdr, CVN_CONTEXTMENU);
    }
    // Sent, not posted, because the structure lives on the stack of the calling member. Without a
    // window or a parent nothing is sent.
    void SendNotify(NMHDR* hdr, UINT code)
    {
        if (!hwnd) return;
        hdr->hwndFrom = hwnd;
        hdr->idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(hwnd));
        hdr->code = code;
        if (HWND parent = GetParent(hwnd)) SendMessageW(parent, WM_NOTIFY, hdr->idFrom, reinterpret_cast<LPARAM>(hdr));
    }

    // Called by the engine through the bridge, so it only posts. A kind it does not know is
    // ignored, and a coordinate that is not a number becomes 0.
    void OnReport(const QString& kind, const QString& a, const QString& b, const QString& c, const QString& d)
    {
        if (kind == QLatin1String("link")) {
            PostRecord(kMsgLink, new LinkRecord{NoZeros(ToU16(a)), CVL_LINK, b == QLatin1String("1")});
        } else if (kind == QLatin1String("menu")) {
            PostRecord(kMsgMenu, new MenuRecord{NoZeros(ToU16(a)), NoZeros(ToU16(b)), POINT{c.toInt(), d.toInt()}});
        }
    }

protected:
    void childEvent(QChildEvent* e) override
    {
        QWebEngineView::childEvent(e);
        // The engine makes the widget that takes input when it first shows a page.
        if ((e->added() || e->polished()) && e->child()->isWidgetType()) {
            // This child is what input and drops reach, so the view's own drop setting is not
            // enough, and its keys are seen only through a filter.
            auto* child = static_cast<QWidget*>(e->child());
            child->setAcceptDrops(false);
            // Both events can come for the same child; removing first keeps the filter installed
            // once.
            child->removeEventFilter(this);
            child->installEventFilter(this);
        }
    }

    bool eventFilter(QObject* watched, QEvent* e) override
    {
        // Accepting ShortcutOverride keeps Qt from treating the key as a shortcut and makes it
        // arrive as a key press, which is swallowed here too.
        if (e->type() == QEvent::ShortcutOverride || e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease) {
            if (IsNavigationKey(static_cast<QKeyEvent*>(e))) {
                e->accept();
                return true;
            }
        }
        return QWebEngineView::eventFilter(watched, e);
    }

private:
    void SchedulePump()
    {
        // One pump message serves many operations: ten queued in a row post it once and can travel
        // as one batch. If the post fails the flag stays down, so the next call tries again.
        if (m_pumpPosted || !hwnd) return;
        m_pumpPosted = PostMessageW(hwnd, kMsgPump, 0, 0) != FALSE;
    }

    // Sets the whole state before setHtml, so that the navigation request and the load signal it
    // brings find m_documentNavigation and m_loading up, however soon they come.
    void StartDocument(Operation& op)
    {
        ++m_generation;
        m_ready = false;
        m_loading = true;
        m_documentDone = std::move(op.done);
        m_documentNavigation = true;
        m_worldChecked = false;
        QString base = QDir::fromNativeSeparators(ToQ(op.base));
        // Relative addresses resolve against the last slash. With "C:/logs/chat", "a.png" would be
        // looked for in C:/logs; with "C:/logs/chat/" it is found in the folder meant.
        if (!base.endsWith(QLatin1Char('/'))) base += QLatin1Char('/');
        m_page->setHtml(ToQ(op.html), QUrl::fromLocalFile(base));
    }

    // Joins the Script operations at the front of the queue into one call. A Copy or Document ends
    // the batch: line, line, copy, line runs as a batch of two, the copy, then a batch of one. The
    // callbacks keep the order of the calls, which is how OnResults matches them.
    void SendBatch()
    {
        QString calls = QStringLiteral("[");
        // The size is tested before an operation is added, so a single one above the character
        // limit still goes out instead of holding up the queue.
        while (!m_queue.empty() && m_queue.front().kind == Operation::Script && m_inflight.size() < kBatchOperations &&
               calls.size() < kBatchCharacters) {
            if (!m_inflight.empty()) calls += QLatin1Char(',');
            calls += m_queue.front().call;
            m_inflight.push_back(std::move(m_queue.front().done));
            m_queue.pop_front();
        }
        calls += QLatin1Char(']');
        // JSON is valid as a script literal, so the calls go in as they are. Without the object in
        // the world the result is null, which fails the batch. The set-up statement is prepended
        // after arg(), so a percent sign in it is not read as a place marker.
        QString source = QStringLiteral("window.__ormaChat ? window.__ormaChat.run(%1) : null").arg(calls);
        // The first batch of a document makes sure of the world it runs in.
        if (!m_worldChecked) source.prepend(WorldSetUpStatement());
        m_worldChecked = true;
        const quint64 generation = m_generation;
        QPointer<ChatView> guard(this);
        // The answer may come after the view is destroyed, hence the guard, or after the renderer
        // was lost, hence the generation captured at sending.
        m_page->runJavaScript(source, kIsolatedWorld, [guard, generation](const QVariant& value) {
            if (!guard) return;
            guard->PostRecord(kMsgResults, new ResultsRecord{generation, value});
        });
    }

    // Fails every queued operation up to the next document.
    void FailQueued()
    {
        // Collected before any callback runs, so that an operation queued by one of them stays in
        // the queue instead of failing with the old ones. A Document stops the sweep, since it
        // does not depend on the one that failed.
        std::vector<ChatViewCallback> failed;
        while (!m_queue.empty() && m_queue.front().kind != Operation::Document) {
            failed.push_back(std::move(m_queue.front().done));
            m_queue.pop_front();
        }
        QPointer<ChatView> self(this);
        for (auto& cb : failed) {
            if (cb) cb(FALSE, 0);
            if (!self) return;
        }
    }

    void OnLoadFinished(bool ok)
    {
        // A load that finishes while no document is awaited has nobody to report to.
        if (!m_loading) return;
        PostRecord(kMsgDocument, new DocumentRecord{m_generation, ok});
    }

    ChatPage* m_page = nullptr;
    QWebChannel* m_channel = nullptr;
    ChatBridge* m_bridge = nullptr;
    std::deque<Operation> m_queue;
    // The callbacks of the batch the page is working on, in its order. While this is not empty, no
    // other operation starts.
    std::vector<ChatViewCallback> m_inflight;
    ChatViewCallback m_documentDone;
    // Raised when a document starts and when the renderer is lost; records carry the value they
    // were made under.
    quint64 m_generation = 0;
    // True from a successful load until the next document starts or the renderer ends; scripts and
    // copies need it.
    bool m_ready = false;
    bool m_loading = false;
    bool m_documentNavigation = false;
    bool m_pumpPosted = false;
    // Lowered for each new document, because its isolated world may lack the set-up again.
    bool m_worldChecked = false;
};

void ChatBridge::report(const QString& kind, const QString& a, const QString& b, const QString& c, const QString& d)
{
    m_view->OnReport(kind, a, b, c, d);
}

ChatPage::ChatPage(QWebEngineProfile* profile, ChatView* view) : QuietPage(profile, view), m_view(view) { }

// Frames inside the document never load anything. A main-frame navigation passes once per
// document; after that, reloads and history steps are dropped silently, and other addresses go to
// the parent as CVL_PAGE links.
bool ChatPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame)
{
    if (!isMainFrame) return false;
    if (m_view->TakeDocumentNavigation()) return true;
    // Anything after the document stays on it; the address goes to the parent, which decides.
    const std::u16string text = NoZeros(ToU16(url.toString(QUrl::FullyEncoded)));
    if (!text.empty() && type != NavigationTypeReload && type != NavigationTypeBackForward)
        m_view->PostRecord(kMsgLink, new LinkRecord{text, CVL_PAGE, true});
    return false;
}

// Null for a window whose widget is not a ChatView; the operations below turn that into FALSE.
ChatView* ViewOfWindow(HWND hwnd) { return dynamic_cast<ChatView*>(plat::ui::detail::WidgetOf(hwnd)); }

// Runs what the engine's callbacks posted. The view is looked up anew for each message, since it
// may have gone between the post and the delivery.
LRESULT ChatViewProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    switch (msg) {
    case WM_ERASEBKGND: return 1;  // the view paints every pixel
    case WM_PAINT: {
        PAINTSTRUCT ps;
        // Called even when nothing is drawn, so that the update region is cleared and WM_PAINT
        // does not keep coming.
        HDC dc = BeginPaint(hwnd, &ps);
        if (wp && dc) plat::ui::detail::PaintWidgetInto(dc, ViewOfWindow(hwnd));
        EndPaint(hwnd, &ps);
        return 0;
    }
    case kMsgPump:
        if (ChatView* v = ViewOfWindow(hwnd)) v->Pump();
        return 0;
    case kMsgDocument: {
        // Owned before the view is looked up, so the record is freed when there is no view any
        // more; the other record messages do the same.
        std::unique_ptr<DocumentRecord> r(reinterpret_cast<DocumentRecord*>(lp));
        if (ChatView* v = ViewOfWindow(hwnd)) v->OnDocument(*r);
        return 0;
    }
    case kMsgResults: {
        std::unique_ptr<ResultsRecord> r(reinterpret_cast<ResultsRecord*>(lp));
        if (ChatView* v = ViewOfWindow(hwnd)) v->OnResults(*r);
        return 0;
    }
    case kMsgLink: {
        std::unique_ptr<LinkRecord> r(reinterpret_cast<LinkRecord*>(lp));
        if (ChatView* v = ViewOfWindow(hwnd)) v->NotifyLink(*r);
        return 0;
    }
    case kMsgMenu: {
        std::unique_ptr<MenuRecord> r(reinterpret_cast<MenuRecord*>(lp));
        if (ChatView* v = ViewOfWindow(hwnd)) v->NotifyMenu(*r);
        return 0;
    }
    case kMsgGone:
        if (ChatView* v = ViewOfWindow(hwnd)) v->OnRendererGone();
        return 0;
    default: return DefWindowProcW(hwnd, msg, wp, lp);
    }
}

// One script operation: [name, arguments...] as JSON.
BOOL Queue(HWND view, QJsonArray call, ChatViewCallback done)
{
    ChatView* v = ViewOfWindow(view);
    // On FALSE `done` is dropped without a call. TRUE says only that the operation is queued;
    // whether it worked comes through `done`.
    if (!v) return FALSE;
    Operation op;
    op.kind = Operation::Script;
    // The encoder escapes quotes and line breaks, so a piece of HTML stays one string literal
    // inside the script that SendBatch builds.
    op.call = QString::fromUtf8(QJsonDocument(call).toJson(QJsonDocument::Compact));
    op.done = std::move(done);
    v->Enqueue(std::move(op));
    return TRUE;
}

}  // namespace

// Must run before the first window of kChatViewClass is created, since the class supplies both the
// procedure and the widget.
void RegisterChatViewClass()
{
    WNDCLASSW wc{};
    wc.lpfnWndProc = &ChatViewProc;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = kChatViewClass;
    plat::ui::detail::RegisterClassWithWidget(&wc, [](const plat::ui::detail::WidgetRequest& req) -> QWidget* {
        auto* view = new ChatView(req.parent);
        view->hide();  // the window shows it when its style says so
        return view;
    });
}

QWebEngineView* ChatViewOf(HWND view) { return ViewOfWindow(view); }

QWidget* ChatViewInputWidget(HWND view)
{
    ChatView* v = ViewOfWindow(view);
    // The engine's inner widget that takes the input; null until the engine has made it.
    return v ? v->focusProxy() : nullptr;
}

long long ChatViewRendererPid(HWND view)
{
    ChatView* v = ViewOfWindow(view);
    return v ? v->Page()->renderProcessPid() : 0;
}

std::u16string ChatViewLocation(HWND view)
{
    ChatView* v = ViewOfWindow(view);
    return v ? ToU16(v->Page()->url().toString(QUrl::FullyEncoded)) : std::u16string();
}

BOOL ChatViewSetPageScript(HWND view, BOOL enabled)
{
    ChatView* v = ViewOfWindow(view);
    if (!v) return FALSE;
    v->Page()->settings()->setAttribute(QWebEngineSettings::JavascriptEnabled, enabled != FALSE);
    return TRUE;
}

// Bypasses the queue, so operations still waiting there have not reached the page when the script
// runs. It processes events and messages while it waits, so other handlers, and even the window's
// destruction, can happen inside the call.
BOOL ChatViewRunScriptSync(HWND view, const char16_t* script, std::u16string* result, DWORD timeoutMs)
{
    ChatView* v = ViewOfWindow(view);
    if (!v || !script) return FALSE;
    struct State {
        bool answered = false;
        QVariant value;
    };
    // Shared with the callback, because an answer can come after the timeout, when this function
    // has returned.
    auto state = std::make_shared<State>();
    v->Page()->runJavaScript(QString::fromUtf16(script), kIsolatedWorld, [state](const QVariant& value) {
        state->answered = true;
        state->value = value;
    });
    // The limit keeps the cast from turning negative: INFINITE would become -1 and time out at
    // once, and is instead a wait of about 24 days.
    plat::ui::PumpUntil([&] { return state->answered || !IsWindow(view); },
                        static_cast<int>(std::min<DWORD>(timeoutMs, 0x7FFFFFFF)));
    if (!state->answered || !IsWindow(view)) return FALSE;
    if (result) {
        const QVariant& value = state->value;
        // Lists and maps come back as compact JSON and doubles in their shortest exact form, so
        // 0.1 gives "0.1"; other values use their plain text, which is empty for null.
        if (value.typeId() == QMetaType::QVariantList || value.typeId() == QMetaType::QVariantMap)
            *result = ToU16(QString::fromUtf8(QJsonDocument::fromVariant(value).toJson(QJsonDocument::Compact)));
        else if (value.typeId() == QMetaType::Double)
            *result = ToU16(QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest));
        else
            *result = ToU16(value.toString());
    }
    return TRUE;
}

}  // namespace plat::ui::web::detail

namespace plat::ui::web {

using detail::Queue;

// Goes through the same queue as the lines, so lines appended right after this call land in the
// new document, and those queued before it go to the old one.
BOOL ChatViewSetDocument(HWND view, const std::u16string& html, const std::u16string& baseFolder, ChatViewCallback done)
{
    detail::ChatView* v = detail::ViewOfWindow(view);
    if (!v) return FALSE;
    detail::Operation op;
    op.kind = detail::Operation::Document;
    op.html = html;
    op.base = baseFolder;
    op.done = std::move(done);
    v->Enqueue(std::move(op));
    return TRUE;
}

BOOL ChatViewAppendLine(HWND view, const std::u16string& html, DWORD flags, ChatViewCallback done)
{
    return Queue(view, QJsonArray{QStringLiteral("line"), detail::ToQ(html), (flags & CVA_MEMBER) ? 1 : 0},
                 std::move(done));
}

BOOL ChatViewAppendHtml(HWND view, const std::u16string& html, ChatViewCallback done)
{
    return Queue(view, QJsonArray{QStringLiteral("html"), detail::ToQ(html)}, std::move(done));
}

BOOL ChatViewTrimLines(HWND view, int atLeast, int count, ChatViewCallback done)
{
    return Queue(view, QJsonArray{QStringLiteral("trim"), atLeast, count}, std::move(done));
}

// The number arrives as the second argument of `done`, after the operations queued earlier have
// been sent.
BOOL ChatViewCountLines(HWND view, ChatViewCallback done)
{
    return Queue(view, QJsonArray{QStringLiteral("count")}, std::move(done));
}

BOOL ChatViewClearLines(HWND view, ChatViewCallback done)
{
    return Queue(view, QJsonArray{QStringLiteral("clear")}, std::move(done));
}

BOOL ChatViewScrollTo(HWND view, int top, ChatViewCallback done)
{
    return Queue(view, QJsonArray{QStringLiteral("scroll"), top}, std::move(done));
}

BOOL ChatViewSelectionIsText(HWND view, ChatViewCallback done)
{
    return Queue(view, QJsonArray{QStringLiteral("selection")}, std::move(done));
}

// Queued rather than run at once, so the copy keeps its place among the lines around it.
BOOL ChatViewCopy(HWND view, ChatViewCallback done)
{
    detail::ChatView* v = detail::ViewOfWindow(view);
    if (!v) return FALSE;
    detail::Operation op;
    op.kind = detail::Operation::Copy;
    op.done = std::move(done);
    v->Enqueue(std::move(op));
    return TRUE;
}

// A script operation like the others. As the queue keeps its order, its `done` runs after the
// callbacks of what was queued before it.
BOOL ChatViewFlush(HWND view, ChatViewCallback done)
{
    return Queue(view, QJsonArray{QStringLiteral("flush")}, std::move(done));
}

int ChatViewPendingOperations(HWND view)
{
    detail::ChatView* v = detail::ViewOfWindow(view);
    return v ? v->Pending() : 0;
}

}  // namespace plat::ui::web

#include "chat_view.moc"
