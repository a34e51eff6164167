#include "platform/base/ini.h"

#include "platform/base/files.h"
#include "platform/base/sync.h"
#include "platform/base/text.h"

#include <climits>
#include <mutex>
#include <string>
#include <vector>

namespace {

// One mutex for every profile file of the process: a read never sees a half-applied write of
// another thread, and two writers never lose each other's change.
std::mutex g_iniMutex;

enum class Encoding { Ansi, Utf16Le, Utf16Be, Utf8Bom };

struct Line {
    std::u16string text;
    // The line's original bytes in a byte-encoded file: an untouched line is written back
    // exactly, even when it holds bytes the code page cannot decode.
    std::string raw;
    bool rawValid = false;
};

struct IniFile {
    bool exists = false;
    Encoding encoding = Encoding::Ansi;
    std::vector<Line> lines;
};

std::string PathOf(const char16_t* fileName) { return plat::ResolvePath(std::u16string_view(fileName)); }

// Splits at CR LF, LF or CR. A last line without an end is still a line; a final line end does
// not start an empty line.
template <typename Str, typename Fn>
void SplitLines(const Str& s, Fn&& emit)
{
    std::size_t start = 0;
    const std::size_t n = s.size();
    std::size_t i = 0;
    while (i < n) {
        auto c = s[i];
        if (c == '\r' || c == '\n') {
            emit(s.substr(start, i - start));
            if (c == '\r' && i + 1 < n && s[i + 1] == '\n') ++i;
            ++i;
            start = i;
        } else {
            ++i;
        }
    }
    if (start < n) emit(s.substr(start));
}

// No more lines than line ends (CR LF counting once), and one: room for them all at once, rather
// than moving every line read so far each time the list grows.
template <typename Str>
std::size_t MostLines(const Str& s)
{
    std::size_t ends = 0;
    const std::size_t n = s.size();
    for (std::size_t i = 0; i < n; ++i)
        if (s[i] == '\n' || (s[i] == '\r' && (i + 1 == n || s[i + 1] != '\n'))) ++ends;
    return ends + 1;
}

// A file read only to answer a question keeps no raw bytes: only a write puts lines back.
enum class LoadFor { Reading, Writing };

IniFile Load(const std::string& path, LoadFor purpose = LoadFor::Reading)
{
    IniFile f;
    std::string bytes;
    if (!plat::ReadFile(path, bytes)) return f;
    f.exists = true;
    const auto b = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    if (bytes.size() >= 2 && ((b(0) == 0xFF && b(1) == 0xFE) || (b(0) == 0xFE && b(1) == 0xFF))) {
        const bool le = b(0) == 0xFF;
        f.encoding = le ? Encoding::Utf16Le : Encoding::Utf16Be;
        std::u16string units;
        // An odd last byte is half a character: it is ignored.
        const std::size_t count = (bytes.size() - 2) / 2;
        units.reserve(count);
        for (std::size_t k = 0; k < count; ++k) {
            unsigned lo = b(2 + 2 * k), hi = b(3 + 2 * k);
            units.push_back(static_cast<char16_t>(le ? (lo | (hi << 8)) : ((lo << 8) | hi)));
        }
        f.lines.reserve(MostLines(units));
        SplitLines(units, [&](std::u16string s) { f.lines.push_back({std::move(s), {}, false}); });
        return f;
    }
    std::string_view body(bytes);
    if (bytes.size() >= 3 && b(0) == 0xEF && b(1) == 0xBB && b(2) == 0xBF) {
        f.encoding = Encoding::Utf8Bom;
        body.remove_prefix(3);
    }
    f.lines.reserve(MostLines(body));
    SplitLines(body, [&](std::string_view raw) {
        Line l;
        l.text = f.encoding == Encoding::Utf8Bom ? plat::Utf8ToUtf16(raw) : plat::AnsiToWide(raw);
        if (purpose == LoadFor::Writing) {
            l.raw = std::string(raw);
            l.rawValid = true;
        }
        f.lines.push_back(std::move(l));
    });
    return f;
}

bool Save(const std::string& path, const IniFile& f)
{
    std::string out;
    // Room for the whole text up front (a unit takes at most three bytes but in rare code pages):
    // growing it unit by unit moves it again and again.
    std::size_t most = 3 + 2;
    for (const auto& l : f.lines) most += 3 * l.text.size() + l.raw.size() + 4;
    out.reserve(most);
    auto putUnit = [&](char16_t u) {
        if (f.encoding == Encoding::Utf16Le) {
            out.push_back(static_cast<char>(u & 0xFF));
            out.push_back(static_cast<char>(u >> 8));
        } else {
            out.push_back(static_cast<char>(u >> 8));
            out.push_back(static_cast<char>(u & 0xFF));
        }
    };
    switch (f.encoding) {
    case Encoding::Utf16Le:
    case Encoding::Utf16Be:
        putUnit(0xFEFF);
        for (const auto& l : f.lines) {
            for (char16_t u : l.text) putUnit(u);
            putUnit(u'\r');
            putUnit(u'\n');
        }
        break;
    case Encoding::Utf8Bom:
    case Encoding::Ansi:
        if (f.encoding == Encoding::Utf8Bom) out += "\xEF\xBB\xBF";
        for (const auto& l : f.lines) {
            if (l.rawValid)
                out += l.raw;
            else
                out += f.encoding == Encoding::Utf8Bom ? plat::Utf16ToUtf8(l.text) : plat::WideToAnsi(l.text);
            out += "\r\n";
        }
        break;
    }
    return plat::WriteFileAtomic(path, out);
}

// The lines are read through views into them: a question walks every line of the file, often
// once for each value asked, and a copy of each line it looks at cost more than the reading.
std::u16string_view Trimmed(std::u16string_view s)
{
    std::size_t b = 0, e = s.size();
    while (b < e && plat::IsAsciiSpace(s[b])) ++b;
    while (e > b && plat::IsAsciiSpace(s[e - 1])) --e;
    return s.substr(b, e - b);
}

bool ParseSection(std::u16string_view text, std::u16string_view& name)
{
    const std::u16string_view t = Trimmed(text);
    if (t.empty() || t[0] != u'[') return false;
    auto close = t.find(u']');
    if (close == std::u16string_view::npos) return false;  // a cut header names no section
    name = Trimmed(t.substr(1, close - 1));
    return true;
}

bool ParseKey(std::u16string_view text, std::u16string_view& key, std::u16string_view& value, bool& hasEquals)
{
    const std::u16string_view t = Trimmed(text);
    if (t.empty() || t[0] == u';' || t[0] == u'[') return false;
    auto eq = t.find(u'=');
    hasEquals = eq != std::u16string_view::npos;
    if (hasEquals) {
        key = Trimmed(t.substr(0, eq));
        value = Trimmed(t.substr(eq + 1));
    } else {
        key = t;
        value = {};
    }
    return true;
}

// Index of the first header of the section, or -1.
long FindSection(const IniFile& f, std::u16string_view section)
{
    std::u16string_view name;
    for (std::size_t i = 0; i < f.lines.size(); ++i)
        if (ParseSection(f.lines[i].text, name) && plat::EqualsNoCase(name, section)) return static_cast<long>(i);
    return -1;
}

// One past the last line of the section whose header is at `header`.
std::size_t SectionEnd(const IniFile& f, std::size_t header)
{
    std::u16string_view name;
    std::size_t i = header + 1;
    while (i < f.lines.size() && !ParseSection(f.lines[i].text, name)) ++i;
    return i;
}

long FindKey(const IniFile& f, long header, std::u16string_view key, std::u16string_view* value)
{
    if (header < 0) return -1;
    std::u16string_view k, v;
    bool eq;
    const std::size_t end = SectionEnd(f, static_cast<std::size_t>(header));
    for (std::size_t i = static_cast<std::size_t>(header) + 1; i < end; ++i) {
        if (ParseKey(f.lines[i].text, k, v, eq) && plat::EqualsNoCase(k, key)) {
            if (value) *value = v;
            return static_cast<long>(i);
        }
    }
    return -1;
}

// Quotes around a whole value are not part of it.
std::u16string_view Unquote(std::u16string_view v)
{
    if (v.size() >= 2 && ((v.front() == u'"' && v.back() == u'"') || (v.front() == u'\'' && v.back() == u'\'')))
        return v.substr(1, v.size() - 2);
    return v;
}

DWORD CopyValue(std::u16string_view v, char16_t* buffer, DWORD size)
{
    if (!buffer || size == 0) return 0;
    const std::size_t n = v.size() < size - 1 ? v.size() : size - 1;
    v.copy(buffer, n);
    buffer[n] = 0;
    return static_cast<DWORD>(n);
}

// A list of zero-terminated texts with a final zero; cut to size - 2 characters plus two zeros.
template <typename Text>
DWORD CopyList(const std::vector<Text>& items, char16_t* buffer, DWORD size)
{
    if (!buffer || size == 0) return 0;
    std::u16string all;
    for (const auto& s : items) {
        all += s;
        all.push_back(0);
    }
    if (size == 1) {
        buffer[0] = 0;
        return 0;
    }
    if (all.size() + 1 <= size) {
        all.copy(buffer, all.size());
        buffer[all.size()] = 0;
        if (all.empty()) buffer[1] = 0;
        return static_cast<DWORD>(all.empty() ? 0 : all.size());
    }
    all.copy(buffer, size - 2);
    buffer[size - 2] = 0;
    buffer[size - 1] = 0;
    return size - 2;
}

// Reads a key's value (unquoted). Caller holds g_iniMutex.
bool ReadValue(const char16_t* section, const char16_t* key, const char16_t* fileName, std::u16string& value)
{
    if (!section || !key || !fileName) return false;
    IniFile f = Load(PathOf(fileName));
    if (!f.exists) return false;
    std::u16string_view v;
    if (FindKey(f, FindSection(f, section), key, &v) < 0) return false;
    value = std::u16string(Unquote(v));
    return true;
}

bool HasLineBreak(std::u16string_view s) { return s.find_first_of(u"\r\n") != std::u16string_view::npos; }

int HexDigit(char16_t c)
{
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    return -1;
}

}  // namespace

