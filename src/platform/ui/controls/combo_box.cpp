// The system combo box and its list (see combo_box.h). The combo is drawn on the layer's own
// widget; its edit is a child "Edit" window; its list is a "ComboLBox" window: a topmost popup
// for the drop-down kinds, a child below the edit for CBS_SIMPLE. While the popup list shows,
// Escape is its own: it closes the list before any window's pre-translation sees the key (a
// dialog page that keeps Escape from closing its dialog would otherwise keep the list open, and
// the member's next click would only close it).
//
// The layout of this file: the state of a combo and of its list, the items, geometry, opening and
// closing the list, the list's procedure, the combo's painting and procedure, registration.
#include "platform/ui/controls/combo_box.h"

#include "platform/ui/controls/control_support_internal.h"
#include "platform/ui/controls/system_classes.h"

#include <QApplication>
#include <QKeyEvent>
#include <QString>

#include <algorithm>
#include <string>
#include <vector>

namespace plat::ui::controls {
namespace {

// Runs a combo box as two window procedures that reach each other's state through window handles:
// the combo holds the items and the selection, the list holds its scroll position and highlighted
// row and reads the items through the combo. Mouse and key input on the combo leads to UserSelect,
// Drop, Choose or Close, which change the state, invalidate the windows and notify the parent;
// painting follows later from that state. A notification can run parent code that destroys the
// combo, so several paths fetch the state again before going on. The open popup list holds the
// mouse capture.
constexpr int kEdge = 2;        // the sunken edge around the closed box
constexpr int kFieldInset = 3;  // the edit / face field from the box's outer edge
constexpr int kWheelLines = 3;  // items the list scrolls per wheel notch
// Twice kFieldInset, so the field is exactly as high as CB_SETITEMHEIGHT asked: 20 gives a box of
// 26, less 3 above and 3 below.
constexpr int kFieldExtra = 6;  // closed box height = selection field height + this

struct ComboItem {
    std::u16string text;
    LPARAM data = 0;
};

// selection is -1 or a valid index into items. Painting indexes items with it after testing only
// for -1, so a change of items has to move or clear it, as AddItem and DeleteItem do.
struct ComboState : detail::ControlState {
    std::vector<ComboItem> items;
    int selection = -1;
    // Null for CBS_DROPDOWNLIST. Many handlers test this rather than the style to decide whether
    // the text is typed or comes from the selection.
    HWND edit = nullptr;
    HWND list = nullptr;
    // Drop does nothing when this is set and Close does nothing when it is clear, which keeps
    // nested calls from opening or closing twice.
    bool dropped = false;
    int listHeight = 0;   // the open list's height: as created, less the closed height
    int fieldHeight = 0;  // CB_SETITEMHEIGHT -1; 0: from the font
    int itemHeight = 0;   // CB_SETITEMHEIGHT 0; 0: from the font
    bool extendedUi = false;
    bool buttonPushed = false;
    bool focused = false;   // the focus is on the combo or its edit
    bool resizing = false;  // a size change of the combo's own
    // Set while SetEditText writes to the edit; EditCommand then ignores EN_UPDATE and EN_CHANGE,
    // which otherwise count as typing.
    bool settingEdit = false;
};

// top and hot are indexes into the combo's items, so whatever adds or removes items must adjust
// them too.
struct ListState : detail::ControlState {
    HWND combo = nullptr;
    int top = 0;                 // the first item shown
    // Can differ from the combo's selection: the mouse moving over an open list changes this
    // alone, until a release, Enter or a toggle chooses the row.
    int hot = -1;                // the item shown selected
    bool trackingPress = false;  // opened by a press on the combo that is still down
};

ComboState* Combo(HWND hwnd) { return StateOf<ComboState>(hwnd); }
ListState* List(HWND hwnd) { return StateOf<ListState>(hwnd); }
DWORD StyleOf(HWND hwnd) { return static_cast<DWORD>(GetWindowLongW(hwnd, GWL_STYLE)); }
// CBS_DROPDOWNLIST (3) contains the bits of CBS_SIMPLE (1) and CBS_DROPDOWN (2), so it serves as
// the mask. Compare the result by equality, not bit by bit.
DWORD Kind(HWND combo) { return StyleOf(combo) & CBS_DROPDOWNLIST; }
bool HasDropDown(HWND combo) { return Kind(combo) == CBS_DROPDOWN || Kind(combo) == CBS_DROPDOWNLIST; }
bool IsListKind(HWND combo) { return Kind(combo) == CBS_DROPDOWNLIST; }

QString Q(const std::u16string& s) { return QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size())); }
// A null pointer counts as empty text, so handlers can pass an lParam of 0.
std::u16string U(const char16_t* s) { return s ? std::u16string(s) : std::u16string(); }

bool EqualNoCase(const std::u16string& a, const std::u16string& b)
{
    return QString::compare(Q(a), Q(b), Qt::CaseInsensitive) == 0;
}
bool StartsNoCase(const std::u16string& text, const std::u16string& prefix)
{
    // An empty prefix matches any item; a caller that doesn't want that must test for it first, as
    // EditCommand does.
    return Q(text).startsWith(Q(prefix), Qt::CaseInsensitive);
}

// ---- geometry ----------------------------------------------------------------------------------
int ItemHeight(HWND combo, const ComboState& st)
{
    // One height serves all rows, which lets RowAt and VisibleRows work by plain division.
    return st.itemHeight > 0 ? st.itemHeight : LineHeight(FontOf(combo));
}

// The closed box: 13/8 of the font's line height, or the set field height and its frame.
int ClosedHeight(HWND combo, const ComboState& st)
{
    if (st.fieldHeight > 0) return st.fieldHeight + kFieldExtra;
    // A line height of 16 gives 16 * 13 / 8 = 26. Multiplying first keeps the fraction from being
    // lost in the integer division.
    return LineHeight(FontOf(combo)) * 13 / 8;
}

// In client coordinates. Without a drop-down the height counts as 0, so top and bottom are both 2
// and no point can hit the button.
RECT ButtonRect(HWND combo, const ComboState& st)
{
    const RECT c = ClientRect(combo);
    const int h = HasDropDown(combo) ? std::min<int>(c.bottom, ClosedHeight(combo, st)) : 0;
    const int w = GetSystemMetrics(SM_CXVSCROLL);
    // A client width of 100 and a scroll bar width of 17 put the button from x 81 to 98. The
    // clamps keep right from falling below left in a very narrow combo.
    return RECT{std::max<LONG>(kEdge, c.right - kEdge - w), kEdge, std::max<LONG>(kEdge, c.right - kEdge),
                std::max(kEdge, h - kEdge)};
}

// The edit of CBS_DROPDOWN and CBS_SIMPLE, and the face text of CBS_DROPDOWNLIST.
RECT FieldRect(HWND combo, const ComboState& st)
{
    const RECT c = ClientRect(combo);
    const int h = std::min<int>(c.bottom, ClosedHeight(combo, st));
    // The field ends where the arrow button begins; without a button it keeps the same inset as on
    // the left.
    const LONG right = HasDropDown(combo) ? ButtonRect(combo, st).left : c.right - kFieldInset;
    return RECT{kFieldInset, kFieldInset, std::max<LONG>(kFieldInset, right), std::max(kFieldInset, h - kFieldInset)};
}

