// What the HiDPI window tests paint and how they judge it: a label-like scene drawn through the
// layer's GDI (two fills that meet at an odd logical edge, a one-pixel vertical and horizontal
// line, Chinese text), by a window that draws on its paint context and by one that composes the
// scene in a bitmap made compatible with that context and copies it (as the skinned controls do);
// and the measures taken on a picture at the screen's pixels, where logical pixel x covers pixels
// [ceil(x * ratio), ceil((x + 1) * ratio)).
#pragma once

#include "platform/gdi/gdi_internal.h"
#include "platform/gdi/gdi_objects.h"
#include "platform/ui/winuser.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include <cmath>
#include <cstdlib>
#include <string>

namespace hidpi {

constexpr int kWidth = 100;
constexpr int kHeight = 24;
constexpr int kLineX = 11;                // the vertical line
constexpr int kLineY = kHeight - 3;       // the horizontal line
constexpr int kFillLeft = 2;              // red from here ...
constexpr int kFillMeet = 5;              // ... blue from here ...
constexpr int kFillRight = 9;             // ... to here, rows 2 to 5
constexpr QRect kTextBox(14, 2, 84, 18);  // where the text is drawn
constexpr int kFontPixels = 14;
inline const std::u16string kText = u"房间设置";
constexpr QRgb kRed = 0xFFC80000u;
constexpr QRgb kBlue = 0xFF0000C8u;
constexpr QRgb kWhite = 0xFFFFFFFFu;
constexpr QRgb kBlack = 0xFF000000u;

inline HFONT SongFont()
{
    LOGFONTW lf{};
    lf.lfHeight = -kFontPixels;
    lf.lfWeight = FW_NORMAL;
    const std::u16string face = u"宋体";
    std::copy(face.begin(), face.end(), lf.lfFaceName);
    return CreateFontIndirectW(&lf);
}

inline void DrawScene(HDC dc)
{
    const RECT all{0, 0, kWidth, kHeight};
    FillSolidRect(dc, &all, RGB(255, 255, 255));
    const RECT red{kFillLeft, 2, kFillMeet, 6};
    const RECT blue{kFillMeet, 2, kFillRight, 6};
    FillSolidRect(dc, &red, RGB(200, 0, 0));
    FillSolidRect(dc, &blue, RGB(0, 0, 200));
    MoveToEx(dc, kLineX, 1, nullptr);
    LineTo(dc, kLineX, kHeight - 1);
    MoveToEx(dc, 0, kLineY, nullptr);
    LineTo(dc, kLineX, kLineY);
    HFONT font = SongFont();
    HGDIOBJ old = SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(0, 0, 0));
    RECT box{kTextBox.left(), kTextBox.top(), kTextBox.left() + kTextBox.width(), kTextBox.top() + kTextBox.height()};
    DrawTextW(dc, kText.c_str(), static_cast<int>(kText.size()), &box, DT_SINGLELINE | DT_NOPREFIX);
    SelectObject(dc, old);
    DeleteObject(font);
}

inline LRESULT DirectProc(HWND h, UINT m, WPARAM w, LPARAM l)
{
    if (m == WM_ERASEBKGND) return 1;
    if (m == WM_PAINT) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(h, &ps);
        DrawScene(dc);
        EndPaint(h, &ps);
        return 0;
    }
    return DefWindowProcW(h, m, w, l);
}

inline LRESULT BufferedProc(HWND h, UINT m, WPARAM w, LPARAM l)
{
    if (m == WM_ERASEBKGND) return 1;
    if (m == WM_PAINT) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(h, &ps);
        HDC mem = CreateCompatibleDC(dc);
        HBITMAP picture = CreateCompatibleBitmap(dc, kWidth, kHeight);
        HGDIOBJ old = SelectObject(mem, picture);
        DrawScene(mem);
        BitBlt(dc, 0, 0, kWidth, kHeight, mem, 0, 0, SRCCOPY);
        SelectObject(mem, old);
        DeleteObject(picture);
        plat::ForgetDrawState(mem);
        DeleteDC(mem);
        EndPaint(h, &ps);
        return 0;
    }
    return DefWindowProcW(h, m, w, l);
}

