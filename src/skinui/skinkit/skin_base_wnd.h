// The skinned window base of every top-level and popup window of the program. A window class
// derives from SkinKit::CSkinBaseWnd, stores its skin window id (a value of "Resource.h") in
// SetSkinWindowID and declares its message map; everything it looks like comes from the skin.
// While the window is created the base finds the window's section, sizes the window to its
// background bitmap, creates every control of the section (the creation pass) and cuts the
// window's shape out of the background by the section's mask colour; only then does the window
// class's own WM_CREATE handler run, so its controls exist there. Resizes move the controls by
// the resize point; WM_DESTROY releases them.
//
//     class CWndLogin : public SkinKit::CSkinBaseWnd {
//     public:
//         explicit CWndLogin(CWnd* parent = nullptr) : CSkinBaseWnd(parent) { }
//         void SetSkinWindowID() override { m_skinWindowId = 1077; }
//     protected:
//         DECLARE_MESSAGE_MAP()   // BEGIN_MESSAGE_MAP(CWndLogin, SkinKit::CSkinBaseWnd) ...
//     };
//
// Modeless: Create(id, style, parent). Modal: DoModal() runs a nested loop until EndDialog(result)
// and returns that result: IDCANCEL (2) when the user closes the window with the system Close,
// -1 when the window could not be created (no skin section, no BkN bitmap, a refused WM_CREATE).
// Controls are reached by their ids (GetDlgItem); a window class answers WM_CAN_MOVE_CHILD with 0
// for a control that must stay where it is on resizes.
//
// Which thread calls: the UI thread.
#pragma once

#include "platform/ui/cwnd.h"
#include "skinui/skinkit/skin_layout.h"
#include "skinui/skinkit/skin_messages.h"
#include "skinui/skinkit/skin_records.h"

#include <memory>
#include <vector>

namespace SkinKit {

// The resize zones under the mouse (the hit zone of a drag).
constexpr int kZoneNone = 1;
constexpr int kZoneLeft = 10;
constexpr int kZoneRight = 11;
constexpr int kZoneTop = 12;
constexpr int kZoneTopLeft = 13;
constexpr int kZoneTopRight = 14;
constexpr int kZoneBottom = 15;
constexpr int kZoneBottomLeft = 16;
constexpr int kZoneBottomRight = 17;

// The class names the base registers (an existing class of the name counts as registered).
inline constexpr char16_t kSkinWindowClass[] = u"SKINWND";
inline constexpr char16_t kSkinDialogClass[] = u"SKINDIALOG";

class CSkinBaseWnd : public CWnd {
public:
    // `parent`: the window whose top-level window owns a modal run of this one (may be null).
    explicit CSkinBaseWnd(CWnd* parent = nullptr);
    ~CSkinBaseWnd() override;

    // Every window class stores its skin window id in m_skinWindowId here.
    virtual void SetSkinWindowID() = 0;
    // Paints the background: stretched around the resize point to the client size (never below
    // the bitmap's size) when the section is resizable, else as it is.
    virtual void DrawBackground(CDC* dc);
    // Loads the window's bitmaps from the skin folder: background (BkNo, else BkN), normal (BkN),
    // highlighted, selected, disabled; null out-pointers are skipped. 0; 2 without BkN; 1 without
    // a background. *deleteAfterUse tells whether the four state bitmaps are the caller's to free.
    virtual int LoadBkBitmaps(HBITMAP* background, HBITMAP* normal, HBITMAP* highlight, HBITMAP* selected,
                              HBITMAP* disabled, BOOL* deleteAfterUse);

    // A modeless top-level window ("SKINWND", titled with string resource `id`, its icon resource
    // `id`); its size and look come from the skin. FALSE when it could not be made.
    BOOL Create(UINT id, DWORD style, CWnd* parent);
    // Child windows of a skin (the lobby, the room window) are made by the general Create.
    using CWnd::Create;
    // Runs the window as a modal dialog ("SKINDIALOG", titled with the program's name unless the
    // window class names its window) owned by the parent's top-level window, modal for it to the
    // window manager, which is disabled during the run and enabled and activated again after it;
    // returns the
    // result given to EndDialog, 2 after the system Close, -1 when the window was not created.
    int DoModal();
    // Ends the modal run with `result`.
    void EndDialog(int result);
    // Applies the section's mask colour as a layered colour key (TRUE) or as a window region
    // (FALSE). -1 when the section uses no mask colour (nothing changes), else 0.
    int EnableLayeredColorKey(BOOL enable);
    // Lets the user resize the window by dragging its edges and grip (only when the section is
    // resizable). Window classes turn it on in their WM_CREATE handler.
    void EnableDragResize(BOOL enable);

    int GetSkinWindowID() const { return m_skinWindowId; }
    // The window's skin section as copied at creation (fresh when none was found).
    const SkinWindowRecord& WindowRecord() const;
    // The background bitmap's size: the window's minimum and design size.
    SIZE MinimumSize() const;
    // The controls the creation pass made, in creation order.
    const std::vector<SkinLayoutRecord>& LayoutRecords() const;
    // The resize zone at a client point (kZoneNone ... kZoneBottomRight) and the cursor it shows
    // (null: no change, the window is maximised).
    int ZoneAt(POINT client, HCURSOR* cursor = nullptr) const;
    BOOL IsModal() const;

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL PreTranslateMessage(MSG* msg) override;

protected:
    int m_skinWindowId = -1;
    CWnd* m_parent = nullptr;

    void OnPaint();
    LRESULT OnCanMoveChild(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    struct SkinState;

    int SetUpSkin();
    void ReleaseControls();
    void Relayout(int clientWidth, int clientHeight);
    void ApplyRegion(int width, int height);
    void ClampSize(int* width, int* height);
    void DragTo(POINT screen);
    void ClearDrag();

    std::unique_ptr<SkinState> m_state;
};

}  // namespace SkinKit
