// The system hot key control (see hotkey.h): the keys, the rules, the text and the painting. It
// uses the layer's own widget and paints through the layer's GDI.
#include "platform/ui/controls/hotkey.h"

#include "platform/ui/controls/common_controls_internal.h"
#include "platform/ui/controls/system_classes.h"

#include <string>

namespace plat::ui::controls {
namespace {

// Records one key combination and shows it as the window's text. HotKeyProc receives every
// message: key presses go through KeyDown, which applies the rules and commits through Set, while
// HKM_SETHOTKEY writes the state directly. Both end in Show, which stores the text that Paint
// later reads back, so any change to HotKeyState has to be followed by Show. While composing is
// set, the text follows the keys held at that moment and the stored hot key stays untouched.
constexpr int kTextLeft = 2;

struct HotKeyState : detail::ControlState {
    // 0 means no key. vk and mods hold the committed hot key, which HKM_GETHOTKEY returns even
    // while other modifiers are being shown.
    BYTE vk = 0;
    BYTE mods = 0;
    bool composing = false;  // modifiers are held and no other key came yet
    // A set of HKCOMB_ bits; 0 lets every combination through.
    WORD invalid = 0;        // HKM_SETRULES
    BYTE replacement = 0;
};

HotKeyState* StateOfHotKey(HWND hwnd) { return StateOf<HotKeyState>(hwnd); }

bool IsModifier(WPARAM vk) { return vk == VK_SHIFT || vk == VK_CONTROL || vk == VK_MENU || (vk >= 0xA0 && vk <= 0xA5); }

// GetKeyState is negative while a key is down. HOTKEYF_EXT is never set here, so the result lies
// between 0 and 7.
BYTE HeldModifiers()
{
    BYTE m = 0;
    if (GetKeyState(VK_SHIFT) < 0) m |= HOTKEYF_SHIFT;
    if (GetKeyState(VK_CONTROL) < 0) m |= HOTKEYF_CONTROL;
    if (GetKeyState(VK_MENU) < 0) m |= HOTKEYF_ALT;
    return m;
}

// Widens byte by byte, which is right only for ASCII; the callers pass decimal digits.
std::u16string Ascii(const char* s) { return std::u16string(s, s + std::char_traits<char>::length(s)); }

std::u16string KeyName(BYTE vk)
{
    // Virtual key codes of letters and digits equal their ASCII codes, so the code itself is the
    // name.
    if ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9')) return std::u16string(1, static_cast<char16_t>(vk));
    if (vk >= VK_F1 && vk < VK_F1 + 24) return u"F" + Ascii(std::to_string(vk - VK_F1 + 1).c_str());
    if (vk >= 0x60 && vk <= 0x69) return u"Num " + std::u16string(1, static_cast<char16_t>(u'0' + vk - 0x60));
    switch (vk) {
    case VK_BACK: return u"Backspace";
    case VK_TAB: return u"Tab";
    case VK_RETURN: return u"Enter";
    case VK_PAUSE: return u"Pause";
    case VK_CAPITAL: return u"Caps Lock";
    case VK_ESCAPE: return u"Esc";
    case VK_SPACE: return u"Space";
    case VK_PRIOR: return u"Page Up";
    case VK_NEXT: return u"Page Down";
    case VK_END: return u"End";
    case VK_HOME: return u"Home";
    case VK_LEFT: return u"Left";
    case VK_UP: return u"Up";
    case VK_RIGHT: return u"Right";
    case VK_DOWN: return u"Down";
    case VK_INSERT: return u"Insert";
    case VK_DELETE: return u"Delete";
    case 0x6A: return u"Num *";
    case 0x6B: return u"Num +";
    case 0x6D: return u"Num -";
    case 0x6E: return u"Num Del";
    case 0x6F: return u"Num /";
    case 0xBA: return u";";
    case 0xBB: return u"=";
    case 0xBC: return u",";
    case 0xBD: return u"-";
    case 0xBE: return u".";
    case 0xBF: return u"/";
    case 0xC0: return u"`";
    case 0xDB: return u"[";
    case 0xDC: return u"\\";
    case 0xDD: return u"]";
    case 0xDE: return u"'";
    // Still gives a distinct text for a code without a name: 0x5B shows as "Key 91".
    default: return u"Key " + Ascii(std::to_string(vk).c_str());
    }
}

// Each part brings its own trailing " + ", so a prefix can stand alone while composing or take a
// key name after it: Shift and Control (3) give "Ctrl + Shift + ". HOTKEYF_EXT adds no text.
std::u16string ModifierPrefix(BYTE mods)
{
    std::u16string s;
    if (mods & HOTKEYF_CONTROL) s += u"Ctrl + ";
    if (mods & HOTKEYF_SHIFT) s += u"Shift + ";
    if (mods & HOTKEYF_ALT) s += u"Alt + ";
    return s;
}

// What the control shows: the modifiers being held while composing, else the hot key.
std::u16string Shown(const HotKeyState& st)
{
    if (st.composing) return ModifierPrefix(HeldModifiers());
    if (st.vk == 0) return st.mods ? ModifierPrefix(st.mods) : u"None";
    return ModifierPrefix(st.mods) + KeyName(st.vk);
}

// Keeps the window text (what WM_GETTEXT answers) the shown text, and repaints on a change.
void Show(HWND hwnd, const HotKeyState& st)
{
    const std::u16string text = Shown(st);
    // Goes straight to DefWindowProcW because HotKeyProc refuses WM_SETTEXT; a plain
    // SetWindowTextW would be turned away by the control itself.
    if (TextOf(hwnd) != text) DefWindowProcW(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
    // Runs even when the text is the same, since a focus change has to add or remove the caret.
    // The erase is needed because the text is drawn transparently over what is there.
    InvalidateRect(hwnd, nullptr, TRUE);
}

// The modifiers a typed combination keeps under the rules.
BYTE UnderRules(const HotKeyState& st, BYTE mods)
{
    // Indexed by the HOTKEYF_ bits (Shift 1, Control 2, Alt 4). The HKCOMB_ bits follow another
    // order, so a shift would not do: Alt alone is index 4 but HKCOMB_A is 0x0008. With invalid
    // 0x0008 and replacement HOTKEYF_CONTROL, a typed Alt+A is stored as Ctrl+A.
    static constexpr WORD kCombination[8] = {HKCOMB_NONE, HKCOMB_S,  HKCOMB_C,  HKCOMB_SC,
                                             HKCOMB_A,    HKCOMB_SA, HKCOMB_CA, HKCOMB_SCA};
    return (st.invalid & kCombination[mods & 7]) ? st.replacement : mods;
}

void Set(HWND hwnd, HotKeyState* st, BYTE vk, BYTE mods)
{
    // Compared before the fields are overwritten. Pressing the same combination again still ends
    // composing and refreshes the text, but sends no EN_CHANGE.
    const bool changed = vk != st->vk || mods != st->mods;
    st->vk = vk;
    st->mods = mods;
    st->composing = false;
    Show(hwnd, *st);
    // Comes last, so the parent's handler already reads the new hot key and text, and st is not
    // used after it returns.
    if (changed) NotifyParent(hwnd, EN_CHANGE);
}

// A key pressed while the control has the focus; false for what the control leaves alone.
bool KeyDown(HWND hwnd, HotKeyState* st, WPARAM vk)
{
    if (IsModifier(vk)) {
        st->composing = true;
        Show(hwnd, *st);
        return true;
    }
    const BYTE held = HeldModifiers();
    // Only the bare keys are left alone; with a modifier held, a Tab or Delete that arrives here
    // is recorded like any other key.
    if (held == 0 && (vk == VK_TAB || vk == VK_RETURN || vk == VK_ESCAPE)) return false;
    if (held == 0 && (vk == VK_BACK || vk == VK_DELETE)) {
        // Clearing bypasses UnderRules, so a rule against HKCOMB_NONE cannot add modifiers to the
        // empty hot key.
        Set(hwnd, st, 0, 0);
        return true;
    }
    // 0 is the mark for no key, and a larger value would be cut to a different key by the BYTE
    // cast.
    if (vk == 0 || vk > 0xFF) return false;
    Set(hwnd, st, static_cast<BYTE>(vk), UnderRules(*st, held));
    return true;
}

void KeyUp(HWND hwnd, HotKeyState* st, WPARAM vk)
{
    // Once a key was committed, composing is false, so letting go of its modifiers leaves the text
    // as it is.
    if (!IsModifier(vk) || !st->composing) return;
    // With some modifiers still down the prefix only gets shorter; when the last one is up, the
    // stored hot key shows again.
    if (HeldModifiers() == 0) st->composing = false;
    Show(hwnd, *st);
}

void Paint(HWND hwnd, HDC dc)
{
    if (!dc || !StateOfHotKey(hwnd)) return;
    const RECT client = ClientRect(hwnd);
    const std::u16string text = TextOf(hwnd);
    const int saved = SaveDC(dc);
    SelectObject(dc, FontOf(hwnd));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(IsWindowEnabled(hwnd) ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
    RECT r{client.left + kTextLeft, client.top, client.right, client.bottom};
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    if (GetFocus() == hwnd) {
        SIZE size{};
        GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
        const int line = LineHeight(FontOf(hwnd));
        // Centres the caret on the text line: a client height of 20 and a line height of 16 give
        // top 2 and bottom 18.
        const int top = client.top + (client.bottom - client.top - line) / 2;
        const RECT caret{r.left + size.cx, top, r.left + size.cx + 1, top + line};
        FillSolidRect(dc, &caret, GetSysColor(COLOR_WINDOWTEXT));
    }
    RestoreDC(dc, saved);
}

LRESULT HotKeyProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    detail::Window* w = detail::Find(hwnd);
    if (!w) return 0;
    // The state is made on the first message that finds none, so the cases below can rely on it,
    // WM_NCCREATE included.
    if (!w->control) w->control = std::make_unique<HotKeyState>();
    HotKeyState* st = StateOfHotKey(hwnd);
    if (!st) return DefWindowProcW(hwnd, msg, wp, lp);
    switch (msg) {
    case WM_NCCREATE: GiveClassFrame(hwnd, WS_EX_CLIENTEDGE); return DefWindowProcW(hwnd, msg, wp, lp);
    case WM_CREATE: Show(hwnd, *st); return 0;
    case HKM_SETHOTKEY:
        // Taken as given: the rules are not applied. MAKEWORD('A', 3) is 0x0341, so vk becomes
        // 0x41, mods 3, and the text "Ctrl + Shift + A".
        st->vk = LOBYTE(LOWORD(wp));
        st->mods = HIBYTE(LOWORD(wp));
        st->composing = false;
        Show(hwnd, *st);
        return 0;
    case HKM_GETHOTKEY: return MAKEWORD(st->vk, st->mods);
    case HKM_SETRULES:
        // Affects later key presses only; the stored hot key is not checked again.
        st->invalid = LOWORD(wp);
        st->replacement = static_cast<BYTE>(LOWORD(static_cast<DWORD>(lp)) & 0xFF);
        return 0;
    case WM_SETTEXT: return FALSE;  // the text is the hot key's
    case WM_GETDLGCODE: return DLGC_WANTCHARS | DLGC_WANTARROWS;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: SetFocus(hwnd); return 0;
    case WM_KEYDOWN:
    // Combinations with Alt arrive as system keys, so both messages need the same handling.
    case WM_SYSKEYDOWN:
        if (KeyDown(hwnd, st, wp)) return 0;
        return DefWindowProcW(hwnd, msg, wp, lp);
    case WM_KEYUP:
    case WM_SYSKEYUP: KeyUp(hwnd, st, wp); return 0;
    case WM_CHAR:
    case WM_SYSCHAR: return 0;  // the keys say everything
    case WM_SETFOCUS: InvalidateRect(hwnd, nullptr, TRUE); return 0;
    case WM_KILLFOCUS:
        // The release of a held modifier will go to the window that has the focus next, so
        // composing has to end here or the bare prefix would stay.
        st->composing = false;
        Show(hwnd, *st);
        return 0;
    case WM_ENABLE: InvalidateRect(hwnd, nullptr, TRUE); return 0;
    case WM_ERASEBKGND: {
        const RECT client = ClientRect(hwnd);
        FillRect(reinterpret_cast<HDC>(wp), &client, GetSysColorBrush(COLOR_WINDOW));
        return 1;
    }
    case WM_PAINT: return PaintControl(hwnd, &Paint);  // the text over what the erase left
    default: return DefWindowProcW(hwnd, msg, wp, lp);
    }
}

}  // namespace

void RegisterHotKeyClass() { RegisterControlClass(HOTKEY_CLASSW, &HotKeyProc, IDC_ARROW); }

}  // namespace plat::ui::controls
