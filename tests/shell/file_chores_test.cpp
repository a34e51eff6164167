// The application's file chores on real files in a module folder of their own, with the process
// clock swapped for a manual one: the setup file's retirement, the updater swap and the video
// bitmaps, "usersetting.ini" in UTF-16LE, the age notice switch and the temporary files.
#include "platform/base/clock.h"
#include "platform/base/files.h"
#include "platform/base/ini.h"
#include "platform/base/sys_error.h"
#include "platform/base/text.h"
#include "platform/ui/msgbox.h"
#include "shell/orma_app.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// A module folder of the test's own, removed afterwards.
class ModuleFolder {
public:
    // mkdtemp overwrites the X's in place, so the template is a writable array and not a pointer
    // to a literal. The module folder is one setting for the whole process: when two of these
    // objects live at once, the one built last decides where the application looks.
    ModuleFolder()
    {
        char tmpl[] = "/tmp/orma-chores-XXXXXX";
        if (char* p = ::mkdtemp(tmpl)) m_path = p;
        plat::SetModuleFolder(m_path);
    }
    ~ModuleFolder()
    {
        // The setting is cleared first, so that it never names a deleted folder. The error_code
        // overload keeps remove_all from throwing file system errors out of a destructor.
        plat::SetModuleFolder("");
        std::error_code ec;
        fs::remove_all(m_path, ec);
    }
    std::string operator/(const std::string& name) const { return m_path + "/" + name; }
    const std::string& path() const { return m_path; }

private:
    std::string m_path;
};

