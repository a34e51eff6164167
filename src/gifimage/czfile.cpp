/*
 * Implements one stream interface twice: over a C runtime FILE and over a block of memory with a
 * position, a size and a capacity. Each object carries a flag saying whether it owns its stream or
 * block; Close releases only what is owned, and both the destructors and the assignments go
 * through Close. In the memory version, Write and PutC call Alloc when the position passes the
 * capacity, and Alloc may replace the block, so pointers into the buffer do not survive a write
 * that grows it.
 */
#include "gifimage/czfile.h"

#include "platform/base/files.h"
#include "platform/base/text.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

std::FILE* CzOpenFileW(const char16_t* path, const char16_t* mode)
{
    // Null and empty arguments fail here, before the path is resolved or the mode converted for
    // fopen.
    if (!path || !mode || !*path || !*mode) return nullptr;
    std::string real = plat::ResolvePath(std::u16string_view(path));
    std::string narrowMode = plat::Utf16ToUtf8(std::u16string_view(mode));
    return std::fopen(real.c_str(), narrowMode.c_str());
}

// ---- CzIOFile ----

CzIOFile::CzIOFile(std::FILE* fp) : m_fp(fp), m_bCloseFile(fp == nullptr) { }

CzIOFile::CzIOFile(const CzIOFile& other) : CzFile(other), m_fp(other.m_fp), m_bCloseFile(false) { }

CzIOFile& CzIOFile::operator=(const CzIOFile& other)
{
    if (this == &other) return *this;
    // Closes a stream this object opened before its pointer is overwritten; otherwise it would
    // leak.
    Close();
    m_fp = other.m_fp;
    m_bCloseFile = false;
    return *this;
}

CzIOFile::~CzIOFile() { Close(); }

bool CzIOFile::Open(const char16_t* path, const char16_t* mode)
{
    if (m_fp) return false;
    m_fp = CzOpenFileW(path, mode);
    if (!m_fp) return false;
    m_bCloseFile = true;
    return true;
}

// A stream that was handed in stays attached and the call still reports success, so Open keeps
// refusing afterwards. A stream opened here is detached even if fclose fails, which leaves the
// object free to open another.
bool CzIOFile::Close()
{
    if (m_fp && m_bCloseFile) {
        int r = std::fclose(m_fp);
        m_fp = nullptr;
        return r == 0;
    }
    return true;
}

std::size_t CzIOFile::Read(void* buffer, std::size_t size, std::size_t count)
{
    if (!m_fp || !buffer) return 0;
    return std::fread(buffer, size, count, m_fp);
}

std::size_t CzIOFile::Write(const void* buffer, std::size_t size, std::size_t count)
{
    if (!m_fp || !buffer) return 0;
    return std::fwrite(buffer, size, count, m_fp);
}

bool CzIOFile::Seek(long offset, int origin)
{
    if (!m_fp) return false;
    return std::fseek(m_fp, offset, origin) == 0;
}

long CzIOFile::Tell()
{
    if (!m_fp) return 0;
    return std::ftell(m_fp);
}

// Measures by seeking to the end and back, so the caller's position is kept. The stream must be
// seekable, and a successful fseek also clears the end-of-file indicator.
long CzIOFile::Size()
{
    if (!m_fp) return -1;
    long pos = std::ftell(m_fp);
    std::fseek(m_fp, 0, SEEK_END);
    long size = std::ftell(m_fp);
    std::fseek(m_fp, pos, SEEK_SET);
    return size;
}

bool CzIOFile::Flush() { return m_fp && std::fflush(m_fp) == 0; }

// feof turns true only after a read has hit the end, whereas CzMemFile::Eof is true as soon as the
// position reaches the size.
bool CzIOFile::Eof() { return !m_fp || std::feof(m_fp) != 0; }

long CzIOFile::Error() { return m_fp ? std::ferror(m_fp) : -1; }

bool CzIOFile::PutC(unsigned char c) { return m_fp && std::fputc(c, m_fp) == c; }

