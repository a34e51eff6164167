/*
 * Exercises reading and writing of INI settings through the Windows profile calls and compares the
 * results with exact texts and file bytes. The parameterised tests write one sample file, as GBK
 * and as UTF-16LE, before each run, so both encodings must give the same answers. The remaining
 * tests build their own files for damaged input, several threads, failed writes and readers that
 * look on during a write. Writes are checked by reading values back and, where layout or encoding
 * matters, by the raw bytes.
 */
#include "platform/base/ini.h"

#include "platform/base/files.h"
#include "platform/base/sync.h"
#include "platform/base/text.h"
#include "temp_dir.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

using platform_test::TempDir;

enum class Enc { Gbk, Utf16Le };

// Builds the bytes a file should hold. GBK goes through the code page converter; UTF-16LE is
// written unit by unit behind its mark, so a surrogate without its partner would pass unchanged.
std::string Encode(const std::u16string& text, Enc enc)
{
    if (enc == Enc::Gbk) {
        std::string out;
        EXPECT_TRUE(plat::EncodeCodePage(text, "gbk", out));
        return out;
    }
    std::string out = "\xFF\xFE";
    for (char16_t u : text) {
        // Low byte first: 张 is U+5F20 and becomes 20 5F.
        out.push_back(static_cast<char>(u & 0xFF));
        out.push_back(static_cast<char>(u >> 8));
    }
    return out;
}

// Each line serves a rule tested below: blanks around a value, paired and unpaired quotes, an
// empty value, numbers and non-ASCII names. The blank line before the last section matters too, as
// a write must keep it in place. Changing a key here changes the expected lists and their lengths.
const std::u16string kSample = u"; settings\r\n"
                               u"[General]\r\n"
                               u"  Name =  张三  \r\n"
                               u"Quoted=\"  spaced  \"\r\n"
                               u"Single='x'\r\n"
                               u"Half=\"open\r\n"
                               u"Empty=\r\n"
                               u"Num=-42\r\n"
                               u"Hex=0x1F\r\n"
                               u"Word=abc\r\n"
                               u"Long=abcdefgh\r\n"
                               u"\r\n"
                               u"[其他]\r\n"
                               u"键=值\r\n";

class IniTest : public ::testing::TestWithParam<Enc> {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(dir.path().empty());
        path = dir / "test.ini";
        file = plat::Utf8ToUtf16(path);
        // Each test gets a fresh copy of the sample, so one test's writes cannot reach another.
        ASSERT_TRUE(plat::WriteFileAtomic(path, Encode(kSample, GetParam())));
    }
    // Reads one value, or a list when `section` or `key` is null. The string is built from the
    // returned length and not up to the first zero, so lists with zeros between their names come
    // back whole.
    std::u16string Get(const char16_t* section, const char16_t* key, const char16_t* def = u"<def>", DWORD size = 256,
                       DWORD* ret = nullptr, const std::u16string* f = nullptr)
    {
        // One unit more than the call is told about, filled with a marker, so that a write past
        // `size` shows.
        std::vector<char16_t> buf(size + 1, u'#');
        DWORD n = GetPrivateProfileStringW(section, key, def, buf.data(), size, (f ? *f : file).c_str());
        if (ret) *ret = n;
        EXPECT_EQ(buf[size], u'#');  // nothing written past the buffer
        return std::u16string(buf.data(), n);
    }
    std::string Bytes()
    {
        std::string s;
        EXPECT_TRUE(plat::ReadFile(path, s));
        return s;
    }
    TempDir dir;
    std::string path;
    std::u16string file;
};

