// CzImageGIF: the GIF87a/GIF89a reader. Decodes the frames up to the requested one, composes
// each over what the earlier frames left according to their disposal methods, and can keep
// every composed frame as an image of its own.
#pragma once

#include "gifimage/czimage.h"

#include <cstddef>
#include <cstdint>
#include <memory>

class CzImageGIF : public CzImage {
public:
    CzImageGIF();
    ~CzImageGIF() override;

    using CzImage::Decode;
    // The block walk over a whole file; true when the requested frame (or the size only, with
    // escape -1) was read.
    bool Decode(CzFile* fp);

    long GetLoops() const { return loops; }
    const char* GetComment() const { return m_comment; }
    // Codes met above the next free code in the last image (tolerated, then resynchronised).
    long GetBadCodeCount() const { return bad_code_count; }

private:
    static constexpr int GIFBUFTAM = 16383;
    static constexpr int MAX_CODES = 4096;

    struct Rgb {
        std::uint8_t r, g, b;
    };
    static_assert(sizeof(Rgb) == 3);

    long CountFrames(CzFile* fp, std::uint32_t& scrWidth, std::uint32_t& scrHeight);
    bool DecodeExtension(CzFile* fp);
    int GetByte(CzFile* fp);
    // The LZW code reader's position: the current sub-block's unread bytes and the bits taken
    // from it but not yet used.
    struct CodeBits {
        const std::uint8_t* bp;
        int navail;
        std::uint32_t bits;
        int nbits;
    };
    int NextSubBlock(CzFile* fp, const std::uint8_t*& bytes);
    int FillCodeBits(CzFile* fp, CodeBits& r, int codeBits);
    std::uint8_t* NextRow(std::uint8_t* line, long linewidth, bool direct);
    int DecodeLzw(CzFile* fp, long linewidth, bool output);
    std::uint8_t* RowTarget() const;
    void AdvanceRow();
    int OutLine(std::uint8_t* pixels, long linelen);
    void MixFrame(CzImage& backup, long left, long top, long scrHeight);
    void SkipSubBlocks(CzFile* fp);
    void PositionAfterImage(CzFile* fp, long dataStart);
    void Resync(CzFile* fp, long dataStart);
    static bool Widen(CzImage& image, std::uint32_t bpp);

    std::uint8_t m_gce[4];  // flags, delay (little-endian), transparent colour index
    bool interlaced;
    long iypos, istep, iheight, ipass;
    CzRowIterator* m_iter;

    long ibf;     // read buffer index
    long ibfmax;  // read buffer fill

    int curr_size, clear, ending, newcodes, top_slot, slot;
    int navail_bytes, nbits_left;
    std::uint8_t byte_buff[257];  // a data sub-block that straddles the read buffer's end
    int m_tableUsed;              // suffix, prefix and lengths entries from here up are all zero
    // The row being decoded when it cannot go straight into the image; kept for the next image.
    std::unique_ptr<std::uint8_t[]> m_line;
    std::size_t m_lineSize;
    bool m_ended;           // the LZW walk stopped at the end code or with every row filled
    bool m_terminatorRead;  // the zero-length block ending the image data was consumed

    char m_comment[256];
    long loops;
    long bad_code_count;

    // The buffers live in the object, which a decode keeps on its stack: a load allocates none
    // of them. None is cleared up front: the read buffer is filled before it is read, the stack
    // is read only where it was pushed, and the code tables are cleared by the first image
    // (m_tableUsed starts at their full length).
    std::uint8_t buf[GIFBUFTAM + 1];
    std::uint8_t stack[MAX_CODES + 1];
    std::uint8_t suffix[MAX_CODES + 1];
    std::uint16_t prefix[MAX_CODES + 1];
    std::uint16_t lengths[MAX_CODES + 1];  // string length of each code while the table is sound
};
