// SetSkinPath's results, the value helpers (rectangles, font texts), bitmaps and the release.
#include "skin_fixture.h"

#include "platform/base/files.h"
#include "platform/base/text.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/gdi_internal.h"
#include "platform/ui/msgbox.h"
#include "skinui/skinkit/skin_loader.h"

#include <QImage>
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

using namespace SkinKit;
using skintest::Lines;
using skintest::TempFolder;

namespace {

// One window section with one control section, so a correct load yields one window record holding
// one control. Both sections use symbolic ids, and the numbers 1000 and 1001 come from the
// Resource.h that a test writes beside the skin.
const std::string kSkin = Lines({"", "[IDW_A]", "Type=window", "IDs=IDW_A", "BkN=a.bmp", "[IDW_A_Ok]",
                                 "Type=PUSHBUTTON", "IDs=IDC_OK", "Caption=OK"});

// Points the module folder at a temp folder for the test's lifetime.
class ModuleFolderScope {
public:
    // The module folder is process-wide, so a test declares this after its TempFolder: locals are
    // destroyed in reverse order, and the setting is then reset before the folder object goes
    // away.
    explicit ModuleFolderScope(const std::string& folder) { plat::SetModuleFolder(folder); }
    // This sets a fixed value rather than the folder in force before, so an inner scope would not
    // bring back an outer one.
    ~ModuleFolderScope() { plat::SetModuleFolder(""); }
};

// Collects the text of each message box raised while it lives. The hook holds a pointer to this
// object and there is one hook per process, so keep one capture at a time and don't copy it: the
// copy's destructor would remove the hook.
class MessageBoxCapture {
public:
    MessageBoxCapture()
    {
        plat::ui::SetMessageBoxHook([this](const plat::ui::MessageBoxCall& call) {
            texts.push_back(call.text);
            // The answer is given at once, so the code that raised the box carries on as if OK had
            // been pressed and the test does not wait for a user.
            return IDOK;
        });
    }
    ~MessageBoxCapture() { plat::ui::SetMessageBoxHook(nullptr); }
    std::vector<std::u16string> texts;
};

TEST(SetSkinPath, LoadsTheSkinBesideTheExecutable)
{
    TempFolder dir;
    ModuleFolderScope module(dir.Path());
    ASSERT_TRUE(skintest::WriteFile(dir.Path() + "/Skins/Orma/main.skin", skintest::Utf16File(kSkin)));
    ASSERT_TRUE(
        skintest::WriteFile(dir.Path() + "/Skins/Orma/Resource.h", "#define IDW_A 1000\r\n#define IDC_OK 1001\r\n"));

    ASSERT_EQ(SetSkinPath(), kSkinOk);
    EXPECT_EQ(IsLoadFromFile(), 1);
    EXPECT_EQ(plat::Utf16ToUtf8(GetSkinPath()), dir.Path() + "/Skins/Orma/main.skin");
    EXPECT_EQ(plat::Utf16ToUtf8(GetSkinFolder()), dir.Path() + "/Skins/Orma/");
    EXPECT_EQ(plat::Utf16ToUtf8(GetResourceHeaderPath()), dir.Path() + "/Skins/Orma/Resource.h");
    // The lookup goes from number to name through Resource.h, then from name to record, so it
    // succeeds only if both files were read and agree on IDW_A.
    const SkinWindowRecord* w = FindWindowRecord(GetResourceName(1000));
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(w->controls.size(), 1u);
    EXPECT_EQ(GetResourceValue(w->controls[0]->record->ids), 1001);
    ReleaseSkin();
}

TEST(SetSkinPath, FindsTheFolderWhateverItsCase)
{
    TempFolder dir;
    ModuleFolderScope module(dir.Path());
    ASSERT_TRUE(skintest::WriteFile(dir.Path() + "/skins/ORMA/Main.Skin", skintest::Utf16File(kSkin)));
    EXPECT_EQ(SetSkinPath(), kSkinOk);
    EXPECT_EQ(GetWindowRecords().size(), 1u);
    ReleaseSkin();
}

TEST(SetSkinPath, ModuleFolderLongerThanAWindowsPath)
{
    TempFolder dir;
    std::string deep = dir.Path();
    while (deep.size() < 400) deep += "/" + std::string(60, 'd');
    ModuleFolderScope module(deep);
    ASSERT_TRUE(skintest::WriteFile(deep + "/Skins/Orma/main.skin", skintest::Utf16File(kSkin)));
    EXPECT_EQ(SetSkinPath(), kSkinOk);
    EXPECT_EQ(plat::Utf16ToUtf8(GetSkinPath()), deep + "/Skins/Orma/main.skin");
    ReleaseSkin();
}

// ReleaseSkin keeps the window records, so when an earlier test in the same process has loaded a
// skin, the empty list expected here has to come from the failed load itself. A missing file is
// also reported by the result alone, without a message box.
TEST(SetSkinPath, MissingFileGives200AndEmptiesThePath)
{
    TempFolder dir;
    ModuleFolderScope module(dir.Path());
    MessageBoxCapture boxes;
    EXPECT_EQ(SetSkinPath(), kSkinFileMissing);
    EXPECT_TRUE(GetSkinPath().empty());
    EXPECT_TRUE(GetWindowRecords().empty());
    EXPECT_TRUE(boxes.texts.empty());
}

TEST(SetSkinPath, FileWithoutTheMarkGives202AfterTheMessage)
{
    struct Row {
        const char* name;
        std::string bytes;
    };
    // None of the rows starts with the bytes FF FE, the little-endian UTF-16 mark. The last two
    // are shorter than the mark, so the check has to cope with files of one and zero bytes.
    const std::vector<Row> rows = {
        {"ANSI text", "\r\n[IDW_A]\r\nType=window\r\nIDs=IDW_A\r\n"},
        {"big-endian mark", "\xFE\xFF\0["},
        {"one byte", "\xFF"},
        {"empty file", ""},
    };
    for (const Row& row : rows) {
        TempFolder dir;
        const std::string path = dir.Path() + "/main.skin";
        ASSERT_TRUE(skintest::WriteFile(path, row.bytes));
        // A fresh capture per row keeps the expected count at exactly one message for each file.
        MessageBoxCapture boxes;
        EXPECT_EQ(LoadSkinFile(plat::Utf8ToUtf16(path)), kSkinNotUnicode) << row.name;
        ASSERT_EQ(boxes.texts.size(), 1u) << row.name;
        EXPECT_EQ(plat::Utf16ToUtf8(boxes.texts[0]), "The skin file:\"" + path + "\" dosn't support Unicode!");
        EXPECT_EQ(plat::Utf16ToUtf8(GetSkinPath()), path) << "the path is kept";
        EXPECT_TRUE(GetWindowRecords().empty()) << row.name;
    }
}

TEST(SetSkinPath, FileThatCannotBeOpenedGivesMinusOne)
{
    // A socket node exists as a file but can never be opened for reading, even by root.
    TempFolder dir;
    const std::string path = dir.Path() + "/main.skin";
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // sun_path is a small fixed array. The strict comparison leaves room for the terminating zero,
    // which the copy below includes by taking size() + 1 bytes.
    ASSERT_LT(path.size(), sizeof addr.sun_path);
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    // Binding is what creates the node at this path, so the loader finds something there and gets
    // as far as trying to open it.
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_TRUE(skintest::WriteFile(dir.Path() + "/Resource.h", "#define IDW_A 1000\r\n"));
    MessageBoxCapture boxes;
    EXPECT_EQ(LoadSkinFile(plat::Utf8ToUtf16(path)), kSkinUnreadable);
    EXPECT_TRUE(GetWindowRecords().empty());
    EXPECT_TRUE(boxes.texts.empty());
    EXPECT_EQ(GetResourceValue(u"IDW_A"), 1000) << "the defines are loaded, the windows are not";
    close(fd);
}

// Both skins name the same window but number it differently, 1000 and then 2000. Records appended
// instead of replaced would give two windows, and a stale define would still answer 1000.
TEST(SetSkinPath, ALaterLoadReplacesTheEarlierSkin)
{
    TempFolder a, b;
    ASSERT_TRUE(skintest::WriteFile(a.Path() + "/main.skin", skintest::Utf16File(kSkin)));
    ASSERT_TRUE(skintest::WriteFile(a.Path() + "/Resource.h", "#define IDW_A 1000\r\n"));
    ASSERT_TRUE(skintest::WriteFile(b.Path() + "/main.skin", skintest::Utf16File(kSkin)));
    ASSERT_TRUE(skintest::WriteFile(b.Path() + "/Resource.h", "#define IDW_A 2000\r\n"));
    ASSERT_EQ(LoadSkinFile(plat::Utf8ToUtf16(a.Path() + "/main.skin")), kSkinOk);
    ASSERT_EQ(LoadSkinFile(plat::Utf8ToUtf16(b.Path() + "/main.skin")), kSkinOk);
    EXPECT_EQ(GetResourceValue(u"IDW_A"), 2000);
    EXPECT_EQ(GetResourceDefines().size(), 1u);
    EXPECT_EQ(GetWindowRecords().size(), 1u);
    ReleaseSkin();
}

TEST(ReleaseSkin, FreesEveryControlRecordAndKeepsTheWindows)
{
    TempFolder dir;
    ASSERT_TRUE(skintest::WriteFile(dir.Path() + "/main.skin", skintest::Utf16File(kSkin)));
    ASSERT_EQ(LoadSkinFile(plat::Utf8ToUtf16(dir.Path() + "/main.skin")), kSkinOk);
    // The copy duplicates the pointers in controls, not the objects behind them. Both lists
    // therefore reach the same control entry, and clearing its record pointer once on release
    // shows through the copy too.
    const SkinWindowRecord copy = GetWindowRecords()[0];  // what a window keeps of its record
    ASSERT_NE(copy.controls[0]->record, nullptr);
    EXPECT_EQ(ReleaseSkin(), 0);
    ASSERT_EQ(GetWindowRecords().size(), 1u);
    EXPECT_EQ(GetWindowRecords()[0].controls.size(), 1u);
    EXPECT_EQ(GetWindowRecords()[0].controls[0]->record, nullptr);
    EXPECT_EQ(copy.controls[0]->record, nullptr) << "a copied record never points at freed memory";
    EXPECT_EQ(ReleaseSkin(), 0) << "a second release is harmless";
}

TEST(ParseRect, Table)
{
    struct Row {
        const char16_t* text;
        RECT expect;
    };
    // Each field takes optional blanks, a sign and digits, and the next field is read only if a
    // comma follows directly. In "1 ,2,3,4" the blank after 1 ends the parse, giving 1,0,0,0. Too
    // large a number is clamped without ending it, so "99999999999,1" still yields top 1, and a
    // fifth field is ignored.
    const Row rows[] = {
        {u"", {0, 0, 0, 0}},
        {u"1,2", {1, 2, 0, 0}},
        {u"1,2,3,4", {1, 2, 3, 4}},
        {u"1,2,3,4,5", {1, 2, 3, 4}},
        {u" -1, +2,  3,4", {-1, 2, 3, 4}},
        {u"1 ,2,3,4", {1, 0, 0, 0}},
        {u"10,x,3,4", {10, 0, 0, 0}},
        {u"7px,8", {7, 0, 0, 0}},
        {u"99999999999,1", {2147483647, 1, 0, 0}},
        {u",5", {0, 0, 0, 0}},
    };
    for (const Row& r : rows) {
        const RECT got = ParseRect(r.text);
        EXPECT_EQ(got.left, r.expect.left) << plat::Utf16ToUtf8(r.text);
        EXPECT_EQ(got.top, r.expect.top) << plat::Utf16ToUtf8(r.text);
        EXPECT_EQ(got.right, r.expect.right) << plat::Utf16ToUtf8(r.text);
        EXPECT_EQ(got.bottom, r.expect.bottom) << plat::Utf16ToUtf8(r.text);
    }
}

TEST(ReadStructValue, AcceptsOnlyTheRightLengthAndChecksum)
{
    // Reference text built independently: bytes 0..91, checksum = sum mod 256.
    unsigned char bytes[92];
    unsigned sum = 0;
    std::string hex;
    char buf[3];
    for (int i = 0; i < 92; ++i) {
        bytes[i] = static_cast<unsigned char>(i * 7 + 3);
        sum += bytes[i];
        std::snprintf(buf, sizeof buf, "%02X", bytes[i]);
        hex += buf;
    }
    // The 92 bytes make 184 digits and the checksum two more, 186 in all. Here the sum modulo 256
    // is 138, so the good text ends in "8A".
    std::snprintf(buf, sizeof buf, "%02X", sum & 0xFF);
    const std::string good = hex + buf;
    std::string lower = good;
    for (char& c : lower) c = static_cast<char>(plat::AsciiToLower(static_cast<unsigned char>(c)));
    std::string badSum = good;
    // Index 185 is the last checksum digit, so the data stays intact and only the sum disagrees:
    // "8A" becomes "80".
    badSum[185] = badSum[185] == '0' ? '1' : '0';
    std::string badDigit = good;
    // Index 10 is the high digit of byte 5. The length stays right, so the text has to be refused
    // for the digit or the sum.
    badDigit[10] = 'G';

    struct Row {
        const char* name;
        std::string text;
        bool fills;
    };
    const Row rows[] = {
        {"good", good, true},
        {"lower case digits", lower, true},
        {"wrong checksum", badSum, false},
        {"non-hex digit", badDigit, false},
        {"one digit short", good.substr(1), false},
        {"one digit long", good + "0", false},
        {"empty", "", false},
    };
    for (const Row& r : rows) {
        LOGFONTW lf;
        // Rejected text also returns 0, so the result can't tell the two outcomes apart. The fill
        // pattern does: it must survive whole, which means nothing may be written before length,
        // digits and checksum have passed.
        std::memset(&lf, 0x5A, sizeof lf);
        EXPECT_EQ(ReadStructValue(plat::Utf8ToUtf16(r.text), &lf), 0) << r.name;
        unsigned char out[92];
        std::memcpy(out, &lf, sizeof out);
        if (r.fills) {
            EXPECT_EQ(std::memcmp(out, bytes, 92), 0) << r.name;
        } else {
            for (unsigned char b : out) ASSERT_EQ(b, 0x5A) << r.name << ": destination must stay unchanged";
        }
    }
    EXPECT_EQ(ReadStructValue(plat::Utf8ToUtf16(good), nullptr), -1);
    LOGFONTW round{};
    ASSERT_EQ(ReadStructValue(plat::Utf8ToUtf16(good), &round), 0);
    // Writing the struct back must reproduce the upper-case text exactly, checksum included.
    EXPECT_EQ(plat::Utf16ToUtf8(WriteStructValue(round)), good);
}

TEST(IntToString, Decimal)
{
    EXPECT_EQ(IntToString(0), u"0");
    EXPECT_EQ(IntToString(-3), u"-3");
    EXPECT_EQ(IntToString(2147483647), u"2147483647");
    // Written as a subtraction because 2147483648 does not fit an int. This value has no positive
    // counterpart, so a conversion that simply negates its input would overflow.
    EXPECT_EQ(IntToString(-2147483647 - 1), u"-2147483648");
}

TEST(LoadBitmapFile, LoadsAtItsOwnSizeAndIsFreedByDeleteObject)
{
    TempFolder dir;
    // Width and height differ, so a swap would show. A 24-bit row of 13 pixels takes 39 bytes,
    // which BMP pads to 40, so the row length is not simply width times three.
    QImage img(13, 7, QImage::Format_RGB888);
    img.fill(QColor(255, 0, 255));
    const std::string path = dir.Path() + "/Pic.bmp";
    ASSERT_TRUE(img.save(QString::fromStdString(path), "BMP"));

    // The count is compared with this baseline rather than with zero, since other bitmaps may be
    // alive in the process.
    const long before = plat::GdiLiveObjects(plat::GdiObjectType::Bitmap);
    HBITMAP bmp = LoadBitmapFile(plat::Utf8ToUtf16(dir.Path() + "\\pic.BMP"));
    ASSERT_NE(bmp, nullptr) << "backslashes and case resolve like every program path";
    EXPECT_EQ(plat::GdiLiveObjects(plat::GdiObjectType::Bitmap), before + 1);
    int w = 0, h = 0;
    EXPECT_EQ(GetBitmapSize(bmp, &w, &h), 0);
    EXPECT_EQ(w, 13);
    EXPECT_EQ(h, 7);
    // The mask drops the alpha byte, leaving only the colour to compare.
    EXPECT_EQ(bmp->Image().pixel(0, 0) & 0xFFFFFF, 0xFF00FFu);
    EXPECT_TRUE(DeleteObject(bmp));
    EXPECT_EQ(plat::GdiLiveObjects(plat::GdiObjectType::Bitmap), before);

    EXPECT_EQ(LoadBitmapFile(plat::Utf8ToUtf16(dir.Path() + "/missing.bmp")), nullptr);
    // The file begins with the BMP signature but has no valid header after it, so checking the
    // first two bytes is not enough. The count below shows that neither failed load leaves a
    // bitmap behind.
    ASSERT_TRUE(skintest::WriteFile(dir.Path() + "/junk.bmp", "BM not really"));
    EXPECT_EQ(LoadBitmapFile(plat::Utf8ToUtf16(dir.Path() + "/junk.bmp")), nullptr);
    EXPECT_EQ(plat::GdiLiveObjects(plat::GdiObjectType::Bitmap), before);
    EXPECT_EQ(GetBitmapSize(nullptr, &w, &h), -1);
}

}  // namespace
