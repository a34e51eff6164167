/*
 * Shows a chat log in a browser child window and keeps a copy of what it wrote, so that a lost
 * document can be rebuilt. AppendLine and WriteHtml sanitize their input, write it at once if
 * m_ready is set, and record it in m_log either way. StartDocument works asynchronously: its
 * completion sets m_ready and replays m_log in order. Failed writes and a lost renderer go through
 * OnWriteFailed, which starts another document. m_documentSerial ties a completion to its
 * document, so late answers for an older one are ignored.
 */
#include "chat/html_wnd.h"

#include "chat/chat_view_context.h"
#include "platform/ui/web/chat_view.h"

#include <algorithm>

namespace {

const char16_t* HtmlWndClassName()
{
    // Static storage, because the pointer is handed out to callers. The lookup below keeps later
    // windows from registering the class again.
    static const char16_t kName[] = u"OrmaHTMLWnd";
    WNDCLASSW existing{};
    if (!GetClassInfoW(nullptr, kName, &existing)) {
        WNDCLASSW wc{};
        wc.lpfnWndProc = &DefWindowProcW;
        wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        wc.lpszClassName = kName;
        RegisterClassW(&wc);
    }
    return kName;
}

// A view that cannot keep a document after this many tries in a row stops setting new ones up.
constexpr int kMaxDocumentFailures = 5;

}  // namespace

BEGIN_MESSAGE_MAP(CHTMLWnd, CWnd)
ON_WM_CREATE()
ON_WM_SIZE()
ON_WM_SETFOCUS()
ON_WM_PAINT()
END_MESSAGE_MAP()

CHTMLWnd::CHTMLWnd() = default;

CHTMLWnd::~CHTMLWnd()
{
    if (m_hWnd) DestroyWindow();
}

BOOL CHTMLWnd::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    if (!parent || !parent->GetSafeHwnd()) return FALSE;
    if (!CreateEx(0, HtmlWndClassName(), u"", style | WS_CHILD, rect, parent, id)) return FALSE;
    // OnCreate runs inside CreateEx, so m_browser is already settled here.
    if (!m_browser) {
        DestroyWindow();
        return FALSE;
    }
    return TRUE;
}

int CHTMLWnd::OnCreate(CREATESTRUCTW* cs)
{
    InstallChatViewRequestFilter();
    m_browser = CreateWindowExW(0, kChatViewClass, u"", WS_CHILD | WS_VISIBLE, 0, 0, cs->cx, cs->cy, m_hWnd,
                                reinterpret_cast<HMENU>(static_cast<std::uintptr_t>(kBrowserId)), nullptr, nullptr);
    // Returning -1 from WM_CREATE makes the window creation fail.
    if (!m_browser) return -1;
    m_ready = 0;
    StartDocument();
    return 0;
}

void CHTMLWnd::OnSize(UINT type, int cx, int cy)
{
    // A minimized window reports no useful client size, so the browser keeps its last one.
    if (type != SIZE_MINIMIZED && m_browser) ::MoveWindow(m_browser, 0, 0, cx, cy, TRUE);
}

void CHTMLWnd::OnSetFocus(CWnd*)
{
    if (m_browser) ::SetFocus(m_browser);
}

void CHTMLWnd::OnPaint()
{
    // Constructing the paint DC validates the update region; without it WM_PAINT would keep coming
    // back.
    CPaintDC dc(this);
    if (m_browser) ::InvalidateRect(m_browser, nullptr, TRUE);
}

std::u16string CHTMLWnd::InitialDocument() { return u"<BODY></BODY>"; }

void CHTMLWnd::OnLinkClicked(const std::u16string&, BOOL*, bool) { }

void CHTMLWnd::OnDocumentComplete() { }

void CHTMLWnd::OnContextMenu(const std::u16string&, const std::u16string&, POINT) { }

// The floor of 2 keeps m_lineCap / 2 at 1 or more, so that trimming a full log removes something.
void CHTMLWnd::SetLineCap(int cap) { m_lineCap = std::max(cap, 2); }

BOOL CHTMLWnd::IsIdle() const
{
    return m_ready && m_browser && plat::ui::web::ChatViewPendingOperations(m_browser) == 0;
}

void CHTMLWnd::StartDocument()
{
    m_ready = 0;
    // Raising the serial makes the pending completions of the previous document stale.
    const unsigned serial = ++m_documentSerial;
    plat::ui::web::ChatViewSetDocument(m_browser, InitialDocument(), ChatViewBaseFolder(),
                                       [this, serial, hwnd = m_hWnd](BOOL ok, long long) {
                                           // The window is tested before any member is read, since
                                           // the object may be gone along with it.
                                           if (!IsWindow(hwnd) || serial != m_documentSerial) return;
                                           if (!ok) {
                                               OnWriteFailed();
                                               return;
                                           }
                                           // Success resets the count, so m_failures covers
                                           // failures in a row. m_lineCount restarts because the
                                           // replay below counts its lines again in Write.
                                           m_failures = 0;
                                           m_ready = 1;
                                           m_lineCount = 0;
                                           OnDocumentComplete();
                                           for (const Entry& e : m_log) Write(e);
                                       });
}

