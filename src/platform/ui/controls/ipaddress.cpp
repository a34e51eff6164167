// The system IP address control (see ipaddress.h): its four field edits and what their keys do,
// the ranges, the messages and the painting of the dots. The control uses the layer's own widget
// and paints through the layer's GDI; the fields are standard edits.
#include "platform/ui/controls/ipaddress.h"

#include "platform/ui/controls/common_controls_internal.h"
#include "platform/ui/controls/system_classes.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>

namespace plat::ui::controls {
namespace {

// Edits an IPv4 address in four child edits. The address is not stored: each query reads the
// fields' text again, and IpState keeps only the handles, the ranges and the quiet count. IpProc
// handles the control's messages, while HookField puts FieldKey in front of each edit for typing
// and runs LeaveField when the focus goes. Messages sent to the fields or the parent can run code
// that destroys the control, so several functions look the state up again by window handle after
// such a call.
constexpr int kFields = 4;
constexpr int kDotWidth = 6;
constexpr int kMaxDigits = 3;

struct IpState : detail::ControlState {
    // Null until CreateFields fills them, and a handle may outlive its window, hence the IsWindow
    // checks before use.
    std::array<HWND, kFields> fields{};
    // low and high are inclusive limits. They are applied when a field loses the focus, not while
    // typing or when an address is set.
    std::array<BYTE, kFields> low{0, 0, 0, 0};
    std::array<BYTE, kFields> high{255, 255, 255, 255};
    // A count rather than a flag, so nested writes balance.
    int quiet = 0;  // the control itself is writing the fields: their EN_CHANGEs are not passed on
};

IpState* StateOfIp(HWND hwnd) { return StateOf<IpState>(hwnd); }

int FieldIndex(const IpState& st, HWND field)
{
    for (int i = 0; i < kFields; ++i)
        if (st.fields[i] == field) return i;
    return -1;
}

// ---- a field's number ------------------------------------------------------------------------------
// The number a field shows (its digits, at most three of them), or none when it is blank.
std::optional<int> FieldNumber(HWND field)
{
    // Characters other than digits are skipped, so "1a2" reads as 12. The result can reach 999;
    // callers bring it down to 255 or to the field's range.
    int value = 0;
    int digits = 0;
    for (char16_t c : TextOf(field)) {
        if (c < u'0' || c > u'9') continue;
        value = value * 10 + (c - u'0');
        if (++digits == kMaxDigits) break;
    }
    // Keeps a blank field apart from one that shows 0.
    if (digits == 0) return std::nullopt;
    return value;
}

std::u16string NumberText(int value)
{
    const std::string s = std::to_string(value);
    return std::u16string(s.begin(), s.end());
}

// Writes a field's text (a blank for -1) when it differs; true when it changed.
bool WriteField(HWND field, int value)
{
    const std::u16string text = value < 0 ? std::u16string() : NumberText(value);
    // The text is compared, not the number: "007" differs from "7" and is rewritten. Skipping
    // equal text avoids a needless EN_CHANGE from the edit.
    if (TextOf(field) == text) return false;
    SetWindowTextW(field, text.c_str());
    return true;
}

// Writes all four fields (-1: blank) as the control's own change: one EN_CHANGE when any changed.
void WriteAll(HWND hwnd, const std::array<int, kFields>& values)
{
    IpState* st = StateOfIp(hwnd);
    if (!st) return;
    bool changed = false;
    ++st->quiet;
    // WriteField stands before the "||" so that it runs for every field; the other way round, the
    // first change would stop the remaining writes.
    for (int i = 0; i < kFields; ++i)
        if (IsWindow(st->fields[i])) changed = WriteField(st->fields[i], values[i]) || changed;
    // The writes run the edits' procedures, which a program may have subclassed, so the state is
    // looked up again before it is touched.
    if ((st = StateOfIp(hwnd)) == nullptr) return;
    // Lowered before the parent is told, so that field changes made during its handler are passed
    // on again.
    --st->quiet;
    if (changed) NotifyParent(hwnd, EN_CHANGE);
}

// ---- moving between fields ------------------------------------------------------------------------
enum class Caret { SelectAll, Start, End };

// Does nothing for an index outside 0 to 3 or a field that is gone.
void FocusField(HWND hwnd, int index, Caret caret)
{
    const IpState* st = StateOfIp(hwnd);
    if (!st || index < 0 || index >= kFields || !IsWindow(st->fields[index])) return;
    const HWND field = st->fields[index];
    SetFocus(field);
    // SetFocus makes the previous field run LeaveField, which notifies the parent; its handler may
    // have destroyed this field.
    if (!IsWindow(field)) return;
    const auto n = static_cast<WPARAM>(GetWindowTextLengthW(field));
    switch (caret) {
    case Caret::SelectAll: SendMessageW(field, EM_SETSEL, 0, -1); break;
    case Caret::Start: SendMessageW(field, EM_SETSEL, 0, 0); break;
    case Caret::End: SendMessageW(field, EM_SETSEL, n, static_cast<LPARAM>(n)); break;
    }
}

// A field the focus left: its number kept inside the range, offered to the parent, written back.
void LeaveField(HWND hwnd, int index)
{
    detail::Window* w = detail::Find(hwnd);
    IpState* st = StateOfIp(hwnd);
    // A focus lost during destruction neither notifies the parent nor writes to the field.
    if (!w || w->destroying || !st || !IsWindow(st->fields[index])) return;
    const std::optional<int> typed = FieldNumber(st->fields[index]);
    NMIPADDRESS nm{};
    nm.iField = index;
    // With a range of 10 to 50, a typed 7 is offered as 10 and 99 as 50. A blank field stays -1
    // instead of being raised to the low limit.
    nm.iValue = typed ? std::clamp<int>(*typed, st->low[index], st->high[index]) : -1;
    SendNotify(hwnd, IPN_FIELDCHANGED, &nm.hdr);
    // The parent's handler has just run, so neither the old state pointer nor the field can be
    // assumed to exist.
    if ((st = StateOfIp(hwnd)) == nullptr || !IsWindow(st->fields[index])) return;
    // Clamped a second time because the parent may have put another number in iValue; any negative
    // answer blanks the field.
    const int value = nm.iValue < 0 ? -1 : std::clamp<int>(nm.iValue, st->low[index], st->high[index]);
    // Not counted in quiet, so the EN_CHANGE of a corrected number reaches the parent.
    WriteField(st->fields[index], value);
}

// What the control does with a field's keys before the edit sees them (true: handled here).
bool FieldKey(HWND hwnd, int index, HWND field, UINT msg, WPARAM wp, LPARAM lp, LRESULT* result, const WNDPROC& edit)
{
    // Selection and length are read before the edit sees the key, so the choices below rest on the
    // state the user typed into.
    DWORD start = 0, end = 0;
    SendMessageW(field, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    const DWORD length = static_cast<DWORD>(GetWindowTextLengthW(field));
    *result = 0;
    if (msg == WM_KEYDOWN) {
        // Leaves the field only from a bare caret at its start. With Shift held or text selected,
        // the edit gets the key and handles the selection.
        if (wp == VK_LEFT && start == 0 && end == 0 && index > 0 && GetKeyState(VK_SHIFT) >= 0) {
            FocusField(hwnd, index - 1, Caret::End);
            return true;
        }
        if (wp == VK_RIGHT && start == length && end == length && index < kFields - 1 && GetKeyState(VK_SHIFT) >= 0) {
            FocusField(hwnd, index + 1, Caret::Start);
            return true;
        }
        return false;
    }
    const auto c = static_cast<char16_t>(wp);
    if (c == u'.') {
        // The dot is never typed, and it moves on only from a filled field without a selection.
        // After "192" has moved to the next field by itself, a typed '.' finds that field empty or
        // fully selected and stays there, so "192.168" does not skip a field.
        if (length > 0 && start == end && index < kFields - 1) FocusField(hwnd, index + 1, Caret::SelectAll);
        return true;
    }
    // Must come before the test for control characters, as '\b' is below 0x20 too. In an empty
    // field it only moves the caret; nothing is deleted from the previous field.
    if (c == u'\b') {
        if (length == 0 && index > 0) {
            FocusField(hwnd, index - 1, Caret::End);
            return true;
        }
        return false;
    }
    if (c < 0x20) return false;  // Ctrl+letter: the edit's clipboard and undo keys
    // Swallowed: true with a result of 0 keeps the character from the edit.
    if (c < u'0' || c > u'9') return true;
    if (length >= kMaxDigits && start == end && end == length && index < kFields - 1) {
        // A full field: the digit starts the next one.
        FocusField(hwnd, index + 1, Caret::SelectAll);
        // FocusField selected the next field's text, so the digit replaces it: with "192" full and
        // the caret at its end, typing 1 makes the next field "1". WM_CHAR is sent to the window
        // so that the digit passes through that field's own hook.
        if (const IpState* st = StateOfIp(hwnd); st && IsWindow(st->fields[index + 1]))
            SendMessageW(st->fields[index + 1], WM_CHAR, wp, lp);
        return true;
    }
    *result = CallWindowProcW(edit, field, msg, wp, lp);
    // The edit has inserted the digit by now, and its notifications may have destroyed the field.
    // "25" plus a 5 gives length 3 with the caret at 3, so the focus moves on; a digit put into
    // the middle leaves the caret before the end, and the focus stays.
    if (IsWindow(field) && GetWindowTextLengthW(field) >= kMaxDigits && index < kFields - 1) {
        SendMessageW(field, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
        if (start == end && end == static_cast<DWORD>(GetWindowTextLengthW(field)))
            FocusField(hwnd, index + 1, Caret::SelectAll);
    }
    return true;
}

// The field's procedure in front of the edit's (a later subclass of the field sits in front of
// this one). Once the control is gone, everything goes to the edit.
void HookField(HWND hwnd, int index, HWND field)
{
    // Read before subclassing and captured by value, so each hook passes messages on to the
    // procedure it replaced.
    WNDPROC edit = GetWindowProc(field);
    SubclassWindowProc(field, [hwnd, index, edit](HWND h, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
        // Looked up for each message instead of capturing a pointer, which would dangle once the
        // control's state is gone.
        const IpState* st = StateOfIp(hwnd);
        if (!st || st->fields[index] != h) return CallWindowProcW(edit, h, m, wp, lp);
        if (m == WM_CHAR || m == WM_KEYDOWN) {
            LRESULT r = 0;
            if (FieldKey(hwnd, index, h, m, wp, lp, &r, edit)) return r;
        }
        const LRESULT r = CallWindowProcW(edit, h, m, wp, lp);
        // Runs after the edit has handled the loss of focus, so the correction is written to a
        // field that is already left.
        if (m == WM_KILLFOCUS) LeaveField(hwnd, index);
        return r;
    });
}

// ---- layout and painting ---------------------------------------------------------------------------
struct Layout {
    // Pixels in the control's client area; all four fields share one width, top and height.
    int fieldWidth = 0;
    int top = 0;
    int height = 0;
};

Layout LayoutOf(HWND hwnd)
{
    const RECT c = ClientRect(hwnd);
    Layout l;
    // Takes the three dot gaps off first: a client width of 158 gives (158 - 18) / 4 = 35. Pixels
    // left over by the division stay empty at the right, and a control too narrow for its dots
    // gets width 0.
    l.fieldWidth = std::max<LONG>(0, (c.right - (kFields - 1) * kDotWidth) / kFields);
    // Line height plus 2, but no taller than the client area: a line of 16 in a height of 20 gives
    // height 18 and top 1.
    l.height = std::clamp<LONG>(LineHeight(FontOf(hwnd)) + 2, 0, std::max<LONG>(0, c.bottom));
    l.top = std::max<LONG>(0, (c.bottom - l.height) / 2);
    return l;
}

// With a field width of 35 the fields start at 0, 41, 82 and 123.
int FieldLeft(const Layout& l, int index) { return index * (l.fieldWidth + kDotWidth); }

void PlaceFields(HWND hwnd)
{
    const IpState* st = StateOfIp(hwnd);
    if (!st) return;
    const Layout l = LayoutOf(hwnd);
    for (int i = 0; i < kFields; ++i) {
        // Skips fields not made yet, so a WM_SIZE before CreateFields is harmless. SWP_NOZORDER
        // keeps the siblings in field order.
        if (IsWindow(st->fields[i]))
            SetWindowPos(st->fields[i], nullptr, FieldLeft(l, i), l.top, l.fieldWidth, l.height,
                         SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

void Paint(HWND hwnd, HDC dc)
{
    if (!dc || !StateOfIp(hwnd)) return;
    const bool enabled = IsWindowEnabled(hwnd);
    const RECT client = ClientRect(hwnd);
    const int saved = SaveDC(dc);
    SelectObject(dc, FontOf(hwnd));
    // Covers the whole client area because WM_ERASEBKGND erases nothing. The fill has to come
    // before the dots.
    FillRect(
        dc, &client,
        AskColours(hwnd, enabled ? WM_CTLCOLOREDIT : WM_CTLCOLORSTATIC, dc, enabled ? COLOR_WINDOW : COLOR_BTNFACE));
    // Set after AskColours, so the grey wins over a text colour the parent may have chosen.
    if (!enabled) SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
    SetBkMode(dc, TRANSPARENT);
    const Layout l = LayoutOf(hwnd);
    // Stops one short of the last field, as dots stand only between fields. With width 35, the
    // first dot's box runs from x 35 to 41.
    for (int i = 0; i + 1 < kFields; ++i) {
        const int x = FieldLeft(l, i) + l.fieldWidth;
        RECT dot{x, l.top, x + kDotWidth, l.top + l.height};
        DrawTextW(dc, u".", 1, &dot, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    }
    RestoreDC(dc, saved);
}

// ---- the control's text ------------------------------------------------------------------------------
std::u16string DottedText(const IpState& st)
{
    // A blank field leaves nothing between its dots: 192, 168, blank, 1 gives "192.168..1", and
    // four blank fields give "...".
    std::u16string s;
    for (int i = 0; i < kFields; ++i) {
        if (i) s += u'.';
        if (const std::optional<int> v = FieldNumber(st.fields[i])) s += NumberText(std::min(*v, 255));
    }
    return s;
}

// "a.b.c.d", each part blank or up to three digits (above 255: 255); none for anything else.
std::optional<std::array<int, kFields>> ParseDotted(const char16_t* text)
{
    // -1 is the blank mark WriteAll expects. Null text yields four blanks, and parts that are
    // missing stay blank: "10.5" gives 10, 5, -1, -1.
    std::array<int, kFields> values{-1, -1, -1, -1};
    if (!text) return values;
    int field = 0;
    int digits = 0;
    for (const char16_t* p = text; *p; ++p) {
        if (*p == u'.') {
            // A fourth dot would start a fifth part, so the whole text is refused.
            if (++field >= kFields) return std::nullopt;
            digits = 0;
        } else if (*p >= u'0' && *p <= u'9') {
            if (++digits > kMaxDigits) return std::nullopt;
            // max turns the blank mark into 0 before the first digit: "25" goes -1, 2, 25. "300"
            // goes 3, 30, then 300, capped to 255.
            values[field] = std::min(255, std::max(values[field], 0) * 10 + (*p - u'0'));
        } else {
            return std::nullopt;
        }
    }
    return values;
}

// ---- the window procedure ------------------------------------------------------------------------------
LRESULT CreateFields(HWND hwnd, IpState* st)
{
    const Layout l = LayoutOf(hwnd);
    const auto font = reinterpret_cast<WPARAM>(FontOf(hwnd));
    for (int i = 0; i < kFields; ++i) {
        HWND field = CreateWindowExW(0, u"Edit", u"", WS_CHILD | WS_VISIBLE | ES_CENTER | ES_AUTOHSCROLL,
                                     FieldLeft(l, i), l.top, l.fieldWidth, l.height, hwnd,
                                     reinterpret_cast<HMENU>(static_cast<std::intptr_t>(i + 1)), nullptr, nullptr);
        // The control may have been destroyed while the child was being made. Answering WM_CREATE
        // with -1 makes the creation of the control fail.
        if ((st = StateOfIp(hwnd)) == nullptr || !field) return -1;
        // Stored before HookField, because the hook passes everything to the edit when the stored
        // handle is not its own.
        st->fields[i] = field;
        SendMessageW(field, EM_LIMITTEXT, kMaxDigits, 0);
        SendMessageW(field, WM_SETFONT, font, FALSE);
        HookField(hwnd, i, field);
    }
    return 0;
}

LRESULT IpProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    detail::Window* w = detail::Find(hwnd);
    if (!w) return 0;
    if (!w->control) w->control = std::make_unique<IpState>();
    IpState* st = StateOfIp(hwnd);
    if (!st) return DefWindowProcW(hwnd, msg, wp, lp);
    switch (msg) {
    case WM_NCCREATE: GiveClassFrame(hwnd, WS_EX_CLIENTEDGE); return DefWindowProcW(hwnd, msg, wp, lp);
    case WM_CREATE: return CreateFields(hwnd, st);
    case WM_SIZE: PlaceFields(hwnd); return 0;
    case WM_SETFONT:
        // The default handling comes first so that FontOf gives the new font when PlaceFields
        // works out the line height.
        DefWindowProcW(hwnd, msg, wp, lp);
        if ((st = StateOfIp(hwnd)) == nullptr) return 0;
        for (HWND f : st->fields)
            if (IsWindow(f)) SendMessageW(f, WM_SETFONT, wp, lp);
        PlaceFields(hwnd);
        InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    case WM_COMMAND: {
        const int index = FieldIndex(*st, reinterpret_cast<HWND>(lp));
        // Passed on under the control's own identity, and only for a field's change that WriteAll
        // did not cause.
        if (index >= 0 && HIWORD(wp) == EN_CHANGE && st->quiet == 0) NotifyParent(hwnd, EN_CHANGE);
        return 0;
    }
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORSTATIC:
        // The fields' colours are the parent's to give.
        if (IsWindow(w->parent) && w->IsChild()) return SendMessageW(w->parent, msg, wp, lp);
        return 0;
    case WM_SETFOCUS: FocusField(hwnd, 0, Caret::SelectAll); return 0;
    case WM_LBUTTONDOWN: {
        const Layout l = LayoutOf(hwnd);
        // The field nearest the point: each dot's left half belongs to the field before it.
        const int slot = std::max(1, l.fieldWidth + kDotWidth);
        // With a field width of 35 a slot is 41 wide: x 37 gives 40 / 41 = 0 and x 38 gives 41 /
        // 41 = 1. The clamp sends points past the last slot to field 3.
        const int index = std::clamp((GET_X_LPARAM(lp) + kDotWidth / 2) / slot, 0, kFields - 1);
        FocusField(hwnd, index, Caret::End);
        return 0;
    }
    case WM_ENABLE:
        for (HWND f : st->fields)
            if (IsWindow(f)) EnableWindow(f, static_cast<BOOL>(wp));
        if (IsWindow(hwnd)) InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    case IPM_CLEARADDRESS: WriteAll(hwnd, {-1, -1, -1, -1}); return 0;
    case IPM_SETADDRESS: {
        const auto a = static_cast<DWORD>(lp);
        // The first field is the highest byte: 0xC0A80001 becomes 192, 168, 0, 1. The ranges are
        // not applied here; a number outside its range stays until the focus leaves that field.
        WriteAll(hwnd, {FIRST_IPADDRESS(a), SECOND_IPADDRESS(a), THIRD_IPADDRESS(a), FOURTH_IPADDRESS(a)});
        return TRUE;
    }
    case IPM_GETADDRESS: {
        DWORD address = 0;
        int filled = 0;
        for (int i = 0; i < kFields; ++i) {
            const std::optional<int> v = FieldNumber(st->fields[i]);
            if (v) ++filled;
            // Each field pushes the earlier ones up by a byte, and a blank counts as 0 to keep the
            // positions: 10, blank, 0, 5 gives 0x0A000005 with a result of 3.
            address = (address << 8) | static_cast<DWORD>(v ? std::min(*v, 255) : 0);
        }
        if (lp) *reinterpret_cast<DWORD*>(lp) = address;
        return filled;
    }
    case IPM_SETRANGE: {
        const BYTE low = LOBYTE(LOWORD(static_cast<DWORD>(lp)));
        const BYTE high = HIBYTE(LOWORD(static_cast<DWORD>(lp)));
        // Checked before anything is stored, so a refused call keeps the old range. An accepted
        // one does not correct the number already shown.
        if (wp >= static_cast<WPARAM>(kFields) || low > high) return FALSE;
        st->low[wp] = low;
        st->high[wp] = high;
        return TRUE;
    }
    case IPM_SETFOCUS: {
        // Limited before the cast, so a huge wParam cannot turn into a negative index.
        int index = static_cast<int>(std::min<WPARAM>(wp, kFields));
        if (index >= kFields) {
            index = 0;
            for (int i = 0; i < kFields; ++i) {
                if (!FieldNumber(st->fields[i])) {
                    index = i;
                    break;
                }
            }
        }
        FocusField(hwnd, index, Caret::SelectAll);
        return 0;
    }
    case IPM_ISBLANK:
        return std::none_of(st->fields.begin(), st->fields.end(), [](HWND f) { return FieldNumber(f).has_value(); });
    case WM_GETTEXT: {
        const std::u16string text = DottedText(*st);
        if (!lp || wp == 0) return 0;
        const std::size_t n = std::min<std::size_t>(text.size(), wp - 1);
        auto* out = reinterpret_cast<char16_t*>(lp);
        std::copy(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(n), out);
        out[n] = 0;
        return static_cast<LRESULT>(n);
    }
    case WM_GETTEXTLENGTH: return static_cast<LRESULT>(DottedText(*st).size());
    case WM_SETTEXT: {
        const auto values = ParseDotted(reinterpret_cast<const char16_t*>(lp));
        // Parsing is finished before any write, so refused text leaves all fields as they were.
        if (!values) return FALSE;
        WriteAll(hwnd, *values);
        return TRUE;
    }
    case WM_ERASEBKGND: return 1;                      // the paint covers the whole control
    case WM_PAINT: return PaintControl(hwnd, &Paint);  // only what is still invalid
    default: return DefWindowProcW(hwnd, msg, wp, lp);
    }
}

}  // namespace

void RegisterIpAddressClass() { RegisterControlClass(WC_IPADDRESSW, &IpProc, IDC_ARROW); }

}  // namespace plat::ui::controls
