/*
 * Fills one table of screen colours, from an ini file or from the resource manager, and gives the
 * skin library a lookup over it. Each loader returns false before touching the table when its
 * source is absent. Menus do not use the lookup: they are handed six entries as the table stands
 * at the call, so a load has to come first.
 */
#include "app/skin_colors.h"

#include "platform/base/files.h"
#include "platform/base/ini.h"
#include "platform/base/text.h"
#include "platform/respack/resource_mrg.h"
#include "skinui/menu_ex.h"
#include "skinui/skin_colour_lookup.h"

const char16_t* const kSkinColorKeys[kSkinColorCount] = {
    u"CHAT_WND_LINE",     u"CHAT_WND_BG",           u"CHAT_SPLIT_BAR_BG",
    u"HTML_WND_LINE",     u"HTML_WND_BKGND",        u"LOBBY_SPLIT_BG",
    u"USERLIST_BG",       u"USERLIST_HIGH_BG",      u"USERLIST_SELECT_BG",
    u"MENU_BKG",          u"MENU_SELECT_TEXT",      u"MENU_TEXT",
    u"MENU_SELECT_RECT",  u"MENU_SELECT_BORDER",    u"MENU_LEFT",
    u"SCROLLBAR_3DLIGHT", u"SCROLLBAR_DARKSHADOW",  u"SCROLLBAR_HIGHTLIGHT",
    u"SCROLLBAR_SHADOW",  u"SCROLLBAR_FACE",        u"SCROLLBAR_TRACK",
    u"SCROLLBAR_ARROW",   u"SCROLLBAR_BACKGRROUND",
};

// All zero, which is black, until a loader has run.
COLORREF g_skinColors[kSkinColorCount];

namespace {

// The panes of the skin library read the table through this (by key, at each paint).
BOOL LookUpSkinColor(const char16_t* key, COLORREF* colour)
{
    for (int i = 0; i < kSkinColorCount; ++i) {
        // The view makes this a comparison of characters, not of pointers, so key must be a
        // non-null, terminated string.
        if (std::u16string_view(kSkinColorKeys[i]) == key) {
            *colour = g_skinColors[i];
            return TRUE;
        }
    }
    // An unknown key leaves *colour as the caller set it.
    return FALSE;
}

}  // namespace

// For example 0xFF8000 (orange) becomes 0x0080FF: the FF moves down, the 00 moves up and the 80
// stays.
COLORREF ColorFromRgbValue(DWORD value) { return ((value & 0xFF) << 16) | (value & 0xFF00) | ((value >> 16) & 0xFF); }

bool LoadSkinColorsFromIni(const std::u16string& path)
{
    if (!plat::FileExists(plat::ResolvePath(std::u16string_view(path)))) return false;
    for (int i = 0; i < kSkinColorCount; ++i)
        g_skinColors[i] = ColorFromRgbValue(GetPrivateProfileIntW(u"WNDCOLOR", kSkinColorKeys[i], -1, path.c_str()));
    SetSkinColourLookup(&LookUpSkinColor);
    return true;
}

bool LoadSkinColorsFromResMrg()
{
    IResourceMrg* mgr = Res_GetResMrgInstance();
    if (!mgr) return false;
    // The text has to be decimal: "16711680" is 0xFF0000 and is stored as 0x0000FF, pure red.
    for (int i = 0; i < kSkinColorCount; ++i)
        g_skinColors[i] = ColorFromRgbValue(static_cast<DWORD>(_wtoi(mgr->GetConfigValue(kSkinColorKeys[i]).c_str())));
    SetSkinColourLookup(&LookUpSkinColor);
    return true;
}

void ColorMenuFromSkin(CMenuEx& menu)
{
    menu.SetBkColor(g_skinColors[MENU_BKG]);
    menu.SetHighlightTextColor(g_skinColors[MENU_SELECT_TEXT]);
    menu.SetTextColor(g_skinColors[MENU_TEXT]);
    menu.SetHighlightColors(g_skinColors[MENU_SELECT_RECT], g_skinColors[MENU_SELECT_BORDER]);
    menu.SetIconBarColor(g_skinColors[MENU_LEFT]);
}
