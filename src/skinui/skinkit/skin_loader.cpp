/*
 * Loads a skin description from disk into one process-wide state and answers lookups against it. A
 * load drops the previous skin, checks the path and the UTF-16 mark, reads the #define values of
 * the Resource.h beside the skin, then walks the skin text section by section. Window sections
 * become records, and control sections are attached to a window already read, so a window has to
 * stand before its controls in the text. Lookups scan the tables in file order and return the
 * first match. The rest are helpers that turn skin values into bitmaps, rectangles and fonts and
 * back into text.
 */
#include "skinui/skinkit/skin_loader.h"

#include "platform/base/files.h"
#include "platform/base/text.h"
#include "platform/ui/msgbox.h"
#include "skinui/skinkit/skin_keys.h"

#include <cstdio>
#include <cstring>

namespace SkinKit {
namespace {

// Library-wide state, built once by SetSkinPath on the UI thread.
struct SkinState {
    std::u16string skinPath;
    std::u16string skinFolder;
    std::u16string headerPath;
    CMemStdioFile skinText;
    CMemStdioFile headerText;
    // Kept in header order and not checked for duplicates: with two defines of one name, the
    // earlier one answers the lookup.
    std::vector<ResourceDefine> defines;
    std::vector<SkinWindowRecord> windows;
    // Both stay -1 until a Settings section supplies LogPixelsX and LogPixelsY.
    int designX = -1;
    int designY = -1;
    int loadFromFile = 0;
};

// The state is built on first use, so it does not depend on the initialisation order of other
// static objects. Access to its contents is not locked, so loads and lookups belong on one thread.
SkinState& State()
{
    static SkinState state;
    return state;
}

bool EndsInSeparator(std::u16string_view s) { return !s.empty() && (s.back() == u'/' || s.back() == u'\\'); }

// Drive and directory of a path: everything up to and including its last separator.
std::u16string DirectoryOf(std::u16string_view path)
{
    const std::size_t cut = path.find_last_of(u"/\\");
    return cut == std::u16string_view::npos ? std::u16string() : std::u16string(path.substr(0, cut + 1));
}

// The output is replaced after a successful read; on failure it keeps its former contents.
bool ReadWholeFile(const std::u16string& path, std::vector<std::uint8_t>& out)
{
    std::string bytes;
    if (!plat::ReadFile(plat::ResolvePath(std::u16string_view(path)), bytes)) return false;
    out.assign(bytes.begin(), bytes.end());
    return true;
}

// Reads the first two bytes of the file; false when it cannot be opened for reading.
bool ReadMark(const std::u16string& path, unsigned char mark[2])
{
    // Binary mode matters: a text mode could translate or swallow the bytes that are compared with
    // the mark.
    std::FILE* f = std::fopen(plat::ResolvePath(std::u16string_view(path)).c_str(), "rb");
    if (!f) return false;
    // A shorter file leaves the rest of the mark zero, so it is told apart as not Unicode.
    if (std::fread(mark, 1, 2, f) != 2) std::clearerr(f);
    std::fclose(f);
    return true;
}

// Empties what a load fills but leaves the paths and loadFromFile alone. Since defines are
// appended by ParseResourceDefines, this is the step that keeps them from piling up over several
// loads.
void ClearTables(SkinState& s)
{
    s.skinText.Detach();
    s.headerText.Detach();
    s.defines.clear();
    s.windows.clear();
    s.designX = -1;
    s.designY = -1;
}

}  // namespace

int SetSkinPath()
{
    // Relative to the executable's folder: no fixed buffer, however long that folder's path is.
    std::u16string path(kDefaultSkinFile);
    // A colon is taken as the sign of a drive, and such a path is used as it stands; anything else
    // is put behind the executable's folder.
    if (path.find(u':') == std::u16string::npos) {
        std::u16string folder = plat::ModuleFolderW();
        if (!EndsInSeparator(folder)) folder += u'/';
        path = folder + path;
    }
    return LoadSkinFile(path);
}

// The old skin is gone before the new path is even checked, so a failed load leaves no windows
// rather than the earlier ones. The result is one of the kSkin codes.
int LoadSkinFile(const std::u16string& skinPath)
{
    SkinState& s = State();
    // A later load replaces the earlier skin whole: stale defines or windows of a previous skin
    // would otherwise win every first-match lookup.
    ReleaseSkin();
    // Runs after ReleaseSkin, which must still find the windows in the table to reset the records
    // of their entries.
    ClearTables(s);
    s.loadFromFile = 1;

    // The real file name (backslashes, case) is what the rest of the program appends to.
    const std::string real = plat::ResolvePath(std::u16string_view(skinPath));
    // With the paths cleared, GetSkinPath and GetResourceHeaderPath return empty text after this
    // failure.
    if (!plat::FileExists(real)) {
        s.skinPath.clear();
        s.skinFolder.clear();
        s.headerPath.clear();
        return kSkinFileMissing;
    }
    s.skinPath = plat::Utf8ToUtf16(real);
    s.skinFolder = DirectoryOf(s.skinPath);
    s.headerPath = s.skinFolder + u"Resource.h";

    unsigned char mark[2] = {0, 0};
    if (!ReadMark(s.skinPath, mark)) {
        // An unreadable skin still leaves the header's defines loaded, as the full load would
        // have before it failed at the same file.
        LoadResourceDefines();
        return kSkinUnreadable;
    }
    // FF FE is the byte order mark of little-endian UTF-16. Without it the load stops here, with
    // the paths set but neither defines nor windows read.
    if (!(mark[0] == 0xFF && mark[1] == 0xFE)) {
        std::u16string text = u"The skin file:\"" + s.skinPath + u"\" dosn't support Unicode!";
        MessageBoxW(nullptr, text.c_str(), nullptr, MB_OK);
        return kSkinNotUnicode;
    }
    return ParseSkinFile();
}

int LoadResourceDefines()
{
    std::vector<std::uint8_t> bytes;
    if (!ReadWholeFile(State().headerPath, bytes)) return -1;
    return ParseResourceDefines(std::move(bytes));
}

// Appends to the defines already held. For "#define IDC_OK 1001" the value text is "1001" and the
// name is what remains after the value is stripped from the end and the keyword from the front:
// "IDC_OK".
int ParseResourceDefines(std::vector<std::uint8_t> bytes)
{
    SkinState& s = State();
    s.headerText.Attach(std::move(bytes));
    s.headerText.SetFilePath(s.headerPath.c_str());

    std::u16string raw;
    // 8-bit text whatever its first bytes are.
    while (s.headerText.ReadStringA(raw)) {
        if (raw.find(u"#define") == std::u16string::npos) continue;
        std::u16string line = raw;
        while (!line.empty() && plat::IsAsciiSpace(line.back())) line.pop_back();
        const std::size_t space = line.rfind(u' ');
        // The value is what follows the last space. _wtoi reads it as decimal and gives 0 for text
        // that does not start with a number.
        const std::u16string valueText = space == std::u16string::npos ? line : line.substr(space + 1);

        std::u16string name = line;
        std::size_t b = 0;
        while (b < name.size() && plat::IsAsciiSpace(name[b])) ++b;
        // The next loop strips from the end each character that occurs in the value text. The
        // space before the value stops it, so in "#define IDC_B1 1001" the 1 ending the name
        // survives.
        name.erase(0, b);
        while (!name.empty() && valueText.find(name.back()) != std::u16string::npos) name.pop_back();
        while (!name.empty() && plat::IsAsciiSpace(name.back())) name.pop_back();
        // The keyword is stripped as a set of characters, not as a word. The space after "#define"
        // ends the run, so a name that itself starts with one of these letters, such as "edit",
        // stays whole.
        b = 0;
        while (b < name.size() && std::u16string_view(u"#defin").find(name[b]) != std::u16string_view::npos) ++b;
        while (b < name.size() && plat::IsAsciiSpace(name[b])) ++b;
        name.erase(0, b);

        s.defines.push_back(ResourceDefine{std::move(name), _wtoi(valueText.c_str())});
    }
    return 0;
}

int ReadSettingsSection(CMemStdioFile& file)
{
    SkinState& s = State();
    ForEachKeyLine(file, [&](const KeyLine& kl) {
        if (!kl.hasEquals) return;
        if (kl.key == u"LogPixelsX") s.designX = _wtoi(kl.value.c_str());
        if (kl.key == u"LogPixelsY") s.designY = _wtoi(kl.value.c_str());
    });
    return 0;
}

int ReadWindowSection(CMemStdioFile& file, SkinWindowRecord& rec)
{
    // Magenta is the mask colour for components the section does not give.
    int r = 255, g = 0, b = 255;
    // The colour is rebuilt after each key with a value once the mask is on, which makes the key
    // order irrelevant. IsUseMaskColor=1 followed by RValue=0 gives first RGB(255, 0, 255), then
    // RGB(0, 0, 255). While the mask is off, maskColor keeps the record's own default.
    ForEachKeyLine(file, [&](const KeyLine& kl) {
        if (!kl.hasEquals) return;
        const std::u16string& k = kl.key;
        const std::u16string& v = kl.value;
        if (k == u"IDs")
            rec.ids = v;
        else if (k == u"BkN")
            rec.bkN = v;
        else if (k == u"BkH")
            rec.bkH = v;
        else if (k == u"BkS")
            rec.bkS = v;
        else if (k == u"BkD")
            rec.bkD = v;
        else if (k == u"BkNo")
            rec.bkNo = v;
        else if (k == u"IsUseMaskColor")
            rec.isUseMaskColor = _wtoi(v.c_str());
        else if (k == u"RValue")
            r = _wtoi(v.c_str());
        else if (k == u"GValue")
            g = _wtoi(v.c_str());
        else if (k == u"BValue")
            b = _wtoi(v.c_str());
        else if (k == u"IsResizing")
            rec.isResizing = _wtoi(v.c_str());
        else if (k == u"ResizingPtX")
            rec.resizingPtX = _wtoi(v.c_str());
        else if (k == u"ResizingPtY")
            rec.resizingPtY = _wtoi(v.c_str());
        // The components may come before or after IsUseMaskColor.
        if (rec.isUseMaskColor) {
            rec.maskColor = RGB(static_cast<BYTE>(r), static_cast<BYTE>(g), static_cast<BYTE>(b));
        }
    });
    return 0;
}

// Takes ownership of the record; when no window matches, the record is destroyed on return and the
// result is false.
bool AddControlToWindow(const std::u16string& sectionName, const std::u16string& keyword,
                        std::unique_ptr<SkinControlRecord> record)
{
    // The owner is everything before the last underscore: "Main_Sub_3" belongs to the window whose
    // IDs value is "Main_Sub". A name without an underscore looks for a window with empty ids.
    const std::size_t cut = sectionName.rfind(u'_');
    const std::u16string owner = cut == std::u16string::npos ? std::u16string() : sectionName.substr(0, cut);
    for (SkinWindowRecord& w : State().windows) {
        if (w.ids == owner) {
            // The entry is shared, so a holder can outlive the window table; ReleaseSkin empties
            // the record inside it instead of removing the entry.
            auto entry = std::make_shared<SkinControlEntry>();
            entry->keyword = keyword;
            entry->record = std::move(record);
            w.controls.push_back(std::move(entry));
            return true;
        }
    }
    return false;
}

int ParseSkinFile()
{
    SkinState& s = State();
    LoadResourceDefines();  // a missing header leaves the defines as they are

    std::vector<std::uint8_t> bytes;
    if (!ReadWholeFile(s.skinPath, bytes)) return kSkinUnreadable;
    return ParseSkinText(std::move(bytes));
}

// Replaces the windows but not the defines or the design resolution, which keep their values when
// this is called without LoadSkinFile.
int ParseSkinText(std::vector<std::uint8_t> bytes)
{
    SkinState& s = State();
    s.skinText.Attach(std::move(bytes));
    s.skinText.SetFilePath(s.skinPath.c_str());
    s.windows.clear();

    CMemStdioFile& file = s.skinText;
    std::u16string raw;
    while (file.ReadString(raw)) {
        const std::u16string line = TrimSkinText(raw);
        // Lines outside a section header are passed over here, which is also how the body of a
        // skipped section is discarded.
        if (line.empty() || line[0] != u'[') continue;
        std::u16string name = line.substr(1);
        while (!name.empty() && (name.back() == u']' || plat::IsAsciiSpace(name.back()))) name.pop_back();

        // Handled before the type line is read, because a Settings section has none and its first
        // key would be lost.
        if (name == u"Settings") {
            ReadSettingsSection(file);
            continue;
        }
        // The very next line names the type; whatever it is, it is consumed here.
        if (!file.ReadString(raw)) break;
        const std::u16string typeLine = TrimSkinText(raw);
        if (typeLine.compare(0, 5, u"Type=") != 0) continue;
        std::u16string keyword = typeLine.substr(5);
        while (!keyword.empty() && plat::IsAsciiSpace(keyword.back())) keyword.pop_back();

        if (keyword == u"window") {
            // The window is known by its IDs key, not by the section name, which is not used for
            // windows.
            SkinWindowRecord rec;
            ReadWindowSection(file, rec);
            s.windows.push_back(std::move(rec));
            continue;
        }
        const SkinControlType* type = FindControlType(keyword);
        // A section of unknown type is skipped without failing the load.
        if (!type) continue;
        std::unique_ptr<SkinControlRecord> rec = type->make();
        type->read(file, *rec);
        AddControlToWindow(name, keyword, std::move(rec));
    }
    return kSkinOk;
}

// Destroys the control records while windows, entries, defines and paths remain. Whoever keeps an
// entry must test its record for null afterwards, and raw pointers to a record are dangling.
// Calling it again, or before the first load, does no harm.
int ReleaseSkin()
{
    SkinState& s = State();
    s.skinText.Detach();
    s.headerText.Detach();
    for (SkinWindowRecord& w : s.windows) {
        for (auto& entry : w.controls) {
            if (entry) entry->record.reset();
        }
    }
    return 0;
}

// Derives the folder afresh from the skin path, stores it in the state and returns it with a
// separator at its end, so a file name can be appended directly.
std::u16string GetSkinFolder()
{
    SkinState& s = State();
    std::u16string folder = DirectoryOf(s.skinPath);
    if (!EndsInSeparator(folder)) folder += u'/';
    s.skinFolder = folder;
    return folder;
}

std::u16string GetSkinPath() { return State().skinPath; }
std::u16string GetResourceHeaderPath() { return State().headerPath; }

// The pointer leads into the window table, so it is valid until the next load or parse changes
// that table. Null when no window has these ids.
const SkinWindowRecord* FindWindowRecord(std::u16string_view ids)
{
    for (const SkinWindowRecord& w : State().windows) {
        if (w.ids == ids) return &w;
    }
    return nullptr;
}

// An unknown name gives -1, which a caller cannot tell from a define whose value is -1.
int GetResourceValue(std::u16string_view name)
{
    for (const ResourceDefine& d : State().defines) {
        if (d.name == name) return d.value;
    }
    return -1;
}

// Several names may share one value; the one that stands first in the header is returned.
std::u16string GetResourceName(int value)
{
    for (const ResourceDefine& d : State().defines) {
        if (d.value == value) return d.name;
    }
    return {};
}

const std::vector<SkinWindowRecord>& GetWindowRecords() { return State().windows; }
const std::vector<ResourceDefine>& GetResourceDefines() { return State().defines; }
int GetDesignResolutionX() { return State().designX; }
int GetDesignResolutionY() { return State().designY; }
int IsLoadFromFile() { return State().loadFromFile; }

// The sizes of 0 keep the file's own dimensions. The caller owns the bitmap and frees it with
// DeleteObject; null means the load failed.
HBITMAP LoadBitmapFile(const std::u16string& path)
{
    return static_cast<HBITMAP>(LoadImageW(nullptr, path.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE));
}

int GetBitmapSize(HBITMAP bitmap, int* width, int* height)
{
    if (!bitmap) return -1;
    // Zeroed first, so a handle GetObjectW cannot describe yields a size of 0 by 0.
    BITMAP bm{};
    GetObjectW(bitmap, sizeof bm, &bm);
    if (width) *width = bm.bmWidth;
    if (height) *height = bm.bmHeight;
    return 0;
}

// Numbers not reached stay 0: "10,20,30" gives {10, 20, 30, 0}, and "10 ,20" gives {10, 0, 0, 0}
// because the space stands before the comma.
RECT ParseRect(std::u16string_view text)
{
    // Like a "%d,%d,%d,%d" scan: each number may be preceded by white space, the commas must
    // follow the numbers directly, and the first mismatch ends the scan.
    LONG v[4] = {0, 0, 0, 0};
    std::size_t i = 0;
    for (int n = 0; n < 4; ++n) {
        if (n > 0) {
            if (i >= text.size() || text[i] != u',') break;
            ++i;
        }
        std::size_t j = i;
        while (j < text.size() && plat::IsAsciiSpace(text[j])) ++j;
        std::size_t k = j;
        if (k < text.size() && (text[k] == u'+' || text[k] == u'-')) ++k;
        const std::size_t digits = k;
        while (k < text.size() && plat::IsAsciiDigit(text[k])) ++k;
        // A sign without digits ends the scan and leaves this number 0.
        if (k == digits) break;
        const std::u16string number(text.substr(j, k - j));
        v[n] = _wtoi(number.c_str());
        i = k;
    }
    return RECT{v[0], v[1], v[2], v[3]};
}

// Decodes what WriteStructValue writes. Malformed text also returns 0 and leaves the font
// untouched, so the result does not tell whether a font was read; -1 means a null destination.
int ReadStructValue(std::u16string_view text, LOGFONTW* dest)
{
    if (!dest) return -1;
    constexpr std::size_t kBytes = sizeof(LOGFONTW);
    // Two hex digits for each byte and two for the checksum: a LOGFONTW of 92 bytes needs exactly
    // 186 characters.
    if (text.size() != 2 * kBytes + 2) return 0;
    auto hex = [](char16_t c) -> int {
        if (c >= u'0' && c <= u'9') return c - u'0';
        if (c >= u'A' && c <= u'F') return c - u'A' + 10;
        if (c >= u'a' && c <= u'f') return c - u'a' + 10;
        return -1;
    };
    unsigned char buf[kBytes + 1];
    unsigned sum = 0;
    for (std::size_t i = 0; i <= kBytes; ++i) {
        const int hi = hex(text[2 * i]);
        const int lo = hex(text[2 * i + 1]);
        if (hi < 0 || lo < 0) return 0;
        buf[i] = static_cast<unsigned char>(hi * 16 + lo);
        if (i < kBytes) sum += buf[i];
    }
    // The last byte must equal the low byte of the sum of the others. The copy comes after this
    // test, so a font is never half written.
    if ((sum & 0xFF) != buf[kBytes]) return 0;
    std::memcpy(dest, buf, kBytes);
    return 0;
}

std::u16string WriteStructValue(const LOGFONTW& font)
{
    static const char16_t kDigits[] = u"0123456789ABCDEF";
    unsigned char buf[sizeof(LOGFONTW)];
    std::memcpy(buf, &font, sizeof buf);
    std::u16string out;
    unsigned sum = 0;
    for (unsigned char b : buf) {
        out += kDigits[b >> 4];
        out += kDigits[b & 15];
        sum += b;
    }
    // Only the low byte of the sum is written: a sum of 0x1A3 ends the text with "A3".
    out += kDigits[(sum >> 4) & 15];
    out += kDigits[sum & 15];
    return out;
}

std::u16string IntToString(int value)
{
    // The longest value, -2147483648, takes 11 characters and the terminating zero, so 16 are
    // enough.
    char buf[16];
    std::snprintf(buf, sizeof buf, "%d", value);
    return plat::Utf8ToUtf16(buf);
}

}  // namespace SkinKit
