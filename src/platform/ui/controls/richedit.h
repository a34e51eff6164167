// The system rich edit control (class "RichEdit50W"): plain text with picture characters, with
// the styles, messages and notifications the program's windows use. A program creates one with CreateWindowExW(.., MSFTEDIT_CLASS, ..)
// without registering the class.
//
// Keys, characters and mouse messages reach the window's procedure first (WM_KEYDOWN, WM_CHAR,
// WM_LBUTTONDOWN ...), so a subclassing procedure may eat them; the control's own procedure does
// the editing when they reach it. Text committed by an input method arrives as WM_CHAR per
// UTF-16 unit and makes one EN_CHANGE.
//
// Positions (EM_GETSEL, EM_SETSEL, the text limit) count a paragraph break as one character;
// WM_GETTEXT gives each break as "\r\n" and WM_GETTEXTLENGTH counts what WM_GETTEXT gives. Text
// set or inserted may break lines with "\r\n", "\r" or "\n".
//
// Styles: ES_MULTILINE (paragraphs; without it one line, and text given with line breaks keeps
// only its first line), ES_WANTRETURN (a multi-line control keeps Return in a dialog),
// ES_AUTOHSCROLL (a single line scrolls sideways as it is typed; a multi-line control does not
// wrap its lines), ES_AUTOVSCROLL (a multi-line control scrolls down as it is typed; without it
// typing stops at the bottom edge), ES_READONLY, WS_VSCROLL and WS_HSCROLL (scroll bars when the
// text needs them), ES_NUMBER (typed characters: digits only), ES_UPPERCASE and ES_LOWERCASE
// (typed and pasted text), ES_PASSWORD (given at creation: each character shows as U+25CF,
// WM_GETTEXT gives the text, and the text is never copied, cut or dragged out nor undone), and
// the extended style WS_EX_TRANSPARENT (no background: where there is no text the parent's
// picture shows).
//
// Unlike the edit control, the rich edit asks its parent for no colours: its background is the
// window colour or EM_SETBKGNDCOLOR's, its text is black. EN_CHANGE goes to the parent (WM_COMMAND)
// only while the event mask holds ENM_CHANGE; EN_SETFOCUS and EN_KILLFOCUS always.
//
// Picture characters: RichEditInsertPicture puts a copy of a bitmap at the caret as one
// character carrying a value of the caller's; RichEditObjectCount and RichEditGetObject walk them
// in text order. A picture counts as one character in every position, but WM_GETTEXT and the
// clipboard never give the object mark (U+FFFC) in its place: the text reads as if the pictures
// were not there.
//
// Links (EM_AUTOURLDETECT): a run of characters that starts with "http:", "https:", "ftp:",
// "file:", "mailto:" or "www." and ends before a blank shows underlined in blue. Only a
// notification says a link was clicked: the control itself opens nothing.
//
// Clipboard: WM_COPY, WM_CUT, WM_PASTE and WM_CLEAR, and the keys Ctrl+C, Ctrl+Insert, Ctrl+X,
// Shift+Delete, Ctrl+V and Shift+Insert. Pasted and dropped data enters as plain text only (an
// HTML offer gives its text, a picture nothing), and only when the acceptance hook, if one is
// set (RichEditSetAcceptHook), takes the offer. Copied text is plain text without object marks.
//
// Which thread calls: the UI thread.
#pragma once

#include "platform/base/wintypes.h"
#include "platform/gdi/gdi.h"
#include "platform/ui/controls/edit.h"
#include "platform/ui/winuser.h"

#include <functional>

constexpr const char16_t* MSFTEDIT_CLASS = u"RichEdit50W";

// ---- messages beyond the edit control's (edit.h) ---------------------------------------------
// lParam: the most characters the user may enter (0: 64K); the result is not used. EM_LIMITTEXT
// (wParam) sets the same limit. A new control takes 32767.
constexpr UINT EM_EXLIMITTEXT = 0x0435;
// wParam non-zero: the window colour; else lParam is the COLORREF. Returns the previous colour.
constexpr UINT EM_SETBKGNDCOLOR = 0x0443;
// lParam: the ENM_ flags of the notifications the parent wants. Returns the previous mask.
constexpr UINT EM_SETEVENTMASK = 0x0445;

constexpr DWORD ENM_NONE = 0x00000000;
constexpr DWORD ENM_CHANGE = 0x00000001;
constexpr DWORD ENM_LINK = 0x04000000;