namespace {

// GetPrivateProfileStringW's answer from a file already read.
DWORD ProfileString(const IniFile& f, const char16_t* section, const char16_t* key, const char16_t* defaultValue,
                    char16_t* buffer, DWORD size)
{
    if (!section) {
        std::vector<std::u16string_view> names;
        std::u16string_view name;
        for (const auto& l : f.lines)
            if (ParseSection(l.text, name)) names.push_back(name);
        return CopyList(names, buffer, size);
    }
    if (!key) {
        std::vector<std::u16string_view> keys;
        long header = FindSection(f, section);
        if (header >= 0) {
            std::u16string_view k, v;
            bool eq;
            const std::size_t end = SectionEnd(f, static_cast<std::size_t>(header));
            for (std::size_t i = static_cast<std::size_t>(header) + 1; i < end; ++i)
                if (ParseKey(f.lines[i].text, k, v, eq)) keys.push_back(k);
        }
        return CopyList(keys, buffer, size);
    }
    std::u16string_view v;
    if (FindKey(f, FindSection(f, section), key, &v) >= 0) return CopyValue(Unquote(v), buffer, size);
    // The default loses its trailing blanks, as the Windows one does.
    std::u16string def = defaultValue ? std::u16string(defaultValue) : std::u16string();
    while (!def.empty() && (def.back() == u' ' || def.back() == u'\t')) def.pop_back();
    return CopyValue(def, buffer, size);
}

}  // namespace

