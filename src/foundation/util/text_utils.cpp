/*
 * Formats, checks, shortens and measures small pieces of text, and produces random bytes and their
 * hexadecimal form. The helpers work on their arguments alone, except for one piece of shared
 * state: the installed measuring hook, an atomic pointer that the two-argument width fit loads
 * once per call and hands to the three-argument one. The number and colour formatters build narrow
 * text first and convert it to UTF-16 as the last step. Unusable input shows in the result, such
 * as -1, null or 0.
 */
#include "foundation/util/text_utils.h"

#include "platform/base/random.h"
#include "platform/base/text.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

std::atomic<TextMeasureHook> g_measure{nullptr};

int DefaultMeasure(const char16_t*, int count) { return count * 8; }

int Measure(TextMeasureHook hook, const char16_t* text, int count)
{
    // Spares the hook a call with nothing to measure, which happens when the search halves a
    // one-character text to 0.
    if (count <= 0) return 0;
    return hook(text, count);
}

}  // namespace

DWORD SubtractRepeatingKey(char* text, const char* key)
{
    if (text == nullptr || key == nullptr || key[0] == '\0') return 0;
    const std::size_t keyLength = std::strlen(key);
    const std::size_t length = std::strlen(text);
    std::size_t j = 0;
    for (std::size_t i = 0; i < length; ++i) {
        // The difference wraps modulo 256: 0x10 less 0x20 is stored as 0xF0.
        text[i] = static_cast<char>(static_cast<unsigned char>(text[i]) - static_cast<unsigned char>(key[j]));
        // A byte that became zero ends the text there.
        if (text[i] == '\0') return static_cast<DWORD>(i);
        // j runs 0, 1, .., n (the terminator), then 1, .., n again: key[0] serves byte 0 only.
        if (j >= keyLength) j = 0;
        ++j;
    }
    return static_cast<DWORD>(length);
}

std::u16string AbbreviateText(std::u16string_view text)
{
    if (text.size() <= 6) return std::u16string(text);
    std::u16string out(text.substr(0, 7));
    out += u'.';
    return out;
}

std::u16string FormatNumberTrimmed(double value)
{
    char small[64];
    int n = std::snprintf(small, sizeof(small), "%lf", value);
    std::string text;
    if (n < 0) return {};
    if (static_cast<std::size_t>(n) < sizeof(small)) {
        text.assign(small, static_cast<std::size_t>(n));
    } else {
        // Large values need this second pass: 1e100 prints as 101 digits, a point and 6 decimals,
        // 108 characters. The extra unit gives snprintf room for its terminator and is cut off
        // again afterwards.
        text.resize(static_cast<std::size_t>(n) + 1);
        std::snprintf(text.data(), text.size(), "%lf", value);
        text.resize(static_cast<std::size_t>(n));
    }
    while (!text.empty() && text.back() == '0') text.pop_back();
    // The point stops the removal of zeros, so 100.000000 becomes "100." and then "100", keeping
    // the zeros of its whole part.
    if (!text.empty() && text.back() == '.') text.pop_back();
    return plat::Utf8ToUtf16(text);
}

std::u16string ColorToHtmlString(COLORREF colour)
{
    char buf[8];
    std::snprintf(buf, sizeof(buf), "#%02x%02x%02x", GetRValue(colour), GetGValue(colour), GetBValue(colour));
    return plat::Utf8ToUtf16(buf);
}

bool IsAllDigits(std::u16string_view text)
{
    if (text.empty()) return false;
    for (const char16_t c : text) {
        if (c < u'0' || c > u'9') return false;
    }
    return true;
}

// Passing null brings back the estimate of 8 pixels per character.
TextMeasureHook SetTextMeasureHook(TextMeasureHook hook) { return g_measure.exchange(hook); }

int FitTextToWidth(const char16_t* text, int* width)
{
    TextMeasureHook hook = g_measure.load();
    return FitTextToWidth(text, width, hook != nullptr ? hook : &DefaultMeasure);
}

// Measures the whole text first and searches only when it is too wide. h is a length known to be
// too wide; n is the length being tried. The search relies on longer prefixes not being narrower.
// With 100 characters of 8 pixels, 50 is too wide and 25 fits; the tries go on until 37 (296
// pixels) fits while h is 38, and 37 is returned.
int FitTextToWidth(const char16_t* text, int* width, TextMeasureHook measure)
{
    if (text == nullptr) return -1;
    if (measure == nullptr) measure = &DefaultMeasure;
    const std::size_t fullLength = plat::WideLength(text);
    const int length = fullLength > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(fullLength);

    int w = Measure(measure, text, length);
    if (w <= kFitTextMaxWidth) {
        if (width != nullptr) *width = w;
        return length;
    }
    // Every pass either lowers the upper bound h or halves the gap below it, so this ends.
    int n = length / 2;
    int h = length;
    for (;;) {
        w = Measure(measure, text, n);
        if (w > kFitTextMaxWidth) {
            // Not even one character fits, so there is nothing left to halve.
            if (n <= 1) {
                if (width != nullptr) *width = 0;
                return 0;
            }
            h = n;
            n /= 2;
        } else {
            if (w == kFitTextMaxWidth || h - n <= 1) {
                if (width != nullptr) *width = w;
                return n;
            }
            n += (h - n) / 2;
        }
    }
}

unsigned char* GenerateRandomBytes()
{
    // Call ids must not be guessable, so the bytes come from the kernel's generator.
    unsigned char bytes[16];
    // The bytes are drawn before the block is allocated, so a failing generator leaves nothing to
    // free.
    if (!plat::SystemRandomBytes(bytes, sizeof(bytes))) return nullptr;
    auto* block = static_cast<unsigned char*>(std::malloc(sizeof(bytes)));
    if (block == nullptr) return nullptr;
    std::memcpy(block, bytes, sizeof(bytes));
    return block;
}

std::string FormatHex16(const unsigned char* bytes)
{
    if (bytes == nullptr) return "(null)";
    static const char kDigits[] = "0123456789ABCDEF";
    std::string out(32, '0');
    for (int i = 0; i < 16; ++i) {
        // The high half of the byte comes first: 0x4F gives "4F".
        out[2 * i] = kDigits[bytes[i] >> 4];
        out[2 * i + 1] = kDigits[bytes[i] & 15];
    }
    return out;
}

int FormatToBuffer(char* buffer, std::size_t capacity, const char* format, ...)
{
    if (buffer == nullptr || capacity == 0) return -1;
    if (format == nullptr) {
        buffer[0] = '\0';
        return -1;
    }
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(buffer, capacity, format, args);
    va_end(args);
    // vsnprintf returns the length the full text needs without its terminator, so n equal to
    // capacity is already a cut: 8 characters do not fit in 8 bytes.
    if (n < 0 || static_cast<std::size_t>(n) >= capacity) {
        // A cut text (a path, an address) would be wrong rather than short: give none.
        buffer[0] = '\0';
        return -1;
    }
    return n;
}