// A popup list isn't placed here, since Drop positions it at each opening. The list of CBS_SIMPLE
// gets what is left under the closed box: 150 less 26 is 124.
void LayoutChildren(HWND combo, ComboState& st)
{
    const RECT f = FieldRect(combo, st);
    if (st.edit) MoveWindow(st.edit, f.left, f.top, f.right - f.left, f.bottom - f.top, TRUE);
    if (st.list && Kind(combo) == CBS_SIMPLE) {
        const RECT c = ClientRect(combo);
        const int top = ClosedHeight(combo, st);
        MoveWindow(st.list, 0, top, c.right, std::max<LONG>(0, c.bottom - top), TRUE);
    }
}

// A size of the combo's own making (the closed height after a font change).
void ResizeClosed(HWND combo, ComboState& st)
{
    // CBS_SIMPLE keeps its full height, because its list lies inside the combo's own area.
    if (!HasDropDown(combo)) return;
    RECT wr{};
    GetWindowRect(combo, &wr);
    // Makes WM_WINDOWPOSCHANGING let this size through instead of reading it as a box with its
    // open list.
    st.resizing = true;
    SetWindowPos(combo, nullptr, 0, 0, wr.right - wr.left, ClosedHeight(combo, st),
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    if (ComboState* again = Combo(combo)) again->resizing = false;
}

// ---- the list's rows ------------------------------------------------------------------------------
int VisibleRows(HWND list, int itemHeight)
{
    const RECT c = ClientRect(list);
    // Counts whole rows: a height of 50 with rows of 16 gives 3. The result is at least 1, so
    // scrolling still works in a list too small for one row.
    return std::max(1, static_cast<int>(c.bottom) / std::max(1, itemHeight));
}

// To be called after a change of item count, row height, list size or top: it pulls top back into
// range before it sets the scroll bar.
void UpdateListBar(HWND list)
{
    ListState* ls = List(list);
    ComboState* st = ls ? Combo(ls->combo) : nullptr;
    if (!st) return;
    const int count = static_cast<int>(st->items.size());
    const int rows = VisibleRows(list, ItemHeight(ls->combo, *st));
    // With 10 items and 4 rows the largest top is 6, so the last page is full. The range 0 to 9
    // with a page of 4 lets the thumb reach the same 6.
    ls->top = std::clamp(ls->top, 0, std::max(0, count - rows));
    SCROLLINFO si{sizeof(SCROLLINFO),
                  SIF_RANGE | SIF_PAGE | SIF_POS,
                  0,
                  std::max(0, count - 1),
                  static_cast<UINT>(rows),
                  ls->top,
                  0};
    // Keeps the bar visible but disabled when all items fit, where it would otherwise disappear.
    if (StyleOf(ls->combo) & CBS_DISABLENOSCROLL) si.fMask |= SIF_DISABLENOSCROLL;
    SetScrollInfo(list, SB_VERT, &si, TRUE);
}

// Scrolls no further than needed to bring the row into view; a negative index leaves the position
// alone.
void ShowRow(HWND list, int index)
{
    ListState* ls = List(list);
    ComboState* st = ls ? Combo(ls->combo) : nullptr;
    if (!st || index < 0) return;
    const int rows = VisibleRows(list, ItemHeight(ls->combo, *st));
    if (index < ls->top) ls->top = index;
    // With top 3 and 4 rows, items 3 to 6 show; asking for 9 makes top 9 - 4 + 1 = 6, with item 9
    // as the last row.
    if (index >= ls->top + rows) ls->top = index - rows + 1;
    UpdateListBar(list);
    InvalidateRect(list, nullptr, FALSE);
}

void SetHot(HWND list, int index)
{
    ListState* ls = List(list);
    // An unchanged row returns early, so mouse moves within one row cause no repaint. An index of
    // -1 clears the highlight.
    if (!ls || ls->hot == index) return;
    ls->hot = index;
    InvalidateRect(list, nullptr, FALSE);
}

int RowAt(HWND list, POINT p)
{
    ListState* ls = List(list);
    ComboState* st = ls ? Combo(ls->combo) : nullptr;
    if (!st) return -1;
    const RECT c = ClientRect(list);
    if (p.x < 0 || p.y < 0 || p.x >= c.right || p.y >= c.bottom) return -1;
    // A y of 35 with rows of 16 and top 3 gives 3 + 2 = 5. Blank space below the last item gives
    // -1, like a point outside.
    const int row = ls->top + p.y / std::max(1, ItemHeight(ls->combo, *st));
    return row < static_cast<int>(st->items.size()) ? row : -1;
}

// ---- selection and notifications -----------------------------------------------------------------
void SetEditText(HWND combo, ComboState& st, const std::u16string& text)
{
    if (!st.edit) return;
    // Without this the edit's EN_CHANGE would be taken for typing: EditCommand would look up the
    // first item with this text, so selecting the second of two equal items would end on the
    // first, and the parent would get CBN_EDITCHANGE.
    st.settingEdit = true;
    SetWindowTextW(st.edit, text.c_str());
    if (ComboState* again = Combo(combo)) {
        again->settingEdit = false;
        // Selects the whole text, so the next typed character replaces it.
        if (again->edit) SendMessageW(again->edit, EM_SETSEL, 0, -1);
    }
}

// Makes `index` (-1: none) the selection, shown in the edit or on the face and in the list.
void Select(HWND combo, ComboState& st, int index)
{
    // An index out of range means no selection here, not an error; CB_SETCURSEL, which has to
    // report one, checks for itself.
    if (index < -1 || index >= static_cast<int>(st.items.size())) index = -1;
    st.selection = index;
    SetEditText(combo, st, index >= 0 ? st.items[static_cast<std::size_t>(index)].text : std::u16string());
    // The highlight follows the selection even while the list is hidden.
    if (st.list && IsWindow(st.list)) {
        SetHot(st.list, index);
        ShowRow(st.list, index);
    }
    InvalidateRect(combo, nullptr, FALSE);
}

// A selection made by the user: CBN_SELCHANGE when it changed.
void UserSelect(HWND combo, int index)
{
    ComboState* st = Combo(combo);
    // Choosing the selected item again is no change and sends nothing. Negative indexes are
    // ignored, so this path can't clear the selection.
    if (!st || index < 0 || index >= static_cast<int>(st->items.size()) || index == st->selection) return;
    Select(combo, *st, index);
    // Select sends no notification itself, which keeps CB_SETCURSEL and CB_SELECTSTRING silent.
    NotifyParent(combo, CBN_SELCHANGE);
}

// ---- opening and closing the list -------------------------------------------------------------------
void Close(HWND combo, bool choice)
{
    ComboState* st = Combo(combo);
    if (!st || !st->dropped) return;
    // Cleared before the first notification, so a handler that closes again, or the
    // WM_CAPTURECHANGED caused by the release below, finds nothing open.
    st->dropped = false;
    st->buttonPushed = false;
    // choice picks the notification and nothing else. The selection isn't touched here, so a
    // caller that chooses an item must do it first, as Choose does.
    NotifyParent(combo, choice ? CBN_SELENDOK : CBN_SELENDCANCEL);
    st = Combo(combo);
    if (!st) return;
    if (ListState* ls = List(st->list)) ls->trackingPress = false;
    // Released only if the list still holds it, so a capture that another window has taken is left
    // alone.
    if (GetCapture() == st->list) ReleaseCapture();
    if (IsWindow(st->list)) ShowWindow(st->list, SW_HIDE);
    InvalidateRect(combo, nullptr, FALSE);
    NotifyParent(combo, CBN_CLOSEUP);
}

// The order gives the parent CBN_SELCHANGE, then CBN_SELENDOK, then CBN_CLOSEUP. An unchanged or
// invalid index skips the first but still closes as a choice.
void Choose(HWND combo, int index)
{
    UserSelect(combo, index);
    Close(combo, true);
}

void Drop(HWND combo)
{
    ComboState* st = Combo(combo);
    if (!st || st->dropped || !HasDropDown(combo) || !IsWindow(st->list)) return;
    // Sent before the items are counted, so a parent can fill the combo on demand and the height
    // below allows for the new items.
    NotifyParent(combo, CBN_DROPDOWN);
    st = Combo(combo);
    if (!st || !IsWindow(st->list)) return;
    RECT wr{};
    GetWindowRect(combo, &wr);
    const int itemH = ItemHeight(combo, *st);
    const int count = static_cast<int>(st->items.size());
    const int frame = 2;  // the list's one-pixel border
    // With rows of 16 and listHeight 100, 3 items give 3 * 16 + 2 = 50 and 20 items give 100. An
    // empty list still gets one row, 18.
    int height = std::min(std::max(st->listHeight, itemH + frame), std::max(1, count) * itemH + frame);
    height = std::max(height, itemH + frame);
    RECT work{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    int y = wr.bottom;
    // Goes above the combo only if it would pass the bottom of the work area and fits whole above;
    // otherwise it stays below.
    if (y + height > work.bottom && wr.top - height >= work.top) y = wr.top - height;
    ListState* ls = List(st->list);
    if (!ls) return;
    ls->hot = st->selection;
    // Asks for the selection as the first row; UpdateListBar then avoids blank rows at the end, so
    // item 9 of 10 with 4 rows shows from top 6.
    ls->top = std::max(0, st->selection);
    // Set before the list is shown and takes the capture, because its handlers and the Escape
    // filter act only on an open list.
    st->dropped = true;
    SetWindowPos(st->list, HWND_TOPMOST, wr.left, y, wr.right - wr.left, height, SWP_SHOWWINDOW | SWP_NOACTIVATE);
    // Needed besides ShowRow, which returns at once when nothing is selected.
    UpdateListBar(st->list);
    ShowRow(st->list, st->selection);
    // Brings presses outside the list to ListPress, which closes the list on them. It also brings
    // the release of the press that opened it.
    SetCapture(st->list);
    InvalidateRect(combo, nullptr, FALSE);
}

void Toggle(HWND combo)
{
    ComboState* st = Combo(combo);
    if (!st) return;
    if (st->dropped) {
        const ListState* ls = List(st->list);
        // Toggling an open list shut counts as a choice of the highlighted row. Without one the
        // selection is passed, which UserSelect ignores as unchanged.
        Choose(combo, ls && ls->hot >= 0 ? ls->hot : st->selection);
    } else {
        Drop(combo);
    }
}

// ---- the list's procedure ----------------------------------------------------------------------------
void PaintList(HWND list, HDC dc)
{
    ListState* ls = List(list);
    ComboState* st = ls ? Combo(ls->combo) : nullptr;
    if (!st || !dc) return;
    const int saved = SaveDC(dc);
    SelectObject(dc, FontOf(ls->combo));
    const RECT c = ClientRect(list);
    // The list asks its colours of the combo, which asks its own parent.
    HBRUSH back = reinterpret_cast<HBRUSH>(
        SendMessageW(ls->combo, WM_CTLCOLORLISTBOX, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(list)));
    // The brush is an answer from the parent's code, so a null or dead one is replaced by the
    // system's window colour.
    if (!back || !IsLiveUiObject(back)) back = GetSysColorBrush(COLOR_WINDOW);
    // Read after the message, since the parent sets the text colour on this dc while it answers.
    const COLORREF text = GetTextColor(dc);
    // WM_ERASEBKGND answers 1 without drawing, so this fill has to cover the whole client area,
    // including the space below the last row.
    FillRect(dc, &c, back);
    SetBkMode(dc, TRANSPARENT);
    const int itemH = ItemHeight(ls->combo, *st);
    // Runs on while a row starts inside the client area, so a cut-off last row is drawn too: a
    // height of 50 with rows of 16 draws 4, though VisibleRows counts 3.
    for (int i = ls->top, y = 0; i < static_cast<int>(st->items.size()) && y < c.bottom; ++i, y += itemH) {
        RECT row{0, y, c.right, y + itemH};
        if (i == ls->hot) {
            FillRect(dc, &row, GetSysColorBrush(COLOR_HIGHLIGHT));
            SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
        } else {
            // Puts the parent's colour back after a highlighted row.
            SetTextColor(dc, text);
        }
        RECT t{row.left + 2, row.top, row.right - 2, row.bottom};
        const std::u16string& s = st->items[static_cast<std::size_t>(i)].text;
        DrawTextW(dc, s.c_str(), static_cast<int>(s.size()), &t, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    }
    RestoreDC(dc, saved);
}

void ScrollList(HWND list, int top)
{
    ListState* ls = List(list);
    if (!ls) return;
    // The lower limit is applied here and the upper one in UpdateListBar, so callers may pass
    // values past either end, as SB_BOTTOM does with the item count.
    ls->top = std::max(0, top);
    UpdateListBar(list);
    InvalidateRect(list, nullptr, FALSE);
}

bool InsideWindow(HWND hwnd, POINT screen)
{
    RECT r{};
    GetWindowRect(hwnd, &r);
    return screen.x >= r.left && screen.x < r.right && screen.y >= r.top && screen.y < r.bottom;
}

// A press while the list is open and holds the capture: on an item it waits for the release,
// on the list's own scroll bar it scrolls, anywhere else it closes the list without a choice.
void ListPress(HWND list, ListState* ls, LPARAM lp)
{
    // The capture can bring points outside the client area, so both coordinates may be negative.
    const POINT p{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
    POINT screen = p;
    ClientToScreen(list, &screen);
    const RECT c = ClientRect(list);
    if (p.x >= 0 && p.y >= 0 && p.x < c.right && p.y < c.bottom) {
        // A press on blank space below the items clears the highlight, as RowAt gives -1 there.
        SetHot(list, RowAt(list, p));
        return;
    }
    if (InsideWindow(list, screen)) {
        // Under the capture a press on the scroll bar arrives as a client press, so the hit test
        // is asked for and the non-client press sent by hand. A press elsewhere on the frame is
        // swallowed and the list stays open.
        const LRESULT hit = SendMessageW(list, WM_NCHITTEST, 0, MAKELPARAM(screen.x, screen.y));
        if (hit == HTVSCROLL) SendMessageW(list, WM_NCLBUTTONDOWN, HTVSCROLL, MAKELPARAM(screen.x, screen.y));
        return;
    }
    Close(ls->combo, false);
}

LRESULT ListProc(HWND list, UINT msg, WPARAM wp, LPARAM lp)
{
    detail::Window* w = detail::Find(list);
    if (!w) return 0;
    if (!w->control) {
        // Made on the window's first message. The combo's handle comes from the last argument that
        // Create gives CreateWindowExW.
        auto ls = std::make_unique<ListState>();
        if (msg == WM_NCCREATE || msg == WM_CREATE) {
            const auto* cs = reinterpret_cast<const CREATESTRUCTW*>(lp);
            ls->combo = cs ? static_cast<HWND>(cs->lpCreateParams) : nullptr;
        }
        w->control = std::move(ls);
    }
    ListState* ls = List(list);
    // A popup highlights on the move and chooses on the release; the child list of CBS_SIMPLE
    // selects on the press.
    const bool popup = !(StyleOf(list) & WS_CHILD);
    switch (msg) {
    case WM_PAINT: return PaintControl(list, &PaintList);
    case WM_ERASEBKGND: return 1;
    // Keeps a press from activating the list, so the keyboard focus stays with the combo or its
    // edit.
    case WM_MOUSEACTIVATE: return MA_NOACTIVATE;
    case WM_MOUSEMOVE: {
        const int row = RowAt(list, POINT{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)});
        // Moving off the items keeps the last highlight, so Enter can still choose that row.
        if (popup && row >= 0) SetHot(list, row);
        return 0;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        if (popup) {
            ListPress(list, ls, lp);
        } else {
            // The combo handles the keys, so it gets the focus; if it has an edit it passes the
            // focus on.
            SetFocus(ls->combo);
            const int row = RowAt(list, POINT{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)});
            if (row >= 0) UserSelect(ls->combo, row);
            if (msg == WM_LBUTTONDBLCLK && row >= 0) NotifyParent(ls->combo, CBN_DBLCLK);
        }
        return 0;
    case WM_LBUTTONUP: {
        if (!popup) return 0;
        ComboState* st = Combo(ls->combo);
        if (!st || !st->dropped) return 0;
        ls->trackingPress = false;
        // The combo showed its button pushed, but the list has the capture, so the release that
        // raises the button arrives here.
        if (st->buttonPushed) {
            st->buttonPushed = false;
            InvalidateRect(ls->combo, nullptr, FALSE);
        }
        const int row = RowAt(list, POINT{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)});
        // A release on an item chooses it; anywhere else (where the press opened the list) the
        // list stays open.
        if (row >= 0) Choose(ls->combo, row);
        return 0;
    }
    case WM_MOUSEWHEEL: {
        const int notches = GET_WHEEL_DELTA_WPARAM(wp) / WHEEL_DELTA;
        // A notch away from the user is positive and scrolls up: top 10 becomes 7. The other way
        // gives 13, limited by the item count.
        ScrollList(list, ls->top - notches * kWheelLines);
        return 0;
    }
    case WM_VSCROLL: {
        ComboState* st = Combo(ls->combo);
        if (!st) return 0;
        const int rows = VisibleRows(list, ItemHeight(ls->combo, *st));
        switch (LOWORD(wp)) {
        case SB_LINEUP: ScrollList(list, ls->top - 1); break;
        case SB_LINEDOWN: ScrollList(list, ls->top + 1); break;
        case SB_PAGEUP: ScrollList(list, ls->top - rows); break;
        case SB_PAGEDOWN: ScrollList(list, ls->top + rows); break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION: ScrollList(list, HIWORD(wp)); break;
        case SB_TOP: ScrollList(list, 0); break;
        case SB_BOTTOM: ScrollList(list, static_cast<int>(st->items.size())); break;
        default: break;
        }
        return 0;
    }
    case WM_CAPTURECHANGED:
        // Someone else took the mouse: the list closes.
        if (popup && reinterpret_cast<HWND>(lp) != list) {
            // When Close itself releases the capture, dropped is already false, so the list isn't
            // closed a second time.
            if (ComboState* st = Combo(ls->combo); st && st->dropped) Close(ls->combo, false);
        }
        return 0;
    // A new size changes the number of visible rows and with it the largest top.
    case WM_SIZE: UpdateListBar(list); return 0;
    default: return DefWindowProcW(list, msg, wp, lp);
    }
}

// ---- the combo's painting ----------------------------------------------------------------------------
void PaintArrowButton(HDC dc, const RECT& r, bool pushed, bool enabled)
{
    const int w = r.right - r.left;
    const int h = r.bottom - r.top;
    if (w <= 0 || h <= 0) return;
    FillSolidRect(dc, &r, GetSysColor(COLOR_BTNFACE));
    if (pushed) {
        Draw3dRect(dc, r.left, r.top, w, h, GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNSHADOW));
    } else {
        Draw3dRect(dc, r.left, r.top, w, h, GetSysColor(COLOR_3DLIGHT), GetSysColor(COLOR_3DDKSHADOW));
        Draw3dRect(dc, r.left + 1, r.top + 1, w - 2, h - 2, GetSysColor(COLOR_BTNHIGHLIGHT),
                   GetSysColor(COLOR_BTNSHADOW));
    }
    // A pushed button moves its arrow one pixel right and down.
    const int cx = r.left + w / 2 + (pushed ? 1 : 0);
    const int cy = r.top + h / 2 + (pushed ? 1 : 0);
    const COLORREF c = GetSysColor(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT);
    // Four one-pixel lines, 7, 5, 3 and 1 pixels wide and centred on cx, form the downward arrow.
    for (int i = 0; i < 4; ++i) {
        RECT line{cx - 3 + i, cy - 1 + i, cx + 4 - i, cy + i};
        FillSolidRect(dc, &line, c);
    }
}

// Draws the closed box alone: an edit draws its own text, and below the box of CBS_SIMPLE lies the
// list.
void PaintCombo(HWND combo, HDC dc)
{
    ComboState* st = Combo(combo);
    if (!st || !dc) return;
    const int saved = SaveDC(dc);
    SelectObject(dc, FontOf(combo));
    const RECT c = ClientRect(combo);
    const int closed = std::min<int>(c.bottom, ClosedHeight(combo, *st));
    const bool enabled = IsWindowEnabled(combo);
    // The field's colours are the edit's: asked of the combo's parent.
    HBRUSH back =
        AskColours(combo, enabled ? WM_CTLCOLOREDIT : WM_CTLCOLORSTATIC, dc, enabled ? COLOR_WINDOW : COLOR_BTNFACE);
    const COLORREF text = GetTextColor(dc);
    RECT inside{kEdge, kEdge, c.right - kEdge, closed - kEdge};
    FillRect(dc, &inside, back);
    // Two nested one-pixel frames fill the border of kEdge pixels that the background fill left
    // out.
    Draw3dRect(dc, 0, 0, c.right, closed, GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNHIGHLIGHT));
    Draw3dRect(dc, 1, 1, c.right - 2, closed - 2, GetSysColor(COLOR_3DDKSHADOW), GetSysColor(COLOR_3DLIGHT));
    if (HasDropDown(combo)) PaintArrowButton(dc, ButtonRect(combo, *st), st->buttonPushed, enabled);
    if (IsListKind(combo)) {
        const RECT field = FieldRect(combo, *st);
        // While the list is open the highlight belongs to its row, so the face is drawn plain.
        const bool focus = st->focused && !st->dropped && enabled;
        if (focus) {
            FillRect(dc, &field, GetSysColorBrush(COLOR_HIGHLIGHT));
            SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
        } else {
            SetTextColor(dc, enabled ? text : GetSysColor(COLOR_GRAYTEXT));
        }
        SetBkMode(dc, TRANSPARENT);
        if (st->selection >= 0) {
            const std::u16string& s = st->items[static_cast<std::size_t>(st->selection)].text;
            RECT t{field.left + 1, field.top, field.right - 1, field.bottom};
            DrawTextW(dc, s.c_str(), static_cast<int>(s.size()), &t, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
        }
        if (focus) DrawFocusRect(dc, &field);
    }
    RestoreDC(dc, saved);
}

// ---- the combo's messages -------------------------------------------------------------------------------
LRESULT Create(HWND combo, ComboState& st, const CREATESTRUCTW* cs)
{
    const DWORD style = cs ? static_cast<DWORD>(cs->style) : StyleOf(combo);
    const int closed = ClosedHeight(combo, st);
    // Taken from the requested height before ResizeClosed shrinks the window: 200 with a closed
    // height of 26 leaves 174 for the list.
    st.listHeight = std::max(0, (cs ? cs->cy : 0) - closed);
    if (Kind(combo) != CBS_DROPDOWNLIST) {
        DWORD es = WS_CHILD | WS_VISIBLE;
        if (style & CBS_AUTOHSCROLL) es |= ES_AUTOHSCROLL;
        if (style & CBS_UPPERCASE) es |= ES_UPPERCASE;
        if (style & CBS_LOWERCASE) es |= ES_LOWERCASE;
        // Copied at creation; later changes reach the edit through WM_ENABLE.
        if (style & WS_DISABLED) es |= WS_DISABLED;
        const RECT f = FieldRect(combo, st);
        st.edit = CreateWindowExW(0, u"Edit", u"", es, f.left, f.top, f.right - f.left, f.bottom - f.top, combo,
                                  reinterpret_cast<HMENU>(static_cast<std::intptr_t>(kComboEditId)), nullptr, nullptr);
        // A result of -1 for WM_CREATE makes the creation of the combo fail, so none is left
        // without its edit or list.
        if (!st.edit) return -1;
    }
    ComboState* again = Combo(combo);
    if (!again) return -1;
    if (Kind(combo) == CBS_SIMPLE || Kind(combo) == 0) {
        again->list = CreateWindowExW(0, u"ComboLBox", nullptr, WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL, 0, 0, 0,
                                      0, combo, nullptr, nullptr, combo);
    } else {
        // Created hidden and without a size; Drop gives it both place and size when it opens.
        again->list = CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, u"ComboLBox", nullptr, WS_POPUP | WS_BORDER, 0,
                                      0, 0, 0, combo, nullptr, nullptr, combo);
    }
    again = Combo(combo);
    if (!again || !again->list) return -1;
    ResizeClosed(combo, *again);
    // ResizeClosed does nothing for CBS_SIMPLE, so its edit and list get their places from this
    // call.
    if ((again = Combo(combo))) LayoutChildren(combo, *again);
    return 0;
}