DWORD GetPrivateProfileStringW(const char16_t* section, const char16_t* key, const char16_t* defaultValue,
                               char16_t* buffer, DWORD size, const char16_t* fileName)
{
    if (!buffer || size == 0) return 0;
    std::lock_guard<std::mutex> lock(g_iniMutex);
    IniFile f;
    if (fileName) f = Load(PathOf(fileName));
    return ProfileString(f, section, key, defaultValue, buffer, size);
}

struct IniSnapshot::File {
    IniFile file;
};

IniSnapshot::IniSnapshot(const char16_t* fileName) : m_file(std::make_unique<File>())
{
    std::lock_guard<std::mutex> lock(g_iniMutex);
    if (fileName) m_file->file = Load(PathOf(fileName));
}

IniSnapshot::~IniSnapshot() = default;

DWORD IniSnapshot::GetString(const char16_t* section, const char16_t* key, const char16_t* defaultValue,
                             char16_t* buffer, DWORD size) const
{
    if (!buffer || size == 0) return 0;
    return ProfileString(m_file->file, section, key, defaultValue, buffer, size);
}

namespace {

// GetPrivateProfileIntW's reading of a value the file holds.
UINT ProfileInt(std::u16string_view value, INT defaultValue)
{
    const std::u16string v = plat::TrimWide(value);
    if (v.empty()) return static_cast<UINT>(defaultValue);
    std::size_t i = 0;
    bool negative = false;
    if (v[i] == u'-' || v[i] == u'+') {
        negative = v[i] == u'-';
        ++i;
    }
    if (i + 1 < v.size() && v[i] == u'0' && (v[i + 1] == u'x' || v[i + 1] == u'X')) {
        std::uint32_t x = 0;
        for (i += 2; i < v.size() && HexDigit(v[i]) >= 0; ++i)
            x = (x << 4) | static_cast<std::uint32_t>(HexDigit(v[i]));
        return negative ? static_cast<UINT>(0u - x) : x;
    }
    return static_cast<UINT>(_wtoi(v.c_str()));
}

}  // namespace