long CzIOFile::GetC() { return m_fp ? std::getc(m_fp) : -1; }

char* CzIOFile::GetS(char* buffer, int n)
{
    if (!m_fp || !buffer || n <= 0) return nullptr;
    return std::fgets(buffer, n, m_fp);
}

// There is a single output pointer, so the format may store at most one value, and of the type
// `output` points to.
long CzIOFile::Scanf(const char* format, void* output)
{
    if (!m_fp || !format) return -1;
    return std::fscanf(m_fp, format, output);
}

// ---- CzMemFile ----

CzMemFile::CzMemFile(unsigned char* buffer, long size)
    : m_pBuffer(buffer), m_Size(buffer ? size : 0), m_bFreeOnClose(buffer == nullptr), m_Position(0), m_Edge(m_Size)
{
    // m_Edge is initialised from m_Size, which relies on m_Size being declared first. A negative
    // size is treated as an empty buffer.
    if (m_Size < 0) m_Size = m_Edge = 0;
}

// The copy has its own position, size and capacity from here on; only the bytes are shared. It
// depends on the owner keeping that block alive.
CzMemFile::CzMemFile(const CzMemFile& other)
    : CzFile(other), m_pBuffer(other.m_pBuffer), m_Size(other.m_Size), m_bFreeOnClose(false),
      m_Position(other.m_Position), m_Edge(other.m_Edge)
{ }

CzMemFile& CzMemFile::operator=(const CzMemFile& other)
{
    if (this == &other) return *this;
    Close();
    m_pBuffer = other.m_pBuffer;
    m_Size = other.m_Size;
    m_bFreeOnClose = false;
    m_Position = other.m_Position;
    m_Edge = other.m_Edge;
    return *this;
}

CzMemFile::~CzMemFile() { Close(); }

// A caller's buffer stays attached and readable after Close; only an owned block is freed and the
// size reset.
bool CzMemFile::Close()
{
    if (m_pBuffer && m_bFreeOnClose) {
        std::free(m_pBuffer);
        m_pBuffer = nullptr;
        m_Size = 0;
    }
    return true;
}

// Grows to hold `needed` bytes: the next 64 KB block strictly above needed's block. A caller's
// buffer is never reallocated (it is not ours): its bytes move into a buffer of our own.
bool CzMemFile::Alloc(std::size_t needed)
{
    if (needed <= static_cast<std::size_t>(m_Edge) && m_pBuffer) return true;
    const std::size_t limit = static_cast<std::size_t>(std::numeric_limits<long>::max());
    // Keeps the capacity within a long, the type of m_Edge, and the addition below from wrapping.
    if (needed > limit - 65536) return false;
    // 100 bytes give 65536, and 65536 or 70000 give 131072, so there is spare room after every
    // growth.
    std::size_t capacity = (needed & ~std::size_t{0xFFFF}) + 65536;
    unsigned char* grown = nullptr;
    if (m_pBuffer && m_bFreeOnClose) {
        grown = static_cast<unsigned char*>(std::realloc(m_pBuffer, capacity));
        // A failed realloc leaves the old block allocated. It is freed here, so a failed growth
        // loses the contents and the object is reset to empty below.
        if (!grown) std::free(m_pBuffer);
    } else {
        grown = static_cast<unsigned char*>(std::malloc(capacity));
        if (grown && m_pBuffer && m_Size > 0) std::memcpy(grown, m_pBuffer, static_cast<std::size_t>(m_Size));
    }
    m_pBuffer = grown;
    m_bFreeOnClose = true;
    if (!m_pBuffer) {
        m_Size = m_Edge = m_Position = 0;
        return false;
    }
    m_Edge = static_cast<long>(capacity);
    return true;
}

