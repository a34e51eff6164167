// The small part of GDI+ that the effect windows draw with: a path of a text outline or of
// polygons, the region such a path covers (turned into a window shape), a solid pen and brush, and
// a drawing surface over a device context that outlines and fills paths anti-aliased. Start-up
// and shut-down exist so that code can pair them; they hold nothing.
//
// Qt-free: the path and the surface keep their Qt objects behind pointers (gdiplus.cpp). Text
// outlines use Qt's font engine, which needs the GUI application (QGuiApplication) to exist.
//
// Which thread calls: the UI thread (no object is shared between threads).
#pragma once

#include "platform/base/wintypes.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/gdi_objects.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Gdiplus {

using REAL = float;
using ARGB = std::uint32_t;

enum Status {
    Ok = 0,
    GenericError = 1,
    InvalidParameter = 2,
    OutOfMemory = 3,
    NotImplemented = 6,
    FontFamilyNotFound = 14,
};

struct GdiplusStartupInput {
    std::uint32_t GdiplusVersion = 1;
    void* DebugEventCallback = nullptr;
    BOOL SuppressBackgroundThread = FALSE;
    BOOL SuppressExternalCodecs = FALSE;
};
// No-ops that keep the pairing of the code that uses them; the token is never 0.
Status GdiplusStartup(ULONG_PTR* token, const GdiplusStartupInput* input, void* output);
void GdiplusShutdown(ULONG_PTR token);

class Color {
public:
    Color() = default;
    Color(BYTE r, BYTE g, BYTE b) : argb_(Make(255, r, g, b)) { }
    Color(BYTE a, BYTE r, BYTE g, BYTE b) : argb_(Make(a, r, g, b)) { }
    ARGB GetValue() const { return argb_; }
    BYTE GetA() const { return static_cast<BYTE>(argb_ >> 24); }
    BYTE GetR() const { return static_cast<BYTE>(argb_ >> 16); }
    BYTE GetG() const { return static_cast<BYTE>(argb_ >> 8); }
    BYTE GetB() const { return static_cast<BYTE>(argb_); }
    static ARGB Make(BYTE a, BYTE r, BYTE g, BYTE b)
    {
        return (ARGB(a) << 24) | (ARGB(r) << 16) | (ARGB(g) << 8) | ARGB(b);
    }

private:
    ARGB argb_ = 0xFF000000u;
};

struct PointF {
    REAL X = 0;
    REAL Y = 0;
    PointF() = default;
    PointF(REAL x, REAL y) : X(x), Y(y) { }
};
struct Point {
    INT X = 0;
    INT Y = 0;
    Point() = default;
    Point(INT x, INT y) : X(x), Y(y) { }
};
struct RectF {
    REAL X = 0;
    REAL Y = 0;
    REAL Width = 0;
    REAL Height = 0;
};

enum FontStyle {
    FontStyleRegular = 0,
    FontStyleBold = 1,
    FontStyleItalic = 2,
    FontStyleBoldItalic = 3,
    FontStyleUnderline = 4,
    FontStyleStrikeout = 8,
};

enum FillMode { FillModeAlternate = 0, FillModeWinding = 1 };

enum SmoothingMode {
    SmoothingModeDefault = 0,
    SmoothingModeHighSpeed = 1,
    SmoothingModeHighQuality = 2,
    SmoothingModeNone = 3,
    SmoothingModeAntiAlias = 4,
};

enum InterpolationMode {
    InterpolationModeDefault = 0,
    InterpolationModeLowQuality = 1,
    InterpolationModeHighQuality = 2,
    InterpolationModeBilinear = 3,
    InterpolationModeBicubic = 4,
    InterpolationModeNearestNeighbor = 5,
    InterpolationModeHighQualityBilinear = 6,
    InterpolationModeHighQualityBicubic = 7,
};

