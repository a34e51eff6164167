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

class CWndChatWindow;

class CChatOutputPane : public CSkinWnd {
public:
    static constexpr UINT kViewId = 1000;
    static constexpr int kLineCap = 100;

    CChatOutputPane();
    ~CChatOutputPane() override;

    CChatOutputView& View() { return m_view; }
    CWndChatWindow* ChatWindow() const { return m_chatWindow; }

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
    CWndChatWindow* m_chatWindow = nullptr;
    CChatOutputView m_view;
    BOOL m_autoScroll = FALSE;
};

class CWndMassOutput : public CChatOutputPane { };
class CWndSelfOutput : public CChatOutputPane { };