LRESULT AddItem(HWND combo, ComboState& st, int at, std::u16string text, bool sorted)
{
    const DWORD style = StyleOf(combo);
    // Changed before the sorted search, so the place is found for the text as it will be stored.
    if (style & CBS_UPPERCASE) text = Q(text).toUpper().toStdU16String();
    if (style & CBS_LOWERCASE) text = Q(text).toLower().toStdU16String();
    const int count = static_cast<int>(st.items.size());
    if (sorted) {
        // Goes before the first greater item, so equal texts keep their order of adding: "B" added
        // to a, b, c lands at 2. The search expects the items to be in order already.
        at = count;
        for (int i = 0; i < count; ++i) {
            if (QString::compare(Q(st.items[static_cast<std::size_t>(i)].text), Q(text), Qt::CaseInsensitive) > 0) {
                at = i;
                break;
            }
        }
    } else if (at < 0) {
        // A negative position appends; an unsorted CB_ADDSTRING and CB_INSERTSTRING with -1 both
        // come this way.
        at = count;
    } else if (at > count) {
        return CB_ERR;
    }
    st.items.insert(st.items.begin() + at, ComboItem{std::move(text), 0});
    // Keeps the same item selected: with 2 selected, an insert at 1 makes it 3. No selection, -1,
    // stays as it is.
    if (st.selection >= at) ++st.selection;
    if (st.list) {
        if (ListState* ls = List(st.list); ls && ls->hot >= at) ++ls->hot;
        UpdateListBar(st.list);
        InvalidateRect(st.list, nullptr, FALSE);
    }
    return at;
}

