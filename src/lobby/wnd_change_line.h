// The network-line dialog (skin window 1224), run modally by the lobby: the member picks the
// first or second list of login hosts, or the automatic line check's result. The caller reads
// ChosenLine() after a result of 1.
//
// Which thread calls: the UI thread.
#pragma once

#include "skinui/skinkit/skin_base_wnd.h"

// The automatic line check's result: 1 when it chose the second list of login hosts, else 0
// (also 0 before any check ran).
extern int g_nAutoLine;

class CWndChangeLine : public SkinKit::CSkinBaseWnd {
public:
    explicit CWndChangeLine(CWnd* parent = nullptr);
    ~CWndChangeLine() override;

    void SetSkinWindowID() override { m_skinWindowId = 1224; }

    // 0 the first list, non-zero the second; decides which radio button starts checked.
    void SetInitialLine(int line) { m_initialLine = line; }
    int ChosenLine() const { return m_chosenLine; }

protected:
    int OnCreate(CREATESTRUCTW* cs);
    void OnAutoLine();
    void OnFirstLine();
    void OnSecondLine();
    void OnOk();
    void OnCancel();
    void OnLButtonDown(UINT flags, CPoint point);
    DECLARE_MESSAGE_MAP()

    int m_initialLine = 0;
    int m_chosenLine = 0;
};