// The two classes, registered once: the window that draws on its paint context, and the one that
// composes in a compatible bitmap first.
inline const char16_t* SceneClass(bool buffered)
{
    static bool registered = false;
    if (!registered) {
        registered = true;
        WNDCLASSW wc{};
        wc.lpfnWndProc = &DirectProc;
        wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        wc.lpszClassName = u"OrmaHiDpiDirect";
        RegisterClassW(&wc);
        wc.lpfnWndProc = &BufferedProc;
        wc.lpszClassName = u"OrmaHiDpiBuffered";
        RegisterClassW(&wc);
    }
    return buffered ? u"OrmaHiDpiBuffered" : u"OrmaHiDpiDirect";
}

// ---- the measures --------------------------------------------------------------------------

inline int Edge(int x, double ratio) { return static_cast<int>(std::ceil(x * ratio - 1e-9)); }
inline int Logical(int p, double ratio) { return static_cast<int>(std::floor(p / ratio + 1e-9)); }
inline QRgb Opaque(QRgb v) { return v | kBlack; }

// A run of pixels along a row (or a column) of the picture, from `first` to before `end`.
struct Span {
    int first = 0;
    int end = 0;
    bool operator==(const Span& o) const { return first == o.first && end == o.end; }
};

// How the picture crosses a line of `colour` along row `y` (vertical = false) or column `x`
// (vertical = true), between pixels `from` and `to`: the run of the colour, and the pixels that are
// neither that colour nor `ground` (the blur of the edges: none on a sharp line).
struct Crossing {
    Span run;
    int blurred = 0;
};
inline Crossing Cross(const QImage& picture, bool vertical, int at, int from, int to, QRgb colour, QRgb ground)
{
    Crossing c{{-1, -1}, 0};
    for (int i = from; i < to; ++i) {
        const QRgb v = Opaque(vertical ? picture.pixel(at, i) : picture.pixel(i, at));
        if (v == colour) {
            if (c.run.first < 0) c.run.first = i;
            c.run.end = i + 1;
        } else if (v != ground) {
            ++c.blurred;
        }
    }
    return c;
}

// The text as Qt draws it at this ratio where the scene draws it (what a Qt editor with that font
// shows), and as it is drawn at logical pixels and scaled up (a picture not made at the screen's
// pixels), both the size of `picture`.
struct TextReferences {
    QImage sharp;
    QImage scaledUp;
};
inline TextReferences ReferencesFor(const QImage& picture, double ratio)
{
    HFONT font = SongFont();
    const QFont qfont = font->Font();
    DeleteObject(font);
    const QString text = QString::fromStdU16String(kText);
    const QPoint baseline(kTextBox.left(), kTextBox.top() + QFontMetrics(qfont).ascent());
    TextReferences r;
    r.sharp = QImage(picture.size(), QImage::Format_RGB32);
    r.sharp.setDevicePixelRatio(ratio);
    r.sharp.fill(kWhite);
    QImage logical(kWidth, kHeight, QImage::Format_RGB32);
    logical.fill(kWhite);
    for (QImage* img : {&r.sharp, &logical}) {
        QPainter p(img);
        p.setFont(qfont);
        p.setPen(Qt::black);
        p.drawText(baseline, text);
    }
    r.scaledUp = QImage(picture.size(), QImage::Format_RGB32);
    for (int y = 0; y < r.scaledUp.height(); ++y)
        for (int x = 0; x < r.scaledUp.width(); ++x)
            r.scaledUp.setPixel(
                x, y, logical.pixel(std::min(Logical(x, ratio), kWidth - 1), std::min(Logical(y, ratio), kHeight - 1)));
    return r;
}

// The pixels of the text box where two pictures differ by more than a quarter of the grey scale.
inline int DifferingInText(const QImage& a, const QImage& b, double ratio)
{
    int n = 0;
    for (int y = Edge(kTextBox.top(), ratio); y < Edge(kTextBox.top() + kTextBox.height(), ratio); ++y)
        for (int x = Edge(kTextBox.left(), ratio); x < Edge(kTextBox.left() + kTextBox.width(), ratio); ++x)
            n += std::abs(qGray(a.pixel(x, y)) - qGray(b.pixel(x, y))) > 64;
    return n;
}

}  // namespace hidpi