LRESULT DeleteItem(HWND combo, ComboState& st, int index)
{
    if (index < 0 || index >= static_cast<int>(st.items.size())) return CB_ERR;
    st.items.erase(st.items.begin() + index);
    if (st.selection == index) {
        // The edit's text is left as it is, and the parent isn't notified.
        st.selection = -1;
        InvalidateRect(combo, nullptr, FALSE);
    } else if (st.selection > index) {
        --st.selection;
    }
    if (st.list) {
        if (ListState* ls = List(st.list)) {
            if (ls->hot == index) ls->hot = -1;
            if (ls->hot > index) --ls->hot;
        }
        UpdateListBar(st.list);
        InvalidateRect(st.list, nullptr, FALSE);
    }
    return static_cast<LRESULT>(st.items.size());
}

// The search of CB_FIND...: from the item after `start` to the end, then from the first.
LRESULT Find(const ComboState& st, int start, const std::u16string& text, bool exact)
{
    const int count = static_cast<int>(st.items.size());
    if (count == 0) return CB_ERR;
    // An invalid start searches from 0. The start item itself is tried last: 4 items and start 1
    // give the order 2, 3, 0, 1. A start on the last item makes first equal count, which the
    // modulo below turns into 0.
    const int first = (start < 0 || start >= count) ? 0 : start + 1;
    for (int k = 0; k < count; ++k) {
        const int i = (first + k) % count;
        const std::u16string& item = st.items[static_cast<std::size_t>(i)].text;
        if (exact ? EqualNoCase(item, text) : StartsNoCase(item, text)) return i;
    }
    return CB_ERR;
}

