// The colours of the running skin as the panes of this library read them. The table (section
// "WNDCOLOR" of the colour file or the resource pack: "SCROLLBAR_BACKGRROUND", "HTML_WND_BKGND",
// ...) belongs to the application, above this library: the application installs a lookup by key
// when it loads the table, and a pane asks at each paint, so a colour the application changes
// later shows at the next paint.
//
// Which thread calls: the UI thread (installing and reading).
#pragma once

#include "platform/base/wintypes.h"

// Answers the colour of `key` in *colour (0x00BBGGRR) and TRUE, or FALSE for a key the table does
// not have.
using SkinColourLookup = BOOL (*)(const char16_t* key, COLORREF* colour);

// Installs the lookup (null removes it).
void SetSkinColourLookup(SkinColourLookup lookup);
// The colour of `key` from the installed lookup; `fallback` without a lookup or for a key it does
// not know.
COLORREF GetSkinColour(const char16_t* key, COLORREF fallback);
