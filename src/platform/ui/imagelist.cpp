// Image lists over QImages.
#include "platform/ui/imagelist.h"

#include "platform/gdi/gdi_internal.h"
#include "platform/ui/cursor_internal.h"
#include "platform/ui/imagelist_internal.h"
#include <QPainter>

#include <algorithm>

namespace {

// Image lists store every picture as a QImage whose alpha channel doubles as the mask. Both bitmap
// add calls go through AddStrip, which slices a strip and lets a caller-supplied test decide which
// pixels become 0; icons are converted and scaled instead. Drawing reads that alpha back and
// combines it with the style flags and background colour to choose each destination pixel. The
// constructor and destructor of ImageList keep the shared count of live lists, a plain int with no
// locking, so lists must be created and destroyed on one thread.
int g_liveLists = 0;

// Also rejects a null list, so callers need no check of their own. It refuses -1 too, so calls
// that give -1 a meaning must test for it first.
bool ValidIndex(HIMAGELIST list, int index)
{
    return list && index >= 0 && index < static_cast<int>(list->Images().size());
}

// Cuts the bitmap into images; `transparent(x, y, rgb)` says which source pixels the mask drops.
template <typename Transparent>
int AddStrip(HIMAGELIST list, HBITMAP image, Transparent transparent)
{
    if (!list || !image || image->Image().isNull()) return -1;
    // RGB32 drops any alpha of the source, leaving the `transparent` test alone to decide what is
    // masked, and gives scan lines that can be read as QRgb.
    const QImage src = image->LogicalImage().convertToFormat(QImage::Format_RGB32);
    // Integer division ignores leftover columns on the right: a 40 pixel strip in a list 16 wide
    // gives 2 images and drops 8 columns.
    const int count = src.width() / list->Width();
    if (count <= 0) return -1;
    const int first = static_cast<int>(list->Images().size());
    for (int i = 0; i < count; ++i) {
        QImage one(list->Width(), list->Height(), QImage::Format_ARGB32);
        // Rows below a source shorter than the list keep this 0: transparent in a masked list,
        // drawn black in an unmasked one.
        one.fill(0);
        const int x0 = i * list->Width();
        for (int y = 0; y < std::min(list->Height(), src.height()); ++y) {
            const auto* in = reinterpret_cast<const QRgb*>(src.constScanLine(y));
            auto* out = reinterpret_cast<QRgb*>(one.scanLine(y));
            for (int x = 0; x < list->Width(); ++x) {
                const QRgb v = in[x0 + x] | 0xFF000000u;
                // A masked pixel loses its colour as well as its alpha, so ILD_IMAGE later draws
                // it black.
                out[x] = (list->Masked() && transparent(x0 + x, y, v)) ? 0u : v;
            }
        }
        list->Images().push_back(std::move(one));
    }
    return first;
}

}  // namespace

namespace plat {
ImageList::ImageList(int cx, int cy, UINT flags) : cx_(cx), cy_(cy), masked_((flags & ILC_MASK) != 0) { ++g_liveLists; }
ImageList::~ImageList() { --g_liveLists; }
}  // namespace plat

HIMAGELIST ImageList_Create(int cx, int cy, UINT flags, int initial, int)
{
    if (cx < 1 || cy < 1) return nullptr;
    auto* list = new plat::ImageList(cx, cy, flags);
    // The clamp matters for a negative hint, which would become a huge size_t and make reserve
    // throw.
    list->Images().reserve(static_cast<std::size_t>(std::clamp(initial, 0, 4096)));
    return list;
}

BOOL ImageList_Destroy(HIMAGELIST list)
{
    if (!list) return FALSE;
    // The handle is the object's own address, so every copy of it is dead after this.
    delete list;
    return TRUE;
}

int ImageList_Add(HIMAGELIST list, HBITMAP image, HBITMAP mask)
{
    QImage m;
    if (mask && !mask->Image().isNull()) m = mask->LogicalImage().convertToFormat(QImage::Format_RGB32);
    // The mask is read at strip coordinates, so it must be laid out like the whole strip, not like
    // one image. Pixels beyond its edges, or all of them without a mask, stay opaque.
    return AddStrip(list, image, [&m](int x, int y, QRgb) {
        return !m.isNull() && x < m.width() && y < m.height() && (m.pixel(x, y) & 0xFFFFFF) == 0xFFFFFF;
    });
}

int ImageList_AddMasked(HIMAGELIST list, HBITMAP image, COLORREF key)
{
    // COLORREF keeps red in the low byte and QRgb in the third, so the key is rebuilt: 0x0000FF
    // (red) becomes 0xFF0000. The top byte is cleared on both sides of the comparison.
    const QRgb k = qRgb(GetRValue(key), GetGValue(key), GetBValue(key)) & 0xFFFFFF;
    return AddStrip(list, image, [k](int, int, QRgb v) { return (v & 0xFFFFFF) == k; });
}

