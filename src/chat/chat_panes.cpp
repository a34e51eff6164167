/*
 * Hosts one chat view inside a framed pane and passes lines and settings on to it. Setup must come
 * before creation, because OnCreate hands its values to the view; text sent before the view's
 * window exists is dropped.
 */
#include "chat/chat_panes.h"

#include "chat/chat_window_layout.h"

BEGIN_MESSAGE_MAP(CChatOutputPane, CSkinWnd)
ON_WM_CREATE()
END_MESSAGE_MAP()

CChatOutputPane::CChatOutputPane() = default;

CChatOutputPane::~CChatOutputPane() = default;

int CChatOutputPane::OnCreate(CREATESTRUCTW* cs)
{
    if (CSkinWnd::OnCreate(cs) == -1) return -1;
    m_view.SetRoomContext(m_setup.room, m_setup.ownUser);
    m_view.SetRoomHost(m_setup.host);
    if (!m_view.Create(kChildWindowStyle, CRect(), this, kViewId)) return -1;
    m_view.SetLineCap(kLineCap);
    m_view.SetAutoScroll(m_autoScroll);
    return 0;
}

void CChatOutputPane::OnLayout()
{
    if (!m_view.GetSafeHwnd()) return;
    CRect client;
    GetClientRect(&client);
    const RECT r = chatlayout::ViewInPane(client.Width(), client.Height());
    m_view.MoveWindow(&r);
}

void CChatOutputPane::OnDraw(CDC* dc, const CRect&)
{
    CRect client;
    GetClientRect(&client);
    const COLORREF line = m_setup.lineColor;
    const COLORREF back = m_setup.backColor;
    // The frame in the line colour over the background colour.
    dc->FillSolidRect(&client, line);
    CRect inside = client;
    // A 200 by 100 pane keeps a 198 by 98 background inside a one-pixel line. At two pixels or
    // less in either direction nothing is left inside, and the line colour fills the pane.
    inside.DeflateRect(1, 1);
    if (!inside.IsRectEmpty()) dc->FillSolidRect(&inside, back);
}

void CChatOutputPane::AppendLine(const std::u16string& html, bool memberLine)
{
    if (m_view.GetSafeHwnd()) m_view.AppendLine(html, memberLine ? ChatLineKind::Member : ChatLineKind::System);
}

void CChatOutputPane::WriteRaw(const std::u16string& html)
{
    if (m_view.GetSafeHwnd()) m_view.WriteHtml(html);
}

void CChatOutputPane::ResetPage()
{
    if (m_view.GetSafeHwnd()) m_view.ResetDocument();
}

void CChatOutputPane::SetAutoScroll(BOOL on)
{
    // The flag is kept here too, so a value set before creation is applied by OnCreate.
    m_autoScroll = on;
    m_view.SetAutoScroll(on);
}
