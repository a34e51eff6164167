// The room window's screen effects of the level-timed coin notice: the coin sound, the blinking
// frame over the coin balance and the rising amount, each in its own effect window made on
// first use. Rectangles are in the owner's client coordinates.
//
// Which thread calls: the UI thread.
#pragma once

#include "platform/ui/cwnd.h"
#include "room/wnd_bling_rect.h"
#include "room/wnd_play_sound.h"
#include "room/wnd_text_out.h"

#include <string>

class CRoomEffects {
public:
    explicit CRoomEffects(CWnd* owner) : m_owner(owner) { }

    void PlayCoinSound(const std::u16string& path) { m_sound.Play(m_owner, path); }
    void BlinkFrame(const RECT& rect) { m_bling.ShowFrame(m_owner, rect); }
    void RiseText(const std::u16string& text, const RECT& start, int fontSize)
    {
        m_textOut.ShowText(text, m_owner, static_cast<float>(fontSize), start);
    }

    CWndTextOut& TextOut() { return m_textOut; }
    CWndPlaySound& Sound() { return m_sound; }
    CWndBlingRect& Bling() { return m_bling; }

private:
    CWnd* m_owner;
    CWndTextOut m_textOut;
    CWndPlaySound m_sound;
    CWndBlingRect m_bling;
};
