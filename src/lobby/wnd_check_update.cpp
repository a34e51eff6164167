// The resource and update check window.
#include "lobby/wnd_check_update.h"

#include "app/config_values.h"
#include "platform/base/files.h"
#include "platform/ui/msgbox.h"
#include "skinui/skinkit/skin_loader.h"
#include "skinui/web/html_ctrl.h"

namespace {

constexpr UINT kPageControl = 1076;
constexpr UINT kCancelButton = 1066;
constexpr UINT kCloseButton = 1063;
constexpr UINT_PTR kPollTimer = 10000;
constexpr UINT kPollPeriodMs = 100;
constexpr WPARAM kF4 = 115;
constexpr char16_t kBusyText[] = u"正在检查资源，请稍后！";

// Copies the text unit by unit; where wchar_t has 32 bits, a code point above 0xFFFF becomes a
// surrogate pair. U+1F600 less 0x10000 is 0xF600: its upper bits 0x3D give 0xD83D, its lower ten
// bits 0x200 give 0xDE00. Where wchar_t has 16 bits, the units pass through unchanged.
std::u16string ToUtf16(const std::wstring& text)
{
    std::u16string out;
    out.reserve(text.size());
    for (const wchar_t wc : text) {
        const auto c = static_cast<std::uint32_t>(wc);
        if (c >= 0x10000 && c <= 0x10FFFF) {
            out.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
        } else {
            // A value beyond the Unicode range becomes the replacement character; a lone surrogate
            // is copied as it stands.
            out.push_back(c > 0x10FFFF ? u'\xFFFD' : static_cast<char16_t>(c));
        }
    }
    return out;
}

// The skin's rectangle and host flags of the page control.
bool PageRecord(const SkinKit::SkinWindowRecord& window, RECT& rect, DWORD& flags)
{
    for (const auto& entry : window.controls) {
        // Empty entries and records of other control types both end up as a null pointer here and
        // are passed over.
        const auto* record = entry ? dynamic_cast<const SkinKit::SkinHtmlCtrlRecord*>(entry->record.get()) : nullptr;
        if (!record || SkinKit::GetResourceValue(record->ids) != static_cast<int>(kPageControl)) continue;
        // The outputs are written only on a match, so after false the caller still has its own
        // starting values.
        rect = record->rect;
        flags = (record->isHideContextMenu ? SkinKit::HOST_HIDE_CONTEXTMENU : 0) |
                (record->isHideBorder ? SkinKit::DOCHOSTUIFLAG_NO3DBORDER : 0) |
                (record->isHideScrollBar ? SkinKit::DOCHOSTUIFLAG_SCROLL_NO : 0);
        return true;
    }
    return false;
}

}  // namespace

BEGIN_MESSAGE_MAP(CWndCheckUpdate, SkinKit::CSkinBaseWnd)
ON_WM_CREATE()
ON_WM_TIMER()
ON_COMMAND(kCancelButton, OnCancel)
ON_COMMAND(kCloseButton, OnClose)
ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

CWndCheckUpdate::CWndCheckUpdate(const std::wstring& acceptanceText, CWnd* parent)
    : CWndCheckUpdate(ToUtf16(acceptanceText), parent)
{ }

CWndCheckUpdate::CWndCheckUpdate(const std::u16string& acceptanceText, CWnd* parent)
    : CSkinBaseWnd(parent), m_acceptText(acceptanceText)
{ }

CWndCheckUpdate::~CWndCheckUpdate()
{
    // Ended only after the final status, so this returns at once; a window that never ran its
    // loop still waits for its (bounded) worker rather than leaving it running.
    JoinWorker();
    // The window goes while m_page and the other members still exist, since messages sent during
    // its destruction may reach them.
    if (GetSafeHwnd()) DestroyWindow();
}

// Static and given its arguments by value, so the worker holds no pointer to the window. The
// window learns the outcome by polling g_nCheckStatus in OnTimer.
void CWndCheckUpdate::CheckThread(std::u16string acceptanceText, CheckUpdateWorker::Limits limits)
{
    CheckUpdateWorker(std::move(acceptanceText), limits).Run();
}

// The page is decoration: it comes from the control the skin made or, failing that, from one built
// out of the skin's record. With neither, the check still runs. Only a failure of the base stops
// the creation.
int CWndCheckUpdate::OnCreate(CREATESTRUCTW* cs)
{
    if (CSkinBaseWnd::OnCreate(cs) == -1) return -1;
    RECT rect{};
    DWORD flags = 0;
    if (auto* made = dynamic_cast<SkinKit::CHtmlCtrl*>(GetDlgItem(kPageControl))) {
        // The skin made the page control.
        const std::u16string page = plat::ModuleFolderW() + u"\\skins\\ui\\coming.htm";
        made->Navigate(page.c_str());
    } else if (PageRecord(WindowRecord(), rect, flags)) {
        m_page = std::make_unique<SkinKit::CHtmlCtrl>();
        m_page->SetHostFlags(flags);
        if (m_page->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, rect, this, kPageControl, nullptr)) {
            const std::u16string page = plat::ModuleFolderW() + u"\\skins\\ui\\coming.htm";
            m_page->Navigate(page.c_str());
        } else {
            // Dropping the object leaves m_page null, and the check goes on without a page.
            m_page.reset();
        }
    }
    // Ticks arrive through the message loop, so OnTimer cannot run before this method has
    // returned, however fast the worker ends.
    SetTimer(kPollTimer, kPollPeriodMs);
    m_worker = std::thread(&CWndCheckUpdate::CheckThread, m_acceptText, m_limits);
    if (CWnd* cancel = GetDlgItem(kCancelButton)) cancel->ShowWindow(SW_HIDE);
    return 0;
}

