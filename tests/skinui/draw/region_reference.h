// The independent reference of the region tests: the region Qt builds from a picture with its own
// mask functions, and a pixel-by-pixel comparison with a region of ours.
#pragma once

#include "platform/ui/winuser.h"

#include <QBitmap>
#include <QImage>
#include <QRegion>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace drawtest {

// The region Qt builds from the same picture at the window's size (the window beyond the
// picture keeps its pixels): every pixel but the magenta ones.
inline QRegion QtRegion(const std::vector<std::string>& picture, int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(qRgb(1, 2, 3));
    for (int y = 0; y < std::min<int>(height, static_cast<int>(picture.size())); ++y)
        for (int x = 0; x < std::min<int>(width, static_cast<int>(picture[y].size())); ++x)
            if (picture[y][x] == 'M') image.setPixel(x, y, qRgb(255, 0, 255));
    // The region Qt makes of a MaskInColor mask holds every pixel that is not of the colour.
    const QImage mask = image.createMaskFromColor(qRgb(255, 0, 255), Qt::MaskInColor);
    return QRegion(QBitmap::fromImage(mask));
}

inline void ExpectSameRegion(HRGN ours, const QRegion& theirs, int width, int height, const std::string& what)
{
    ASSERT_NE(ours, nullptr) << what;
    int wrong = 0;
    for (int y = -2; y < height + 2; ++y) {
        for (int x = -2; x < width + 2; ++x) {
            const bool a = PtInRegion(ours, x, y) != FALSE;
            const bool b = theirs.contains(QPoint(x, y));
            if (a != b && ++wrong <= 5) ADD_FAILURE() << what << ": (" << x << "," << y << ") ours " << a;
        }
    }
    EXPECT_EQ(wrong, 0) << what;
    RECT box{};
    GetRgnBox(ours, &box);
    const QRect qbox = theirs.boundingRect();
    if (theirs.isEmpty()) {
        EXPECT_TRUE(box.right <= box.left || box.bottom <= box.top) << what;
    } else {
        EXPECT_EQ(box.left, qbox.left()) << what;
        EXPECT_EQ(box.top, qbox.top()) << what;
        EXPECT_EQ(box.right, qbox.left() + qbox.width()) << what;
        EXPECT_EQ(box.bottom, qbox.top() + qbox.height()) << what;
    }
}

}  // namespace drawtest
