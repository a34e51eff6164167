#include "gifimage/czimage_gif.h"

#include "gifimage/czimage_internal.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace {

inline std::uint32_t Le16(const std::uint8_t* p)
{
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8);
}

}  // namespace

// ---- CzImage::Decode: the entry of Load ----

bool CzImage::Decode(CzFile* hFile, std::uint32_t imagetype)
{
    if (!hFile) {
        SetLastError("null file handler");
        return false;
    }
    CzDecodeScope scope;
    if (imagetype == CZIMAGE_FORMAT_UNKNOWN || imagetype == CZIMAGE_FORMAT_GIF) {
        const long pos = hFile->Tell();
        // On the stack: the reader's buffers and code tables are allocated with it.
        CzImageGIF gif;
        gif.CopyInfo(*this);
        gif.info.pImage = nullptr;
        gif.info.pGhost = nullptr;
        if (gif.Decode(hFile)) {
            if (Transfer(gif, true)) return true;
            return false;
        }
        if (imagetype == CZIMAGE_FORMAT_GIF) {
            info.nNumFrames = gif.info.nNumFrames;
            SetLastError(gif.GetLastError());
            return false;
        }
        hFile->Seek(pos, SEEK_SET);
    }
    SetLastError("Decode: Unknown or wrong format");
    return false;
}

// ---- CzImageGIF ----

CzImageGIF::CzImageGIF()
    : CzImage(CZIMAGE_FORMAT_GIF), interlaced(false), iypos(0), istep(8), iheight(0), ipass(0), m_iter(nullptr),
      ibf(GIFBUFTAM + 1), ibfmax(0), curr_size(0), clear(0), ending(0), newcodes(0), top_slot(0), slot(0),
      navail_bytes(0), nbits_left(0), m_tableUsed(MAX_CODES + 1), m_lineSize(0), m_ended(false),
      m_terminatorRead(false), loops(0), bad_code_count(0)
{
    std::memset(m_gce, 0, sizeof(m_gce));
    std::memset(byte_buff, 0, sizeof(byte_buff));
    std::memset(m_comment, 0, sizeof(m_comment));
    info.dispmeth = 0;
}

CzImageGIF::~CzImageGIF() = default;

int CzImageGIF::GetByte(CzFile* fp)
{
    if (ibf >= GIFBUFTAM) {
        ibfmax = static_cast<long>(fp->Read(buf, 1, GIFBUFTAM));
        if (ibfmax < GIFBUFTAM) buf[ibfmax] = 255;
        ibf = 0;
    }
    if (ibf >= ibfmax) return -1;
    return buf[ibf++];
}

// Starts the next data sub-block: its bytes are read in place when the read buffer holds all
// of them, else gathered into byte_buff. Returns the block's length, or a negative code when the
// stream ends or the zero-length terminator comes before the end code.
int CzImageGIF::NextSubBlock(CzFile* fp, const std::uint8_t*& bytes)
{
    const int n = GetByte(fp);
    if (n < 0) return n;
    if (n == 0) {  // the image data ended before its end code
        m_terminatorRead = true;
        return -1;
    }
    if (ibf + n <= ibfmax) {
        bytes = buf + ibf;
        ibf += n;
        return n;
    }
    for (int i = 0; i < n; ++i) {
        const int x = GetByte(fp);
        if (x < 0) return x;
        byte_buff[i] = static_cast<std::uint8_t>(x);
    }
    bytes = byte_buff;
    return n;
}

// Loads bytes one at a time, across the end of the sub-block, until a code of `codeBits` fits;
// a negative result ends the data. Kept out of line: the decoding loop's state stays in registers.
int CzImageGIF::FillCodeBits(CzFile* fp, CodeBits& r, int codeBits)
{
    while (r.nbits < codeBits) {
        if (r.navail <= 0) {
            const int n = NextSubBlock(fp, r.bp);
            r.navail = n;
            if (n < 0) return n;
        }
        r.bits |= static_cast<std::uint32_t>(*r.bp++) << r.nbits;
        r.nbits += 8;
        --r.navail;
    }
    return 0;
}

// Hands a finished row on and returns where the next one is decoded: straight into the image
// (8 bits), or into the line buffer (packed by OutLine, or dropped when the image has no place).
std::uint8_t* CzImageGIF::NextRow(std::uint8_t* line, long linewidth, bool direct)
{
    if (direct)
        AdvanceRow();
    else
        OutLine(line, linewidth);
    std::uint8_t* target = direct ? RowTarget() : nullptr;
    return target ? target : line;
}