// Returns whole items, though the bytes of a partial last item are copied and passed over too:
// with 10 bytes left, three items of 4 copy all 10 and return 2.
std::size_t CzMemFile::Read(void* buffer, std::size_t size, std::size_t count)
{
    if (!buffer || !m_pBuffer || m_Position >= m_Size || size == 0 || count == 0) return 0;
    if (count > std::numeric_limits<std::size_t>::max() / size) return 0;
    std::size_t wanted = size * count;
    std::size_t available = static_cast<std::size_t>(m_Size - m_Position);
    std::size_t n = wanted < available ? wanted : available;
    std::memcpy(buffer, m_pBuffer + m_Position, n);
    m_Position += static_cast<long>(n);
    return n / size;
}

// All or nothing: either every item is stored and `count` returned, or the result is 0. Each size
// is checked before it is computed, as a wrapped product or sum would pass the capacity test.
std::size_t CzMemFile::Write(const void* buffer, std::size_t size, std::size_t count)
{
    if (!m_pBuffer || !buffer || size == 0 || count == 0) return 0;
    if (count > std::numeric_limits<std::size_t>::max() / size) return 0;
    std::size_t n = size * count;
    const std::size_t limit = static_cast<std::size_t>(std::numeric_limits<long>::max());
    if (n > limit - static_cast<std::size_t>(m_Position)) return 0;
    std::size_t end = static_cast<std::size_t>(m_Position) + n;
    if (end > static_cast<std::size_t>(m_Edge) && !Alloc(end)) return 0;
    // A write after a seek past the end leaves no stale bytes in the gap.
    if (m_Position > m_Size) std::memset(m_pBuffer + m_Size, 0, static_cast<std::size_t>(m_Position - m_Size));
    std::memcpy(m_pBuffer + m_Position, buffer, n);
    m_Position = static_cast<long>(end);
    if (m_Position > m_Size) m_Size = m_Position;
    return count;
}

// A target before the start is clamped to 0. One past the end is accepted without growing the
// buffer: reads return nothing, Error reports 1, and the next write zero-fills the gap.
bool CzMemFile::Seek(long offset, int origin)
{
    if (!m_pBuffer) return false;
    long long base;
    switch (origin) {
    case SEEK_SET: base = 0; break;
    case SEEK_CUR: base = m_Position; break;
    case SEEK_END: base = m_Size; break;
    default: return false;
    }
    long long pos = base + offset;
    if (pos < 0) pos = 0;
    if (pos > std::numeric_limits<long>::max()) pos = std::numeric_limits<long>::max();
    m_Position = static_cast<long>(pos);
    return true;
}

long CzMemFile::Tell() { return m_pBuffer ? m_Position : -1; }

long CzMemFile::Size() { return m_pBuffer ? m_Size : -1; }

bool CzMemFile::Flush() { return m_pBuffer != nullptr; }

bool CzMemFile::Eof() { return !m_pBuffer || m_Position >= m_Size; }

long CzMemFile::Error()
{
    if (!m_pBuffer) return -1;
    return m_Position > m_Size ? 1 : 0;
}

bool CzMemFile::PutC(unsigned char c)
{
    if (!m_pBuffer) return false;
    // The increment below would overflow at this position.
    if (m_Position == std::numeric_limits<long>::max()) return false;
    if (m_Position >= m_Edge && !Alloc(static_cast<std::size_t>(m_Position) + 1)) return false;
    if (m_Position > m_Size) std::memset(m_pBuffer + m_Size, 0, static_cast<std::size_t>(m_Position - m_Size));
    m_pBuffer[m_Position++] = c;
    if (m_Position > m_Size) m_Size = m_Position;
    return true;
}

long CzMemFile::GetC()
{
    if (Eof()) return -1;
    return m_pBuffer[m_Position++];
}

// Stores at most n - 1 bytes, keeps a newline and adds the terminating zero: n = 4 on "abcdef"
// gives "abc".
char* CzMemFile::GetS(char* buffer, int n)
{
    if (!buffer || n <= 0) return nullptr;
    int i = 0;
    while (i < n - 1) {
        long c = GetC();
        if (c == -1) return nullptr;
        buffer[i++] = static_cast<char>(c);
        if (c == '\n') break;
    }
    buffer[i] = 0;
    return buffer;
}

long CzMemFile::Scanf(const char*, void*) { return 0; }
