// The system rich edit control (class "RichEdit50W"): plain text for now (character formats and
// pictures come with the rich chat edit), with the styles, messages and notifications the
// program's windows use. A program creates one with CreateWindowExW(.., MSFTEDIT_CLASS, ..)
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
// Which thread calls: the UI thread.
#pragma once

#include "platform/base/wintypes.h"
#include "platform/ui/controls/edit.h"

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
