// The 23 skin colours of section "WNDCOLOR", kept as screen colours (COLORREF 0x00BBGGRR). The
// colour file and the resource manager write them as 0xRRGGBB.
#pragma once

#include "platform/base/wintypes.h"

#include <string>

class CMenuEx;

enum SkinColor : int {
    CHAT_WND_LINE,
    CHAT_WND_BG,
    CHAT_SPLIT_BAR_BG,
    HTML_WND_LINE,
    HTML_WND_BKGND,
    LOBBY_SPLIT_BG,
    USERLIST_BG,
    USERLIST_HIGH_BG,
    USERLIST_SELECT_BG,
    MENU_BKG,
    MENU_SELECT_TEXT,
    MENU_TEXT,
    MENU_SELECT_RECT,
    MENU_SELECT_BORDER,
    MENU_LEFT,
    SCROLLBAR_3DLIGHT,
    SCROLLBAR_DARKSHADOW,
    SCROLLBAR_HIGHTLIGHT,
    SCROLLBAR_SHADOW,
    SCROLLBAR_FACE,
    SCROLLBAR_TRACK,
    SCROLLBAR_ARROW,
    SCROLLBAR_BACKGRROUND,
    kSkinColorCount
};

// The keys, in the order of the enumeration.
extern const char16_t* const kSkinColorKeys[kSkinColorCount];

// Written by the update-check worker after login, read by the windows.
extern COLORREF g_skinColors[kSkinColorCount];

// 0xRRGGBB to 0x00BBGGRR: bytes 0 and 2 exchanged, the top byte cleared.
COLORREF ColorFromRgbValue(DWORD value);

// From the colour file (a program path): false when the file does not exist; otherwise every key
// read as a number (a missing key gives -1, white once converted) and true.
bool LoadSkinColorsFromIni(const std::u16string& path);
// From the resource manager: false without one; a value that is empty or not a number gives 0.
bool LoadSkinColorsFromResMrg();

// Gives an owner-drawn menu the skin's six menu colours (background, selected text, text,
// selection rectangle and border, icon bar) as they are at the call.
void ColorMenuFromSkin(CMenuEx& menu);