int CzImageGIF::DecodeLzw(CzFile* fp, long linewidth, bool output)
{
    int size = GetByte(fp);
    if (size < 0) return size;
    if (size < 2 || 9 < size) return -20;
    curr_size = size + 1;
    top_slot = 1 << curr_size;
    clear = 1 << size;
    ending = clear + 1;
    slot = newcodes = ending + 1;
    navail_bytes = nbits_left = 0;
    m_ended = false;
    m_terminatorRead = false;
    // Every image starts from cleared tables. Only the entries the last image wrote are cleared
    // again (the rest are still zero): a small image does not clear 20 KB.
    const std::size_t used = static_cast<std::size_t>(m_tableUsed);
    std::memset(suffix, 0, used);
    std::memset(prefix, 0, used * sizeof(std::uint16_t));
    std::memset(lengths, 0, used * sizeof(std::uint16_t));

    const std::size_t lineSize = static_cast<std::size_t>(linewidth) + 1;
    if (m_lineSize < lineSize) {
        m_line.reset(new (std::nothrow) std::uint8_t[lineSize]);
        m_lineSize = m_line ? lineSize : 0;
        if (!m_line) return -10;
    }
    std::uint8_t* const line = m_line.get();
    // A zero-width image has no rows to fill; its codes are still consumed.
    const bool rows = output && linewidth > 0;
    // 8-bit rows are decoded straight into the image; 1- and 4-bit rows are packed by OutLine.
    const bool direct = rows && GetBpp() == 8 && static_cast<std::uint64_t>(linewidth) <= GetEffWidth();
    std::uint8_t* rowStart = nullptr;
    if (rows) {
        rowStart = direct ? RowTarget() : nullptr;
        if (!rowStart) rowStart = line;
    }
    std::uint8_t* out = rowStart;
    std::uint8_t* outEnd = rows ? rowStart + linewidth : nullptr;
    // Once every row has its pixels, the codes still to come can only fill rows that have no
    // place: the walk stops there, as a well-formed image's end code would stop it.
    long rowsLeft = rows ? static_cast<long>(GetHeight()) : -1;

    // The code reader: bits of the current sub-block, least significant first. Whole bytes are
    // taken two at a time while the sub-block has them, one at a time across its end, so the
    // stream is read exactly as far as the codes need.
    const std::uint8_t* bp = byte_buff;
    int navail = 0;
    std::uint32_t bits = 0;
    int nbits = 0;
    int codeBits = curr_size;
    auto nextCode = [&]() __attribute__((always_inline))->int
    {
        if (nbits < codeBits) {
            if (navail >= 2) {
                bits |= (static_cast<std::uint32_t>(bp[0]) | (static_cast<std::uint32_t>(bp[1]) << 8)) << nbits;
                bp += 2;
                navail -= 2;
                nbits += 16;
            } else {
                CodeBits r{bp, navail, bits, nbits};
                const int e = FillCodeBits(fp, r, codeBits);
                bp = r.bp;
                navail = r.navail;
                bits = r.bits;
                nbits = r.nbits;
                if (e < 0) return e;
            }
        }
        const int code = static_cast<int>(bits & ((1u << codeBits) - 1));
        bits >>= codeBits;
        nbits -= codeBits;
        return code;
    };

    std::uint8_t* const stk = stack;
    std::uint8_t* const suf = suffix;
    std::uint16_t* const pre = prefix;
    std::uint16_t* const lens = lengths;
    std::uint8_t* sp = stk;
    std::uint8_t* const stackEnd = stk + MAX_CODES;
    const int firstFree = newcodes;
    const int clearCode = clear;
    const int endCode = ending;
    int nslot = slot;
    int tableUsed = firstFree;  // entries written: below the highest next slot reached
    int ntop = top_slot;
    int oc = 0, fc = 0, c;
    int ocLen = 1;  // lens[oc], kept at hand
    long bad = 0;
    bool ended = false;
    // While no code beyond the next free one has been met since the last clear, every entry's
    // prefix is below it, so its string has exactly lens[] bytes and can be written straight
    // into the row, back to front. Damaged data fall back to the stack until the next clear.
    bool clean = true;
    for (int i = 0; i < firstFree; ++i) lens[i] = 1;
    for (;;) {
        c = nextCode();
        if (c == endCode) {
            ended = true;
            break;
        }
        if (c < 0) break;
        if (c == clearCode) {
            codeBits = size + 1;
            tableUsed = std::max(tableUsed, nslot);
            nslot = firstFree;
            ntop = 1 << codeBits;
            while ((c = nextCode()) == clearCode) {
            }
            if (c < 0) break;
            if (c == endCode) {
                ended = true;
                break;
            }
            if (c >= nslot) c = 0;
            oc = fc = c;
            ocLen = 1;
            clean = true;
            if (rows) {
                *out++ = static_cast<std::uint8_t>(c);
                if (out == outEnd) {
                    rowStart = out = NextRow(line, linewidth, direct);
                    outEnd = out + linewidth;
                    if (--rowsLeft == 0) break;
                }
            }
            continue;
        }
        int code = c;
        if (c < clearCode && out != outEnd) {
            // A single index, the most common code: no chain to follow.
            *out++ = static_cast<std::uint8_t>(c);
            if (nslot < ntop) {
                suf[nslot] = static_cast<std::uint8_t>(fc = c);
                pre[nslot] = static_cast<std::uint16_t>(oc);
                lens[nslot] = static_cast<std::uint16_t>(ocLen + 1);
                ++nslot;
                oc = c;
                ocLen = 1;
            }
            if (nslot >= ntop && codeBits < 12) {
                ntop <<= 1;
                ++codeBits;
            }
            if (out == outEnd) {
                rowStart = out = NextRow(line, linewidth, direct);
                outEnd = out + linewidth;
                if (--rowsLeft == 0) break;
            }
            continue;
        }
        if (clean && c <= nslot) {
            const int src = c < nslot ? c : oc;
            const int len = lens[src] + (c == nslot ? 1 : 0);
            if (len <= outEnd - out) {  // never without rows: both are null then
                std::uint8_t* p = out + lens[src];
                if (c == nslot) *p = static_cast<std::uint8_t>(fc);
                code = src;
                while (code >= firstFree) {
                    *--p = suf[code];
                    code = pre[code];
                }
                *--p = static_cast<std::uint8_t>(code);
                out += len;
                if (nslot < ntop) {
                    suf[nslot] = static_cast<std::uint8_t>(fc = code);
                    pre[nslot] = static_cast<std::uint16_t>(oc);
                    lens[nslot] = static_cast<std::uint16_t>(ocLen + 1);
                    ++nslot;
                    oc = c;
                    ocLen = len;
                }
                if (nslot >= ntop && codeBits < 12) {
                    ntop <<= 1;
                    ++codeBits;
                }
                if (out == outEnd) {
                    rowStart = out = NextRow(line, linewidth, direct);
                    outEnd = out + linewidth;
                    if (--rowsLeft == 0) break;
                }
                continue;
            }
        } else if (c > nslot) {
            clean = false;
        }
        // The general path: the string is stacked back to front, at most MAX_CODES bytes.
        if (code >= nslot && sp < stackEnd) {
            if (code > nslot) ++bad;
            code = oc;
            *sp++ = static_cast<std::uint8_t>(fc);
        }
        while (code >= firstFree && sp < stackEnd) {
            *sp++ = suf[code];
            code = pre[code];
        }
        if (sp < stackEnd) *sp++ = static_cast<std::uint8_t>(code);
        if (nslot < ntop) {
            suf[nslot] = static_cast<std::uint8_t>(fc = code);
            pre[nslot] = static_cast<std::uint16_t>(oc);
            lens[nslot] = static_cast<std::uint16_t>(ocLen + 1);
            ++nslot;
            oc = c;
            ocLen = lens[c];
        }
        if (nslot >= ntop && codeBits < 12) {
            ntop <<= 1;
            ++codeBits;
        }
        if (!rows) {
            sp = stk;
            continue;
        }
        while (sp > stk) {
            const std::ptrdiff_t k = std::min(sp - stk, outEnd - out);
            std::uint8_t* o = out;
            for (std::ptrdiff_t i = 0; i < k; ++i) *o++ = *--sp;
            out = o;
            if (out == outEnd) {
                rowStart = out = NextRow(line, linewidth, direct);
                outEnd = out + linewidth;
                if (--rowsLeft == 0) break;
            }
        }
        if (rowsLeft == 0) break;
    }

    bad_code_count += bad;
    curr_size = codeBits;
    slot = nslot;
    m_tableUsed = std::max(tableUsed, nslot);
    top_slot = ntop;
    // What is left of the current sub-block, counting whole bytes already taken into `bits`.
    navail_bytes = navail < 0 ? navail : navail + nbits / 8;
    nbits_left = nbits % 8;
    const bool full = rowsLeft == 0;
    m_ended = ended || full;
    if (!rows || full) return 0;
    if (!ended) {
        // A row cut short by damaged data is not output: give back the fresh image's zeros.
        if (direct && rowStart != line) std::memset(rowStart, 0, static_cast<std::size_t>(out - rowStart));
        return 0;
    }
    if (out != rowStart) {
        if (direct)
            AdvanceRow();
        else
            OutLine(line, static_cast<long>(out - rowStart));
    }
    return 0;
}

