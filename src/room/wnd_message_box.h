// The skinned message box (skin window 1164): a message in 1167, an optional link button 1168
// that opens its address in the member's browser (the box stays open), and the two buttons 1165
// and 1166 that close it with 0. Used as: construct with the calling window, SetTexts, DoModal.
// A press less than 24 pixels below its top edge drags it.
//
// When message boxes are answered by the script (ORMA_MSGBOX_SCRIPT), the box is logged (its
// message, link caption and address) and answered 0 without being shown.
//
// Which thread calls: the UI thread.
#pragma once

#include "skinui/skinkit/skin_base_wnd.h"

#include <string>

class CWndMessageBox : public SkinKit::CSkinBaseWnd {
public:
    explicit CWndMessageBox(CWnd* parent);
    ~CWndMessageBox() override;

    void SetSkinWindowID() override { m_skinWindowId = 1164; }

    void SetTexts(const std::u16string& message, const std::u16string& linkText, const std::u16string& linkAddress);
    // The modal run; 0 when the box is closed.
    int DoModal();

    const std::u16string& Message() const { return m_message; }
    const std::u16string& LinkText() const { return m_linkText; }
    const std::u16string& LinkAddress() const { return m_linkAddress; }

protected:
    int OnCreate(CREATESTRUCTW* cs);
    void OnClose();
    void OnLink();
    void OnLButtonDown(UINT flags, CPoint point);
    DECLARE_MESSAGE_MAP()

private:
    std::u16string m_message;
    std::u16string m_linkText;
    std::u16string m_linkAddress;
};

// Shows `message` in the skinned message box without a link, owned by `parent`; 0 when closed.
int ShowSkinnedMessage(CWnd* parent, const std::u16string& message);