UINT GetPrivateProfileIntW(const char16_t* section, const char16_t* key, INT defaultValue, const char16_t* fileName)
{
    std::u16string v;
    {
        std::lock_guard<std::mutex> lock(g_iniMutex);
        if (!ReadValue(section, key, fileName, v)) return static_cast<UINT>(defaultValue);
    }
    return ProfileInt(v, defaultValue);
}

UINT IniSnapshot::GetInt(const char16_t* section, const char16_t* key, INT defaultValue) const
{
    if (!section || !key) return static_cast<UINT>(defaultValue);
    std::u16string_view v;
    if (FindKey(m_file->file, FindSection(m_file->file, section), key, &v) < 0) return static_cast<UINT>(defaultValue);
    return ProfileInt(Unquote(v), defaultValue);
}

DWORD GetPrivateProfileSectionW(const char16_t* section, char16_t* buffer, DWORD size, const char16_t* fileName)
{
    if (!buffer || size == 0) return 0;
    std::lock_guard<std::mutex> lock(g_iniMutex);
    std::vector<std::u16string> items;
    if (section && fileName) {
        IniFile f = Load(PathOf(fileName));
        long header = FindSection(f, section);
        if (header >= 0) {
            std::u16string_view k, v;
            bool eq;
            const std::size_t end = SectionEnd(f, static_cast<std::size_t>(header));
            for (std::size_t i = static_cast<std::size_t>(header) + 1; i < end; ++i) {
                if (!ParseKey(f.lines[i].text, k, v, eq)) continue;
                std::u16string item(k);
                if (eq) {
                    item += u'=';
                    item += v;
                }
                items.push_back(std::move(item));
            }
        }
    }
    return CopyList(items, buffer, size);
}

BOOL GetPrivateProfileStructW(const char16_t* section, const char16_t* key, void* data, UINT size,
                              const char16_t* fileName)
{
    if (!data || size == 0) return FALSE;
    std::u16string v;
    {
        std::lock_guard<std::mutex> lock(g_iniMutex);
        if (!ReadValue(section, key, fileName, v)) {
            SetLastError(ERROR_FILE_NOT_FOUND);
            return FALSE;
        }
    }
    if (v.size() != 2 * (static_cast<std::size_t>(size) + 1)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::vector<unsigned char> bytes(size + 1);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        int hi = HexDigit(v[2 * i]), lo = HexDigit(v[2 * i + 1]);
        if (hi < 0 || lo < 0) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        bytes[i] = static_cast<unsigned char>((hi << 4) | lo);
    }
    unsigned sum = 0;
    for (UINT i = 0; i < size; ++i) sum += bytes[i];
    if ((sum & 0xFF) != bytes[size]) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::copy(bytes.begin(), bytes.begin() + size, static_cast<unsigned char*>(data));
    return TRUE;
}

