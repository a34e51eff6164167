// Wide text (UTF-16 in char16_t, never wchar_t), conversions between UTF-8, UTF-16 and the
// byte code pages, and the small text helpers of the C runtime that the program relies on.
#pragma once

#include "platform/base/wintypes.h"

#include <string>
#include <string_view>

namespace plat {

// Invalid input never fails: each ill-formed sequence becomes U+FFFD.
std::u16string Utf8ToUtf16(std::string_view utf8);
std::string Utf16ToUtf8(std::u16string_view utf16);

// The "ANSI code page" of the process: GBK (CP936) unless configured otherwise, as the
// program's narrow texts were written on a Simplified Chinese system. Thread-safe.
void SetAnsiCodePage(std::string_view name);
std::string AnsiCodePage();

// Conversion through a named code page ("utf-8", "gb2312", "gbk", "cp936", "big5", "shift_jis",
// "iso-8859-1", "windows-1252", "us-ascii", numeric Windows ids like "936"). Bytes that do not
// convert become U+FFFD (decoding) or '?' (encoding). An unknown code page returns false.
bool DecodeCodePage(std::string_view bytes, std::string_view codePage, std::u16string& out);
bool EncodeCodePage(std::u16string_view text, std::string_view codePage, std::string& out);
std::u16string AnsiToWide(std::string_view bytes);
std::string WideToAnsi(std::u16string_view text);
// The ANSI form of the text cut to at most maxBytes bytes at a character boundary, so a
// fixed-size slot never ends in half a double-byte character (missing characters give '?').
std::string WideToAnsiCut(std::u16string_view text, std::size_t maxBytes);

// Length of a zero-terminated wide text (0 for null).
std::size_t WideLength(const char16_t* s);

// ASCII-only character classes over unsigned bytes (locale-independent, safe for any value).
bool IsAsciiSpace(unsigned int c);
bool IsAsciiDigit(unsigned int c);
bool IsAsciiAlpha(unsigned int c);
bool IsAsciiAlnum(unsigned int c);
bool IsAsciiXDigit(unsigned int c);
unsigned int AsciiToLower(unsigned int c);
unsigned int AsciiToUpper(unsigned int c);

// Case-insensitive equality and ordering (ASCII letters fold; other characters compare as is).
bool EqualsNoCase(std::u16string_view a, std::u16string_view b);
bool EqualsNoCase(std::string_view a, std::string_view b);
std::u16string ToLowerAscii(std::u16string_view s);
std::string ToLowerAscii(std::string_view s);

// Trims ASCII white space (space, tab, CR, LF, VT, FF) on both sides.
std::u16string TrimWide(std::u16string_view s);
std::string Trim(std::string_view s);

}  // namespace plat

// The C runtime's text-to-number conversions with MSVC results: leading white space skipped, an
// optional sign, decimal digits; out-of-range values saturate to INT_MIN / INT_MAX (LONG) instead
// of wrapping, and no digits give 0.
int _wtoi(const char16_t* s);
long _wtol(const char16_t* s);
long long _wtoi64(const char16_t* s);
int plat_atoi(const char* s);
