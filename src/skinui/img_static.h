// A static control that shows one picture file in a rectangle of its parent, animated when the
// file is an animated GIF (the emoticon viewer's preview). All frames are decoded once, at load;
// a window timer steps through them with each frame's own delay, and every paint draws the
// current frame scaled down to fit, centred on a white field inside a black 1-pixel frame,
// through one memory bitmap so that the animation does not flicker.
//
// Which thread calls: the UI thread.
#pragma once

#include "platform/ui/framework_controls.h"

#include <memory>

class CzImage;

class CImgStatic : public CStatic {
public:
    CImgStatic();
    ~CImgStatic() override;

    // The frame timer.
    static constexpr UINT_PTR kFrameTimer = 10000;
    // The control id the control is made with.
    static constexpr UINT kControlId = 65535;

    // Shows `file` in the rectangle (left, top, right, bottom) of `parent`'s client area,
    // replacing what was shown. The control is made the first time, then only shown again. 0 on
    // success; -1 when there is no file, the rectangle is all zero or empty, there is no parent,
    // the control cannot be made or the file does not load as a picture: the control is then
    // stopped and hidden.
    int ShowImage(int left, int top, int right, int bottom, CWnd* parent, const char16_t* file);
    // Stops the animation, frees the picture and hides the control. Harmless when nothing shows.
    void HideImage();
    // Whether a picture is loaded and animated.
    BOOL IsPlaying() const { return m_playing; }

protected:
    int OnCreate(CREATESTRUCTW* cs);
    void OnDestroy();
    BOOL OnEraseBkgnd(CDC* dc);
    void OnTimer(UINT_PTR id);
    void OnPaint();

    DECLARE_MESSAGE_MAP()

private:
    // Where the picture goes in a client area of `client`: scaled down to fit inside the frame,
    // keeping its proportions, centred. Empty when there is no room inside the frame.
    CRect Placement(const CRect& client) const;
    // Ends a failed ShowImage: stopped, hidden, -1.
    int Fail();

    CRect m_imageRect;
    std::unique_ptr<CzImage> m_image;
    COLORREF m_frameColour = RGB(0, 0, 0);
    COLORREF m_backgroundColour = RGB(255, 255, 255);
    BOOL m_playing = FALSE;
};
