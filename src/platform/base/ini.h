// The profile (ini) functions with the Windows rules: section and key names compare without case,
// values are trimmed, an absent value gives the default, results are cut to the buffer, writes
// create the file and section, a null key deletes a section and a null value deletes a key.
// A file that starts with the UTF-16LE mark stays UTF-16LE with its mark; any other file is read
// and written in the ANSI code page. A write replaces the file through a temporary file, so a
// failed write never loses it. File names go through plat::ResolvePath.
#pragma once

#include "platform/base/wintypes.h"

#include <memory>

// Returns the number of characters copied, not counting the terminator. A null section lists
// the section names, a null key lists the section's keys, each zero-terminated with a final
// extra zero (cut to the buffer as Windows does: size - 2 characters).
DWORD GetPrivateProfileStringW(const char16_t* section, const char16_t* key, const char16_t* defaultValue,
                               char16_t* buffer, DWORD size, const char16_t* fileName);
// The value as a decimal (or 0x hexadecimal) number, leading digits only; the default when
// absent. Negative numbers are kept.
UINT GetPrivateProfileIntW(const char16_t* section, const char16_t* key, INT defaultValue, const char16_t* fileName);
// Every "key=value" line of a section, each zero-terminated, with a final zero.
DWORD GetPrivateProfileSectionW(const char16_t* section, char16_t* buffer, DWORD size, const char16_t* fileName);
// A struct stored as upper-case hex bytes followed by one checksum byte (the low byte of the
// sum of the bytes). FALSE when absent, of the wrong length, or the checksum does not match.
BOOL GetPrivateProfileStructW(const char16_t* section, const char16_t* key, void* data, UINT size,
                              const char16_t* fileName);
BOOL WritePrivateProfileStringW(const char16_t* section, const char16_t* key, const char16_t* value,
                                const char16_t* fileName);
BOOL WritePrivateProfileStructW(const char16_t* section, const char16_t* key, const void* data, UINT size,
                                const char16_t* fileName);

// A profile file read once, for a reader that asks it for many values in a row (a catalogue of
// hundreds of sections would otherwise read the file again for each): every answer is the one
// GetPrivateProfileStringW gives for the file as it stood when the snapshot was made.
class IniSnapshot {
public:
    explicit IniSnapshot(const char16_t* fileName);
    ~IniSnapshot();
    IniSnapshot(const IniSnapshot&) = delete;
    IniSnapshot& operator=(const IniSnapshot&) = delete;

    DWORD GetString(const char16_t* section, const char16_t* key, const char16_t* defaultValue, char16_t* buffer,
                    DWORD size) const;
    // GetPrivateProfileIntW's answer.
    UINT GetInt(const char16_t* section, const char16_t* key, INT defaultValue) const;

private:
    struct File;
    std::unique_ptr<File> m_file;
};