// Where the next decoded row goes in the image (top of the picture first), or null when the
// image has no place for it.
std::uint8_t* CzImageGIF::RowTarget() const
{
    if (!interlaced) return m_iter && m_iter->ItOK() ? GetBits(static_cast<std::uint32_t>(m_iter->GetY())) : nullptr;
    const long row = iheight - iypos - 1;
    if (iypos < iheight && row >= 0 && row < static_cast<long>(GetHeight()))
        return GetBits(static_cast<std::uint32_t>(row));
    return nullptr;
}

void CzImageGIF::AdvanceRow()
{
    if (!interlaced) {
        if (m_iter && m_iter->ItOK()) m_iter->PrevRow();
        return;
    }
    iypos += istep;
    if (iypos >= iheight) {
        do {
            if (ipass >= 3) {  // all four passes done: rows beyond the image are dropped
                iypos = iheight;
                break;
            }
            ++ipass;
            if (ipass > 1) istep /= 2;
            iypos = istep / 2;
        } while (iypos >= iheight);
    }
}

int CzImageGIF::OutLine(std::uint8_t* pixels, long linelen)
{
    if (!interlaced && (!m_iter || !m_iter->ItOK())) return -1;
    // A row with no place in the image (data running on past the last row) is dropped unpacked:
    // hostile data can expand to millions of such rows.
    if (std::uint8_t* dst = RowTarget()) {
        const std::uint32_t bpp = GetBpp();
        long bytes = linelen;
        // Pack in place; values wider than the depth (code size 9 reaches 511, tables may be
        // smaller than the code size) are masked to it.
        if (bpp == 1) {
            for (long x = 0; x < linelen; ++x) {
                const std::uint8_t v = pixels[x] & 1;
                if ((x & 7) == 0) pixels[x >> 3] = 0;
                pixels[x >> 3] = static_cast<std::uint8_t>(pixels[x >> 3] | (v << (7 - (x & 7))));
            }
            bytes = (linelen + 7) / 8;
        } else if (bpp == 4) {
            for (long x = 0; x < linelen; ++x) {
                const std::uint8_t v = pixels[x] & 0x0F;
                if ((x & 1) == 0)
                    pixels[x >> 1] = static_cast<std::uint8_t>(v << 4);
                else
                    pixels[x >> 1] = static_cast<std::uint8_t>(pixels[x >> 1] | v);
            }
            bytes = (linelen + 1) / 2;
        }
        std::memcpy(dst, pixels, std::min<std::size_t>(static_cast<std::size_t>(bytes), GetEffWidth()));
    }
    AdvanceRow();
    return 0;
}