LRESULT CopyText(const std::u16string& text, WPARAM capacity, LPARAM buffer)
{
    if (!buffer || capacity == 0) return 0;
    auto* out = reinterpret_cast<char16_t*>(buffer);
    // The capacity includes the closing zero: "Hello" with a capacity of 4 becomes "Hel" and the
    // result is 3.
    const std::size_t n = std::min<std::size_t>(text.size(), capacity - 1);
    std::copy(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(n), out);
    out[n] = 0;
    return static_cast<LRESULT>(n);
}

std::u16string ShownText(const ComboState& st)
{
    // With an edit its text counts, even if it matches no item.
    if (st.edit) return TextOf(st.edit);
    return st.selection >= 0 ? st.items[static_cast<std::size_t>(st.selection)].text : std::u16string();
}

bool IsOwnWindow(HWND combo, HWND h)
{
    ComboState* st = Combo(combo);
    // The popup list is no child of the combo, so it is compared separately.
    return h && (h == combo || IsChild(combo, h) || (st && h == st->list));
}

void FocusGained(HWND combo, ComboState& st)
{
    // The focus can reach the combo and its edit in turn; the flag lets the parent hear
    // CBN_SETFOCUS once until FocusLost clears it.
    if (st.focused) return;
    st.focused = true;
    InvalidateRect(combo, nullptr, FALSE);
    NotifyParent(combo, CBN_SETFOCUS);
}

