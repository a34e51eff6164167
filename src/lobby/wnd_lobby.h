// The lobby (skin window 1001): the main frame's child (control id 10000) that fills the frame
// while no room window is shown. It keeps the pointer to its maximise button 1011, which the
// frame checks while it is maximised.
//
// Which thread calls: the UI thread.
#pragma once

#include "skinui/skinkit/skin_base_wnd.h"

class CWndLobby : public SkinKit::CSkinBaseWnd {
public:
    static constexpr UINT kControlId = 10000;
    static constexpr UINT kMaximizeButton = 1011;

    CWndLobby();
    ~CWndLobby() override;

    using CWnd::Create;
    void SetSkinWindowID() override { m_skinWindowId = 1001; }

    // Places the lobby's panes in its client rectangle `client`.
    void RecalcLayout(const RECT& client);

    // The maximise button, taken at the end of creation; null before.
    CWnd* MaximizeButton() const { return m_maxButton; }

protected:
    int OnCreate(CREATESTRUCTW* cs);
    void OnSize(UINT type, int cx, int cy);
    DECLARE_MESSAGE_MAP()

private:
    CWnd* m_maxButton = nullptr;
};
