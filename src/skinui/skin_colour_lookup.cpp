/*
 * Keeps one process-wide lookup pointer; a failed lookup yields the fallback even if it wrote a
 * colour.
 */
#include "skinui/skin_colour_lookup.h"

namespace {
SkinColourLookup g_lookup = nullptr;
}

void SetSkinColourLookup(SkinColourLookup lookup) { g_lookup = lookup; }

COLORREF GetSkinColour(const char16_t* key, COLORREF fallback)
{
    COLORREF colour = fallback;
    if (!g_lookup || !key || !g_lookup(key, &colour)) return fallback;
    return colour;
}
