// The creation pass of a skinned window: every control its skin section lists is made, in file
// order, by the creator of its section keyword (the control factory), and gets a layout record;
// the resize layout moves the controls by those records, and the release destroys them.
//
// Which thread calls: the UI thread, inside the window's WM_CREATE, WM_SIZE and WM_DESTROY.
#pragma once

#include "platform/ui/cwnd.h"
#include "skinui/skinkit/skin_layout.h"
#include "skinui/skinkit/skin_records.h"

#include <memory>
#include <string_view>
#include <vector>

namespace SkinKit {

class CSkinBaseWnd;

// The window's state bitmaps a creator cuts control images from; any may be null. The creators
// never free them.
struct SkinBackgrounds {
    HBITMAP normal = nullptr;
    HBITMAP highlight = nullptr;
    HBITMAP selected = nullptr;
    HBITMAP disabled = nullptr;
};

// What a creator made: the control object (its window created) and the GDI objects it made for
// the control that the control does not free itself (fonts); both go to the layout record.
struct CreatedControl {
    std::unique_ptr<CWnd> control;
    std::vector<HGDIOBJ> owned;
    explicit operator bool() const { return control != nullptr; }
};

using SkinCreator = CreatedControl (*)(const SkinControlRecord& record, CSkinBaseWnd* parent,
                                       const SkinBackgrounds& backgrounds);

// The 19 control keywords in the order the pass compares them.
const std::vector<std::u16string_view>& CreationKeywords();
// The creator of a section keyword (compared without regard to case); null for a keyword the
// pass does not know. Types whose controls this library does not make yet have a creator that
// makes none.
SkinCreator FindSkinCreator(std::u16string_view keyword);
// Gives a known keyword its creator (null: none again). For the types whose controls live in a
// library above this one (the HTML control, in the web panes' library), which installs its
// creator before a window with such a control is created. Unknown keywords are ignored.
void SetSkinCreator(std::u16string_view keyword, SkinCreator creator);

// Makes the window's controls and appends one layout record per control made: its design
// rectangle is the skin's Rect for a combo box (whose window is taller by its list) and the
// control's window rectangle in the window's client coordinates for every other type. Returns 1.
int CreateSkinControls(CSkinBaseWnd* window, const SkinWindowRecord& record, const SkinBackgrounds& backgrounds,
                       std::vector<SkinLayoutRecord>& layout);
// Places every control for a client area of clientWidth x clientHeight; a control moves only when
// the window answers WM_CAN_MOVE_CHILD with non-zero.
void LayoutSkinControls(CWnd* window, std::vector<SkinLayoutRecord>& layout, const LayoutFrame& frame, int clientWidth,
                        int clientHeight);
// Destroys every control's window, then frees what it used, and empties the list.
void ReleaseSkinControls(std::vector<SkinLayoutRecord>& layout);

}  // namespace SkinKit