struct CHARRANGE {
    LONG cpMin;
    LONG cpMax;
};
// lParam: CHARRANGE* that receives the selection.
constexpr UINT EM_EXGETSEL = 0x0434;
// lParam: const CHARRANGE* (cpMin 0 and cpMax -1 select everything). Returns the selection's end.
constexpr UINT EM_EXSETSEL = 0x0437;
// wParam non-zero hides the selection's highlight, zero shows it again.
constexpr UINT EM_HIDESELECTION = 0x043F;
// Returns what the selection holds: SEL_EMPTY, or SEL_TEXT / SEL_MULTICHAR for characters and
// SEL_OBJECT / SEL_MULTIOBJECT for pictures.
constexpr UINT EM_SELECTIONTYPE = 0x0442;
// wParam: how many edits may be undone; 0 turns undo off and forgets what could be undone.
// Returns the new limit.
constexpr UINT EM_SETUNDOLIMIT = 0x0452;

// lParam: a buffer large enough for the selected text and its terminator (objects give no
// character). Returns the characters copied.
constexpr UINT EM_GETSELTEXT = 0x043E;
// wParam non-zero: web addresses in the text show as links, and a left press or release on one
// sends EN_LINK (with ENM_LINK in the event mask). Returns 0.
constexpr UINT EM_AUTOURLDETECT = 0x045B;

// WM_NOTIFY to the parent: the mouse message `msg` (its wParam and lParam) met the link
// `chrg`.
constexpr UINT EN_LINK = 0x070B;
struct ENLINK {
    NMHDR nmhdr;
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
    CHARRANGE chrg;
};

// ---- the default character format -------------------------------------------------------
// The 92-byte character format (the chat's room font record has the same layout).
struct CHARFORMATW {
    UINT cbSize;
    DWORD dwMask;     // which of the fields below count (CFM_)
    DWORD dwEffects;  // CFE_ bits
    LONG yHeight;     // twips
    LONG yOffset;
    COLORREF crTextColor;
    BYTE bCharSet;
    BYTE bPitchAndFamily;
    char16_t szFaceName[32];
};
static_assert(sizeof(CHARFORMATW) == 92);
constexpr DWORD CFM_BOLD = 0x00000001;
constexpr DWORD CFM_ITALIC = 0x00000002;
constexpr DWORD CFM_UNDERLINE = 0x00000004;
constexpr DWORD CFM_STRIKEOUT = 0x00000008;
constexpr DWORD CFM_FACE = 0x20000000;
constexpr DWORD CFM_COLOR = 0x40000000;
constexpr DWORD CFM_SIZE = 0x80000000;
constexpr DWORD CFM_CHARSET = 0x08000000;
constexpr DWORD CFE_BOLD = 0x00000001;
constexpr DWORD CFE_ITALIC = 0x00000002;
constexpr DWORD CFE_UNDERLINE = 0x00000004;
constexpr DWORD CFE_STRIKEOUT = 0x00000008;
constexpr DWORD CFE_AUTOCOLOR = 0x40000000;
constexpr WPARAM SCF_DEFAULT = 0x0000;
// wParam SCF_DEFAULT, lParam const CHARFORMATW*: the fields its mask names become the format of
// the whole text and of what is typed later (face, size in twips, colour, bold, italic,
// underline, strike-out). Other wParam values and a null record change nothing (0). Returns 1.
constexpr UINT EM_SETCHARFORMAT = 0x0444;
// wParam SCF_DEFAULT, lParam CHARFORMATW*: receives the default format (all mask bits above
// set); returns the mask.
constexpr UINT EM_GETCHARFORMAT = 0x043A;

constexpr WORD SEL_EMPTY = 0x0000;
constexpr WORD SEL_TEXT = 0x0001;
constexpr WORD SEL_OBJECT = 0x0002;
constexpr WORD SEL_MULTICHAR = 0x0004;
constexpr WORD SEL_MULTIOBJECT = 0x0008;

// ---- picture characters ----------------------------------------------------------------------
// Replaces the selection by one picture character showing a copy of `bitmap` at its own size
// and carrying `user`; the caret ends after it. False (nothing changes) for a window that is not
// a rich edit, a read-only control or a bitmap that is not one.
BOOL RichEditInsertPicture(HWND edit, HBITMAP bitmap, DWORD user);
// The number of picture characters in the control (0 for a window that is not a rich edit).
int RichEditObjectCount(HWND edit);
struct RichEditObject {
    LONG cp;  // its position (characters before it, a paragraph break counting one)
    DWORD user;
};
// The `index`th picture character in text order; false when there is none.
BOOL RichEditGetObject(HWND edit, int index, RichEditObject* object);

// ---- pasted and dropped data -----------------------------------------------------------------
// What a paste or a drop offers.
struct RichEditOffer {
    bool text;    // plain text
    bool bitmap;  // a picture
};
// Answers whether an offer may enter the control. Without a hook text is taken.
using RichEditAcceptHook = std::function<bool(const RichEditOffer&)>;
void RichEditSetAcceptHook(HWND edit, RichEditAcceptHook hook);