BOOL WritePrivateProfileStringW(const char16_t* section, const char16_t* key, const char16_t* value,
                                const char16_t* fileName)
{
    if (!section && !key && !value) return TRUE;  // a cache flush: there is no cache
    if (!section || !fileName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // A line break inside a name would cut the file's structure; in a value it would let the
    // value write further keys or sections, so it is written as a space.
    if (HasLineBreak(section) || (key && HasLineBreak(key))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::lock_guard<std::mutex> lock(g_iniMutex);
    const std::string path = PathOf(fileName);
    IniFile f = Load(path, LoadFor::Writing);
    bool changed = false;

    if (!key || !value) {
        // Deleting what is not there changes nothing and creates no file. Every section of
        // that name is affected, so no later duplicate can resurface the deleted entry.
        std::u16string_view name, k, v;
        bool eq;
        bool inSection = false;
        for (std::size_t i = 0; i < f.lines.size();) {
            if (ParseSection(f.lines[i].text, name)) {
                inSection = plat::EqualsNoCase(name, section);
                if (inSection && !key) {
                    f.lines.erase(f.lines.begin() + static_cast<long>(i),
                                  f.lines.begin() + static_cast<long>(SectionEnd(f, i)));
                    changed = true;
                    continue;
                }
                ++i;
                continue;
            }
            if (inSection && key && ParseKey(f.lines[i].text, k, v, eq) && plat::EqualsNoCase(k, key)) {
                f.lines.erase(f.lines.begin() + static_cast<long>(i));
                changed = true;
                continue;
            }
            ++i;
        }
        if (!changed) return TRUE;
        return Save(path, f) ? TRUE : FALSE;
    }

    std::u16string v(value);
    for (auto& c : v)
        if (c == u'\r' || c == u'\n') c = u' ';
    long header = FindSection(f, section);
    if (header < 0) {
        f.lines.push_back({u"[" + std::u16string(section) + u"]", {}, false});
        f.lines.push_back({std::u16string(key) + u"=" + v, {}, false});
    } else {
        long line = FindKey(f, header, key, nullptr);
        if (line >= 0) {
            std::u16string_view k, old;
            bool eq;
            ParseKey(f.lines[line].text, k, old, eq);
            // Made before the line is replaced: `k` is a view into it.
            std::u16string replaced(k);
            replaced += u'=';
            replaced += v;
            f.lines[line] = {std::move(replaced), {}, false};
        } else {
            // After the section's last non-empty line, so blank lines stay between sections.
            std::size_t at = SectionEnd(f, static_cast<std::size_t>(header));
            while (at > static_cast<std::size_t>(header) + 1 && Trimmed(f.lines[at - 1].text).empty()) --at;
            f.lines.insert(f.lines.begin() + static_cast<long>(at), {std::u16string(key) + u"=" + v, {}, false});
        }
    }
    return Save(path, f) ? TRUE : FALSE;
}

BOOL WritePrivateProfileStructW(const char16_t* section, const char16_t* key, const void* data, UINT size,
                                const char16_t* fileName)
{
    if (!data) return WritePrivateProfileStringW(section, key, nullptr, fileName);
    static const char16_t kHex[] = u"0123456789ABCDEF";
    const auto* bytes = static_cast<const unsigned char*>(data);
    std::u16string text;
    text.reserve((static_cast<std::size_t>(size) + 1) * 2);
    unsigned sum = 0;
    for (UINT i = 0; i < size; ++i) {
        sum += bytes[i];
        text.push_back(kHex[bytes[i] >> 4]);
        text.push_back(kHex[bytes[i] & 0xF]);
    }
    text.push_back(kHex[(sum >> 4) & 0xF]);
    text.push_back(kHex[sum & 0xF]);
    return WritePrivateProfileStringW(section, key, text.c_str(), fileName);
}
