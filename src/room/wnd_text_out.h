// The rising number of the room window: an outlined text in a shaped, top-most popup that takes no
// focus, moving from the bottom of a rectangle of its parent up to the rectangle's top in about
// 1.5 s (timer 10001 every 100 ms), then closing itself. Made when first used; ShowText again
// restarts the effect with the new text.
//
// Which thread calls: the UI thread.
#pragma once

#include "platform/gdi/gdiplus.h"
#include "platform/ui/cwnd.h"

#include <memory>
#include <string>

class CWndTextOut : public CWnd {
public:
    static constexpr UINT_PTR kTimerId = 10001;
    static constexpr UINT kTickMs = 100;
    static constexpr int kRiseMs = 1500;

    CWndTextOut();
    ~CWndTextOut() override;

    // `rect` in `parent`'s client coordinates; `fontSize` the em size in pixels. FALSE when the
    // text or the parent is missing or the rectangle is empty.
    BOOL ShowText(const std::u16string& text, CWnd* parent, float fontSize, const RECT& rect);

    // Pixels the window moves up each tick of the running effect (0 when it does not run).
    int GetStep() const { return m_step; }
    // The target rectangle in screen coordinates.
    const CRect& GetScreenRect() const { return m_screenRect; }
    const std::u16string& GetText() const { return m_text; }

protected:
    void OnPaint();
    void OnTimer(UINT_PTR id);
    LRESULT OnMouseActivate(WPARAM, LPARAM);
    DECLARE_MESSAGE_MAP()

private:
    void Start();
    void StopEffect();

    ULONG_PTR m_gdiplusToken = 0;
    std::u16string m_text;
    CRect m_rect;
    CRect m_screenRect;
    CWnd* m_parent = nullptr;
    int m_riseMs = kRiseMs;
    float m_fontSize = 0;
    std::u16string m_fontFamily = u"Arial Black";
    BYTE m_fill[3] = {238, 59, 59};
    CRect m_wndRect;
    int m_step = 0;
    std::unique_ptr<Gdiplus::GraphicsPath> m_path;
};
