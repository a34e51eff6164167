// The dialog in which a member adds an action emoticon of his own (skin window 1198), run modally
// by the picker's add button: two edit boxes for the sentence's halves around "对方" (1199, 1200;
// at most 10 characters each), the hint 1201 shown for 2 s when both are empty, add (1202) and
// close (1203, 1063). An added entry is written to the catalogue file as its next section, with
// the picture "default.gif", and given to the picker. The dialog ends with 1 when it added, else
// 0; losing the focus to a window outside it ends it with 0 and tells the picker
// (WM_ACT_ADD_DISMISSED), which then hides too.
//
// Which thread calls: the UI thread.
#pragma once

#include "skinui/skinkit/skin_base_wnd.h"

#include <string>

class CActEmotionViewer;

constexpr int kAddActionSkinId = 1198;
constexpr UINT kAddActionFirstEdit = 1199;
constexpr UINT kAddActionSecondEdit = 1200;
constexpr UINT kAddActionHint = 1201;
constexpr UINT kAddActionAdd = 1202;
constexpr UINT kAddActionCancel = 1203;
constexpr UINT kAddActionClose = 1063;
// The longest half a member can type.
constexpr int kActHalfMaxLength = 10;

class CAddAction : public SkinKit::CSkinBaseWnd {
public:
    explicit CAddAction(CActEmotionViewer* picker);
    ~CAddAction() override;

    void SetSkinWindowID() override { m_skinWindowId = kAddActionSkinId; }

    // Writes first + "对方" + second as the catalogue's next section and gives it to the picker.
    // False when the name is one of the member's own already, or the catalogue is damaged (a box
    // with caption "Msg" says so); true once written, even when the picture does not load.
    bool Save(const std::u16string& first, const std::u16string& second);

protected:
    int OnCreate(CREATESTRUCTW* cs);
    void OnAdd();
    void OnCancel();
    void OnTimer(UINT_PTR id);
    void OnKillFocus(CWnd* newFocus);
    void OnEditKillFocus();
    DECLARE_MESSAGE_MAP()

private:
    // Whether the focus moving to `window` (null: to the window being activated) stays with the
    // dialog: the dialog itself, one of its controls, or its picker.
    bool KeepsFocus(HWND window) const;
    // Whether the modal run goes on (not ended yet).
    bool Running();
    void Dismiss();

    CActEmotionViewer* m_picker = nullptr;
};
