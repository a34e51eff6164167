// Small text helpers of the windows and the session layer, and the random call-id bytes.
#pragma once

#include "platform/base/wintypes.h"

#include <cstddef>
#include <string>
#include <string_view>

// Deciphers a zero-terminated byte text in place with a repeating key: byte 0 loses key[0],
// then the key continues key[1..n-1], its terminating zero, key[1..n-1], zero, ... (so bytes n,
// 2n, ... stay unchanged). The length is measured anew after every byte, so a byte that becomes
// zero ends the text. Returns the text's length afterwards. A missing text or a missing or
// empty key is refused: the text stays as it is and the result is 0.
DWORD SubtractRepeatingKey(char* text, const char* key);

// Texts of up to 6 characters come back unchanged; longer ones as their first 7 and ".".
std::u16string AbbreviateText(std::u16string_view text);

// "%lf", then trailing '0's and one trailing '.' removed (2.5 -> "2.5", 3.0 -> "3").
std::u16string FormatNumberTrimmed(double value);

// "#rrggbb" in lower case.
std::u16string ColorToHtmlString(COLORREF colour);

// False for an empty text; true when every character is '0' to '9'.
bool IsAllDigits(std::u16string_view text);

// Text measurement for FitTextToWidth: the pixel width of the first `count` characters in the
// screen's current font. The window program installs the window layer's `ScreenTextWidth` at
// start-up; until then (and in programs without a screen) every character counts as 8 pixels. Which thread calls: any; installing is atomic.
using TextMeasureHook = int (*)(const char16_t* text, int count);
TextMeasureHook SetTextMeasureHook(TextMeasureHook hook);  // returns the previous hook

constexpr int kFitTextMaxWidth = 300;

// The number of leading characters that fit within 300 pixels (binary search), -1 for a null
// text. `width` (optional) receives the width of that part.
int FitTextToWidth(const char16_t* text, int* width = nullptr);
int FitTextToWidth(const char16_t* text, int* width, TextMeasureHook measure);

// 16 random bytes from the system's generator in a malloc block (the caller frees it with
// free), or null when none can be had.
unsigned char* GenerateRandomBytes();

// 32 upper-case hexadecimal digits of 16 bytes; "(null)" for a null pointer.
std::string FormatHex16(const unsigned char* bytes);

// printf-style formatting bounded by the buffer's capacity. Returns the length written, or -1
// (with an empty buffer) when the text does not fit or the format fails; never overruns.
int FormatToBuffer(char* buffer, std::size_t capacity, const char* format, ...) __attribute__((format(printf, 3, 4)));

// Releases a COM-style interface when the slot holds one; the slot keeps its value.
template <class T>
void ReleaseInterface(T** slot)
{
    if (slot != nullptr && *slot != nullptr) (*slot)->Release();
}
