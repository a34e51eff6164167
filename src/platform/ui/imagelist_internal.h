// The image list behind an HIMAGELIST (inside the platform layer, and for its tests).
//
// Which thread calls: the UI thread.
#pragma once

#include "platform/ui/imagelist.h"

#include <QImage>

#include <vector>

namespace plat {

class ImageList {
public:
    ImageList(int cx, int cy, UINT flags);
    ~ImageList();
    ImageList(const ImageList&) = delete;
    ImageList& operator=(const ImageList&) = delete;

    int Width() const { return cx_; }
    int Height() const { return cy_; }
    bool Masked() const { return masked_; }
    // Each image: ARGB32, alpha 0 where the mask makes it transparent.
    std::vector<QImage>& Images() { return images_; }
    COLORREF bkColour = 0xFFFFFFFFu;  // CLR_NONE

private:
    int cx_;
    int cy_;
    bool masked_;
    std::vector<QImage> images_;
};

}  // namespace plat