// Turns the worker's final status into the dialog's result. Any status not listed means the check
// is still going on, and the next tick looks again.
void CWndCheckUpdate::OnTimer(UINT_PTR id)
{
    if (id != kPollTimer) {
        CSkinBaseWnd::OnTimer(id);
        return;
    }
    switch (g_nCheckStatus.load()) {
    case kCheckSucceeded:
        KillTimer(kPollTimer);
        // Done on the UI thread and before the dialog ends, so the colours are loaded when the
        // modal run returns to its caller.
        LoadClientSkinColours();
        EndCheck(1);
        break;
    case kCheckResourceFailed:
        // The timer stops before the box opens: the box runs its own message loop, and a live
        // timer would open another box with each tick.
        KillTimer(kPollTimer);
        MessageBoxW(m_hWnd, u"下载资源文件失败,请检查网络.", g_szAppName, MB_ICONWARNING);
        EndCheck(0);
        break;
    case kCheckUpdaterFailed:
        KillTimer(kPollTimer);
        MessageBoxW(m_hWnd, u"下载更新程序失败,请检查网络.", g_szAppName, MB_ICONWARNING);
        EndCheck(0);
        break;
    case kCheckNoOwnUser:
        KillTimer(kPollTimer);
        MessageBoxW(m_hWnd, u"读取登录用户资料失败,请重新登录.", g_szAppName, MB_ICONWARNING);
        EndCheck(0);
        break;
    default: break;
    }
}

// The common gate for cancel, close and Alt+F4. OnCancel and OnClose must stop on true; false
// means g_bCheckDone is set and the window may end.
bool CWndCheckUpdate::RefuseWhileChecking()
{
    if (g_bCheckDone.load() != 0) return false;
    plat::ui::AfxMessageBox(kBusyText);
    return true;
}

void CWndCheckUpdate::OnCancel()
{
    if (RefuseWhileChecking()) return;
    // This flag is all that sets the button apart from OnClose; both end with 0.
    m_closedWithCancel = true;
    KillTimer(kPollTimer);
    EndCheck(0);
}

void CWndCheckUpdate::OnClose()
{
    if (RefuseWhileChecking()) return;
    // Without this a tick still to come could show a failure box or end the dialog a second time.
    KillTimer(kPollTimer);
    EndCheck(0);
}

LRESULT CWndCheckUpdate::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The window manager's close (Alt+F4 under a window manager arrives so) is the close button,
    // refused while the worker runs; the skinned base would end the modal run at once.
    if (message == WM_SYSCOMMAND && (wParam & 0xFFF0) == SC_CLOSE) {
        OnClose();
        return 0;
    }
    return CSkinBaseWnd::WindowProc(message, wParam, lParam);
}

void CWndCheckUpdate::OnLButtonDown(UINT flags, CPoint point)
{
    // A press on the window's body is handed on as a press on the caption, which lets the window
    // be dragged by it.
    SendMessage(WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(point.x, point.y));
    CSkinBaseWnd::OnLButtonDown(flags, point);
}

BOOL CWndCheckUpdate::PreTranslateMessage(MSG* msg)
{
    // A negative key state means Alt is down right now. Once the check is done this test fails and
    // Alt+F4 takes the base's normal way.
    if (msg->wParam == kF4 && GetAsyncKeyState(VK_MENU) < 0 && g_bCheckDone.load() == 0) {
        // One refusal per press: the key's release is swallowed without a second box.
        if (msg->message != WM_KEYUP && msg->message != WM_SYSKEYUP) RefuseWhileChecking();
        return TRUE;
    }
    return CSkinBaseWnd::PreTranslateMessage(msg);
}

// EndDialog only marks the modal loop as finished. The join then runs inside the same handler, so
// no worker is left when DoModal returns.
void CWndCheckUpdate::EndCheck(int result)
{
    EndDialog(result);
    JoinWorker();
}

void CWndCheckUpdate::JoinWorker()
{
    // The test lets EndCheck and the destructor both call this, and covers a window that never
    // started its worker. A std::thread destroyed while still joinable would end the program.
    if (m_worker.joinable()) m_worker.join();
}