// Copies n indices from src over dst, except those equal to the transparent index (none when it
// is outside 0..255). Eight at a time: a byte of `hit` has its top bit set where src equals it.
static void PasteRow(std::uint8_t* dst, const std::uint8_t* src, std::size_t n, long trans)
{
    if (trans < 0 || trans > 255) {
        std::memcpy(dst, src, n);
        return;
    }
    const std::uint8_t t = static_cast<std::uint8_t>(trans);
    constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full;
    const std::uint64_t tt = 0x0101010101010101ull * t;
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        std::uint64_t v, d;
        std::memcpy(&v, src + i, 8);
        std::memcpy(&d, dst + i, 8);
        const std::uint64_t x = v ^ tt;
        const std::uint64_t hit = ~(((x & kLow7) + kLow7) | x | kLow7);
        const std::uint64_t keep = (hit >> 7) * 0xFF;
        d = (v & ~keep) | (d & keep);
        std::memcpy(dst + i, &d, 8);
    }
    for (; i < n; ++i)
        if (src[i] != t) dst[i] = src[i];
}

// Spreads a packed row of `bytes` bytes at 1 or 4 bits into one index a byte (8 or 2 a byte, the
// first pixel in the most significant bits), and packs it back. Straight-line per byte: a frame
// is composed row by row instead of pixel by pixel.
static void UnpackRow(const std::uint8_t* row, std::uint32_t bpp, std::size_t bytes, std::uint8_t* out)
{
    if (bpp == 1) {
        for (std::size_t i = 0; i < bytes; ++i, out += 8) {
            const unsigned b = row[i];
            out[0] = static_cast<std::uint8_t>(b >> 7);
            out[1] = static_cast<std::uint8_t>((b >> 6) & 1);
            out[2] = static_cast<std::uint8_t>((b >> 5) & 1);
            out[3] = static_cast<std::uint8_t>((b >> 4) & 1);
            out[4] = static_cast<std::uint8_t>((b >> 3) & 1);
            out[5] = static_cast<std::uint8_t>((b >> 2) & 1);
            out[6] = static_cast<std::uint8_t>((b >> 1) & 1);
            out[7] = static_cast<std::uint8_t>(b & 1);
        }
    } else {
        for (std::size_t i = 0; i < bytes; ++i, out += 2) {
            out[0] = static_cast<std::uint8_t>(row[i] >> 4);
            out[1] = static_cast<std::uint8_t>(row[i] & 0x0F);
        }
    }
}