int ImageList_ReplaceIcon(HIMAGELIST list, int index, HICON icon)
{
    if (!list || !icon || icon->image.isNull()) return -1;
    if (index != -1 && !ValidIndex(list, index)) return -1;
    QImage one = icon->image.convertToFormat(QImage::Format_ARGB32);
    if (one.size() != QSize(list->Width(), list->Height())) {
        one = one.scaled(list->Width(), list->Height(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    if (!list->Masked()) {
        // Without a mask the icon's transparent parts become black, as its image half is.
        for (int y = 0; y < one.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(one.scanLine(y));
            // Only alpha 0 turns black; a partly transparent pixel keeps its colour bits and
            // becomes solid, 0x80FF0000 giving 0xFFFF0000.
            for (int x = 0; x < one.width(); ++x) line[x] = qAlpha(line[x]) ? (line[x] | 0xFF000000u) : 0xFF000000u;
        }
    }
    if (index == -1) {
        list->Images().push_back(std::move(one));
        return static_cast<int>(list->Images().size()) - 1;
    }
    list->Images()[static_cast<std::size_t>(index)] = std::move(one);
    return index;
}

BOOL ImageList_Remove(HIMAGELIST list, int index)
{
    if (!list) return FALSE;
    if (index == -1) {
        list->Images().clear();
        return TRUE;
    }
    if (!ValidIndex(list, index)) return FALSE;
    list->Images().erase(list->Images().begin() + index);
    return TRUE;
}

int ImageList_GetImageCount(HIMAGELIST list) { return list ? static_cast<int>(list->Images().size()) : 0; }

BOOL ImageList_GetIconSize(HIMAGELIST list, int* cx, int* cy)
{
    if (!list || !cx || !cy) return FALSE;
    *cx = list->Width();
    *cy = list->Height();
    return TRUE;
}

COLORREF ImageList_SetBkColor(HIMAGELIST list, COLORREF colour)
{
    if (!list) return CLR_NONE;
    const COLORREF old = list->bkColour;
    // CLR_NONE is kept whole because masking would turn it into white (0xFFFFFF). Other values
    // lose their top byte, so CLR_DEFAULT is stored as black.
    list->bkColour = colour == CLR_NONE ? CLR_NONE : (colour & 0xFFFFFF);
    return old;
}

COLORREF ImageList_GetBkColor(HIMAGELIST list) { return list ? list->bkColour : CLR_NONE; }

BOOL ImageList_DrawEx(HIMAGELIST list, int index, HDC hdc, int x, int y, int dx, int dy, COLORREF bk, COLORREF,
                      UINT style)
{
    if (!ValidIndex(list, index) || !hdc) return FALSE;
    const QImage& src = list->Images()[static_cast<std::size_t>(index)];
    // The size only crops, never stretches: for a 16 pixel image, dx 10 draws the left 10 columns
    // and dx 40 draws 16.
    const int w = dx > 0 ? std::min(dx, src.width()) : src.width();
    const int h = dy > 0 ? std::min(dy, src.height()) : src.height();
    if (!hdc->InDeviceSpace(x, y, w, h)) return FALSE;
    const COLORREF back = bk == CLR_DEFAULT ? list->bkColour : bk;
    const bool useMask = list->Masked() && !(style & ILD_IMAGE);
    const bool fillBack = useMask && !(style & ILD_TRANSPARENT) && back != CLR_NONE;
    const QRgb backRgb = qRgb(GetRValue(back), GetGValue(back), GetBValue(back));
    const QPoint at = hdc->ToDevice(x, y);
    // Cutting the clip to the destination rectangle keeps each logical pixel, less `at`, within
    // the w x h part of the source.
    const QRegion clip = hdc->EffectiveClip().intersected(QRect(at, QSize(w, h)));
    // The images are logical pixels: on a surface at a ratio each covers its block.
    const qreal ratio = hdc->Ratio();
    QImage* img = hdc->BeginAccess();
    for (const QRect& logical : clip) {
        const QRect r = plat::PixelRect(logical, ratio);
        for (int yy = r.top(); yy <= r.bottom(); ++yy) {
            auto* out = reinterpret_cast<QRgb*>(img->scanLine(yy));
            const auto* in = reinterpret_cast<const QRgb*>(src.constScanLine(plat::LogicalOfPixel(yy, ratio) - at.y()));
            for (int xx = r.left(); xx <= r.right(); ++xx) {
                const QRgb v = in[plat::LogicalOfPixel(xx, ratio) - at.x()];
                const bool opaque = !list->Masked() || qAlpha(v) != 0;
                // ILD_MASK is tested first and so wins over ILD_IMAGE and the background colour.
                if (style & ILD_MASK) {
                    out[xx] = opaque ? 0xFF000000u : 0xFFFFFFFFu;
                } else if (!useMask || opaque) {
                    // A transparent pixel gets here only when the mask is ignored. Partial alpha
                    // is not blended: such a pixel is written solid.
                    out[xx] = opaque ? (v | 0xFF000000u) : 0xFF000000u;
                } else if (fillBack) {
                    // When no fill applies, a transparent pixel falls through all the branches and
                    // the destination keeps what it had.
                    out[xx] = backRgb | 0xFF000000u;
                }
            }
        }
    }
    hdc->EndAccess(true);
    return TRUE;
}

BOOL ImageList_Draw(HIMAGELIST list, int index, HDC hdc, int x, int y, UINT style)
{
    return ImageList_DrawEx(list, index, hdc, x, y, 0, 0, CLR_DEFAULT, CLR_DEFAULT, style);
}

HICON ImageList_GetIcon(HIMAGELIST list, int index, UINT)
{
    if (!ValidIndex(list, index)) return nullptr;
    // The stored image goes over with its alpha, so masked pixels arrive as alpha 0; the flags
    // have no effect.
    return CreateIconFromImage(list->Images()[static_cast<std::size_t>(index)]);
}

namespace plat::ui {
int LiveImageLists() { return g_liveLists; }
}  // namespace plat::ui