void FocusLost(HWND combo, HWND next)
{
    ComboState* st = Combo(combo);
    if (!st || IsOwnWindow(combo, next)) return;
    // Closing first gives the parent CBN_SELENDCANCEL and CBN_CLOSEUP before CBN_KILLFOCUS.
    Close(combo, false);
    st = Combo(combo);
    if (!st || !st->focused) return;
    st->focused = false;
    InvalidateRect(combo, nullptr, FALSE);
    NotifyParent(combo, CBN_KILLFOCUS);
}

// The keys of the combo (and those its edit passes on).
void Key(HWND combo, ComboState& st, WPARAM vk, bool alt)
{
    const int count = static_cast<int>(st.items.size());
    const ListState* ls = List(st.list);
    // A closed list counts as one row, so Page Up and Page Down move by 1; an open one with 8 rows
    // moves by 7, keeping one row in common.
    const int rows = st.dropped && ls ? VisibleRows(st.list, ItemHeight(combo, st)) : 1;
    // With the list open, movement starts from the highlight, which the mouse may have taken away
    // from the selection.
    const int from = st.dropped && ls && ls->hot >= 0 ? ls->hot : st.selection;
    auto moveTo = [&](int index) {
        // At either end the clamp gives the same item again, which UserSelect ignores. The count
        // test keeps the upper limit from being -1.
        if (count > 0) UserSelect(combo, std::clamp(index, 0, count - 1));
    };
    if (alt && (vk == VK_DOWN || vk == VK_UP)) {
        Toggle(combo);
        return;
    }
    switch (vk) {
    case VK_F4:
        // In the extended interface F4 does nothing, and Down opens a closed list instead of
        // moving the selection.
        if (!st.extendedUi) Toggle(combo);
        return;
    case VK_ESCAPE: Close(combo, false); return;
    case VK_RETURN:
        // With nothing highlighted or selected, from is -1 and the list closes without a
        // CBN_SELCHANGE.
        if (st.dropped) Choose(combo, from);
        return;
    case VK_DOWN:
        if (st.extendedUi && !st.dropped) {
            Drop(combo);
            return;
        }
        moveTo(from < 0 ? 0 : from + 1);
        return;
    case VK_UP: moveTo(from < 0 ? 0 : from - 1); return;
    case VK_NEXT: moveTo(from < 0 ? 0 : from + std::max(1, rows - 1)); return;
    case VK_PRIOR: moveTo(from - std::max(1, rows - 1)); return;
    case VK_HOME:
        // With an edit and a closed list, Home and End don't move the selection; in an edit they
        // are caret keys.
        if (IsListKind(combo) || st.dropped) moveTo(0);
        return;
    case VK_END:
        if (IsListKind(combo) || st.dropped) moveTo(count - 1);
        return;
    default: return;
    }
}

// The edit's notifications reach the combo as its parent.
void EditCommand(HWND combo, ComboState& st, WORD code)
{
    switch (code) {
    case EN_UPDATE:
        if (!st.settingEdit) NotifyParent(combo, CBN_EDITUPDATE);
        return;
    case EN_CHANGE: {
        if (st.settingEdit) return;
        const std::u16string text = TextOf(st.edit);
        // Typing moves the selection to the first item equal to the whole text. CB_ERR is -1, so a
        // failed search also stores "no selection".
        const LRESULT match = Find(st, -1, text, true);
        st.selection = static_cast<int>(match);
        if (st.dropped) {
            // Any item starts with an empty text, so without this test clearing the edit would
            // highlight the first row.
            const LRESULT prefix = text.empty() ? CB_ERR : Find(st, -1, text, false);
            SetHot(st.list, static_cast<int>(prefix));
            ShowRow(st.list, static_cast<int>(prefix));
        }
        NotifyParent(combo, CBN_EDITCHANGE);
        return;
    }
    case EN_SETFOCUS: FocusGained(combo, st); return;
    // The notification doesn't name the window that gets the focus, so it is asked for; a move to
    // the combo or its list is then not counted as a loss.
    case EN_KILLFOCUS: FocusLost(combo, GetFocus()); return;
    default: return;
    }
}

