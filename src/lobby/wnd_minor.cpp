// The age notice.
#include "lobby/wnd_minor.h"

#include "platform/base/files.h"
#include "platform/base/ini.h"
#include "platform/base/text.h"

#include <string>

namespace {
constexpr UINT kCloseButton = 1179;
constexpr UINT kRefuseButton = 1180;
constexpr UINT kConfirmButton = 1181;
constexpr UINT kNoRemindBox = 1182;
constexpr int kDragBand = 24;  // a press this close to the top drags the window
constexpr std::size_t kMaxPathLength = 260;
}  // namespace

BEGIN_MESSAGE_MAP(CWndMinor, SkinKit::CSkinBaseWnd)
ON_WM_CREATE()
ON_COMMAND(kNoRemindBox, OnToggleNoRemind)
ON_COMMAND(kCloseButton, OnRefuse)
ON_COMMAND(kRefuseButton, OnRefuse)
ON_COMMAND(kConfirmButton, OnConfirm)
ON_WM_SYSCOMMAND()
ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

CWndMinor::CWndMinor(CWnd* parent) : CSkinBaseWnd(parent) { }

CWndMinor::~CWndMinor() = default;

int CWndMinor::OnCreate(CREATESTRUCTW* cs)
{
    if (CSkinBaseWnd::OnCreate(cs) == -1) return -1;
    SetWindowText(u"适龄提示");
    SendMessage(WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(LoadIconW(nullptr, MAKEINTRESOURCEW(128))));
    m_checkBox = GetDlgItem(kNoRemindBox);
    // The box is set from the flag here because OnToggleNoRemind flips the flag without reading
    // the box; the two agree only if they start equal.
    if (m_checkBox) m_checkBox->SendMessage(BM_SETCHECK, m_remindState ? BST_CHECKED : BST_UNCHECKED);
    WriteNoRemind();
    return 0;
}

void CWndMinor::OnToggleNoRemind()
{
    m_remindState = !m_remindState;
    WriteNoRemind();
}

void CWndMinor::OnConfirm() { EndDialog(1); }

void CWndMinor::OnRefuse() { EndDialog(0); }

void CWndMinor::OnSysCommand(UINT id, LPARAM lParam)
{
    // Windows uses the low four bits of a system command itself, so they are masked off: 0xF063
    // still matches SC_CLOSE (0xF060).
    if ((id & 0xFFF0) == SC_CLOSE) {
        EndDialog(0);
        return;
    }
    CSkinBaseWnd::OnSysCommand(id, lParam);
}

void CWndMinor::OnLButtonDown(UINT flags, CPoint point)
{
    // SC_MOVE with HTCAPTION starts the system's move loop as if a caption had been pressed. The
    // message first passes OnSysCommand, which masks it to SC_MOVE and hands it to the base class.
    if (point.y < kDragBand) SendMessage(WM_SYSCOMMAND, SC_MOVE | HTCAPTION, MAKELPARAM(point.x, point.y));
    CSkinBaseWnd::OnLButtonDown(flags, point);
}

void CWndMinor::WriteNoRemind()
{
    const std::u16string folder = plat::ModuleFolderW();
    if (folder.empty()) return;
    const std::u16string path = folder + u"\\usersetting.ini";
    if (path.size() > kMaxPathLength) return;
    // BOOL is an int, so the text is "1" or "0".
    const std::u16string value = plat::Utf8ToUtf16(std::to_string(m_remindState));
    WritePrivateProfileStringW(u"ROOMFONT", u"NoRemind", value.c_str(), path.c_str());
}
