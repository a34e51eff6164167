/*
 * Turns a window's skin records into live controls and keeps them placed. CreateSkinControls looks
 * up each entry's keyword in one program-wide table, runs the creator found and appends a layout
 * record that takes over the control and its GDI objects. LayoutSkinControls later computes
 * positions from those records, and ReleaseSkinControls ends their life. SetSkinCreator changes
 * the shared table, so it affects only controls created afterwards, in whichever window.
 */
#include "skinui/skinkit/skin_create_pass.h"

#include "platform/base/text.h"
#include "skinui/skinkit/skin_base_wnd.h"
#include "skinui/skinkit/skin_factory.h"
#include "skinui/skinkit/skin_messages.h"

namespace SkinKit {

namespace {

// The keyword is a view, so its text must outlive the table; string literals do.
struct CreatorEntry {
    std::u16string_view keyword;
    SkinCreator creator;
};

// The keywords in the order they are compared, each with its creator.
std::vector<CreatorEntry>& Creators()
{
    // Built on the first call, so it is ready however early a caller needs it. HTMLCTRL starts
    // with the creator that makes nothing until SetSkinCreator replaces it.
    static std::vector<CreatorEntry> table = {
        {u"PUSHBUTTON", &CreatePushButton}, {u"CHECK", &CreateCheckBox},      {u"RADIO", &CreateRadioButton},
        {u"COMBOBOX", &CreateComboBox},     {u"EDIT", &CreateEdit},           {u"SLIDER", &CreateSlider},
        {u"STATIC", &CreateStatic},         {u"PROGRESS", &CreateProgress},   {u"SPIN", &CreateSpin},
        {u"HOTKEY", &CreateHotKey},         {u"IPADDRESS", &CreateIPAddress}, {u"SLIDEREX", &CreateSliderEx},
        {u"LISTCTRL", &CreateListCtrl},     {u"TREECTRL", &CreateTreeCtrl},   {u"SCROLLBAREX", &CreateScrollBarEx},
        {u"THUMBNAIL", &CreateThumbnail},   {u"TREELIST", &CreateTreeList},   {u"RICHEDIT", &CreateRichEdit},
        {u"HTMLCTRL", &CreateNone},
    };
    return table;
}

}  // namespace

const std::vector<std::u16string_view>& CreationKeywords()
{
    // Copied once; this stays correct because SetSkinCreator swaps creators and never adds or
    // renames a keyword.
    static const std::vector<std::u16string_view> keywords = [] {
        std::vector<std::u16string_view> out;
        for (const CreatorEntry& e : Creators()) out.push_back(e.keyword);
        return out;
    }();
    return keywords;
}

void SetSkinCreator(std::u16string_view keyword, SkinCreator creator)
{
    for (CreatorEntry& e : Creators()) {
        // Null is stored as CreateNone, so a null from FindSkinCreator keeps meaning an unknown
        // keyword.
        if (plat::EqualsNoCase(keyword, e.keyword)) e.creator = creator ? creator : &CreateNone;
    }
}

SkinCreator FindSkinCreator(std::u16string_view keyword)
{
    for (const CreatorEntry& e : Creators()) {
        if (plat::EqualsNoCase(keyword, e.keyword)) return e.creator;
    }
    return nullptr;
}

int CreateSkinControls(CSkinBaseWnd* window, const SkinWindowRecord& record, const SkinBackgrounds& backgrounds,
                       std::vector<SkinLayoutRecord>& layout)
{
    for (const std::shared_ptr<SkinControlEntry>& entry : record.controls) {
        // After the skin's release the entries have no record any more: nothing to make.
        if (!entry || !entry->record) continue;
        const SkinCreator creator = FindSkinCreator(entry->keyword);
        if (!creator) continue;
        CreatedControl made = creator(*entry->record, window, backgrounds);
        // Without a window no layout record is made, so nothing else would free the GDI objects
        // the creator handed over.
        if (!made.control || !made.control->GetSafeHwnd()) {
            for (HGDIOBJ object : made.owned) DeleteObject(object);
            continue;
        }
        RECT design = entry->record->rect;
        if (LayoutKindOf(entry->keyword) != LayoutKind::ComboBox) {
            // Replaces the skin's rectangle with the one the window really got, converted from
            // screen to client coordinates. Later layouts start from this value.
            made.control->GetWindowRect(&design);
            window->ScreenToClient(&design);
        }
        // A new control has everything still to paint (also when its window is shown before
        // the skinned window is: its first paint must not wait for a change of its own).
        made.control->Invalidate(TRUE);
        // The control moves into the record here, leaving made.control empty, so any call on it
        // must come before this line.
        SkinLayoutRecord item(std::move(made.control), design, entry->keyword);
        for (HGDIOBJ object : made.owned) item.Own(object);
        layout.push_back(std::move(item));
    }
    return 1;
}

void LayoutSkinControls(CWnd* window, std::vector<SkinLayoutRecord>& layout, const LayoutFrame& frame, int clientWidth,
                        int clientHeight)
{
    for (SkinLayoutRecord& item : layout) {
        // A control's window may have been destroyed on its own; its record stays in the list and
        // is skipped.
        const HWND control = item.Window();
        if (!control || !IsWindow(control)) continue;
        RECT now{};
        ::GetWindowRect(control, &now);
        // Computed from the design rectangle, not the current position, so repeated resizing does
        // not add up rounding errors. Only the height of the current rectangle is used, which is
        // why it can still be in screen coordinates.
        const RECT r =
            LayoutControlRect(item.DesignRect(), item.Kind(), frame, clientWidth, clientHeight, now.bottom - now.top);
        if (!window->SendMessage(WM_CAN_MOVE_CHILD, 0, reinterpret_cast<LPARAM>(control))) continue;
        // A control already in its place is left alone (no repaint of every control per step).
        window->ScreenToClient(&now);
        if (now.left == r.left && now.top == r.top && now.right == r.right && now.bottom == r.bottom) continue;
        ::MoveWindow(control, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
    }
}

void ReleaseSkinControls(std::vector<SkinLayoutRecord>& layout)
{
    for (SkinLayoutRecord& item : layout) item.Release();
    // With the list empty, a later layout or release call finds nothing to do.
    layout.clear();
}

}  // namespace SkinKit