TEST_P(IniTest, ReadsWithTheWindowsRules)
{
    struct Case {
        const char* what;
        const char16_t* section;
        const char16_t* key;
        const char16_t* def;
        std::u16string expected;
    };
    // Quotes go just when they form a pair, so "  spaced  " keeps its inner blanks and "\"open"
    // its single quote. A key with an empty value is found and does not give the default. Of the
    // default, trailing blanks are cut but leading ones stay.
    const std::vector<Case> cases = {
        {"plain", u"General", u"Name", u"d", u"张三"},
        {"case differences", u"gENERAL", u"NAME", u"d", u"张三"},
        {"double quotes removed", u"General", u"Quoted", u"d", u"  spaced  "},
        {"single quotes removed", u"General", u"Single", u"d", u"x"},
        {"one quote kept", u"General", u"Half", u"d", u"\"open"},
        {"empty value is present", u"General", u"Empty", u"d", u""},
        {"missing key", u"General", u"Nope", u"fallback", u"fallback"},
        {"default loses trailing blanks", u"General", u"Nope", u" fb \t ", u" fb"},
        {"null default", u"General", u"Nope", nullptr, u""},
        {"missing section", u"Nope", u"Name", u"d", u"d"},
        {"chinese names", u"其他", u"键", u"d", u"值"},
        {"comment is no key", u"General", u"; settings", u"d", u"d"},
    };
    // A snapshot of the file answers every case alike, and keeps answering from what it read
    // after the file changes.
    const IniSnapshot snapshot(file.c_str());
    // Asks the snapshot the same question, so each case can be run both ways.
    auto fromSnapshot = [&](const Case& c) {
        char16_t buf[256];
        return std::u16string(buf, snapshot.GetString(c.section, c.key, c.def, buf, 256));
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Get(c.section, c.key, c.def), c.expected) << c.what;
        EXPECT_EQ(fromSnapshot(c), c.expected) << c.what << " (snapshot)";
    }
    // Written after the snapshot was taken: a direct read now sees the new name, while the
    // snapshot still answers with the old one.
    ASSERT_TRUE(WritePrivateProfileStringW(u"General", u"Name", u"李四", file.c_str()));
    EXPECT_EQ(Get(u"General", u"Name"), u"李四");
    EXPECT_EQ(fromSnapshot(cases[0]), u"张三");

    const std::u16string missing = plat::Utf8ToUtf16(dir / "missing.ini");
    EXPECT_EQ(Get(u"General", u"Name", u"absent", 256, nullptr, &missing), u"absent");
    // Reading from a file that does not exist gives the default and must not create the file.
    EXPECT_FALSE(plat::FileExists(dir / "missing.ini"));
}

TEST_P(IniTest, CutsToTheBuffer)
{
    DWORD n = 0;
    // The size counts the final zero, so 4 leaves room for "abc" and 1 for nothing but the zero.
    // The returned count leaves the zero out.
    EXPECT_EQ(Get(u"General", u"Long", u"", 4, &n), u"abc");
    EXPECT_EQ(n, 3u);
    EXPECT_EQ(Get(u"General", u"Long", u"", 1, &n), u"");
    EXPECT_EQ(n, 0u);
    // The default is cut by the same rule: 5 units hold "defa" and the zero.
    EXPECT_EQ(Get(u"General", u"Nope", u"defaultvalue", 5, &n), u"defa");
    char16_t untouched = u'#';
    // With size 0 there is not even room for the zero, so the buffer must not be touched.
    EXPECT_EQ(GetPrivateProfileStringW(u"General", u"Long", u"", &untouched, 0, file.c_str()), 0u);
    EXPECT_EQ(untouched, u'#');
}