// Indices wider than the depth are masked to it, as a single pixel write would.
static void PackRow(const std::uint8_t* in, std::uint32_t bpp, std::size_t bytes, std::uint8_t* row)
{
    if (bpp == 1) {
        for (std::size_t i = 0; i < bytes; ++i, in += 8)
            row[i] = static_cast<std::uint8_t>(((in[0] & 1) << 7) | ((in[1] & 1) << 6) | ((in[2] & 1) << 5) |
                                               ((in[3] & 1) << 4) | ((in[4] & 1) << 3) | ((in[5] & 1) << 2) |
                                               ((in[6] & 1) << 1) | (in[7] & 1));
    } else {
        for (std::size_t i = 0; i < bytes; ++i, in += 2)
            row[i] = static_cast<std::uint8_t>(((in[0] & 0x0F) << 4) | (in[1] & 0x0F));
    }
}

static bool Indexed(std::uint32_t bpp) { return bpp == 1 || bpp == 4 || bpp == 8; }

// A row of an indexed image, one index a byte: the stored row itself at 8 bits, else spread into
// `scratch` (room for every pixel of the stride).
static std::uint8_t* IndexRow(const CzImage& image, std::uint32_t row, std::vector<std::uint8_t>& scratch)
{
    std::uint8_t* bits = image.GetBits(row);
    if (image.GetBpp() == 8) return bits;
    scratch.resize(static_cast<std::size_t>(image.GetEffWidth()) * 8);
    UnpackRow(bits, image.GetBpp(), image.GetEffWidth(), scratch.data());
    return scratch.data();
}

void CzImageGIF::MixFrame(CzImage& backup, long left, long top, long scrHeight)
{
    const long fw = static_cast<long>(GetWidth());
    const long fh = static_cast<long>(GetHeight());
    const long bw = static_cast<long>(backup.GetWidth());
    const long bh = static_cast<long>(backup.GetHeight());
    const long trans = info.nBkgndIndex;
    const long base = scrHeight - top - fh;  // backup row of the frame's bottom row
    const long ystart = std::max(0L, base);
    const long yend = std::min(scrHeight - top - 1, bh - 1);
    const long x0 = std::max(0L, left);
    const long xend = std::min(std::min(bw, left + fw), bw);
    const bool rows = Indexed(GetBpp()) && Indexed(backup.GetBpp());
    std::vector<std::uint8_t> srcScratch, dstScratch;
    for (long y = ystart; y <= yend; ++y) {
        const long fy = y - base;
        if (fy < 0 || fy >= fh) continue;
        if (x0 >= xend) break;
        if (rows) {
            const std::uint8_t* src = IndexRow(*this, static_cast<std::uint32_t>(fy), srcScratch);
            std::uint8_t* dst = IndexRow(backup, static_cast<std::uint32_t>(y), dstScratch);
            PasteRow(dst + x0, src + (x0 - left), static_cast<std::size_t>(xend - x0), trans);
            if (backup.GetBpp() != 8)
                PackRow(dst, backup.GetBpp(), backup.GetEffWidth(), backup.GetBits(static_cast<std::uint32_t>(y)));
        } else {
            for (long x = x0; x < xend; ++x) {
                const std::uint8_t v = BlindGetPixelIndex(x - left, fy);
                if (v != trans) backup.BlindSetPixelIndex(x, y, v);
            }
        }
    }
}

// Re-creates an indexed image at a wider depth, keeping its indices and palette.
bool CzImageGIF::Widen(CzImage& image, std::uint32_t bpp)
{
    if (image.GetBpp() >= bpp) return true;
    CzImage wide;
    wide.CopyInfo(image);
    wide.info.pImage = nullptr;
    wide.info.pGhost = nullptr;
    if (!wide.Create(image.GetWidth(), image.GetHeight(), bpp, image.GetType())) return false;
    wide.SetPalette(image.GetPalette(), image.GetNumColors());
    const std::size_t width = image.GetWidth();
    std::vector<std::uint8_t> scratch;
    std::vector<std::uint8_t> spread(static_cast<std::size_t>(wide.GetEffWidth()) * 8, 0);
    const bool rows = Indexed(image.GetBpp()) && Indexed(wide.GetBpp());
    for (std::uint32_t y = 0; y < image.GetHeight(); ++y) {
        if (!rows) {
            for (long x = 0; x < static_cast<long>(width); ++x)
                wide.BlindSetPixelIndex(x, static_cast<long>(y), image.BlindGetPixelIndex(x, static_cast<long>(y)));
            continue;
        }
        // Only the image's own pixels move; the new row's padding stays as Create left it.
        std::memcpy(spread.data(), IndexRow(image, y, scratch), width);
        if (wide.GetBpp() == 8)
            std::memcpy(wide.GetBits(y), spread.data(), width);
        else
            PackRow(spread.data(), wide.GetBpp(), wide.GetEffWidth(), wide.GetBits(y));
    }
    image.Transfer(wide, false);
    return true;
}

void CzImageGIF::SkipSubBlocks(CzFile* fp)
{
    std::uint8_t n;
    while (fp->Read(&n, 1, 1) == 1 && n != 0) {
        if (!fp->Seek(n, SEEK_CUR)) break;
    }
}