LRESULT ComboProc(HWND combo, UINT msg, WPARAM wp, LPARAM lp)
{
    detail::Window* w = detail::Find(combo);
    if (!w) return 0;
    // Made on the first message, so messages that come before WM_CREATE find a state too.
    if (!w->control) w->control = std::make_unique<ComboState>();
    ComboState* st = Combo(combo);
    if (!st) return DefWindowProcW(combo, msg, wp, lp);
    switch (msg) {
    case WM_CREATE: return Create(combo, *st, reinterpret_cast<const CREATESTRUCTW*>(lp));
    case WM_DESTROY:
        // A child list is destroyed along with the combo by the platform; the popup has to be
        // destroyed here.
        if (IsWindow(st->list) && !(StyleOf(st->list) & WS_CHILD)) DestroyWindow(st->list);
        if ((st = Combo(combo))) st->list = nullptr;
        return 0;
    case WM_WINDOWPOSCHANGING: {
        auto* pos = reinterpret_cast<WINDOWPOS*>(lp);
        if (pos && HasDropDown(combo) && !st->resizing && !(pos->flags & SWP_NOSIZE)) {
            // The height asked for is the box with its open list.
            const int closed = ClosedHeight(combo, *st);
            // A request for 200 with a closed height of 26 stores 174 for the list and makes the
            // window 26 high. A request for exactly 26 keeps the earlier list height instead of
            // setting it to 0.
            if (pos->cy != closed) st->listHeight = std::max(0, pos->cy - closed);
            pos->cy = closed;
        }
        return 0;
    }
    case WM_SIZE: LayoutChildren(combo, *st); return 0;
    case WM_SETFONT: {
        // Passes 0 as the redraw flag, so the repaint waits until the new heights are laid out;
        // the caller's wish is followed at the end.
        DefWindowProcW(combo, msg, wp, 0);
        if (st->edit) SendMessageW(st->edit, WM_SETFONT, wp, lp);
        if ((st = Combo(combo))) {
            ResizeClosed(combo, *st);
            if ((st = Combo(combo))) LayoutChildren(combo, *st);
            if (st && st->list) UpdateListBar(st->list);
        }
        if (LOWORD(lp)) InvalidateRect(combo, nullptr, FALSE);
        return 0;
    }
    case WM_ENABLE:
        if (st->edit) EnableWindow(st->edit, wp ? TRUE : FALSE);
        // A disabled combo must not keep its list open with the mouse captured.
        if (!wp) Close(combo, false);
        InvalidateRect(combo, nullptr, FALSE);
        return 0;
    case WM_SETTEXT: {
        const std::u16string text = U(reinterpret_cast<const char16_t*>(lp));
        if (st->edit) {
            SetEditText(combo, *st, text);
            return TRUE;
        }
        // Without an edit the text has to be that of an item; an unknown one leaves the selection
        // as it was.
        const LRESULT found = Find(*st, -1, text, true);
        if (found == CB_ERR) return CB_ERR;
        Select(combo, *st, static_cast<int>(found));
        return TRUE;
    }
    case WM_GETTEXT: return CopyText(ShownText(*st), wp, lp);
    case WM_GETTEXTLENGTH: return static_cast<LRESULT>(ShownText(*st).size());
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORLISTBOX:
        // The edit's and the list's colours come from the combo's parent.
        if (w->IsChild() && IsWindow(w->parent)) return SendMessageW(w->parent, msg, wp, lp);
        return DefWindowProcW(combo, msg, wp, lp);
    case WM_COMMAND:
        // The second test matters without an edit: a command with an lParam of 0 would otherwise
        // equal the null handle.
        if (reinterpret_cast<HWND>(lp) == st->edit && st->edit) EditCommand(combo, *st, HIWORD(wp));
        return 0;
    case WM_SETFOCUS:
        if (st->edit) {
            // The edit's EN_SETFOCUS then leads to FocusGained. The combo's own WM_KILLFOCUS names
            // the edit, which FocusLost ignores.
            SetFocus(st->edit);
        } else {
            FocusGained(combo, *st);
        }
        return 0;
    case WM_KILLFOCUS: FocusLost(combo, reinterpret_cast<HWND>(wp)); return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        const POINT p{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
        const RECT b = ButtonRect(combo, *st);
        const bool onButton = p.x >= b.left && p.x < b.right && p.y >= b.top && p.y < b.bottom;
        SetFocus(combo);
        st = Combo(combo);
        // CBS_DROPDOWNLIST opens from anywhere on its box, a combo with an edit only from the
        // arrow button.
        if (!st || !HasDropDown(combo) || !(IsListKind(combo) || onButton)) return 0;
        if (st->dropped) {
            Close(combo, false);
            return 0;
        }
        Drop(combo);
        st = Combo(combo);
        // Drop can return without opening, so the button is shown pushed only after checking; the
        // list's WM_LBUTTONUP raises it again.
        if (st && st->dropped) {
            st->buttonPushed = true;
            if (ListState* ls = List(st->list)) ls->trackingPress = true;
            InvalidateRect(combo, nullptr, FALSE);
        }
        return 0;
    }
    case WM_MOUSEWHEEL: {
        if (st->dropped) return SendMessageW(st->list, msg, wp, lp);
        const int notches = GET_WHEEL_DELTA_WPARAM(wp) / WHEEL_DELTA;
        if (notches != 0 && !st->items.empty()) {
            // Without a selection one notch either way lands on item 0: down gives -1 + 1, up
            // gives 1 - 1.
            const int from = st->selection < 0 ? (notches < 0 ? -1 : 1) : st->selection;
            UserSelect(combo, std::clamp(from - notches, 0, static_cast<int>(st->items.size()) - 1));
        }
        return 0;
    }
    case WM_KEYDOWN: Key(combo, *st, wp, false); return 0;
    case WM_SYSKEYDOWN:
        // Other Alt combinations go to the default procedure, so the system's own keys keep
        // working.
        if (wp == VK_DOWN || wp == VK_UP) {
            Key(combo, *st, wp, true);
            return 0;
        }
        return DefWindowProcW(combo, msg, wp, lp);
    case WM_CHAR:
        // A typed character on a drop-down list: the next item starting with it.
        if (IsListKind(combo) && wp >= 0x20) {
            const std::u16string prefix(1, static_cast<char16_t>(wp));
            // Starts after the selection, so repeating a letter steps through the items that begin
            // with it and wraps around.
            const LRESULT found = Find(*st, st->selection, prefix, false);
            if (found != CB_ERR) UserSelect(combo, static_cast<int>(found));
        }
        return 0;
    case WM_GETDLGCODE: {
        LRESULT code = DLGC_WANTARROWS | DLGC_WANTCHARS;
        const MSG* m = reinterpret_cast<const MSG*>(lp);
        // Enter and Escape are claimed from the dialog only while the list is open; otherwise they
        // would press its default or cancel button instead of reaching the list.
        if (st->dropped && m && m->message == WM_KEYDOWN && (m->wParam == VK_RETURN || m->wParam == VK_ESCAPE))
            code |= DLGC_WANTMESSAGE;
        return code;
    }
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: return PaintControl(combo, &PaintCombo);
    // ---- CB_ messages ----
    case CB_ADDSTRING:
        // Sorting applies here only; CB_INSERTSTRING goes by position even with CBS_SORT.
        return AddItem(combo, *st, -1, U(reinterpret_cast<const char16_t*>(lp)), (StyleOf(combo) & CBS_SORT) != 0);
    case CB_INSERTSTRING:
        return AddItem(combo, *st, static_cast<int>(static_cast<LONG_PTR>(wp)),
                       U(reinterpret_cast<const char16_t*>(lp)), false);
    case CB_DELETESTRING: return DeleteItem(combo, *st, static_cast<int>(static_cast<LONG_PTR>(wp)));
    case CB_RESETCONTENT:
        st->items.clear();
        st->selection = -1;
        SetEditText(combo, *st, std::u16string());
        if ((st = Combo(combo)) && st->list) {
            if (ListState* ls = List(st->list)) {
                ls->hot = -1;
                ls->top = 0;
            }
            UpdateListBar(st->list);
            InvalidateRect(st->list, nullptr, FALSE);
        }
        InvalidateRect(combo, nullptr, FALSE);
        return CB_OKAY;
    case CB_GETCOUNT: return static_cast<LRESULT>(st->items.size());
    case CB_GETCURSEL: return st->selection >= 0 ? st->selection : CB_ERR;
    case CB_SETCURSEL: {
        const int index = static_cast<int>(static_cast<LONG_PTR>(wp));
        const bool valid = index >= 0 && index < static_cast<int>(st->items.size());
        Select(combo, *st, valid ? index : -1);
        // An index of -1 clears the selection as asked, and still returns CB_ERR.
        return valid ? index : CB_ERR;
    }
    case CB_GETLBTEXT: {
        const int index = static_cast<int>(static_cast<LONG_PTR>(wp));
        if (index < 0 || index >= static_cast<int>(st->items.size()) || !lp) return CB_ERR;
        const std::u16string& text = st->items[static_cast<std::size_t>(index)].text;
        // The message carries no buffer size, so the caller's buffer must hold the length from
        // CB_GETLBTEXTLEN plus one for the closing zero.
        return CopyText(text, text.size() + 1, lp);
    }
    case CB_GETLBTEXTLEN: {
        const int index = static_cast<int>(static_cast<LONG_PTR>(wp));
        if (index < 0 || index >= static_cast<int>(st->items.size())) return CB_ERR;
        return static_cast<LRESULT>(st->items[static_cast<std::size_t>(index)].text.size());
    }
    case CB_GETITEMDATA: {
        const int index = static_cast<int>(static_cast<LONG_PTR>(wp));
        if (index < 0 || index >= static_cast<int>(st->items.size())) return CB_ERR;
        return st->items[static_cast<std::size_t>(index)].data;
    }
    case CB_SETITEMDATA: {
        const int index = static_cast<int>(static_cast<LONG_PTR>(wp));
        if (index < 0 || index >= static_cast<int>(st->items.size())) return CB_ERR;
        st->items[static_cast<std::size_t>(index)].data = lp;
        return CB_OKAY;
    }
    case CB_FINDSTRING:
    case CB_FINDSTRINGEXACT:
        if (!lp) return CB_ERR;
        return Find(*st, static_cast<int>(static_cast<LONG_PTR>(wp)), U(reinterpret_cast<const char16_t*>(lp)),
                    msg == CB_FINDSTRINGEXACT);
    case CB_SELECTSTRING: {
        if (!lp) return CB_ERR;
        const LRESULT found =
            Find(*st, static_cast<int>(static_cast<LONG_PTR>(wp)), U(reinterpret_cast<const char16_t*>(lp)), false);
        // A matching beginning is enough. A failed search keeps the old selection.
        if (found != CB_ERR) Select(combo, *st, static_cast<int>(found));
        return found;
    }
    case CB_SHOWDROPDOWN:
        if (wp)
            Drop(combo);
        else
            Close(combo, false);
        return TRUE;
    case CB_GETDROPPEDSTATE: return st->dropped ? TRUE : FALSE;
    case CB_GETDROPPEDCONTROLRECT: {
        auto* r = reinterpret_cast<RECT*>(lp);
        if (!r) return CB_ERR;
        GetWindowRect(combo, r);
        // For a closed list the open size is worked out: a bottom edge of 126 and a listHeight of
        // 174 give 300.
        if (st->dropped && IsWindow(st->list))
            GetWindowRect(st->list, r);
        else
            r->bottom += st->listHeight;
        return CB_OKAY;
    }
    case CB_SETITEMHEIGHT: {
        const int index = static_cast<int>(static_cast<LONG_PTR>(wp));
        const int height = static_cast<int>(lp);
        if (height <= 0 || height > 255) return CB_ERR;
        if (index == -1) {
            st->fieldHeight = height;
            ResizeClosed(combo, *st);
            if ((st = Combo(combo))) LayoutChildren(combo, *st);
        } else {
            // Any index other than -1 sets the one height that all rows share.
            st->itemHeight = height;
            if (st->list) UpdateListBar(st->list);
        }
        InvalidateRect(combo, nullptr, FALSE);
        return CB_OKAY;
    }
    case CB_GETITEMHEIGHT:
        // Undoes ClosedHeight: a field height set to 20 gives a box of 26 and is reported as 20
        // again.
        if (static_cast<LONG_PTR>(wp) == -1) return ClosedHeight(combo, *st) - kFieldExtra;
        return ItemHeight(combo, *st);
    case CB_SETEXTENDEDUI: st->extendedUi = wp != 0; return CB_OKAY;
    case CB_GETEXTENDEDUI: return st->extendedUi ? TRUE : FALSE;
    case CB_GETTOPINDEX: {
        const ListState* ls = List(st->list);
        return ls ? ls->top : 0;
    }
    case CB_SETTOPINDEX: {
        const int index = static_cast<int>(static_cast<LONG_PTR>(wp));
        if (index < 0 || index >= static_cast<int>(st->items.size()) || !st->list) return CB_ERR;
        ScrollList(st->list, index);
        return CB_OKAY;
    }
    // The comma operator drops the edit's answer, so the result is TRUE whenever there is an edit.
    case CB_LIMITTEXT: return st->edit ? (SendMessageW(st->edit, EM_LIMITTEXT, wp, 0), TRUE) : CB_ERR;
    case CB_GETEDITSEL: return st->edit ? SendMessageW(st->edit, EM_GETSEL, wp, lp) : CB_ERR;
    case CB_SETEDITSEL:
        if (!st->edit) return CB_ERR;
        // The casts to short keep the sign, so a packed 0xFFFF arrives as -1; as the end position
        // EM_SETSEL takes that as the end of the text.
        SendMessageW(st->edit, EM_SETSEL, static_cast<WPARAM>(static_cast<short>(LOWORD(lp))),
                     static_cast<short>(HIWORD(lp)));
        return TRUE;
    default: return DefWindowProcW(combo, msg, wp, lp);
    }
}