// A font family by its Windows face name; faces this machine lacks map to installed ones as the
// GDI fonts do ("Arial Black" to a heavy sans face).
class FontFamily {
public:
    explicit FontFamily(const char16_t* name);
    const std::u16string& Name() const { return name_; }
    Status GetLastStatus() const { return name_.empty() ? FontFamilyNotFound : Ok; }

private:
    std::u16string name_;
};

// Text layout options: the default (text from the origin, no wrapping) is all the effects use.
class StringFormat {
public:
    StringFormat() = default;
};

class Graphics;
class Region;

// A path of closed figures in floating-point coordinates, filled by its fill mode (alternate by
// default, as GDI+'s).
class GraphicsPath {
public:
    explicit GraphicsPath(FillMode mode = FillModeAlternate);
    ~GraphicsPath();
    GraphicsPath(const GraphicsPath&) = delete;
    GraphicsPath& operator=(const GraphicsPath&) = delete;

    // The outline of `text` (length -1: up to its terminating zero) set in `family` at `emSize`
    // pixels per em with its layout box's top left corner at `origin`.
    Status AddString(const char16_t* text, INT length, const FontFamily* family, INT style, REAL emSize,
                     const PointF& origin, const StringFormat* format);
    // Connected lines through the points, in the current figure.
    Status AddLines(const Point* points, INT count);
    Status AddLines(const PointF* points, INT count);
    // A closed polygon as a figure of its own.
    Status AddPolygon(const Point* points, INT count);
    Status CloseFigure();
    Status StartFigure();
    Status SetFillMode(FillMode mode);
    FillMode GetFillMode() const;
    // The bounding rectangle of the path's points (no pen).
    Status GetBounds(RectF* bounds) const;
    INT GetPointCount() const;

    struct Impl;
    Impl* GetImpl() const { return impl_.get(); }

private:
    std::unique_ptr<Impl> impl_;
};

// The set of pixels a path covers: a pixel belongs to the region when its centre lies inside the
// path under the path's fill mode.
class Region {
public:
    explicit Region(const GraphicsPath* path);
    ~Region();
    Region(const Region&) = delete;
    Region& operator=(const Region&) = delete;
    // A new GDI region of the same pixels; the caller owns it (a window takes it with
    // SetWindowRgn). The surface is not needed here and may be null.
    HRGN GetHRGN(const Graphics* graphics) const;
    BOOL IsVisible(INT x, INT y) const;
    Status GetLastStatus() const { return status_; }

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
    Status status_ = Ok;
};

class Brush {
public:
    virtual ~Brush() = default;
    virtual Color GetColor() const = 0;
};

class SolidBrush : public Brush {
public:
    explicit SolidBrush(const Color& color) : color_(color) { }
    Color GetColor() const override { return color_; }

private:
    Color color_;
};

class Pen {
public:
    Pen(const Color& color, REAL width = 1.0f) : color_(color), width_(width) { }
    Color GetColor() const { return color_; }
    REAL GetWidth() const { return width_; }

private:
    Color color_;
    REAL width_;
};

// A drawing surface over a device context: what it draws lands in the context's surface, in its
// logical coordinates, inside its clip.
class Graphics {
public:
    explicit Graphics(HDC hdc);
    ~Graphics();
    Graphics(const Graphics&) = delete;
    Graphics& operator=(const Graphics&) = delete;

    Status SetSmoothingMode(SmoothingMode mode);
    SmoothingMode GetSmoothingMode() const { return smoothing_; }
    Status SetInterpolationMode(InterpolationMode mode);
    InterpolationMode GetInterpolationMode() const { return interpolation_; }
    Status DrawPath(const Pen* pen, const GraphicsPath* path);
    Status FillPath(const Brush* brush, const GraphicsPath* path);
    Status GetLastStatus() const { return hdc_ ? Ok : InvalidParameter; }

private:
    HDC hdc_;
    SmoothingMode smoothing_ = SmoothingModeDefault;
    InterpolationMode interpolation_ = InterpolationModeDefault;
};

}  // namespace Gdiplus
