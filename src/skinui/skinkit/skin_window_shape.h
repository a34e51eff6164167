// The shape of a skinned window applied as a window region: the opaque parts of its background
// bitmap, kept as four quadrants around the resize point and the opaque positions of the row and
// the column through the point, so that the region of any larger window is made by moving the
// quadrants apart and stretching those lines across the gap (as the background is drawn).
//
// Which thread calls: the UI thread.
#pragma once

#include "platform/ui/winuser.h"

#include <vector>

namespace SkinKit {

class SkinWindowShape {
public:
    SkinWindowShape() = default;
    ~SkinWindowShape();
    SkinWindowShape(const SkinWindowShape&) = delete;
    SkinWindowShape& operator=(const SkinWindowShape&) = delete;

    // Reads the background's quadrants and lines around (pointX, pointY) for the mask colour;
    // what lies outside the bitmap counts as transparent. False (and nothing kept) when the
    // bitmap cannot be read.
    bool Build(HBITMAP background, int pointX, int pointY, COLORREF mask);
    // True once Build has made any quadrant.
    bool HasQuadrants() const;
    // The region of a window of width x height (a size below the bitmap's counts as the bitmap's),
    // limited to the window's rectangle. The caller owns it; null before Build.
    HRGN RegionFor(int width, int height) const;
    // Frees the quadrants and forgets the lines.
    void Clear();

    // What Build read (tests).
    const std::vector<int>& RowLeft() const { return m_rowLeft; }
    const std::vector<int>& ColumnAbove() const { return m_columnAbove; }
    const std::vector<int>& RowRight() const { return m_rowRight; }
    const std::vector<int>& ColumnBelow() const { return m_columnBelow; }
    bool CentreTransparent() const { return m_centreTransparent; }

private:
    bool m_built = false;
    HRGN m_quadrants[4] = {nullptr, nullptr, nullptr, nullptr};  // top left, top right, bottom left, bottom right
    std::vector<int> m_rowLeft;      // x positions on row py left of px whose pixel is opaque
    std::vector<int> m_columnAbove;  // y positions on column px above py
    std::vector<int> m_rowRight;     // x positions on row py right of px
    std::vector<int> m_columnBelow;  // y positions on column px below py
    bool m_centreTransparent = false;
    int m_pointX = 0;
    int m_pointY = 0;
    int m_designWidth = 0;
    int m_designHeight = 0;
};

}  // namespace SkinKit
