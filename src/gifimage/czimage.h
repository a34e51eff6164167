// CzImage: the library's in-memory image. One device-independent bitmap (40-byte header,
// palette and bottom-up rows in one heap block), an information block, optional alpha and
// selection planes, and the frames a GIF decode keeps. Loading goes through the GIF decoder
// (czimage_gif.h); drawing goes through the platform's GDI layer.
#pragma once

#include "gifimage/czfile.h"
#include "platform/gdi/gdi.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>

constexpr std::uint32_t CZIMAGE_FORMAT_UNKNOWN = 0;
constexpr std::uint32_t CZIMAGE_FORMAT_GIF = 2;

// Largest image Create accepts, in bits of pixel data.
constexpr std::uint32_t CZIMAGE_MAX_MEMORY = 0x80000000u;
// Default cap on everything one decode may allocate (all frames, backups and canvases together),
// so a small crafted file cannot make the decoder claim gigabytes.
constexpr std::size_t CZIMAGE_DEFAULT_DECODE_BUDGET = 256u * 1024u * 1024u;

struct CzPointF {
    explicit CzPointF(float x_ = 0.0f, float y_ = 0.0f) : x(x_), y(y_) { }
    float x;
    float y;
};

class CzRectF {
public:
    CzRectF() : botLeft(0, 0), topRight(0, 0) { }
    CzRectF(float x1, float y1, float x2, float y2) : botLeft(x1, y1), topRight(x2, y2) { }
    CzRectF(const CzRectF& other) = default;
    CzRectF& operator=(const CzRectF& other) = default;

    float Surface() const { return (topRight.x - botLeft.x) * (topRight.y - botLeft.y); }
    CzRectF CrossSection(const CzRectF& other) const;
    CzPointF Center() const { return CzPointF((botLeft.x + topRight.x) / 2.0f, (botLeft.y + topRight.y) / 2.0f); }
    float Width() const { return topRight.x - botLeft.x; }
    float Height() const { return topRight.y - botLeft.y; }

    CzPointF botLeft;
    CzPointF topRight;
};

// Overflow methods: what a sample outside the image reads.
enum OverflowMethod { OM_COLOR = 1, OM_BACKGROUND = 2, OM_TRANSPARENT = 3, OM_WRAP = 4, OM_REPEAT = 5, OM_MIRROR = 6 };

// Interpolation methods of GetPixelColorInterpolated.
enum InterpolationMethod {
    IM_NEAREST_NEIGHBOUR = 1,
    IM_BILINEAR = 2,
    IM_BSPLINE = 3,
    IM_BICUBIC = 4,
    IM_BICUBIC2 = 5,
    IM_LANCZOS = 6,
    IM_BOX = 7,
    IM_HERMITE = 8,
    IM_HAMMING = 9,
    IM_SINC = 10,
    IM_BLACKMAN = 11,
    IM_BESSEL = 12,
    IM_GAUSSIAN = 13,
    IM_QUADRATIC = 14,
    IM_MITCHELL = 15,
    IM_CATROM = 16,
    IM_HANNING = 17,
    IM_POWER = 18
};

class CzImage;

// The information block: copied as a whole by CopyInfo and moved by Transfer.
struct CzImageInfo {
    std::uint32_t dwEffWidth;  // stride: bytes per pixel row
    std::uint8_t* pImage;      // first (bottom) pixel row inside the DIB block
    CzImage* pGhost;           // the image whose pixels a ghost borrows
    std::uint32_t dwType;
    char szLastError[256];
    long nEscape;
    long nBkgndIndex;     // transparent index, -1 for none
    RGBQUAD nBkgndColor;  // transparent colour of images without a palette
    long nFrame;          // frame to decode
    long nNumFrames;
    std::uint32_t dwFrameDelay;  // hundredths of a second
    long xDPI;
    long yDPI;
    RECT rSelectionBox;
    std::uint8_t nAlphaMax;
    bool bAlphaPaletteEnabled;
    bool bEnabled;
    RGBQUAD last_c;
    std::uint8_t last_c_index;
    bool last_c_isvalid;
    long nNumLayers;
    std::uint8_t dispmeth;
    bool bGetAllFrames;
    bool bLittleEndianHost;
};