TEST_P(IniTest, ListsSectionsKeysAndLines)
{
    DWORD n = 0;
    // The count includes the zero after each name but not the extra one that ends the list: 7 + 1
    // + 2 + 1 = 11.
    EXPECT_EQ(Get(nullptr, nullptr, u"", 256, &n), std::u16string(u"General\0其他\0", 11));
    EXPECT_EQ(Get(u"general", nullptr, u"", 256, &n),
              std::u16string(u"Name\0Quoted\0Single\0Half\0Empty\0Num\0Hex\0Word\0Long\0", 48));
    // Cut lists end in two zeros and report size - 2.
    std::vector<char16_t> buf(6, u'#');
    // The six units hold the four letters of "Name" and the two closing zeros, so 6 - 2 = 4 is
    // returned.
    n = GetPrivateProfileStringW(u"General", nullptr, u"", buf.data(), 6, file.c_str());
    EXPECT_EQ(n, 4u);
    EXPECT_EQ(std::u16string(buf.data(), 6), std::u16string(u"Name\0\0", 6));
    n = GetPrivateProfileStringW(u"Nope", nullptr, u"", buf.data(), 6, file.c_str());
    // An unknown section gives an empty list, which still ends in two zeros.
    EXPECT_EQ(n, 0u);
    EXPECT_EQ(buf[0], 0);
    EXPECT_EQ(buf[1], 0);

    std::vector<char16_t> sec(64, u'#');
    n = GetPrivateProfileSectionW(u"其他", sec.data(), 64, file.c_str());
    // A section listing gives whole "key=value" lines, each ended by a zero: three characters and
    // one zero make 4. The closing zero follows at index n.
    EXPECT_EQ(std::u16string(sec.data(), n), std::u16string(u"键=值\0", 4));
    EXPECT_EQ(sec[n], 0);
}

TEST_P(IniTest, ReadsNumbers)
{
    const char16_t* f = file.c_str();
    // The call returns an unsigned value, so a negative setting or default must be cast back to be
    // compared.
    EXPECT_EQ(static_cast<INT>(GetPrivateProfileIntW(u"General", u"Num", 5, f)), -42);
    // The 0x prefix is read as hexadecimal: 0x1F = 31.
    EXPECT_EQ(GetPrivateProfileIntW(u"General", u"Hex", 5, f), 31u);
    EXPECT_EQ(GetPrivateProfileIntW(u"General", u"Word", 5, f), 0u);   // present, not a number
    EXPECT_EQ(GetPrivateProfileIntW(u"General", u"Empty", 5, f), 5u);  // empty: the default
    EXPECT_EQ(GetPrivateProfileIntW(u"General", u"Nope", 5, f), 5u);
    EXPECT_EQ(static_cast<INT>(GetPrivateProfileIntW(u"General", u"Nope", -3, f)), -3);
}

TEST_P(IniTest, WritesReplaceAddAndDeleteAndKeepTheEncoding)
{
    const char16_t* f = file.c_str();
    // Section and key are found without regard to case, and the line keeps the spelling it had:
    // the file afterwards says "Num=7", not "NUM=7".
    ASSERT_TRUE(WritePrivateProfileStringW(u"general", u"NUM", u"7", f));     // replace
    ASSERT_TRUE(WritePrivateProfileStringW(u"General", u"New", u"登录", f));  // add to a section
    ASSERT_TRUE(WritePrivateProfileStringW(u"Added", u"k", u"v", f));         // new section
    EXPECT_EQ(Get(u"General", u"Num"), u"7");
    EXPECT_EQ(Get(u"General", u"New"), u"登录");
    EXPECT_EQ(Get(u"Added", u"K"), u"v");
    EXPECT_EQ(Get(u"其他", u"键"), u"值");

    // A null value deletes the key; a null key, as below, deletes the whole section.
    ASSERT_TRUE(WritePrivateProfileStringW(u"General", u"word", nullptr, f));  // delete key
    EXPECT_EQ(Get(u"General", u"Word"), u"<def>");
    EXPECT_EQ(Get(u"General", u"Long"), u"abcdefgh");
    ASSERT_TRUE(WritePrivateProfileStringW(u"其他", nullptr, nullptr, f));  // delete section
    EXPECT_EQ(Get(u"其他", u"键"), u"<def>");
    EXPECT_EQ(Get(nullptr, nullptr, u""), std::u16string(u"General\0Added\0", 14));
    // Deleting what is not there counts as success and must leave the bytes unchanged.
    EXPECT_TRUE(WritePrivateProfileStringW(u"Nope", u"x", nullptr, f));

    // Untouched lines stay as they were; every line ends in CR LF.
    const std::string bytes = Bytes();
    // The new key goes after the last line of its section but before the blank line. That blank
    // line belongs to [General], so it survives the deletion of the section after it and now
    // stands before [Added].
    std::u16string expected =
        u"; settings\r\n[General]\r\n  Name =  张三  \r\nQuoted=\"  spaced  \"\r\nSingle='x'\r\nHalf=\"open\r\n"
        u"Empty=\r\nNum=7\r\nHex=0x1F\r\nLong=abcdefgh\r\nNew=登录\r\n\r\n[Added]\r\nk=v\r\n";
    EXPECT_EQ(bytes, Encode(expected, GetParam()));
    if (GetParam() == Enc::Utf16Le) {
        ASSERT_GE(bytes.size(), 2u);
        EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE");
    }
}