// The popup list's widget: while it shows, a press of Escape anywhere in the program closes the
// list without a choice (as the combo's own Escape does) and goes no further.
class ListPopupWidget : public PopupWidget {
public:
    using PopupWidget::PopupWidget;

protected:
    void showEvent(QShowEvent* e) override
    {
        // A filter on the application sees keys before the widget that has the focus. It is
        // installed only while the list shows, so hideEvent must remove it.
        qApp->installEventFilter(this);
        PopupWidget::showEvent(e);
    }
    void hideEvent(QHideEvent* e) override
    {
        qApp->removeEventFilter(this);
        PopupWidget::hideEvent(e);
    }
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        // Escape with a modifier key passes through.
        if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape &&
            static_cast<QKeyEvent*>(e)->modifiers() == Qt::NoModifier && isVisible()) {
            const ListState* ls = List(hwnd);
            const ComboState* st = ls ? Combo(ls->combo) : nullptr;
            if (st && st->dropped) {
                // Ends in Close without a choice, so the parent gets CBN_SELENDCANCEL and
                // CBN_CLOSEUP.
                SendMessageW(ls->combo, CB_SHOWDROPDOWN, FALSE, 0);
                return true;
            }
        }
        return PopupWidget::eventFilter(watched, e);
    }
};

QWidget* MakeListWidget(const detail::WidgetRequest& request)
{
    // The child list of CBS_SIMPLE never drops down, so it needs no Escape filter.
    if (request.style & WS_CHILD) return MakePopupWidget(request);
    return new ListPopupWidget(request.parent, request.flags);
}

}  // namespace

void RegisterComboBoxClass()
{
    RegisterControlClass(u"ComboBox", &ComboProc, IDC_ARROW);
    // Create makes a window of this class for each combo and fails without it, so both classes
    // have to be registered.
    RegisterControlClass(u"ComboLBox", &ListProc, IDC_ARROW, &MakeListWidget);
}

}  // namespace plat::ui::controls