class CzImage {
    friend class CzRowIterator;
    friend class CzImageGIF;

public:
    explicit CzImage(std::uint32_t imagetype = 0);
    CzImage(std::uint32_t width, std::uint32_t height, std::uint32_t bpp, std::uint32_t imagetype = 0);
    CzImage(const CzImage& src, bool copypixels = true, bool copyselection = true, bool copyalpha = true);
    CzImage& operator=(const CzImage&) = delete;
    virtual ~CzImage();

    bool Destroy();
    bool DestroyFrames();

    // ---- creation and copying ----
    void* Create(std::uint32_t width, std::uint32_t height, std::uint32_t bpp, std::uint32_t imagetype = 0);
    void Copy(const CzImage& src, bool copypixels = true, bool copyselection = true, bool copyalpha = true);
    void CopyInfo(const CzImage& src);
    bool Transfer(CzImage& from, bool bTransferFrames = true);
    void Ghost(const CzImage* from);

    // ---- accessors ----
    std::uint32_t GetWidth() const { return static_cast<std::uint32_t>(head.biWidth); }
    std::uint32_t GetHeight() const { return static_cast<std::uint32_t>(head.biHeight); }
    std::uint32_t GetBpp() const { return head.biBitCount; }
    std::uint32_t GetEffWidth() const { return info.dwEffWidth; }
    std::uint32_t GetType() const { return info.dwType; }
    void* GetDIB() const { return pDib; }
    std::uint8_t* GetBits(std::uint32_t row = 0) const;
    std::uint32_t GetSize() const;
    bool IsInside(long x, long y) const;
    bool IsIndexed() const { return head.biClrUsed != 0; }
    std::uint32_t GetNumColors() const { return head.biClrUsed; }
    long GetXDPI() const { return info.xDPI; }
    long GetYDPI() const { return info.yDPI; }
    void SetXDPI(long dpi);
    void SetYDPI(long dpi);
    const BITMAPINFOHEADER& GetHeader() const { return head; }
    long GetFrame() const { return info.nFrame; }
    void SetFrame(long nFrame) { info.nFrame = nFrame; }
    long GetNumFrames() const { return info.nNumFrames; }
    std::uint32_t GetFrameDelay() const { return info.dwFrameDelay; }
    void SetFrameDelay(std::uint32_t d) { info.dwFrameDelay = d; }
    std::uint8_t GetDisposalMethod() const { return info.dispmeth; }
    void SetDisposalMethod(std::uint8_t dm) { info.dispmeth = dm; }
    bool GetRetrieveAllFrames() const { return info.bGetAllFrames; }
    void SetRetrieveAllFrames(bool flag) { info.bGetAllFrames = flag; }
    CzImage* GetFrameImage(long nFrame) const;
    long GetEscape() const { return info.nEscape; }
    void SetEscape(long i) { info.nEscape = i; }
    long GetTransIndex() const { return info.nBkgndIndex; }
    void SetTransIndex(long idx);
    RGBQUAD GetTransColor() const;
    void SetTransColor(RGBQUAD rgb);
    const char* GetLastError() const { return info.szLastError; }
    static bool IsTypeSupported(std::uint32_t type) { return type == CZIMAGE_FORMAT_GIF; }
    bool IsEnabled() const { return info.bEnabled; }
    void Enable(bool enable = true) { info.bEnabled = enable; }
    bool IsGhost() const { return info.pGhost != nullptr; }
    void SetAlphaMax(std::uint8_t v) { info.nAlphaMax = v; }
    void AlphaPaletteEnable(bool enable = true) { info.bAlphaPaletteEnabled = enable; }
    bool AlphaPaletteIsEnabled() const { return info.bAlphaPaletteEnabled; }
    void Clear(std::uint8_t bval = 0);

    // ---- loading ----
    bool Load(const char16_t* filename, std::uint32_t imagetype = 0);
    bool Decode(CzFile* hFile, std::uint32_t imagetype);
    bool Decode(std::FILE* hFile, std::uint32_t imagetype);
    // Cap on what one decode may allocate in total (0 restores the default).
    static void SetDecodeBudget(std::size_t bytes);
    static std::size_t GetDecodeBudget();

    // ---- drawing ----
    bool Draw(HDC hdc, long x = 0, long y = 0, long cx = -1, long cy = -1, RECT* pClipRect = nullptr,
              bool bSmooth = false);