// Puts the stream behind the image data: on the next unread byte of the read buffer, then past
// the data blocks still to come, up to and including their terminator. The sub-block that held
// the last code read (the end code, or the one that filled the last row) was taken whole from the
// buffer (NextSubBlock), so the bytes an encoder left after it are behind that unread byte
// already: skipping them again would land inside whatever follows and lose every later frame.
void CzImageGIF::PositionAfterImage(CzFile* fp, long dataStart)
{
    if (bad_code_count > 0) {
        Resync(fp, dataStart);
        return;
    }
    if (ibf < ibfmax) fp->Seek(ibf - ibfmax, SEEK_CUR);
    if (m_terminatorRead || !m_ended) return;
    SkipSubBlocks(fp);
}

void CzImageGIF::Resync(CzFile* fp, long dataStart)
{
    if (!fp->Seek(dataStart, SEEK_SET)) return;
    int prev = 0;
    std::uint8_t ch;
    while (fp->Read(&ch, 1, 1) == 1) {
        if (ch == ',' && prev == 0) {
            fp->Seek(-1, SEEK_CUR);
            return;
        }
        prev = ch;
    }
}

bool CzImageGIF::DecodeExtension(CzFile* fp)
{
    std::uint8_t label;
    if (fp->Read(&label, 1, 1) != 1) return false;
    bool ok = true;
    switch (label) {
    case 0xF9: {
        std::uint8_t size = 0;
        std::uint8_t data[4];
        ok = fp->Read(&size, 1, 1) == 1;
        ok = ok && fp->Read(data, 1, 4) == 4;
        if (ok && size == 4) {
            std::memcpy(m_gce, data, 4);
            info.nBkgndIndex = (m_gce[0] & 1) ? m_gce[3] : -1;
            info.dwFrameDelay = Le16(m_gce + 1);
            info.dispmeth = static_cast<std::uint8_t>((m_gce[0] >> 2) & 7);
        }
        break;
    }
    case 0xFE: {
        std::uint8_t size = 0;
        ok = fp->Read(&size, 1, 1) == 1;
        if (ok) {
            ok = fp->Read(m_comment, 1, size) == size;
            m_comment[ok ? size : 0] = 0;
        }
        break;
    }
    case 0xFF: {
        std::uint8_t size = 0;
        ok = fp->Read(&size, 1, 1) == 1;
        if (!ok || size != 11) return false;
        std::uint8_t ident[11];
        std::uint8_t block[256];
        ok = fp->Read(ident, 1, 11) == 11;
        ok = ok && fp->Read(&size, 1, 1) == 1;
        ok = ok && fp->Read(block, 1, size) == size;
        if (ok && size > 2) loops = static_cast<long>(Le16(block + 1));
        break;
    }
    default: break;
    }
    if (ok) SkipSubBlocks(fp);
    return ok;
}

long CzImageGIF::CountFrames(CzFile* fp, std::uint32_t& scrWidth, std::uint32_t& scrHeight)
{
    const long pos = fp->Tell();
    long count = 0;
    bool skip = false;
    bool more = true;
    std::uint8_t ch;
    while (more && fp->Read(&ch, 1, 1) == 1) {
        if (skip) {
            if (ch == 0) skip = false;
            continue;
        }
        switch (ch) {
        case '!': more = DecodeExtension(fp); break;
        case ',': {
            std::uint8_t d[9];
            if (fp->Read(d, 1, 9) != 9) {
                more = false;
                break;
            }
            const std::uint32_t left = Le16(d), top = Le16(d + 2), w = Le16(d + 4), h = Le16(d + 6);
            if (scrWidth == 0 && scrHeight == 0) {
                scrWidth = w;
                scrHeight = h;
            }
            if (left + w > scrWidth || top + h > scrHeight) break;
            ++count;
            if (d[8] & 0x80) fp->Seek(3L * (2L << (d[8] & 7)), SEEK_CUR);
            // Counting needs only where the image data end: the code size byte, then the data
            // blocks up to their terminator (a damaged image is resynchronised when decoded).
            std::uint8_t codeSize;
            if (fp->Read(&codeSize, 1, 1) != 1) {
                more = false;
                break;
            }
            SkipSubBlocks(fp);
            break;
        }
        case ';': more = false; break;
        case 0: break;
        default: skip = true; break;
        }
    }
    fp->Seek(pos, SEEK_SET);
    return count;
}