// Missing parent folders are created, so nested names need no preparation. Binary mode keeps line
// ends and raw bytes as given, and the temporary stream closes at the end of its statement, so the
// file is complete on return.
void Write(const std::string& path, const std::string& bytes)
{
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// A missing file reads as an empty string instead of failing; the tests use that to compare
// contents without checking for existence first.
std::string Read(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::u16string Ini(const std::string& file) { return plat::Utf8ToUtf16(file); }

// The default text "<absent>" tells a missing key from one with an empty value, which comes back
// as an empty string.
std::optional<std::u16string> Key(const ModuleFolder& m, const char16_t* key)
{
    char16_t buffer[300] = {};
    GetPrivateProfileStringW(u"ROOMFONT", key, u"<absent>", buffer, 300, Ini(m / "usersetting.ini").c_str());
    if (std::u16string(buffer) == u"<absent>") return std::nullopt;
    return std::u16string(buffer);
}

void SetKey(const ModuleFolder& m, const char16_t* key, const char16_t* value)
{
    WritePrivateProfileStringW(u"ROOMFONT", key, value, Ini(m / "usersetting.ini").c_str());
}

// SSTM holds seconds, as this does, while the manual clock below is set in milliseconds, hence the
// factor of 1000 there.
constexpr std::int64_t kNow = 1700000000;  // seconds since 1970 on the test's clock

TEST(FileChoresTest, RetireSetupInfo)
{
    struct Case {
        const char* name;
        const char16_t* rss;  // null: absent
        // The offset is subtracted from kNow: 5 stores 1699999995, and -1000000 stores 1701000000,
        // a time still to come.
        std::int64_t sstm;    // 0: absent; otherwise seconds before now (negative: after)
        bool kept;
        const char16_t* rssAfter;
        std::optional<std::u16string> sstmAfter;
    };
    const auto secs = [](std::int64_t s) { return plat::Utf8ToUtf16(std::to_string(s)); };
    // The waiting time is inclusive. At 432000 s, exactly five days, the file stays and SSTM is
    // unchanged; one second more deletes it and sets RSS to 2. SSTM is written only when it is
    // absent and RSS is neither 1 nor 2, and a deletion leaves it in place.
    const Case cases[] = {
        {"RSS 1 deletes at once", u"1", 0, false, u"2", std::nullopt},
        {"RSS 1 deletes whatever SSTM holds", u"1", 5, false, u"2", secs(kNow - 5)},
        {"RSS 2 stops", u"2", 0, true, u"2", std::nullopt},
        {"neither writes SSTM", nullptr, 0, true, nullptr, secs(kNow)},
        {"another RSS counts as neither", u"7", 0, true, u"7", secs(kNow)},
        {"432000 s later kept", nullptr, 432000, true, nullptr, secs(kNow - 432000)},
        {"432001 s later deleted", nullptr, 432001, false, u"2", secs(kNow - 432001)},
        {"a clock set back never deletes", nullptr, -1000000, true, nullptr, secs(kNow + 1000000)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Declared before the ScopedClock that refers to it, so it is destroyed after it.
        plat::ManualClock clock(1000000, kNow * 1000);
        plat::ScopedClock use(clock);
        ModuleFolder m;
        Write(m / "SetupInfo.ini", "[Setup]\r\nx=1\r\n");
        // Keys meant to be absent are not written at all, since an empty value or a 0 would be a
        // different case.
        if (c.rss) SetKey(m, u"RSS", c.rss);
        if (c.sstm != 0) SetKey(m, u"SSTM", secs(kNow - c.sstm).c_str());
        COrmaApp::RetireSetupInfo();
        EXPECT_EQ(fs::exists(m / "SetupInfo.ini"), c.kept);
        // A u16string must not be built from a null pointer, so null is turned into nullopt first.
        EXPECT_EQ(Key(m, u"RSS"), c.rssAfter ? std::optional<std::u16string>(c.rssAfter) : std::nullopt);
        EXPECT_EQ(Key(m, u"SSTM"), c.sstmAfter);
    }
}

// No SetupInfo.ini is created here. RSS still moves from 1 to 2, so the chore counts as done and
// is not tried again at each start.
TEST(FileChoresTest, RetireSetupInfoMissingFileIsNoError)
{
    ModuleFolder m;
    SetKey(m, u"RSS", u"1");
    COrmaApp::RetireSetupInfo();
    EXPECT_EQ(Key(m, u"RSS"), std::u16string(u"2"));
}

TEST(FileChoresTest, MoveUpdatedFiles)
{
    struct Case {
        const char* name;
        // updaterIsFolder only has an effect together with updater.
        bool oldUpdater, updater, updaterIsFolder, newUpdater, bitmapH, bitmapN;
    };
    const Case cases[] = {
        {"an old updater is deleted", true, true, false, false, false, false},
        {"a new updater is swapped in", false, true, false, true, false, false},
        {"a new updater without an old one", false, false, false, true, false, false},
        {"an updater that cannot be deleted becomes the old one", false, true, true, true, false, false},
        {"both video bitmaps move", false, false, false, false, true, true},
        {"one video bitmap alone moves nothing", false, false, false, false, true, false},
        {"the other one alone neither", false, false, false, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ModuleFolder m;
        if (c.oldUpdater) Write(m / "OMupdate_old.exe", "old");
        if (c.updater && c.updaterIsFolder) {
            // A folder that is not empty can't be deleted as a file can, which forces the path
            // where the current updater is renamed to the old name to make room for the new one.
            fs::create_directories(m / "OMupdate.exe/inside");
        } else if (c.updater) {
            Write(m / "OMupdate.exe", "current");
        }
        if (c.newUpdater) Write(m / "OMupdate_new.exe", "new");
        if (c.bitmapH) Write(m / "resource/image/IDW_WND_VIDEO_H.bmp", "H");
        if (c.bitmapN) Write(m / "resource/image/IDW_WND_VIDEO_N.bmp", "N");
        Write(m / "Skins/Orma/IDW_WND_VIDEO_H.bmp", "old H");  // replaced when the pair moves
        COrmaApp::MoveUpdatedFiles();

        if (c.updaterIsFolder) {
            // The folder inside shows that the whole tree was renamed and not recreated. The
            // second call finds no new updater any more, so the one just swapped in must survive
            // it, as the checks below confirm.
            EXPECT_TRUE(fs::is_directory(m / "OMupdate_old.exe/inside"));
            // The next start removes what was moved aside.
            COrmaApp::MoveUpdatedFiles();
        }
        // symlink_status looks at the name itself; a plain exists would follow a link and report a
        // dangling one as gone.
        EXPECT_FALSE(fs::exists(fs::symlink_status(m / "OMupdate_old.exe")));
        if (c.newUpdater) {
            EXPECT_EQ(Read(m / "OMupdate.exe"), "new");
            EXPECT_FALSE(fs::exists(m / "OMupdate_new.exe"));
        } else if (c.updater) {
            EXPECT_EQ(Read(m / "OMupdate.exe"), "current");
        }
        // The bitmaps move as a pair or not at all. With H alone, the skin keeps "old H", no N
        // appears there, and the H source stays where it was.
        const bool pair = c.bitmapH && c.bitmapN;
        EXPECT_EQ(Read(m / "Skins/Orma/IDW_WND_VIDEO_H.bmp"), pair ? "H" : "old H");
        EXPECT_EQ(fs::exists(m / "Skins/Orma/IDW_WND_VIDEO_N.bmp"), pair);
        EXPECT_EQ(fs::exists(m / "resource/image/IDW_WND_VIDEO_H.bmp"), c.bitmapH && !pair);
        EXPECT_EQ(fs::exists(m / "resource/image/IDW_WND_VIDEO_N.bmp"), c.bitmapN && !pair);
    }
}

// What an earlier start moved aside is removed at the next start whatever it is; a link goes
// without what it points at.
TEST(FileChoresTest, TheOldUpdaterGoesWhateverItIs)
{
    const char* const kinds[] = {"a plain file", "a folder with files in it", "a link to a folder elsewhere"};
    for (const char* kind : kinds) {
        SCOPED_TRACE(kind);
        ModuleFolder m;
        ModuleFolder elsewhere;
        const std::string old = m / "OMupdate_old.exe";
        // Comparing pointers is enough, because kind is copied from an element of the same array.
        if (kind == kinds[0]) Write(old, "old");
        if (kind == kinds[1]) {
            Write(old + "/inside/OMupdate.exe", "locked");
            Write(old + "/readme.txt", "x");
        }
        if (kind == kinds[2]) {
            Write(elsewhere / "keep.txt", "kept");
            fs::create_directory_symlink(elsewhere.path(), old);
        }
        // Building elsewhere redirected the module folder to itself, so it has to be pointed back
        // at m before the call.
        plat::SetModuleFolder(m.path());
        COrmaApp::MoveUpdatedFiles();
        EXPECT_FALSE(fs::exists(fs::symlink_status(old)));
        // Only the link case writes keep.txt; for the others Read finds no file and returns an
        // empty string.
        EXPECT_EQ(Read(elsewhere / "keep.txt"), kind == kinds[2] ? "kept" : "");
    }
}

// UTF-16LE bytes of a text, after the mark.
std::string Utf16Le(const std::u16string& text)
{
    std::string out = "\xFF\xFE";
    for (char16_t ch : text) {
        // Low byte first: "中", U+4E2D, becomes 2D 4E.
        out.push_back(static_cast<char>(ch & 0xFF));
        out.push_back(static_cast<char>(ch >> 8));
    }
    return out;
}

TEST(FileChoresTest, ConvertUserSettingToUnicode)
{
    // GBK bytes with a two-byte character whose halves lie on either side of byte 1000: 999
    // bytes of an ASCII line, then "中" (D6 D0), then "文" (CE C4) and more ASCII.
    std::string filler = "[ROOMFONT]\r\nNoRemind=1\r\nText=";
    // Padding to 999 bytes fills offsets 0 to 998, so D6 lands at offset 999 and D0 at 1000. A
    // conversion that cut its input after 1000 bytes would split the character and fail the
    // comparison.
    filler += std::string(999 - filler.size(), 'a');
    ASSERT_EQ(filler.size(), 999u);
    const std::string gbk = filler + "\xD6\xD0\xCE\xC4" + "tail\r\n";
    const std::u16string text = plat::Utf8ToUtf16(filler) + u"中文" + u"tail\r\n";
    ASSERT_GT(gbk.size(), 1000u);

    ModuleFolder m;
    Write(m / "usersetting.ini", gbk);
    EXPECT_EQ(COrmaApp::ConvertUserSettingToUnicode(), 0u);
    EXPECT_EQ(Read(m / "usersetting.ini"), Utf16Le(text));
    // The converted copy is built under this name and must not remain after success.
    EXPECT_FALSE(fs::exists(m / "usersetting.ini.tmp"));
    // The profile functions read it as Unicode now.
    EXPECT_EQ(Key(m, u"NoRemind"), std::u16string(u"1"));

    // A marked file is left as it is, byte for byte.
    const std::string marked = Utf16Le(u"[ROOMFONT]\r\nRSS=2\r\n") + std::string("\x00", 1);
    // The lone zero at the end makes the byte count odd, so a rewrite in whole UTF-16 units would
    // show. Its length is passed explicitly because a plain literal would end at the zero.
    Write(m / "usersetting.ini", marked);
    EXPECT_EQ(COrmaApp::ConvertUserSettingToUnicode(), 0u);
    EXPECT_EQ(Read(m / "usersetting.ini"), marked);

    // A missing file comes back holding the mark alone.
    fs::remove(m / "usersetting.ini");
    EXPECT_EQ(COrmaApp::ConvertUserSettingToUnicode(), 0u);
    EXPECT_EQ(Read(m / "usersetting.ini"), "\xFF\xFE");
}

TEST(FileChoresTest, AConversionThatCannotWriteReportsItAndLosesNothing)
{
    ModuleFolder m;
    Write(m / "usersetting.ini", "[ROOMFONT]\r\n");
    // A folder where the converted copy would go.
    fs::create_directories(m / "usersetting.ini.tmp");
    const DWORD code = COrmaApp::ConvertUserSettingToUnicode();
    // Opening a folder for writing fails with EISDIR, which the call returns as a system error
    // code.
    EXPECT_EQ(code, plat::SystemErrorFromErrno(EISDIR));
    // Zero means success, so an errno mapped to zero would hide the failure.
    EXPECT_NE(code, 0u);
    // The original is intact because the converted text goes to the .tmp name first.
    EXPECT_EQ(Read(m / "usersetting.ini"), "[ROOMFONT]\r\n");
}

TEST(FileChoresTest, ShouldShowMinorNotice)
{
    struct Case {
        const char16_t* noRemind;  // null: absent
        bool show;
    };
    // Only values above zero silence the notice: 5 does so like 1, while -1 shows it just as 0 and
    // a missing key do.
    for (const Case& c :
         {Case{u"1", false}, Case{u"5", false}, Case{u"0", true}, Case{nullptr, true}, Case{u"-1", true}}) {
        SCOPED_TRACE(c.noRemind ? plat::Utf16ToUtf8(c.noRemind) : "absent");
        ModuleFolder m;
        if (c.noRemind) SetKey(m, u"NoRemind", c.noRemind);
        EXPECT_EQ(COrmaApp::ShouldShowMinorNotice(), c.show);
    }
}

TEST(FileChoresTest, DeleteTempFilesOnlyInThePrivateFolder)
{
    ModuleFolder m;
    // The private folder lies under the runtime folder the environment names.
    const std::string runtime = m / "runtime";
    fs::create_directories(runtime);
    ::chmod(runtime.c_str(), 0700);
    const char* before = std::getenv("XDG_RUNTIME_DIR");
    // Copied at once, because setenv may invalidate the pointer getenv returned. Afterwards the
    // pointer serves only to tell whether the variable was set.
    const std::string saved = before ? before : "";
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    const std::string priv = runtime + "/orma";
    fs::create_directories(priv);
    ::chmod(priv.c_str(), 0700);

    struct Case {
        const char* name;
        bool folder;
        bool deleted;
    };
    // The names pin down the match: "bo" in lower case, then an ending "tmp" in any case, with or
    // without a dot before it. ABO.tmp fails on the first part and abotmpx on the second; a
    // leading dot or being a folder also spares an entry.
    const Case cases[] = {
        {"abo.tmp", false, true},  {"xbo-TMP", false, true}, {"bo.Tmp", false, true},
        {"ABO.tmp", false, false}, {"bo.txt", false, false}, {"tmp", false, false},
        {".bo.tmp", false, false}, {"bo.tmp", true, false},  {"abotmpx", false, false},
    };
    for (const Case& c : cases) {
        if (c.folder) {
            fs::create_directories(priv + "/" + c.name);
        } else {
            Write(priv + "/" + c.name, "x");
        }
    }
    // The same name in the shared temporary folder belongs to someone else.
    const std::string shared = m / "shared";
    Write(shared + "/abo.tmp", "x");

    int boxes = 0;
    // The hook answers in place of a real box and counts the calls. It captures locals by
    // reference, so it must be removed before they go out of scope.
    plat::ui::SetMessageBoxHook([&](const plat::ui::MessageBoxCall&) { return ++boxes, IDOK; });
    COrmaApp::DeleteTempFiles();
    for (const Case& c : cases) EXPECT_EQ(fs::exists(priv + "/" + c.name), !c.deleted) << c.name;
    EXPECT_TRUE(fs::exists(shared + "/abo.tmp"));
    EXPECT_EQ(boxes, 0);

    // Without a private folder (links in the place of both candidates) nothing is deleted and
    // the member is told.
    fs::remove_all(priv);
    // The link leads to a real folder whose abo.tmp matches the pattern, so that file's survival
    // shows the link was not followed.
    fs::create_symlink(shared, priv);
    const char* tmpBefore = std::getenv("TMPDIR");
    const std::string savedTmp = tmpBefore ? tmpBefore : "";
    const std::string tmpBase = m / "tmpbase";
    fs::create_directories(tmpBase);
    // The fallback candidate is named after the effective user id under TMPDIR. It has to be a
    // link as well, or the call would find a usable private folder there.
    fs::create_symlink(shared, tmpBase + "/orma-" + std::to_string(::geteuid()));
    ::setenv("TMPDIR", tmpBase.c_str(), 1);
    std::u16string caption;
    plat::ui::SetMessageBoxHook([&](const plat::ui::MessageBoxCall& call) {
        caption = call.caption;
        return ++boxes, IDOK;
    });
    COrmaApp::DeleteTempFiles();
    // The count was still 0 after the first run, so this one box comes from the refusal.
    EXPECT_EQ(boxes, 1);
    EXPECT_EQ(caption, u"msg error");
    EXPECT_TRUE(fs::exists(shared + "/abo.tmp"));
    plat::ui::SetMessageBoxHook(nullptr);

    // A variable that was unset before is unset again, not left empty, so later tests in the
    // process see the same environment.
    if (tmpBefore) {
        ::setenv("TMPDIR", savedTmp.c_str(), 1);
    } else {
        ::unsetenv("TMPDIR");
    }
    if (before) {
        ::setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
    } else {
        ::unsetenv("XDG_RUNTIME_DIR");
    }
}

}  // namespace