TEST_P(IniTest, StructsCarryAChecksum)
{
    const char16_t* f = file.c_str();
    const unsigned char data[] = {0x01, 0x02, 0xAB, 0xFF};
    ASSERT_TRUE(WritePrivateProfileStructW(u"Font", u"Face", data, sizeof data, f));
    // The data is stored as hex digits followed by the low byte of its sum, so 0x1AD leaves AD.
    EXPECT_EQ(Get(u"Font", u"Face"), u"0102ABFFAD");  // 0x01+0x02+0xAB+0xFF = 0x1AD
    unsigned char back[4] = {};
    EXPECT_TRUE(GetPrivateProfileStructW(u"font", u"face", back, sizeof back, f));
    EXPECT_EQ(0, memcmp(back, data, sizeof data));

    // The entry holds four bytes, so a request for three fails and leaves the caller's buffer as
    // it was.
    unsigned char wrongSize[3] = {9, 9, 9};
    EXPECT_FALSE(GetPrivateProfileStructW(u"Font", u"Face", wrongSize, sizeof wrongSize, f));
    EXPECT_EQ(wrongSize[0], 9);
    // The checksum is one too high here. The cases after it show that lower-case digits are
    // accepted, while letters outside the hex digits and a missing key fail.
    ASSERT_TRUE(WritePrivateProfileStringW(u"Font", u"Face", u"0102ABFFAE", f));
    EXPECT_FALSE(GetPrivateProfileStructW(u"Font", u"Face", back, sizeof back, f));
    ASSERT_TRUE(WritePrivateProfileStringW(u"Font", u"Face", u"0102abffad", f));
    EXPECT_TRUE(GetPrivateProfileStructW(u"Font", u"Face", back, sizeof back, f));
    ASSERT_TRUE(WritePrivateProfileStringW(u"Font", u"Face", u"0102ABZZAD", f));
    EXPECT_FALSE(GetPrivateProfileStructW(u"Font", u"Face", back, sizeof back, f));
    EXPECT_FALSE(GetPrivateProfileStructW(u"Font", u"Nope", back, sizeof back, f));
}

// In a value CR and LF each become one space, so a CR LF pair gives two and the text stays on its
// line. In a section or key name a line break makes the write fail instead, as the name could not
// be found again if it were changed.
TEST_P(IniTest, ALineBreakInAValueCannotWriteAnotherKey)
{
    const char16_t* f = file.c_str();
    ASSERT_TRUE(WritePrivateProfileStringW(u"General", u"Nick", u"bob\r\n[Evil]\r\nx=1", f));
    EXPECT_EQ(Get(u"General", u"Nick"), u"bob  [Evil]  x=1");
    EXPECT_EQ(Get(u"Evil", u"x"), u"<def>");
    EXPECT_FALSE(WritePrivateProfileStringW(u"Gen\neral", u"k", u"v", f));
    EXPECT_FALSE(WritePrivateProfileStringW(u"General", u"k\r", u"v", f));
}

// Runs each parameterised test once per encoding; the lambda puts a readable encoding name into
// the test name.
INSTANTIATE_TEST_SUITE_P(BothEncodings, IniTest, ::testing::Values(Enc::Gbk, Enc::Utf16Le),
                         [](const auto& info) { return info.param == Enc::Gbk ? "Gbk" : "Utf16Le"; });

