// The column header of the skinned list and of the tree list: a header control ("SysHeader32",
// usually the one a list view makes for itself, taken over with SubclassWindow) painted from skin
// bitmaps. The header background is the normal image stretched over the whole header; each column
// is its state image stretched over the column (pushed while pressed with the pointer on it,
// highlighted while pressed with the pointer elsewhere or while the pointer is on it with nothing
// pressed, disabled in a disabled header), with the separator image squeezed into the two pixels
// at its right edge, its caption and its bitmap (magenta shows what lies under it). Without a
// normal or a separator image the header paints as the plain header does.
//
// The header keeps a height of its own (kDefaultHeight at first): wherever its parent places it,
// it sits at the parent's top, that high, except inside a list view with LVS_NOCOLUMNHEADER,
// which keeps the height the list gives it. A divider dragged so that its column would reach past
// the header's right edge stops there, once the header has an owner.
//
// Before each column is drawn the parent is offered it (WM_CHILD_OWNER_DRAW with a
// DRAWITEMSTRUCT of type ODT_HEADER, the column as itemID); a non-zero answer means the parent
// drew it.
//
// The header owns its five images: SetBitmaps deletes each one it replaces, and the header's
// object deletes the rest when it goes (never earlier: the window may go before the object).
//
// Which thread calls: the UI thread.
#pragma once

#include "platform/ui/header_ctrl.h"

#include <memory>

namespace SkinKit {

// The height a header of `height` skin pixels has on the screen: height x screenDpi / skinDpi,
// truncated, when both resolutions are above 0; else `height` as it is. The result lies within
// 0..kMaxHeaderHeight.
int ScaleHeaderHeight(int height, int screenDpi, int skinDpi);
constexpr int kMaxHeaderHeight = 32767;

class CSkinHeaderCtrl : public CHeaderCtrl {
public:
    static constexpr int kDefaultHeight = 17;
    // Subtracted from the height where the layout rectangle's top is computed.
    static constexpr int kHeightOffset = 17;

    CSkinHeaderCtrl();
    ~CSkinHeaderCtrl() override;

    // Normal, highlight, pushed, disabled and separator images, in that order: each held image is
    // deleted and the new one (may be null) stored. 0.
    int SetBitmaps(HBITMAP normal, HBITMAP highlight, HBITMAP pushed, HBITMAP disabled, HBITMAP separator);
    // The five images held (out-arguments may be null).
    void GetBitmaps(HBITMAP* normal, HBITMAP* highlight, HBITMAP* pushed, HBITMAP* disabled, HBITMAP* separator) const;
    // Stores the height and places the header anew: asks for its layout in the parent's client
    // area, repaints the parent and moves the header there (inside a list without a column
    // header, as high as that layout says).
    void SetHeight(int height);
    int GetHeight() const;
    // The control that embeds the header (a list, a tree list); null when it stands alone.
    void SetOwner(CWnd* owner);
    CWnd* GetOwner() const;
    // The captions' colour (black at first) and font. Without a font of its own the header draws
    // its captions in the font of WM_SETFONT. The font stays the caller's.
    void SetTextColor(COLORREF colour);
    void SetTextFont(HFONT font);

    // Draws column `index` into `dc` (the header's picture).
    virtual void DrawItem(CDC* dc, int index);

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    void OnEndTrack(NMHDR* nm, LRESULT* result);
    DECLARE_MESSAGE_MAP()

private:
    struct State;
    int HitColumn(POINT point) const;
    void Paint();
    void TrackLeave();

    std::unique_ptr<State> m_state;
};

}  // namespace SkinKit
