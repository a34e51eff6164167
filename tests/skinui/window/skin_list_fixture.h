// Shared set-up of the skinned header and list tests: a top-level owner window that records what
// its controls tell it and may answer their offers, plain-coloured bitmaps, and the owner and
// pointer helpers the tests drive real input with.
#pragma once

#include "skin_window_fixture.h"

#include "skinui/skinkit/skin_messages.h"

#include <functional>
#include <string>
#include <vector>

namespace skinlist {

using namespace skinwin;

// A bitmap of width x height whose pixel (x, y) is `colour(x, y)`.
inline HBITMAP Picture(int width, int height, const std::function<COLORREF(int, int)>& colour)
{
    HBITMAP bitmap = CreateCompatibleBitmap(nullptr, width, height);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, bitmap);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) SetPixel(dc, x, y, colour(x, y));
    SelectObject(dc, old);
    DeleteDC(dc);
    return bitmap;
}

inline HBITMAP Plain(int width, int height, COLORREF colour)
{
    return Picture(width, height, [colour](int, int) { return colour; });
}

inline QRgb Rgb(COLORREF c) { return qRgb(GetRValue(c), GetGValue(c), GetBValue(c)); }
inline QRgb Opaque(QRgb p) { return p | 0xFF000000u; }

// The columns of `picture`'s rectangle where a pixel is not `background` (lo > hi: none).
inline std::pair<int, int> InkSpan(const QImage& picture, const RECT& r, QRgb background)
{
    int lo = r.right, hi = r.left - 1;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            if (Opaque(picture.pixel(x, y)) != Opaque(background)) {
                lo = std::min(lo, x);
                hi = std::max(hi, x);
            }
    return {lo, hi};
}

// The rows of the rectangle where a pixel is not `background`.
inline std::pair<int, int> InkRows(const QImage& picture, const RECT& r, QRgb background)
{
    int lo = r.bottom, hi = r.top - 1;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            if (Opaque(picture.pixel(x, y)) != Opaque(background)) {
                lo = std::min(lo, y);
                hi = std::max(hi, y);
            }
    return {lo, hi};
}

// A top-level window that keeps the notifications, the child mouse reports and the owner-draw
// offers it gets, and lets a test answer any message first.
class Owner : public CWnd {
public:
    std::vector<NMHDR> notes;            // WM_NOTIFY (the header's record as it came)
    std::vector<WPARAM> noteIds;         // their wParam
    std::vector<DRAWITEMSTRUCT> offers;  // WM_CHILD_OWNER_DRAW
    std::vector<MSG> mouse;              // WM_CHILD_MOUSE_BUTTON
    // Answers a message before the window does: true with *result.
    std::function<bool(UINT, WPARAM, LPARAM, LRESULT*)> hook;

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_NOTIFY && lParam) {
            notes.push_back(*reinterpret_cast<const NMHDR*>(lParam));
            noteIds.push_back(wParam);
        }
        if (message == SkinKit::WM_CHILD_OWNER_DRAW && lParam)
            offers.push_back(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
        if (message == SkinKit::WM_CHILD_MOUSE_BUTTON) mouse.push_back(MSG{m_hWnd, message, wParam, lParam, 0, {0, 0}});
        LRESULT result = 0;
        if (hook && hook(message, wParam, lParam, &result)) return result;
        return CWnd::WindowProc(message, wParam, lParam);
    }
    int NotesWithCode(UINT code) const
    {
        int n = 0;
        for (const NMHDR& nm : notes) n += nm.code == code;
        return n;
    }
};

// The owner at (100, 100), 420 x 320, and pointer helpers in a window's client coordinates.
class OwnerTest : public LeakCheckedTest {
protected:
    void SetUp() override
    {
        LeakCheckedTest::SetUp();
        ASSERT_TRUE(m_owner.CreateEx(0, nullptr, u"owner", WS_POPUP | WS_VISIBLE, 100, 100, 420, 320, nullptr, 0));
    }
    void TearDown() override
    {
        if (m_owner.GetSafeHwnd()) m_owner.DestroyWindow();
        SkinKit::ReleaseSkin();
        unsetenv("ORMA_DPI");
        LeakCheckedTest::TearDown();
    }
    static void Move(HWND hwnd, int x, int y, bool down = false)
    {
        MouseMoveTo(hwnd, ScreenOf(hwnd, POINT{x, y}), down);
        plat::ui::PumpMessages();
    }
    static void Press(HWND hwnd, int x, int y)
    {
        LeftPress(hwnd, ScreenOf(hwnd, POINT{x, y}));
        plat::ui::PumpMessages();
    }
    static void Release(HWND hwnd, int x, int y)
    {
        LeftRelease(hwnd, ScreenOf(hwnd, POINT{x, y}));
        plat::ui::PumpMessages();
    }
    // The pointer leaves for an empty place of the owner.
    void MoveAway() { Move(m_owner.GetSafeHwnd(), 410, 310); }

    Owner m_owner;
};

}  // namespace skinlist
