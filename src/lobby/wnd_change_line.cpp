// The network-line dialog.
#include "lobby/wnd_change_line.h"

namespace {
// Ids the skin gives the dialog's controls; the message map below ties each one to its handler, so
// a change in the skin must be matched here.
constexpr UINT kAutoButton = 1225;
constexpr UINT kFirstLineRadio = 1226;
constexpr UINT kSecondLineRadio = 1227;
constexpr UINT kOkButton = 1228;
constexpr UINT kCancelButton = 1229;
constexpr UINT kCloseButton = 1230;
}  // namespace

// Cancel and close share OnCancel: both end the dialog with 0, on which the lobby keeps the
// present line.
BEGIN_MESSAGE_MAP(CWndChangeLine, SkinKit::CSkinBaseWnd)
ON_WM_CREATE()
ON_COMMAND(kAutoButton, OnAutoLine)
ON_COMMAND(kFirstLineRadio, OnFirstLine)
ON_COMMAND(kSecondLineRadio, OnSecondLine)
ON_COMMAND(kOkButton, OnOk)
ON_COMMAND(kCancelButton, OnCancel)
ON_COMMAND(kCloseButton, OnCancel)
ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

CWndChangeLine::CWndChangeLine(CWnd* parent) : CSkinBaseWnd(parent) { }

CWndChangeLine::~CWndChangeLine() = default;

int CWndChangeLine::OnCreate(CREATESTRUCTW* cs)
{
    if (CSkinBaseWnd::OnCreate(cs) == -1) return -1;
    CenterWindow();
    // Only the radio shows the line in use; the chosen line stays 0 until the member picks one.
    if (CWnd* radio = GetDlgItem(m_initialLine ? kSecondLineRadio : kFirstLineRadio))
        radio->SendMessage(BM_SETCHECK, BST_CHECKED);
    return 0;
}

// Copies the check's result at the moment of the press, so a later change of g_nAutoLine does not
// alter the choice. Picking a line leaves the dialog open.
void CWndChangeLine::OnAutoLine() { m_chosenLine = g_nAutoLine; }

void CWndChangeLine::OnFirstLine() { m_chosenLine = 0; }

void CWndChangeLine::OnSecondLine() { m_chosenLine = 1; }

void CWndChangeLine::OnOk() { EndDialog(1); }

void CWndChangeLine::OnCancel() { EndDialog(0); }

void CWndChangeLine::OnLButtonDown(UINT flags, CPoint point)
{
    // HTCAPTION in the low bits of SC_MOVE asks for a move by mouse; plain SC_MOVE would start a
    // keyboard move.
    SendMessage(WM_SYSCOMMAND, SC_MOVE | HTCAPTION, MAKELPARAM(point.x, point.y));
    CSkinBaseWnd::OnLButtonDown(flags, point);
}