// Lines and raw writes are capped separately, so notices cannot push chat lines out. With a cap of
// 50, the 51st line first drops the oldest 25 and leaves 26, while raw entries between them stay.
// A raw write over the cap drops just the oldest raw one.
void CHTMLWnd::Record(Entry entry)
{
    if (entry.line) {
        // The lines the document keeps, as its trimming keeps them.
        const auto lines = std::count_if(m_log.begin(), m_log.end(), [](const Entry& e) { return e.line; });
        if (lines >= m_lineCap) {
            int drop = m_lineCap / 2;
            for (auto it = m_log.begin(); it != m_log.end() && drop > 0;) {
                if (it->line) {
                    // Erasing from a deque invalidates iterators, so the loop goes on from the one
                    // returned.
                    it = m_log.erase(it);
                    --drop;
                } else {
                    ++it;
                }
            }
        }
    } else {
        const auto raws = std::count_if(m_log.begin(), m_log.end(), [](const Entry& e) { return !e.line; });
        if (raws >= m_lineCap) {
            m_log.erase(std::find_if(m_log.begin(), m_log.end(), [](const Entry& e) { return !e.line; }));
        }
    }
    m_log.push_back(std::move(entry));
}

void CHTMLWnd::Write(const Entry& entry)
{
    using namespace plat::ui::web;
    const HWND hwnd = m_hWnd;
    const unsigned serial = m_documentSerial;
    auto written = [this, hwnd, serial](BOOL ok, long long) {
        // Several queued writes can fail together. The first one clears m_ready and may raise the
        // serial, so the others do not count as further failures.
        if (!ok && IsWindow(hwnd) && serial == m_documentSerial && m_ready) OnWriteFailed();
    };
    if (entry.line) {
        // Trimming comes before the append, in step with Record, so the new line is not among
        // those removed.
        ChatViewTrimLines(m_browser, m_lineCap, m_lineCap / 2);
        ChatViewAppendLine(m_browser, entry.html, entry.member ? CVA_MEMBER : 0, written);
        ++m_lineCount;
    } else {
        ChatViewAppendHtml(m_browser, entry.html, written);
    }
    if (m_autoScroll) ChatViewScrollTo(m_browser, kScrollToEnd);
}

void CHTMLWnd::AppendLine(const std::u16string& html, ChatLineKind kind)
{
    Entry entry{true, kind == ChatLineKind::Member, SanitizeChatHtml(html, kind, CurrentChatSanitizerContext())};
    // The write precedes Record because Record takes the entry by move. The entry is stored
    // sanitized, so a replay needs no second pass.
    if (m_ready) Write(entry);
    Record(std::move(entry));
}

void CHTMLWnd::WriteHtml(const std::u16string& html)
{
    Entry entry{false, false, SanitizeChatHtml(html, ChatLineKind::System, CurrentChatSanitizerContext())};
    if (m_ready) Write(entry);
    Record(std::move(entry));
}

void CHTMLWnd::ClearLines()
{
    // Raw writes stay in the log, and a later replay brings them back without the cleared lines.
    m_log.erase(std::remove_if(m_log.begin(), m_log.end(), [](const Entry& e) { return e.line; }), m_log.end());
    if (m_ready) plat::ui::web::ChatViewClearLines(m_browser);
}

void CHTMLWnd::ResetDocument()
{
    // Emptied first, so that the new document replays just what arrives after the reset.
    // m_failures is not consulted here, so a view that had given up tries again.
    m_log.clear();
    m_lineCount = 0;
    if (m_browser) StartDocument();
}

void CHTMLWnd::OnWriteFailed()
{
    // The document is gone (the renderer ended, or the document failed): set a new one up and
    // write what the old one held again.
    m_ready = 0;
    // Five failures in a row each start a new document; the sixth stops. m_ready then stays 0 and
    // further lines are merely recorded.
    if (++m_failures > kMaxDocumentFailures || !m_browser) return;
    StartDocument();
}

BOOL CHTMLWnd::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    auto* nm = reinterpret_cast<NMHDR*>(lParam);
    if (!nm || nm->hwndFrom != m_browser || !m_browser) return CWnd::OnNotify(wParam, lParam, result);
    switch (nm->code) {
    case CVN_LINKCLICKED: {
        auto* link = reinterpret_cast<NMCHATVIEWLINK*>(nm);
        BOOL cancel = TRUE;
        // Only what the member activated; navigations the page starts stay cancelled.
        if (link->origin == CVL_LINK)
            OnLinkClicked(link->href ? link->href : u"", &cancel, link->inMemberLine != FALSE);
        return TRUE;
    }
    case CVN_CONTEXTMENU: {
        auto* menu = reinterpret_cast<NMCHATVIEWMENU*>(nm);
        // The point arrives in the browser's coordinates and is handed on in this window's.
        POINT p = menu->point;
        ::MapWindowPoints(m_browser, m_hWnd, &p, 1);
        OnContextMenu(menu->href ? menu->href : u"", menu->text ? menu->text : u"", p);
        return TRUE;
    }
    case CVN_RENDERERGONE:
        // When m_ready is 0 a new document is already being set up or the view has given up, so
        // the loss is not counted again.
        if (m_ready) OnWriteFailed();
        return TRUE;
    default: return CWnd::OnNotify(wParam, lParam, result);
    }
}
