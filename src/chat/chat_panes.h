// The chat window's two output panes: the public pane (CWndMassOutput) and the private pane
// (CWndSelfOutput). Each holds one chat view (control 1000, at most 100 lines) one pixel inside a
// frame drawn in the chat window's line colour over its background colour, and keeps the view's
// auto-scroll flag.
//
// Which thread calls: the UI thread.
#pragma once

#include "chat/chat_output_view.h"
#include "skinui/skin_wnd.h"

#include <string>

class CClientRoomObject;
class CUserObject;
class IRoomHost;

// What the chat window hands each pane before making it: the colours of its frame (line,
// background), and the room, the member and the room host its view takes.
struct ChatPaneSetup {
    COLORREF lineColor = RGB(0, 0, 0);
    COLORREF backColor = RGB(255, 255, 255);
    CClientRoomObject* room = nullptr;
    CUserObject* ownUser = nullptr;
    IRoomHost* host = nullptr;
};

class CChatOutputPane : public CSkinWnd {
public:
    static constexpr UINT kViewId = 1000;
    static constexpr int kLineCap = 100;

    CChatOutputPane();
    ~CChatOutputPane() override;

    // Before Create.
    void Setup(const ChatPaneSetup& setup) { m_setup = setup; }
    CChatOutputView& View() { return m_view; }

    // A line of its own DIV at the end of the page; `memberLine` when it was built from what a
    // member sent (the page keeps less of such a line).
    void AppendLine(const std::u16string& html, bool memberLine = false);
    // HTML written into the page as it stands (no DIV of its own).
    void WriteRaw(const std::u16string& html);
    // A fresh page, every line gone.
    void ResetPage();
    void SetAutoScroll(BOOL on);
    BOOL GetAutoScroll() const { return m_autoScroll; }

    void OnLayout() override;
    void OnDraw(CDC* dc, const CRect& clip) override;

protected:
    int OnCreate(CREATESTRUCTW* cs);

    DECLARE_MESSAGE_MAP()

private:
    ChatPaneSetup m_setup;
    CChatOutputView m_view;
    BOOL m_autoScroll = FALSE;
};

class CWndMassOutput : public CChatOutputPane { };
class CWndSelfOutput : public CChatOutputPane { };