TEST(Ini, WriteCreatesAnAnsiFileWithCrLf)
{
    TempDir dir;
    const std::string path = dir / "new.ini";
    const std::u16string file = plat::Utf8ToUtf16(path);
    ASSERT_TRUE(WritePrivateProfileStringW(u"Sec", u"key", u"登录服务器成功！", file.c_str()));
    std::string bytes;
    ASSERT_TRUE(plat::ReadFile(path, bytes));
    std::string expected;
    // A file made by a write has no mark at its start and holds GBK text with CR LF line ends.
    ASSERT_TRUE(plat::EncodeCodePage(u"[Sec]\r\nkey=登录服务器成功！\r\n", "gbk", expected));
    EXPECT_EQ(bytes, expected);
    // Deleting from a missing file creates nothing.
    EXPECT_TRUE(WritePrivateProfileStringW(u"Sec", nullptr, nullptr, plat::Utf8ToUtf16(dir / "none.ini").c_str()));
    EXPECT_FALSE(plat::FileExists(dir / "none.ini"));
    // A folder that does not exist is a failure, not a crash.
    EXPECT_FALSE(WritePrivateProfileStringW(u"S", u"k", u"v", plat::Utf8ToUtf16(dir / "no/dir.ini").c_str()));
}

TEST(Ini, AFileHoldingOnlyTheMarkIsWrittenAsUtf16Le)
{
    // A settings file converted to Unicode before anything was in it is just the mark; what is
    // written to it afterwards stays UTF-16LE.
    TempDir dir;
    const std::string path = dir / "usersetting.ini";
    const std::u16string file = plat::Utf8ToUtf16(path);
    ASSERT_TRUE(plat::WriteFileAtomic(path, "\xFF\xFE"));
    char16_t buf[16];
    // With nothing after the mark there is no section to find, so the one-character default comes
    // back and the length is 1.
    EXPECT_EQ(GetPrivateProfileStringW(u"ROOMFONT", u"NoRemind", u"d", buf, 16, file.c_str()), 1u);
    ASSERT_TRUE(WritePrivateProfileStringW(u"ROOMFONT", u"FaceName", u"宋体", file.c_str()));
    std::string bytes;
    ASSERT_TRUE(plat::ReadFile(path, bytes));
    // Encode adds one mark, so equal bytes also show that the write neither lost the mark nor
    // added a second one.
    EXPECT_EQ(bytes, Encode(u"[ROOMFONT]\r\nFaceName=宋体\r\n", Enc::Utf16Le));
    const DWORD n = GetPrivateProfileStringW(u"roomfont", u"facename", u"", buf, 16, file.c_str());
    EXPECT_EQ(std::u16string(buf, n), u"宋体");
}

TEST(Ini, FileNamesResolveUnderTheModuleFolder)
{
    TempDir dir;
    plat::SetModuleFolder(dir.path());
    ASSERT_TRUE(plat::WriteFileAtomic(dir / "usersetting.ini", "[Login]\r\nNoRemind=1\r\n"));
    // The leading backslash means the module folder, and the file is found although its name
    // differs in case.
    EXPECT_EQ(GetPrivateProfileIntW(u"Login", u"NoRemind", 0, u"\\UserSetting.ini"), 1u);
    // The setting is process-wide and this test has no fixture to reset it, so it is reset here
    // before `dir` is deleted.
    plat::SetModuleFolder("");
}

TEST(Ini, UndecodableBytesOfUntouchedLinesSurviveAWrite)
{
    TempDir dir;
    const std::string path = dir / "raw.ini";
    const std::u16string file = plat::Utf8ToUtf16(path);
    // FF 81 is not valid GBK. Decoding and encoding the whole file again would change these bytes,
    // so a write must copy the lines it does not touch as they are.
    ASSERT_TRUE(plat::WriteFileAtomic(path, "[A]\r\nbad=\xFF\x81\r\n[B]\r\nk=1\r\n"));
    ASSERT_TRUE(WritePrivateProfileStringW(u"B", u"k", u"2", file.c_str()));
    std::string bytes;
    ASSERT_TRUE(plat::ReadFile(path, bytes));
    EXPECT_EQ(bytes, "[A]\r\nbad=\xFF\x81\r\n[B]\r\nk=2\r\n");
}

