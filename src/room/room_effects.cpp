// The room window's screen effects.
#include "room/room_effects.h"

void CRoomEffects::PlayCoinSound(const std::u16string& path)
{
    // The count grows with each call while the path is overwritten, so only the most recent one is
    // kept.
    ++m_sounds;
    m_lastSound = path;
}

void CRoomEffects::BlinkFrame(const RECT& rect) { m_lastFrame = rect; }

void CRoomEffects::RiseText(const std::u16string& text, const RECT& start, int fontSize)
{
    m_lastText = text;
    m_lastTextStart = start;
    m_lastFontSize = fontSize;
}
