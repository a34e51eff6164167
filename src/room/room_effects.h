// The room window's screen effects of the level-timed coin notice: the coin sound, the blinking
// frame over the coin balance and the rising amount. The room window asks for them here, in
// its own client coordinates.
//
// Which thread calls: the UI thread.
#pragma once

#include "platform/ui/cwnd.h"

#include <string>

class CRoomEffects {
public:
    explicit CRoomEffects(CWnd* owner) : m_owner(owner) { }
    virtual ~CRoomEffects() = default;

    void PlayCoinSound(const std::u16string& path);
    void BlinkFrame(const RECT& rect);
    void RiseText(const std::u16string& text, const RECT& start, int fontSize);

    // What was asked last, and how often the sound was asked for.
    int SoundsPlayed() const { return m_sounds; }
    const std::u16string& LastSound() const { return m_lastSound; }
    const RECT& LastFrame() const { return m_lastFrame; }
    const std::u16string& LastText() const { return m_lastText; }
    const RECT& LastTextStart() const { return m_lastTextStart; }
    int LastFontSize() const { return m_lastFontSize; }

private:
    CWnd* m_owner;
    int m_sounds = 0;
    std::u16string m_lastSound;
    RECT m_lastFrame{0, 0, 0, 0};
    std::u16string m_lastText;
    RECT m_lastTextStart{0, 0, 0, 0};
    int m_lastFontSize = 0;
};
