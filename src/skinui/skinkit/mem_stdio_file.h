// A whole text file held in memory and read line by line, the way the skin loader reads
// "main.skin" (UTF-16LE with its mark) and "Resource.h" (8-bit text in the ANSI code page).
//
// Which thread calls: the UI thread (the skin is loaded once, before any window exists).
#pragma once

#include "platform/base/wintypes.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace SkinKit {

class CMemStdioFile {
public:
    CMemStdioFile() = default;

    // Takes a copy of the bytes and rewinds.
    void Attach(const std::uint8_t* data, std::size_t size);
    void Attach(std::vector<std::uint8_t> data);
    // Frees the bytes; afterwards every read is at the end.
    void Detach();

    // The name of the file the bytes came from; a null path is refused (false) and changes
    // nothing.
    bool SetFilePath(const char16_t* path);
    const std::u16string& GetFilePath() const { return path_; }

    // Reads one line into `line` (without its CR): UTF-16LE when the data begins with FF FE,
    // else 8-bit text. Returns 1 when a line was read, 0 at the end (line left unchanged).
    BOOL ReadString(std::u16string& line);
    // 8-bit reading: the line runs to the first CR byte or the end and is converted from the
    // ANSI code page.
    BOOL ReadStringA(std::u16string& line);
    // UTF-16LE reading: the line runs to the first CR unit or the end of the whole units; an odd
    // trailing byte is never read. The mark FF FE is not skipped: it heads the first line.
    BOOL ReadStringW(std::u16string& line);

    std::size_t GetPosition() const { return pos_; }
    void Seek(std::size_t pos) { pos_ = pos < data_.size() ? pos : data_.size(); }
    std::size_t GetLength() const { return data_.size(); }
    bool IsUtf16() const { return data_.size() >= 2 && data_[0] == 0xFF && data_[1] == 0xFE; }

private:
    std::vector<std::uint8_t> data_;
    std::size_t pos_ = 0;
    std::u16string path_;
};

}  // namespace SkinKit