bool CzImageGIF::Decode(CzFile* fp)
{
    if (!fp) return false;
    CzDecodeScope scope;
    std::uint8_t hdr[13];
    if (fp->Read(hdr, 1, 13) != 13) return false;
    if (std::memcmp(hdr, "GIF8", 4) != 0) return false;
    std::uint32_t scrWidth = Le16(hdr + 6);
    std::uint32_t scrHeight = Le16(hdr + 8);
    const std::uint8_t scrFlags = hdr[10];

    if (info.nEscape == -1) {
        head.biWidth = static_cast<LONG>(scrWidth);
        head.biHeight = static_cast<LONG>(scrHeight);
        info.dwType = CZIMAGE_FORMAT_GIF;
        return true;
    }

    // What a file says about transparency, delay and disposal starts from nothing: neither an
    // earlier load into the same image nor the frame-counting pass leaks into the first frame.
    info.nBkgndIndex = -1;
    info.dwFrameDelay = 0;
    info.dispmeth = 0;
    std::memset(m_gce, 0, sizeof(m_gce));
    loops = 0;

    Rgb global[256];
    long globalCount = 0;
    if (scrFlags & 0x80) {
        globalCount = 2L << (scrFlags & 7);
        if (fp->Read(global, 3, static_cast<std::size_t>(globalCount)) != static_cast<std::size_t>(globalCount))
            return false;
    }
    int bTrueColor = globalCount ? 0 : 1;

    const long count = CountFrames(fp, scrWidth, scrHeight);
    info.nBkgndIndex = -1;
    info.dwFrameDelay = 0;
    info.dispmeth = 0;
    std::memset(m_gce, 0, sizeof(m_gce));
    info.nNumFrames = count;
    if (info.nFrame < 0 || info.nFrame >= count) return false;
    if (count == 1) bTrueColor = 0;

    std::unique_ptr<CzImage> imaPrev;  // the screen a disposal 3 returns to, when not a kept frame
    const CzImage* prev = nullptr;
    std::unique_ptr<CzImage> canvas;
    long bkgIndex = -1;
    int prevdispmeth = 0;
    long iImage = 0;
    bool more = true;
    bool skip = false;
    std::uint8_t ch;
    while (more) {
        if (fp->Read(&ch, 1, 1) != 1) break;
        if (info.nEscape > 0) return false;
        if (skip) {
            if (ch == 0) skip = false;
            continue;
        }
        switch (ch) {
        case '!': more = DecodeExtension(fp); break;
        case ';': more = false; break;
        case 0: break;
        default: skip = true; break;
        case ',': {
            std::uint8_t d[9];
            if (fp->Read(d, 1, 9) != 9) {
                more = false;
                break;
            }
            const std::uint32_t left = Le16(d), top = Le16(d + 2), w = Le16(d + 4), h = Le16(d + 6);
            const std::uint8_t flags = d[8];
            if (left + w > scrWidth || top + h > scrHeight) break;  // data pass through skip mode
            if (iImage == 0 && w != scrWidth && h != scrHeight) ++bTrueColor;

            Rgb local[256];
            const Rgb* table = global;
            long ncolors = globalCount;
            if (flags & 0x80) {
                ncolors = 2L << (flags & 7);
                if (fp->Read(local, 3, static_cast<std::size_t>(ncolors)) != static_cast<std::size_t>(ncolors)) {
                    more = false;
                    break;
                }
                table = local;
            }
            const std::uint32_t bpp = ncolors <= 2 ? 1 : (ncolors <= 16 ? 4 : 8);

            // The screen this frame is pasted on, by what the previous frame asked for.
            std::unique_ptr<CzImage> backup;
            if (bTrueColor < 2) {
                backup = std::make_unique<CzImage>();
                backup->CopyInfo(*this);
                backup->info.pImage = nullptr;
                backup->info.pGhost = nullptr;
                bool made;
                if (iImage == 0) {
                    made = backup->Create(scrWidth, scrHeight, bpp, CZIMAGE_FORMAT_GIF) != nullptr;
                    bkgIndex = info.nBkgndIndex;
                    if (made) {
                        backup->Clear(m_gce[3]);
                        imaPrev = std::make_unique<CzImage>(*backup, true, false, false);
                        made = imaPrev->GetDIB() != nullptr;
                        prev = imaPrev.get();
                    }
                } else if (prevdispmeth == 2) {
                    made = backup->Create(GetWidth(), GetHeight(), GetBpp(), CZIMAGE_FORMAT_GIF) != nullptr;
                    if (made) {
                        backup->SetPalette(GetPalette(), GetNumColors());
                        backup->Clear(static_cast<std::uint8_t>(bkgIndex));
                    }
                } else if (prevdispmeth == 3) {
                    made =
                        prev && backup->Create(prev->GetWidth(), prev->GetHeight(), prev->GetBpp(), CZIMAGE_FORMAT_GIF);
                    if (made) std::memcpy(backup->GetDIB(), prev->GetDIB(), backup->GetSize());
                } else {
                    // The screen as the last frame left it. This image is re-created for the
                    // new frame right after, so its pixels move instead of being copied.
                    const CzImageInfo keep = info;
                    made = backup->Transfer(*this, false) && backup->GetDIB() != nullptr;
                    info = keep;
                    info.pImage = nullptr;
                }
                // A frame with more colours than the screen so far must not lose index bits.
                if (made) made = Widen(*backup, bpp);
                if (!made) {
                    SetLastError(backup->GetLastError());
                    return false;
                }
            }

            if (!Create(w, h, bpp, CZIMAGE_FORMAT_GIF)) return false;
            {
                RGBQUAD pal[256];
                std::memset(pal, 0, sizeof(pal));
                for (long i = 0; i < ncolors; ++i) {
                    pal[i].rgbRed = table[i].r;
                    pal[i].rgbGreen = table[i].g;
                    pal[i].rgbBlue = table[i].b;
                }
                if (info.nBkgndIndex >= 0) {
                    for (long i = ncolors; i < 256; ++i) pal[i] = RGBQUAD{255, 255, 255, 0};
                    SetPalette(pal, 256);
                } else if (ncolors) {
                    SetPalette(pal, static_cast<std::uint32_t>(ncolors));
                }
            }

            interlaced = (flags & 0x40) != 0;
            iypos = 0;
            istep = 8;
            ipass = 0;
            iheight = static_cast<long>(h);
            CzRowIterator iter(this);
            iter.Upset();
            m_iter = &iter;
            ibf = GIFBUFTAM + 1;
            bad_code_count = 0;
            const long dataStart = fp->Tell();
            DecodeLzw(fp, static_cast<long>(w), true);
            m_iter = nullptr;
            if (info.nEscape) return false;

            if (bTrueColor < 2) {
                MixFrame(*backup, static_cast<long>(left), static_cast<long>(top), static_cast<long>(scrHeight));
                backup->SetTransIndex(bkgIndex);
                backup->SetPalette(GetPalette(), GetNumColors());
                Transfer(*backup, false);
            } else {
                info.nFrame = info.nNumFrames - 1;
                if (!canvas) {
                    canvas = std::make_unique<CzImage>();
                    canvas->CopyInfo(*this);
                    canvas->info.pImage = nullptr;
                    canvas->info.pGhost = nullptr;
                    if (!canvas->Create(scrWidth, scrHeight, 24, CZIMAGE_FORMAT_GIF)) {
                        SetLastError(canvas->GetLastError());
                        return false;
                    }
                    canvas->info.nBkgndIndex = -1;
                }
                for (long y = 0; y < static_cast<long>(h); ++y) {
                    const long cy = static_cast<long>(scrHeight) - 1 - (static_cast<long>(top) + y);
                    for (long x = 0; x < static_cast<long>(w); ++x)
                        canvas->SetPixelColor(static_cast<long>(left) + x, cy,
                                              GetPixelColor(x, static_cast<long>(h) - 1 - y, false));
                }
            }
            prevdispmeth = info.dispmeth;
            PositionAfterImage(fp, dataStart);

            if (info.bGetAllFrames && !canvas) {
                if (iImage == 0) {
                    const long n = info.nNumFrames;
                    DestroyFrames();
                    info.nNumFrames = n;
                    ppFrames = new (std::nothrow) CzImage*[static_cast<std::size_t>(n)]();
                    nFramesAlloc = ppFrames ? n : 0;
                }
                // The counting pass and this one can disagree on a damaged file.
                if (iImage < nFramesAlloc) {
                    auto frame = std::make_unique<CzImage>(*this, true, true, true);
                    if (!frame->GetDIB()) {
                        SetLastError(frame->GetLastError());
                        return false;
                    }
                    frame->SetRetrieveAllFrames(false);
                    delete ppFrames[iImage];
                    ppFrames[iImage] = frame.release();
                }
            }
            if (!canvas && (info.dispmeth == 0 || info.dispmeth == 1)) {
                // The kept copy of this frame, when there is one, is the same picture.
                if (info.bGetAllFrames && iImage < nFramesAlloc && ppFrames[iImage]) {
                    prev = ppFrames[iImage];
                    imaPrev.reset();
                } else {
                    imaPrev = std::make_unique<CzImage>(*this, true, false, false);
                    if (!imaPrev->GetDIB()) {
                        SetLastError(imaPrev->GetLastError());
                        return false;
                    }
                    prev = imaPrev.get();
                }
            }
            if (iImage == info.nFrame)
                more = false;
            else
                ++iImage;
            break;
        }
        }
    }

    if (bTrueColor >= 2 && canvas) {
        if (m_gce[0] & 1) {
            canvas->SetTransColor(GetPaletteColor(m_gce[3]));
            canvas->SetTransIndex(0);
        }
        canvas->info.dwFrameDelay = info.dwFrameDelay;
        canvas->info.dispmeth = info.dispmeth;
        canvas->info.nNumFrames = info.nNumFrames;
        canvas->info.nFrame = info.nFrame;
        const long n = info.nNumFrames;
        Transfer(*canvas, true);
        info.nNumFrames = n;
    }
    return true;
}
