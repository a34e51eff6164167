// The saved accounts file against an independent codec (tests/fixtures/userdat/userdat.py:
// Python with OpenSSL's Blowfish): what the client writes, the codec reads, and the other way
// round, with the file's edge cases as rows of tables.
#include "lobby/saved_accounts.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Owns one fresh directory for the length of a test and removes it with all its contents, so that
// no row or test sees a file left by another.
class TempDir {
public:
    TempDir()
    {
        // mkdtemp writes the chosen name over the X characters, so this must be a writable array
        // and not a pointer to a literal.
        char tmpl[] = "/tmp/orma-userdat-XXXXXX";
        if (char* p = mkdtemp(tmpl)) path_ = p;
    }
    ~TempDir()
    {
        // With the error code given, a failed removal is not thrown out of the destructor.
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// The loop variable is unsigned so that a GBK byte such as 0xB5 is not negative: its shift then
// gives 11 and its digits are "b5". A negative value would index before the digit table.
std::string Hex(const std::string& bytes)
{
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out.push_back(digits[c >> 4]);
        out.push_back(digits[c & 15]);
    }
    return out;
}

// Reverses Hex pair by pair: "b5c7" becomes the bytes B5 C7. Empty input gives empty output, which
// is how an empty account slot comes back from CodecRead.
std::string Unhex(const std::string& hex)
{
    std::string out;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return out;
}

std::string Codec() { return std::string(ORMA_PYTHON) + " " + ORMA_USERDAT_CODEC; }

// The codec's "write" command: lines of the file's content.
void CodecWrite(const std::string& path, const std::string& lines)
{
    // The lines go to the codec's standard input. pclose waits for the codec to end, so the file
    // is complete when this returns, and a non-zero exit status fails the test.
    FILE* p = popen((Codec() + " write '" + path + "'").c_str(), "w");
    ASSERT_NE(p, nullptr);
    std::fwrite(lines.data(), 1, lines.size(), p);
    ASSERT_EQ(pclose(p), 0);
}

// The codec's reading of a file: "account 3" -> bytes, "remember" -> "1", ...
std::map<std::string, std::string> CodecRead(const std::string& path)
{
    std::map<std::string, std::string> out;
    FILE* p = popen((Codec() + " read '" + path + "'").c_str(), "r");
    // An empty map makes the caller's comparisons with "size" or "magic" fail, so a codec that
    // could not be started does not pass unnoticed there.
    if (!p) return out;
    char line[512];
    while (std::fgets(line, sizeof line, p)) {
        std::istringstream in(line);
        // A missing word leaves its string empty, so an account line without hex digits is stored
        // as an empty slot.
        std::string key, a, b;
        in >> key >> a >> b;
        // Slot lines carry a number and hex bytes and are stored decoded under a key such as
        // "account 3"; the other lines have a single value, which is kept as text.
        if (key == "account" || key == "password")
            out[key + " " + a] = Unhex(b);
        else
            out[key] = a;
    }
    // EXPECT and not ASSERT: the fatal form returns without a value and does not compile in a
    // function that returns one.
    EXPECT_EQ(pclose(p), 0);
    return out;
}

// The binary mode and the stream buffer iterator keep every byte, zeros and white space included.
// A file that cannot be opened reads as empty.
std::string ReadAll(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

const std::string kDeng = "\xB5\xC7";  // GBK of U+767B

// s must not be longer than n, because the unsigned subtraction would wrap to a huge count. "pw-a"
// padded to 32 gets 28 zero bytes.
std::string Padded(const std::string& s, std::size_t n) { return s + std::string(n - s.size(), '\0'); }

// ---------------------------------------------------------------------------------------------
// Reading: files written by the codec.

struct ReadRow {
    const char* name;
    std::string lines;  // the codec's input; empty: no file at all
    // False both when there is no file and when the file is shorter than 980 bytes; in either case
    // the other results stay at their defaults.
    bool fileRead;
    std::vector<std::u16string> accounts;
    bool remember;
    // The password belonging to the first account, which the loader returns along with the list;
    // it is empty when the file is not remembered.
    std::u16string password;
};

TEST(SavedAccountsRead, FilesOfTheIndependentCodec)
{
    // Exactly the width of an account slot, which leaves no place for a terminating zero: the
    // reader has to stop at the slot's end by itself.
    const std::string full64(64, 'k');
    // Ten account slots of 64 bytes and ten password slots of 32 make 960 bytes; the other 20 of
    // the 980 hold the magic, the remember flag and the reserved part. The rows with 979 and 1000
    // bytes test that size from both sides: a short file is ignored, a longer one is read up to
    // its 980th byte.
    const ReadRow rows[] = {
        {"no file", "", false, {}, false, u""},
        {"remembered",
         "remember 1\naccount 0 " + Hex("demo") + "\npassword 0 " + Hex("demo123") + "\naccount 1 " + Hex("alice") +
             "\npassword 1 " + Hex("pw-a") + "\n",
         true,
         {u"demo", u"alice"},
         true,
         u"demo123"},
        {"not remembered", "remember 0\naccount 0 " + Hex("demo") + "\n", true, {u"demo"}, false, u""},
        {"979 bytes are ignored",
         "remember 1\naccount 0 " + Hex("demo") + "\npassword 0 " + Hex("x") + "\nsize 979\n",
         false,
         {},
         false,
         u""},
        {"of 1000 bytes the first 980 count",
         "remember 1\naccount 0 " + Hex("demo") + "\npassword 0 " + Hex("demo123") + "\nsize 1000\n",
         true,
         {u"demo"},
         true,
         u"demo123"},
        {"another magic is read all the same",
         "magic 58585858\nremember 1\naccount 0 " + Hex("demo") + "\npassword 0 " + Hex("p") + "\n",
         true,
         {u"demo"},
         true,
         u"p"},
        {"the first empty slot ends the list",
         "remember 0\naccount 0 " + Hex("a") + "\naccount 2 " + Hex("c") + "\n",
         true,
         {u"a"},
         false,
         u""},
        {"a full account slot has no terminator and keys with all 64 bytes",
         "remember 1\naccount 0 " + Hex(full64) + "\npassword 0 " + Hex("secret") + "\n",
         true,
         {std::u16string(64, u'k')},
         true,
         u"secret"},
        {"GBK account and password",
         "remember 1\naccount 0 " + Hex(kDeng) + "\npassword 0 " + Hex(kDeng + "1") + "\n",
         true,
         {u"\u767B"},
         true,
         u"\u767B1"},
        {"a full password slot has no terminator",
         "remember 1\naccount 0 " + Hex("demo") + "\npassword 0 " + Hex(std::string(32, 'p')) + "\n",
         true,
         {u"demo"},
         true,
         std::u16string(32, u'p')},
        {"a remembered empty file", "remember 1\n", true, {}, true, u""},
    };
    for (const ReadRow& r : rows) {
        SCOPED_TRACE(r.name);
        TempDir dir;
        const std::string path = SavedAccountsPath(dir.path());
        if (!r.lines.empty()) CodecWrite(path, r.lines);
        SavedAccountsFile image;
        const LoadedAccounts loaded = LoadSavedAccounts(path, image);
        EXPECT_EQ(loaded.fileRead, r.fileRead);
        std::vector<std::u16string> names;
        for (std::size_t i = 0; i < loaded.accounts.size(); ++i) {
            names.push_back(loaded.accounts[i].account);
            // The list ends at the first empty slot and so has no gaps: right after loading, an
            // item's place and its slot are the same number. Later the two can differ, and the
            // slot is what finds the password.
            EXPECT_EQ(loaded.accounts[i].slot, static_cast<int>(i));
        }
        EXPECT_EQ(names, r.accounts);
        EXPECT_EQ(loaded.remember, r.remember);
        EXPECT_EQ(loaded.password, r.password);
    }
}

TEST(SavedAccountsRead, EachItemShowsItsOwnSlotsPassword)
{
    TempDir dir;
    const std::string path = dir / "user.dat";
    CodecWrite(path, "remember 1\naccount 0 " + Hex("demo") + "\npassword 0 " + Hex("demo123") + "\naccount 1 " +
                         Hex("alice") + "\npassword 1 " + Hex("pw-a") + "\n");
    SavedAccountsFile image;
    // Only the image matters here: loading fills it with the passwords in readable form, and
    // SavedPassword then looks them up by slot.
    LoadSavedAccounts(path, image);
    EXPECT_EQ(SavedPassword(image, 0), u"demo123");
    EXPECT_EQ(SavedPassword(image, 1), u"pw-a");
    EXPECT_EQ(SavedPassword(image, 2), u"");
    // Valid slots are 0 to 9. A number on either side of that range gives an empty password, just
    // like the unused slot 2.
    EXPECT_EQ(SavedPassword(image, -1), u"");
    EXPECT_EQ(SavedPassword(image, 10), u"");
}

// ---------------------------------------------------------------------------------------------
// Writing: the codec reads what the client wrote.

struct WriteRow {
    const char* name;
    std::string previous;  // codec lines of the file read at start-up (empty: none)
    std::u16string current;
    bool remember;
    std::u16string password;
    // Written in GBK, the encoding of the file, and not in UTF-8, so that cuts in the middle of a
    // two-byte character show.
    std::vector<std::string> accounts;   // expected slot bytes, in order (rest empty)
    std::vector<std::string> passwords;  // expected password slot bytes (rest zero)
};

// Fills every slot, u0 with p0 up to u9 with p9, so that saving one more account has to push one
// out.
std::string TenAccounts()
{
    std::string lines = "remember 1\n";
    for (int i = 0; i < 10; ++i) {
        lines += "account " + std::to_string(i) + " " + Hex("u" + std::to_string(i)) + "\n";
        lines += "password " + std::to_string(i) + " " + Hex("p" + std::to_string(i)) + "\n";
    }
    return lines;
}

TEST(SavedAccountsWrite, TheIndependentCodecReadsWhatTheClientWrote)
{
    const std::string two = "remember 1\naccount 0 " + Hex("demo") + "\npassword 0 " + Hex("demo123") + "\naccount 1 " +
                            Hex("alice") + "\npassword 1 " + Hex("pw-a") + "\n";
    // The new account takes slot 0 and u0 to u8 move down by one; u9 is dropped, and its password
    // p9 with it.
    std::vector<std::string> tenThenNew = {"new"}, tenPasswords = {"np"};
    for (int i = 0; i < 9; ++i) {
        tenThenNew.push_back("u" + std::to_string(i));
        tenPasswords.push_back("p" + std::to_string(i));
    }
    // Forty characters take 80 bytes in GBK, too many for a slot of 64, which holds exactly 32 of
    // them.
    const std::u16string deng40(40, u'\u767B');
    std::string deng32;
    for (int i = 0; i < 32; ++i) deng32 += kDeng;
    // The odd cuts come from one leading "a". In the account, 1 + 31 * 2 = 63 bytes fit and the
    // 64th stays zero, since half a character must not be stored. In the password, 1 + 15 * 2 = 31
    // of 32 bytes are used. The emoji is a surrogate pair in UTF-16 but becomes a single "?". The
    // first row also shows that spaces around the account are trimmed.
    const WriteRow rows[] = {
        {"first login, remembered", "", u"  demo ", true, u"demo123", {"demo"}, {"demo123"}},
        // Its old slot (the last item) is cleared with its password: nothing is left behind.
        {"an account in the list moves to the front without a duplicate",
         two,
         u"alice",
         true,
         u"new-a",
         {"alice", "demo"},
         {"new-a", "demo123"}},
        {"the last-used account again", two, u"demo", true, u"demo123", {"demo", "alice"}, {"demo123", "pw-a"}},
        {"not remembered: every password slot zero", two, u"alice", false, u"new-a", {"alice", "demo"}, {}},
        {"a new account drops the last of ten", TenAccounts(), u"new", true, u"np", tenThenNew, tenPasswords},
        {"a long GBK account is cut at a character boundary", "", deng40, true, u"x", {deng32}, {"x"}},
        {"an odd-length cut keeps whole characters",
         "",
         u"a" + deng40,
         true,
         u"x",
         {"a" + deng32.substr(0, 62)},
         {"x"}},
        {"a character without a GBK form becomes '?'", "", u"d\U0001F600", true, u"p\U0001F600", {"d?"}, {"p?"}},
        {"a long password is cut to 32 bytes",
         "",
         u"demo",
         true,
         u"0123456789012345678901234567890123456789",
         {"demo"},
         {"01234567890123456789012345678901"}},
        {"a GBK password never ends in half a character",
         "",
         u"demo",
         true,
         u"a" + deng40,
         {"demo"},
         {"a" + deng32.substr(0, 30)}},
    };
    for (const WriteRow& r : rows) {
        SCOPED_TRACE(r.name);
        TempDir dir;
        const std::string path = SavedAccountsPath(dir.path());
        if (!r.previous.empty()) CodecWrite(path, r.previous);
        // Two images with different roles: loadImage keeps what was read at start-up and supplies
        // the passwords of the older accounts, saveImage receives what is written.
        SavedAccountsFile loadImage, saveImage;
        const LoadedAccounts loaded = LoadSavedAccounts(path, loadImage);
        AccountsToSave state;
        state.currentAccount = r.current;
        // Each item brings the slot it was loaded from, and that slot leads to its password in
        // loadImage after the accounts have changed places.
        state.items = loaded.accounts;
        state.remember = r.remember;
        state.password = r.password;
        ASSERT_TRUE(SaveAccounts(path, loadImage, state, saveImage));
        // The image handed back must be the exact content of the file, already enciphered and
        // scrambled, and not a readable copy.
        EXPECT_EQ(ReadAll(path), std::string(reinterpret_cast<const char*>(&saveImage), sizeof saveImage));

        auto got = CodecRead(path);
        EXPECT_EQ(got["size"], "980");
        EXPECT_EQ(got["magic"], "4d4f434d");
        EXPECT_EQ(got["remember"], r.remember ? "1" : "0");
        EXPECT_EQ(got["reserved"], std::string(24, '0'));
        // All ten slots are checked, not just the expected ones, so an account or password left
        // over from the previous file is found.
        for (int i = 0; i < kSavedAccountSlots; ++i) {
            const std::string account = i < static_cast<int>(r.accounts.size()) ? r.accounts[i] : "";
            const std::string password = i < static_cast<int>(r.passwords.size()) ? r.passwords[i] : "";
            EXPECT_EQ(got["account " + std::to_string(i)], account) << i;
            // The codec returns all 32 bytes, so the bytes after the password's end have to be
            // zero as well.
            EXPECT_EQ(got["password " + std::to_string(i)], Padded(password, 32)) << i;
        }
    }
}

TEST(SavedAccountsWrite, ByteForByteTheCodecsEncoding)
{
    TempDir dir;
    // The order of the slots is the one that BuildSaveImage should reach: the current account
    // first, then the single item.
    CodecWrite(dir / "expected", "remember 1\naccount 0 " + Hex("demo") + "\npassword 0 " + Hex("demo123") +
                                     "\naccount 1 " + Hex(kDeng) + "\npassword 1 " + Hex("pw") + "\n");
    SavedAccountsFile loadImage{};
    // Passwords in a load image are plain bytes. The image starts zeroed, so two copied bytes are
    // enough and the rest of the slot ends the text.
    std::memcpy(loadImage.passwords[3], "pw", 2);
    AccountsToSave state;
    state.currentAccount = u"demo";
    // The item comes from slot 3 but is written to slot 1. Were the password taken by the item's
    // place in the list, it would be missing from the result.
    state.items = {{u"\u767B", 3}};
    state.remember = true;
    state.password = u"demo123";
    const SavedAccountsFile image = BuildSaveImage(loadImage, state);
    // Compared as hex, so that a failure prints readable digits in place of binary data.
    EXPECT_EQ(Hex(std::string(reinterpret_cast<const char*>(&image), sizeof image)), Hex(ReadAll(dir / "expected")));
}

TEST(SavedAccountsWrite, AnItemWithoutAValidSlotKeepsNoPassword)
{
    SavedAccountsFile loadImage{};
    // No slot is zero to begin with, so a password copied from any slot by mistake shows up in the
    // checks below.
    std::memset(loadImage.passwords, 'z', sizeof loadImage.passwords);
    AccountsToSave state;
    state.currentAccount = u"demo";
    // "demo" takes slot 0, "a" slot 1 and "b" slot 2. Slots -1 and 10 lie just outside 0 to 9, so
    // neither item has a password to bring. "c" has a valid slot but stands after the empty item
    // and is never written.
    state.items = {{u"a", -1}, {u"b", 10}, {u"", 0}, {u"c", 0}};  // the empty item ends the walk
    state.remember = true;
    state.password = u"pw";
    SavedAccountsFile image = BuildSaveImage(loadImage, state);
    // Scrambling is its own inverse, so a second pass brings back the unscrambled image. It has to
    // come before the deciphering, which works on the unscrambled bytes.
    ScrambleSavedAccounts(image);
    for (int i = 1; i <= 2; ++i) DecipherPasswordSlot(image, i);
    EXPECT_EQ(AccountSlotBytes(image, 1), "a");
    EXPECT_EQ(AccountSlotBytes(image, 2), "b");
    EXPECT_EQ(AccountSlotBytes(image, 3), "");
    // The length is given because the slot is compared as 32 raw bytes; a plain C string would
    // stop at the first zero and hide anything behind it.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(image.passwords[1]), 32), std::string(32, '\0'));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(image.passwords[2]), 32), std::string(32, '\0'));
}

TEST(SavedAccountsWrite, RoundTripThroughTheClientAlone)
{
    TempDir dir;
    // The folder is given with a trailing slash here and without one in the other tests; both must
    // lead to the same path, with no doubled slash.
    const std::string path = SavedAccountsPath(dir.path() + "/");
    EXPECT_EQ(path, dir / "user.dat");
    // A zeroed load image stands for a first start with no file: there are no older passwords to
    // carry over.
    SavedAccountsFile loadImage{}, saveImage;
    AccountsToSave state{u"demo", {}, true, u"\u767B\u5F55"};
    ASSERT_TRUE(SaveAccounts(path, loadImage, state, saveImage));
    const LoadedAccounts loaded = LoadSavedAccounts(path, loadImage);
    ASSERT_EQ(loaded.accounts.size(), 1u);
    EXPECT_EQ(loaded.accounts[0].account, u"demo");
    EXPECT_TRUE(loaded.remember);
    EXPECT_EQ(loaded.password, u"\u767B\u5F55");
}

// ---------------------------------------------------------------------------------------------
// The file itself.

TEST(SavedAccountsFileOnDisk, ReplacedWholeWithOwnerOnlyAccess)
{
    TempDir dir;
    const std::string path = dir / "user.dat";
    {
        // The old file has the right size but other content and wider access, so neither can pass
        // for the new one. The inner block closes the stream, and so writes the bytes out, before
        // the mode is changed and the file replaced.
        std::ofstream f(path, std::ios::binary);
        f << std::string(980, 'x');
    }
    ::chmod(path.c_str(), 0644);
    SavedAccountsFile loadImage{}, saveImage;
    ASSERT_TRUE(SaveAccounts(path, loadImage, AccountsToSave{u"demo", {}, true, u"demo123"}, saveImage));
    struct stat st { };
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // The mask removes the file type and keeps the permission bits. The result must be 0600
    // although the old file had 0644: the old mode is not carried over.
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(st.st_size, 980);
    int entries = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
        (void)e;
        ++entries;
    }
    EXPECT_EQ(entries, 1) << "no temporary file left behind";
}

TEST(SavedAccountsFileOnDisk, AFailedWriteLeavesTheOldFileAlone)
{
    TempDir dir;
    SavedAccountsFile loadImage{}, saveImage;
    // The parent folder does not exist, so nothing can be created there, and the save must report
    // this by its result.
    EXPECT_FALSE(SaveAccounts(dir / "missing/user.dat", loadImage, AccountsToSave{u"demo", {}, false, u""}, saveImage));
    // A folder in the file's place cannot be replaced.
    std::filesystem::create_directory(dir / "user.dat");
    EXPECT_FALSE(SaveAccounts(dir / "user.dat", loadImage, AccountsToSave{u"demo", {}, false, u""}, saveImage));
    EXPECT_TRUE(std::filesystem::is_directory(dir / "user.dat"));
}

TEST(SavedAccountsFileOnDisk, ScramblingTouchesEveryWordButTheMagic)
{
    // An all-zero image makes the scrambling pattern itself visible: whatever stands in a word
    // afterwards was put there by the call.
    SavedAccountsFile image{};
    ScrambleSavedAccounts(image);
    const auto* b = reinterpret_cast<const unsigned char*>(&image);
    // The four bytes joined by OR are zero only if each of them is, so one check covers the whole
    // magic.
    EXPECT_EQ(b[0] | b[1] | b[2] | b[3], 0);
    // Runs over the 244 words from offset 4 to 976. The size, 980, is a multiple of four, so off +
    // 3 reaches 979 at most and stays inside the image. The fatal checks stop at the first wrong
    // word instead of reporting each one.
    for (std::size_t off = 4; off < sizeof image; off += 4) {
        ASSERT_EQ(b[off], 0xC4) << off;
        ASSERT_EQ(b[off + 1], 0x91) << off;
        ASSERT_EQ(b[off + 2], 0x6F) << off;
        ASSERT_EQ(b[off + 3], 0x3E) << off;
    }
}

}  // namespace