    // ---- palette ----
    std::uint32_t GetPaletteSize() const { return head.biClrUsed * sizeof(RGBQUAD); }
    RGBQUAD* GetPalette() const;
    RGBQUAD GetPaletteColor(std::uint8_t idx) const;
    void SetPalette(std::uint32_t n, const std::uint8_t* r, const std::uint8_t* g = nullptr,
                    const std::uint8_t* b = nullptr);
    void SetPalette(const RGBQUAD* pPal, std::uint32_t nColors = 256);
    bool IsGrayScale() const;
    std::uint8_t GetNearestIndex(RGBQUAD c);

    // ---- pixels ----
    std::uint8_t GetPixelIndex(long x, long y) const;
    void SetPixelIndex(long x, long y, std::uint8_t i);
    RGBQUAD GetPixelColor(long x, long y, bool bGetAlpha = true) const;
    void SetPixelColor(long x, long y, RGBQUAD c, bool bSetAlpha = false);
    std::uint8_t BlindGetPixelIndex(long x, long y) const;
    RGBQUAD BlindGetPixelColor(long x, long y, bool bGetAlpha = true) const;
    void BlindSetPixelIndex(long x, long y, std::uint8_t i);
    std::uint8_t* BlindGetPixelPointer(long x, long y) const;

    // ---- alpha and selection ----
    bool AlphaIsValid() const { return pAlpha != nullptr; }
    bool AlphaCreate();
    void AlphaDelete();
    void AlphaSet(long x, long y, std::uint8_t a);
    std::uint8_t* AlphaGetPointer(long x = 0, long y = 0) const;
    std::uint8_t BlindAlphaGet(long x, long y) const;
    bool AlphaSetFromGray(const CzImage& from);
    bool SelectionIsValid() const { return pSelection != nullptr; }
    bool SelectionCreate();
    void SelectionDelete();
    const RECT& GetSelectionBox() const { return info.rSelectionBox; }

    // ---- sampling ----
    void OverflowCoordinates(long& x, long& y, int ofMethod) const;
    void OverflowCoordinates(float& x, float& y, int ofMethod) const;
    RGBQUAD GetPixelColorWithOverflow(long x, long y, int ofMethod = OM_BACKGROUND,
                                      const RGBQUAD* rplColor = nullptr) const;
    RGBQUAD GetPixelColorInterpolated(float x, float y, int inMethod = IM_BILINEAR, int ofMethod = OM_BACKGROUND,
                                      const RGBQUAD* rplColor = nullptr) const;
    RGBQUAD GetAreaColorInterpolated(float xc, float yc, float w, float h, int inMethod, int ofMethod = OM_BACKGROUND,
                                     const RGBQUAD* rplColor = nullptr) const;
    // The interpolation kernels, exposed for checking.
    static float Kernel(int inMethod, float t);

protected:
    void Startup(std::uint32_t imagetype);
    // Create; `zero` false only for callers that overwrite the whole block at once.
    void* CreateImpl(std::uint32_t width, std::uint32_t height, std::uint32_t bpp, std::uint32_t imagetype, bool zero);
    void SetLastError(const char* text);
    // Allocation accounting of the decode in progress on this thread (if any).
    static bool ChargeDecodeBudget(std::size_t bytes);
    void ReleaseCharge();

    void* pDib;
    BITMAPINFOHEADER head;
    CzImageInfo info;
    std::uint8_t* pSelection;
    std::uint8_t* pAlpha;
    CzImage** ppLayers;
    CzImage** ppFrames;
    // Length of ppFrames as allocated. The frame count in the information block can be copied
    // from another image, so it never bounds an access to the array on its own.
    long nFramesAlloc;
    // Bytes of the DIB block charged to the decode account of generation nChargeGen (live
    // accounting: a block freed during the decode gives its bytes back).
    std::size_t nCharged;
    unsigned nChargeGen;
};

// Walks the rows of an image from the top of the picture down (the decoder's writer).
class CzRowIterator {
public:
    explicit CzRowIterator(CzImage* image);
    void Upset();
    void SetRow(const std::uint8_t* buf, int n);
    bool PrevRow();
    long GetY() const { return Ity; }
    bool ItOK() const { return ima && Ity >= 0 && Ity < static_cast<long>(ima->GetHeight()); }

private:
    CzImage* ima;
    std::uint8_t* IterImage;
    long Itx;
    long Ity;
};
