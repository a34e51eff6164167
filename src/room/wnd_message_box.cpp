// The skinned message box.
#include "room/wnd_message_box.h"

#include "foundation/util/browser.h"
#include "platform/ui/msgbox.h"

namespace {
// Shows a message and an optional link in a modal skinned window or, when message boxes are
// scripted, logs the texts and returns 0. SetTexts only stores the strings; OnCreate copies them
// into the controls while DoModal runs, so they have to be set first. Either closing button ends
// the run, while the link leaves it going.
constexpr UINT kOkButton = 1165;
constexpr UINT kCloseButton = 1166;
constexpr UINT kMessageText = 1167;
constexpr UINT kLinkButton = 1168;
constexpr int kDragBand = 24;
}  // namespace

BEGIN_MESSAGE_MAP(CWndMessageBox, SkinKit::CSkinBaseWnd)
ON_WM_CREATE()
ON_COMMAND(kOkButton, OnClose)
ON_COMMAND(kCloseButton, OnClose)
ON_COMMAND(kLinkButton, OnLink)
ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

CWndMessageBox::CWndMessageBox(CWnd* parent) : CSkinBaseWnd(parent) { }

CWndMessageBox::~CWndMessageBox() = default;

void CWndMessageBox::SetTexts(const std::u16string& message, const std::u16string& linkText,
                              const std::u16string& linkAddress)
{
    m_message = message;
    m_linkText = linkText;
    m_linkAddress = linkAddress;
}

int CWndMessageBox::DoModal()
{
    if (plat::ui::MessageBoxesScripted()) {
        plat::ui::LogMessageBoxFields({u"CWndMessageBox", m_message, m_linkText, m_linkAddress, u"0"});
        return 0;
    }
    return CSkinBaseWnd::DoModal();
}

int CWndMessageBox::OnCreate(CREATESTRUCTW* cs)
{
    if (CSkinBaseWnd::OnCreate(cs) == -1) return -1;
    if (CWnd* text = GetDlgItem(kMessageText)) text->SetWindowText(m_message.c_str());
    if (CWnd* link = GetDlgItem(kLinkButton)) {
        link->SetWindowText(m_linkText.c_str());
        // A box without a link caption shows no link: an empty button face would stand there.
        if (m_linkText.empty()) link->ShowWindow(SW_HIDE);
    }
    return 0;
}

void CWndMessageBox::OnClose() { EndDialog(0); }

void CWndMessageBox::OnLink()
{
    // A caption without an address gives a button that does nothing.
    if (!m_linkAddress.empty()) OpenUrlInBrowser(m_linkAddress);
}

void CWndMessageBox::OnLButtonDown(UINT flags, CPoint point)
{
    // A press at y 0 to 23 is passed on as one on the title bar, which starts the system's window
    // move; the base handler gets the press as well.
    if (point.y < kDragBand) SendMessage(WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(point.x, point.y));
    CSkinBaseWnd::OnLButtonDown(flags, point);
}

int ShowSkinnedMessage(CWnd* parent, const std::u16string& message)
{
    CWndMessageBox box(parent);
    box.SetTexts(message, u"", u"");
    return box.DoModal();
}
