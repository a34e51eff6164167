/*
 * Converts text between UTF-16, UTF-8 and named code pages, and supplies ASCII-only character
 * tests, case folding, trimming and integer parsing. A code page name first goes through an alias
 * table; UTF-8 is then converted by the loops here, and the other code pages by iconv with
 * descriptors cached per thread. AnsiToWide and WideToAnsi take the process-wide ANSI code page,
 * kept under a mutex, and fall back to gbk. Input that cannot be converted does not stop a
 * conversion: U+FFFD or '?' takes its place.
 */
#include "platform/base/text.h"

#include <iconv.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <map>
#include <mutex>
#include <utility>

namespace plat {

namespace {

constexpr char16_t kReplacement = 0xFFFD;

// Values from 0x10000 up become a surrogate pair: U+1F600 less 0x10000 is 0xF600, whose upper bits
// 0x3D give D83D and whose low ten bits 0x200 give DE00. The caller must pass a valid code point,
// as nothing is checked here.
void AppendCodePoint(std::u16string& out, char32_t cp)
{
    if (cp < 0x10000) {
        out.push_back(static_cast<char16_t>(cp));
    } else {
        cp -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    }
}

// Picks the shortest form by range and spreads the bits six to a trailing byte: U+FFFD becomes EF
// BF BD. Surrogate values are not refused here, so Utf16ToUtf8 replaces lone ones before it calls.
void AppendUtf8(std::string& out, char32_t cp)
{
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

// Code page names the program uses, mapped to glibc's iconv names. The Windows code pages are
// preferred over the ISO ones: Windows' "shift_jis" is CP932 (0x5C stays a backslash) and its
// "gb2312" is really CP936.
struct CodePageName {
    const char* alias;
    const char* iconvName;
};
constexpr CodePageName kCodePages[] = {
    {"utf-8", "UTF-8"},       {"utf8", "UTF-8"},       {"65001", "UTF-8"},
    {"gb2312", "CP936"},      {"gbk", "CP936"},        {"cp936", "CP936"},
    {"936", "CP936"},         {"gb18030", "GB18030"},  {"54936", "GB18030"},
    {"big5", "CP950"},        {"cp950", "CP950"},      {"950", "CP950"},
    {"shift_jis", "CP932"},   {"shift-jis", "CP932"},  {"sjis", "CP932"},
    {"cp932", "CP932"},       {"932", "CP932"},        {"iso-8859-1", "ISO-8859-1"},
    {"latin1", "ISO-8859-1"}, {"28591", "ISO-8859-1"}, {"windows-1252", "CP1252"},
    {"cp1252", "CP1252"},     {"1252", "CP1252"},      {"us-ascii", "ASCII"},
    {"ascii", "ASCII"},       {"20127", "ASCII"},
};

// Returns the iconv name of a code page, or empty when unknown.
std::string IconvName(std::string_view codePage)
{
    // The aliases are stored in lower case without spaces, so the name is brought to that form
    // first: " GBK " finds "gbk" and gives CP936.
    std::string lower = ToLowerAscii(Trim(codePage));
    for (const auto& cp : kCodePages)
        if (lower == cp.alias) return cp.iconvName;
    return {};
}

// Decoders and encoders ask this to bypass iconv, so UTF-8 needs no descriptor and follows the
// replacement rules of the two functions below.
bool IsUtf8Name(const std::string& iconvName) { return iconvName == "UTF-8"; }

// iconv descriptors are not thread-safe and costly to open, so each thread keeps its own.
class IconvCache {
public:
    ~IconvCache()
    {
        for (auto& [key, cd] : handles_)
            if (cd != reinterpret_cast<iconv_t>(-1)) iconv_close(cd);
    }
    // Returns (iconv_t)-1 when the pair is not supported.
    iconv_t Get(const std::string& to, const std::string& from)
    {
        auto key = std::make_pair(to, from);
        auto it = handles_.find(key);
        // A failed open is stored too, as (iconv_t)-1, so an unsupported pair is tried once per
        // thread; the destructor has to skip such entries.
        if (it == handles_.end()) it = handles_.emplace(key, iconv_open(to.c_str(), from.c_str())).first;
        iconv_t cd = it->second;
        // Puts a reused descriptor back in its initial state, so nothing left by an earlier
        // conversion reaches the next one.
        if (cd != reinterpret_cast<iconv_t>(-1)) iconv(cd, nullptr, nullptr, nullptr, nullptr);
        return cd;
    }

private:
    std::map<std::pair<std::string, std::string>, iconv_t> handles_;
};

IconvCache& Cache()
{
    // Built on a thread's first use and destroyed when that thread ends, which closes its
    // descriptors. A descriptor must therefore not be handed to another thread.
    thread_local IconvCache cache;
    return cache;
}

std::mutex g_ansiMutex;
// Guarded by g_ansiMutex. It holds a lower-case alias from the table, not an iconv name, so it can
// be passed back as a code page.
std::string g_ansiName = "gbk";

}  // namespace

std::u16string Utf8ToUtf16(std::string_view utf8)
{
    std::u16string out;
    out.reserve(utf8.size());
    const auto* s = reinterpret_cast<const unsigned char*>(utf8.data());
    const std::size_t n = utf8.size();
    std::size_t i = 0;
    while (i < n) {
        unsigned char c = s[i];
        if (c < 0x80) {
            out.push_back(c);
            ++i;
            continue;
        }
        // Well-formed sequences after the Unicode table: the allowed range of the second byte
        // depends on the lead, which rules out overlongs, surrogates and values above U+10FFFF.
        // Each maximal ill-formed prefix becomes one U+FFFD.
        int need;
        // Limits for the second byte only; later bytes may be anything from 0x80 to 0xBF. After ED
        // the upper limit is 0x9F, so ED A0 80, an encoded surrogate, is refused at A0.
        unsigned char lo = 0x80, hi = 0xBF;
        char32_t cp;
        if (c >= 0xC2 && c <= 0xDF) {
            need = 1;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            need = 2;
            cp = c & 0x0F;
            if (c == 0xE0) lo = 0xA0;
            if (c == 0xED) hi = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            need = 3;
            cp = c & 0x07;
            if (c == 0xF0) lo = 0x90;
            if (c == 0xF4) hi = 0x8F;
        } else {
            // A stray trailing byte, C0, C1, or F5 and above: none can start a sequence, so each
            // is replaced alone.
            out.push_back(kReplacement);
            ++i;
            continue;
        }
        std::size_t j = i + 1;
        bool ok = true;
        for (int k = 0; k < need; ++k, ++j) {
            if (j >= n) {
                ok = false;
                break;
            }
            unsigned char b = s[j];
            unsigned char l = (k == 0) ? lo : 0x80;
            unsigned char h = (k == 0) ? hi : 0xBF;
            if (b < l || b > h) {
                ok = false;
                break;
            }
            // Each trailing byte adds six bits: for E2 82 AC the value goes from 0x2 to 0x82 to
            // 0x20AC.
            cp = (cp << 6) | (b & 0x3F);
        }
        if (ok) {
            AppendCodePoint(out, cp);
        } else {
            out.push_back(kReplacement);
        }
        // Since j is at least i + 1, the loop moves on even when the second byte is bad. E2 82 41
        // gives one U+FFFD, and the 41 is then read as 'A'.
        i = j;  // resume at the byte that broke the sequence
    }
    return out;
}

std::string Utf16ToUtf8(std::u16string_view utf16)
{
    std::string out;
    out.reserve(utf16.size() * 3 / 2);
    const std::size_t n = utf16.size();
    for (std::size_t i = 0; i < n; ++i) {
        char32_t u = utf16[i];
        if (u >= 0xD800 && u <= 0xDBFF) {
            if (i + 1 < n && utf16[i + 1] >= 0xDC00 && utf16[i + 1] <= 0xDFFF) {
                // The reverse of AppendCodePoint: D83D DE00 gives 0x10000 + 0xF400 + 0x200 =
                // 0x1F600.
                char32_t cp = 0x10000 + ((u - 0xD800) << 10) + (utf16[i + 1] - 0xDC00);
                AppendUtf8(out, cp);
                // The low half is already used; without this step it would be read again as a lone
                // surrogate.
                ++i;
            } else {
                AppendUtf8(out, kReplacement);
            }
        } else if (u >= 0xDC00 && u <= 0xDFFF) {
            AppendUtf8(out, kReplacement);
        } else {
            AppendUtf8(out, u);
        }
    }
    return out;
}

void SetAnsiCodePage(std::string_view name)
{
    std::string iconvName = IconvName(name);
    if (iconvName.empty()) return;  // an unknown name keeps the previous code page
    std::lock_guard<std::mutex> lock(g_ansiMutex);
    // Keeps the alias as given, only trimmed and in lower case, so AnsiCodePage answers "936"
    // after " 936 ", not CP936.
    g_ansiName = ToLowerAscii(Trim(name));
}

std::string AnsiCodePage()
{
    std::lock_guard<std::mutex> lock(g_ansiMutex);
    return g_ansiName;
}

// Returns false only for an unknown or unsupported code page, and then leaves `out` as it was. Bad
// bytes still give true, with U+FFFD in the text.
bool DecodeCodePage(std::string_view bytes, std::string_view codePage, std::u16string& out)
{
    std::string name = IconvName(codePage);
    if (name.empty()) return false;
    if (IsUtf8Name(name)) {
        out = Utf8ToUtf16(bytes);
        return true;
    }
    // Naming the byte order keeps iconv from writing a byte order mark and lets the flush below
    // join the bytes the same way on any host.
    iconv_t cd = Cache().Get("UTF-16LE", name);
    if (cd == reinterpret_cast<iconv_t>(-1)) return false;
    out.clear();
    out.reserve(bytes.size());
    char* in = const_cast<char*>(bytes.data());
    std::size_t inLeft = bytes.size();
    char buf[1024];
    auto flush = [&](std::size_t produced) {
        for (std::size_t k = 0; k + 1 < produced; k += 2)
            out.push_back(static_cast<char16_t>(static_cast<unsigned char>(buf[k]) |
                                                (static_cast<unsigned char>(buf[k + 1]) << 8)));
    };
    while (inLeft > 0) {
        char* o = buf;
        std::size_t oLeft = sizeof buf;
        std::size_t r = iconv(cd, &in, &inLeft, &o, &oLeft);
        // Runs before the result is looked at, because iconv may have written good characters
        // before it stopped at a bad byte or a full buffer.
        flush(sizeof buf - oLeft);
        if (r != static_cast<std::size_t>(-1)) continue;
        // Only the output buffer was full; iconv has moved `in` forward, so the next round carries
        // on from there.
        if (errno == E2BIG) continue;
        // A byte that does not decode (EILSEQ) or a sequence cut short at the end (EINVAL):
        // one replacement for the offending byte, then go on with the next.
        out.push_back(kReplacement);
        ++in;
        --inLeft;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    return true;
}

// Mirrors DecodeCodePage: false leaves `out` alone, and a character that cannot be encoded still
// gives true.
bool EncodeCodePage(std::u16string_view text, std::string_view codePage, std::string& out)
{
    std::string name = IconvName(codePage);
    if (name.empty()) return false;
    if (IsUtf8Name(name)) {
        out = Utf16ToUtf8(text);
        return true;
    }
    iconv_t cd = Cache().Get(name, "UTF-16LE");
    if (cd == reinterpret_cast<iconv_t>(-1)) return false;
    // The units are laid out low byte first by hand, to match the UTF-16LE named above whatever
    // the host's byte order.
    std::string le;
    le.reserve(text.size() * 2);
    for (char16_t u : text) {
        le.push_back(static_cast<char>(u & 0xFF));
        le.push_back(static_cast<char>(u >> 8));
    }
    out.clear();
    out.reserve(text.size() * 2);
    char* in = le.data();
    std::size_t inLeft = le.size();
    char buf[1024];
    while (inLeft > 0) {
        char* o = buf;
        std::size_t oLeft = sizeof buf;
        std::size_t r = iconv(cd, &in, &inLeft, &o, &oLeft);
        out.append(buf, sizeof buf - oLeft);
        if (r != static_cast<std::size_t>(-1)) continue;
        if (errno == E2BIG) continue;
        // A character the code page lacks, or a lone surrogate: '?' in its place. A valid
        // surrogate pair is one character and takes one '?'.
        out.push_back('?');
        // Counted in bytes: 2 for one unit, 4 when the next two units form a valid pair. Skipping
        // only half a pair would leave a lone surrogate and a second '?'.
        std::size_t skip = 2;
        if (inLeft >= 4) {
            unsigned hi = static_cast<unsigned char>(in[0]) | (static_cast<unsigned char>(in[1]) << 8);
            unsigned lo = static_cast<unsigned char>(in[2]) | (static_cast<unsigned char>(in[3]) << 8);
            if (hi >= 0xD800 && hi <= 0xDBFF && lo >= 0xDC00 && lo <= 0xDFFF) skip = 4;
        }
        if (skip > inLeft) skip = inLeft;
        in += skip;
        inLeft -= skip;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    // Shift states (none in the code pages above, but harmless) end cleanly.
    char* o = buf;
    std::size_t oLeft = sizeof buf;
    iconv(cd, nullptr, nullptr, &o, &oLeft);
    out.append(buf, sizeof buf - oLeft);
    return true;
}

std::u16string AnsiToWide(std::string_view bytes)
{
    std::u16string out;
    // The stored name always comes from the alias table, so the first call fails only if iconv
    // lacks that converter. If gbk fails as well, the result is empty.
    if (!DecodeCodePage(bytes, AnsiCodePage(), out)) DecodeCodePage(bytes, "gbk", out);
    return out;
}

std::string WideToAnsi(std::u16string_view text)
{
    std::string out;
    if (!EncodeCodePage(text, AnsiCodePage(), out)) EncodeCodePage(text, "gbk", out);
    return out;
}

// The limit is in bytes and the result is not terminated. With gbk, two Chinese characters take 4
// bytes, so a limit of 3 keeps just the first, 2 bytes long.
std::string WideToAnsiCut(std::u16string_view text, std::size_t maxBytes)
{
    std::string whole = WideToAnsi(text);
    if (whole.size() <= maxBytes) return whole;
    // Too long: build it again a character at a time (a surrogate pair is one character), as a
    // byte offset alone cannot tell a lead byte from a trail byte in a double-byte code page.
    std::string out;
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t n = 1;
        if (text[i] >= 0xD800 && text[i] < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] < 0xE000)
            n = 2;
        const std::string one = WideToAnsi(text.substr(i, n));
        // Stops at the first character that does not fit instead of trying shorter ones after it,
        // so the result stays a prefix of the text.
        if (out.size() + one.size() > maxBytes) break;
        out += one;
        i += n;
    }
    return out;
}

std::size_t WideLength(const char16_t* s)
{
    if (!s) return 0;
    std::size_t n = 0;
    while (s[n]) ++n;
    return n;
}

// These tests ignore the locale and take unsigned values: callers with plain char must cast to
// unsigned char first, or bytes from 0x80 up could be sign-extended.
bool IsAsciiSpace(unsigned int c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool IsAsciiDigit(unsigned int c) { return c >= '0' && c <= '9'; }
bool IsAsciiAlpha(unsigned int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsAsciiAlnum(unsigned int c) { return IsAsciiAlpha(c) || IsAsciiDigit(c); }
bool IsAsciiXDigit(unsigned int c) { return IsAsciiDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
unsigned int AsciiToLower(unsigned int c) { return (c >= 'A' && c <= 'Z') ? c + 32 : c; }
unsigned int AsciiToUpper(unsigned int c) { return (c >= 'a' && c <= 'z') ? c - 32 : c; }

// Folds only A to Z, so accented letters that differ in case compare as different.
bool EqualsNoCase(std::u16string_view a, std::u16string_view b)
{
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (AsciiToLower(a[i]) != AsciiToLower(b[i])) return false;
    return true;
}

bool EqualsNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (AsciiToLower(static_cast<unsigned char>(a[i])) != AsciiToLower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

std::u16string ToLowerAscii(std::u16string_view s)
{
    std::u16string out(s);
    for (auto& c : out) c = static_cast<char16_t>(AsciiToLower(c));
    return out;
}

std::string ToLowerAscii(std::string_view s)
{
    std::string out(s);
    for (auto& c : out) c = static_cast<char>(AsciiToLower(static_cast<unsigned char>(c)));
    return out;
}

std::u16string TrimWide(std::u16string_view s)
{
    // For text that is all spaces, b reaches e in the first loop, the second does not run, and the
    // result is empty.
    std::size_t b = 0, e = s.size();
    while (b < e && IsAsciiSpace(s[b])) ++b;
    while (e > b && IsAsciiSpace(s[e - 1])) --e;
    return std::u16string(s.substr(b, e - b));
}

std::string Trim(std::string_view s)
{
    std::size_t b = 0, e = s.size();
    while (b < e && IsAsciiSpace(static_cast<unsigned char>(s[b]))) ++b;
    while (e > b && IsAsciiSpace(static_cast<unsigned char>(s[e - 1]))) --e;
    return std::string(s.substr(b, e - b));
}

}  // namespace plat

namespace {

// Parses [space][sign]digits, saturating at the given bounds.
template <typename Char>
long long ParseSaturating(const Char* s, long long minValue, long long maxValue)
{
    // Null gives 0, as does text without digits, so a caller cannot tell either from a real "0".
    if (!s) return 0;
    std::size_t i = 0;
    while (s[i] && plat::IsAsciiSpace(static_cast<unsigned int>(s[i]))) ++i;
    bool negative = false;
    if (s[i] == '+' || s[i] == '-') {
        negative = s[i] == '-';
        ++i;
    }
    // Accumulate the magnitude as unsigned so the most negative value fits.
    unsigned long long limit =
        negative ? static_cast<unsigned long long>(-(minValue + 1)) + 1 : static_cast<unsigned long long>(maxValue);
    unsigned long long v = 0;
    bool overflow = false;
    for (; s[i] && plat::IsAsciiDigit(static_cast<unsigned int>(s[i])); ++i) {
        unsigned digit = static_cast<unsigned>(s[i] - '0');
        // The remaining digits are passed over, so once the limit is exceeded the result stays at
        // the bound.
        if (overflow) continue;
        // Tests v * 10 + digit > limit without computing it, since the product itself could wrap.
        // With limit 2147483647 and v 214748364, digit 7 passes (214748364 is not greater) but
        // digit 8 overflows (greater than 214748363).
        if (v > (limit - digit) / 10) {
            overflow = true;
            continue;
        }
        v = v * 10 + digit;
    }
    if (overflow) return negative ? minValue : maxValue;
    // Negates v - 1 and then subtracts 1, because a magnitude of 2^63 does not fit in long long.
    // Zero is handled apart, as v - 1 would wrap.
    if (negative) return v == 0 ? 0 : -static_cast<long long>(v - 1) - 1;
    return static_cast<long long>(v);
}

}  // namespace

int _wtoi(const char16_t* s) { return static_cast<int>(ParseSaturating(s, INT_MIN, INT_MAX)); }
// Bounded by int because long has 32 bits on Windows, while on 64-bit Linux it has 64.
long _wtol(const char16_t* s) { return static_cast<long>(ParseSaturating(s, INT_MIN, INT_MAX)); }
long long _wtoi64(const char16_t* s) { return ParseSaturating(s, LLONG_MIN, LLONG_MAX); }
int plat_atoi(const char* s) { return static_cast<int>(ParseSaturating(s, INT_MIN, INT_MAX)); }