TEST(Ini, BrokenFilesNeverCrash)
{
    TempDir dir;
    struct Case {
        const char* what;
        std::string bytes;
        std::u16string keyValue;  // value of [a] k, or empty when not found
    };
    const std::string u16body = Encode(u"[a]\r\nk=v", Enc::Utf16Le);
    // An odd last byte in UTF-16 is dropped, a GBK lead byte without its second byte reads as
    // U+FFFD, and a lone surrogate is kept. LF or CR alone also ends a line. Zero bytes before "k"
    // become part of the key's name, so "k" is not found.
    const std::vector<Case> cases = {
        {"odd-length utf-16", u16body + "\x41", u"v"},
        {"only the mark", "\xFF\xFE", u""},
        {"one byte", "\xFF", u""},
        {"cut header", "[a\r\nk=v", u""},
        {"cut line", "[a]\r\nk", u""},
        {"cut after equals", "[a]\r\nk=", u""},
        {"cut in a gbk character", "[a]\r\nk=v\xB5", u"v\uFFFD"},
        {"lone surrogate in utf-16", Encode(u"[a]\r\nk=v", Enc::Utf16Le) + std::string("\x00\xD8", 2), u"v\xD800"},
        {"lf and cr line ends", "[a]\nx=1\rk=v", u"v"},
        {"nul bytes", std::string("[a]\r\n\0\0k=v", 10), u""},
        {"empty", "", u""},
    };
    int i = 0;
    for (const auto& c : cases) {
        // The counter gives each case its own file, so the write at the end of one cannot affect
        // the next.
        const std::string path = dir / ("broken" + std::to_string(i++) + ".ini");
        ASSERT_TRUE(plat::WriteFileAtomic(path, c.bytes));
        const std::u16string file = plat::Utf8ToUtf16(path);
        char16_t buf[64];
        DWORD n = GetPrivateProfileStringW(u"a", u"k", u"", buf, 64, file.c_str());
        EXPECT_EQ(std::u16string(buf, n), c.keyValue) << c.what;
        n = GetPrivateProfileStringW(nullptr, nullptr, u"", buf, 64, file.c_str());
        // Listing sections must also end within the buffer, whatever the file holds.
        EXPECT_LT(n, 64u) << c.what;
        // A damaged file must still take a new key and give it back, even where [a] was not
        // readable and the section has to be added.
        EXPECT_TRUE(WritePrivateProfileStringW(u"a", u"w", u"1", file.c_str())) << c.what;
        EXPECT_EQ(GetPrivateProfileIntW(u"a", u"w", 0, file.c_str()), 1u) << c.what;
    }
}

// Each write reads the file, changes it and puts it back. If two threads did this at once, the
// later one would wipe out the other's key, so a lost key shows in the final count.
TEST(Ini, ConcurrentWritersLoseNothing)
{
    TempDir dir;
    const std::u16string file = plat::Utf8ToUtf16(dir / "shared.ini");
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 25; ++i) {
                // Numbers run from t * 100 to t * 100 + 24, so no two threads share a key and 4 *
                // 25 = 100 must remain.
                std::u16string key = u"k" + plat::Utf8ToUtf16(std::to_string(t * 100 + i));
                WritePrivateProfileStringW(u"S", key.c_str(), u"x", file.c_str());
            }
        });
    for (auto& th : threads) th.join();
    std::vector<char16_t> buf(4096);
    DWORD n = GetPrivateProfileStringW(u"S", nullptr, u"", buf.data(), 4096, file.c_str());
    int keys = 0;
    // Each key in the list ends in one zero and the closing zero is not part of n, so counting
    // zeros counts keys.
    for (DWORD i = 0; i < n; ++i) keys += buf[i] == 0;
    EXPECT_EQ(keys, 100);
}

