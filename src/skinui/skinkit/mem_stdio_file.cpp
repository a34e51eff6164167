/*
 * Serves lines from an owned byte buffer by moving one position through it. Attach and Detach
 * reset that position, and each read leaves it just past the CR that ended the line, or at the
 * end. ReadString tests the buffer's first two bytes on each call, so the choice of reader does
 * not depend on the position.
 */
#include "skinui/skinkit/mem_stdio_file.h"

#include "platform/base/text.h"

#include <string_view>

namespace SkinKit {

void CMemStdioFile::Attach(const std::uint8_t* data, std::size_t size)
{
    // A null pointer gives an empty range, whatever the size says.
    data_.assign(data, data + (data ? size : 0));
    pos_ = 0;
}

void CMemStdioFile::Attach(std::vector<std::uint8_t> data)
{
    data_ = std::move(data);
    pos_ = 0;
}

void CMemStdioFile::Detach()
{
    data_.clear();
    data_.shrink_to_fit();
    pos_ = 0;
}

bool CMemStdioFile::SetFilePath(const char16_t* path)
{
    if (!path) return false;
    path_ = path;
    return true;
}

BOOL CMemStdioFile::ReadString(std::u16string& line) { return IsUtf16() ? ReadStringW(line) : ReadStringA(line); }

BOOL CMemStdioFile::ReadStringA(std::u16string& line)
{
    if (pos_ >= data_.size()) return FALSE;
    // Only CR ends a line, so in CR LF text the LF heads the next line.
    std::size_t end = pos_;
    while (end < data_.size() && data_[end] != '\r') ++end;
    const std::string_view bytes(reinterpret_cast<const char*>(data_.data() + pos_), end - pos_);
    line = plat::AnsiToWide(bytes);
    pos_ = end < data_.size() ? end + 1 : data_.size();
    return TRUE;
}

BOOL CMemStdioFile::ReadStringW(std::u16string& line)
{
    // Only whole units are read: an odd byte count leaves the last byte unread rather than
    // reading one byte past the buffer.
    const std::size_t units = (data_.size() - (pos_ < data_.size() ? pos_ : data_.size())) / 2;
    if (units == 0) {
        pos_ = data_.size();
        return FALSE;
    }
    const std::uint8_t* p = data_.data() + pos_;
    std::size_t n = 0;
    while (n < units && !(p[2 * n] == '\r' && p[2 * n + 1] == 0)) ++n;
    line.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        line[i] = static_cast<char16_t>(p[2 * i] | (p[2 * i + 1] << 8));
    }
    // With "ab", CR and more text, n is 2 and the position moves 6 bytes. Without a CR it goes to
    // the very end, past an odd last byte too.
    const std::size_t advance = 2 * n + (n < units ? 2 : 0);
    pos_ = (n < units) ? pos_ + advance : data_.size();
    return TRUE;
}

}  // namespace SkinKit