TEST(Ini, AFailedWriteLeavesTheFileAsItWas)
{
    TempDir dir;
    const std::string path = dir / "keep.ini";
    const std::u16string file = plat::Utf8ToUtf16(path);
    const std::string before = "[S]\r\nk=old\r\n";
    ASSERT_TRUE(plat::WriteFileAtomic(path, before));
    // A file size limit makes the new contents fail part way through (EFBIG rather than the
    // signal, which is ignored for the moment).
    struct rlimit saved { };
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    struct sigaction ignore {
    }, previous{};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ASSERT_EQ(sigaction(SIGXFSZ, &ignore, &previous), 0);
    struct rlimit small = saved;
    // Just the soft limit is lowered, so the process may raise it again without special rights. 64
    // bytes would hold the old contents but not a value of 4096 characters.
    small.rlim_cur = 64;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const std::u16string big(4096, u'x');
    // This replaces the value of an existing key and the next call adds a section, so both ways of
    // changing the file meet the limit.
    const BOOL wrote = WritePrivateProfileStringW(u"s", u"K", big.c_str(), file.c_str());
    const BOOL added = WritePrivateProfileStringW(u"New", u"k", big.c_str(), file.c_str());
    // The limit holds for the whole process, so it and the signal handling are put back before
    // anything is checked; the test's own output could otherwise fail as well.
    setrlimit(RLIMIT_FSIZE, &saved);
    sigaction(SIGXFSZ, &previous, nullptr);

    EXPECT_FALSE(wrote);
    EXPECT_FALSE(added);
    std::string after;
    ASSERT_TRUE(plat::ReadFile(path, after));
    EXPECT_EQ(after, before);
    EXPECT_EQ(plat::ListDirectory(dir.path()), std::vector<std::string>{"keep.ini"});  // no temporary left
    char16_t buf[16];
    DWORD n = GetPrivateProfileStringW(u"S", u"k", u"", buf, 16, file.c_str());
    EXPECT_EQ(std::u16string(buf, n), u"old");
}

TEST(Ini, AReaderNeverSeesAHalfWrittenFile)
{
    // Another process (or a plain file read) may look at the file at any moment: it must find
    // the old contents or the new ones, never a cut or empty file.
    TempDir dir;
    const std::string path = dir / "live.ini";
    const std::u16string file = plat::Utf8ToUtf16(path);
    const std::u16string shortValue = u"a";
    // The two versions differ greatly in size, 10 bytes against 2009, so a partly written or cut
    // file equals neither.
    const std::u16string longValue(2000, u'b');
    const std::string shortFile = "[S]\r\nk=" + plat::Utf16ToUtf8(shortValue) + "\r\n";
    const std::string longFile = "[S]\r\nk=" + plat::Utf16ToUtf8(longValue) + "\r\n";
    ASSERT_TRUE(plat::WriteFileAtomic(path, shortFile));
    std::atomic<bool> done{false};
    std::atomic<int> reads{0};
    std::atomic<int> bad{0};
    std::thread reader([&] {
        while (!done.load()) {
            std::string seen;
            // A failed read counts as bad too: the path must lead to a complete file at every
            // moment, with no gap between removing the old one and placing the new one.
            if (!plat::ReadFile(path, seen) || (seen != shortFile && seen != longFile)) ++bad;
            ++reads;
        }
    });
    // Starts with the long value because the file holds the short one, so every write really
    // changes the contents.
    for (int i = 0; i < 60; ++i)
        EXPECT_TRUE(WritePrivateProfileStringW(u"S", u"k", (i % 2 ? shortValue : longValue).c_str(), file.c_str()));
    done = true;
    // The counters are read after the join, when the reader can no longer change them.
    reader.join();
    // Without at least one read, a count of zero bad ones would prove nothing.
    EXPECT_GT(reads.load(), 0);
    EXPECT_EQ(bad.load(), 0);
}

}  // namespace
