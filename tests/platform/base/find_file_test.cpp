// Folder listings the Windows way and the texts of system error codes, against the standard
// library's own listing and strerror.
#include "temp_dir.h"

#include "platform/base/find_file.h"
#include "platform/base/sync.h"
#include "platform/base/sys_error.h"
#include "platform/base/text.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <map>
#include <string>

namespace {

using platform_test::TempDir;

// The stream closes at the end of the statement, so the file is complete before a test lists it or
// changes its mode.
void Touch(const std::string& path, const std::string& body = "x") { std::ofstream(path) << body; }

// Every name the pattern lists, with its attributes.
std::map<std::string, DWORD> List(const std::string& pattern, DWORD* endError = nullptr)
{
    // A map gives a sorted result whatever order the folder is read in, so tests can compare it
    // directly.
    std::map<std::string, DWORD> out;
    WIN32_FIND_DATAW entry{};
    HANDLE h = FindFirstFileW(plat::Utf8ToUtf16(pattern).c_str(), &entry);
    if (h == INVALID_HANDLE_VALUE) {
        // No handle was opened, so there is nothing to close, and the code tells why the search
        // failed.
        if (endError) *endError = GetLastError();
        return out;
    }
    do {
        out[plat::Utf16ToUtf8(entry.cFileName)] = entry.dwFileAttributes;
    } while (FindNextFileW(h, &entry));
    // Read before FindClose, since a later call may change the last error. It holds the reason why
    // the loop ended.
    if (endError) *endError = GetLastError();
    EXPECT_TRUE(FindClose(h));
    return out;
}

// On Windows "*.*" matches every name, even one without a dot such as "noext". An entry with no
// special attribute reports NORMAL; otherwise NORMAL is absent and the specific attribute stands
// alone.
TEST(FindFileTest, StarDotStarListsEveryEntryWithItsAttributes)
{
    TempDir dir;
    Touch(dir / "plain.txt");
    Touch(dir / "noext");
    Touch(dir / ".hidden");
    Touch(dir / "locked.dat");
    ::chmod((dir / "locked.dat").c_str(), 0444);
    ::mkdir((dir / "sub").c_str(), 0700);
    DWORD end = 0;
    const auto names = List(dir.path() + "/*.*", &end);
    EXPECT_EQ(end, ERROR_NO_MORE_FILES);
    ASSERT_EQ(names.size(), 7u);  // the five, "." and ".."
    EXPECT_EQ(names.at("plain.txt"), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(names.at("noext"), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(names.at(".hidden"), FILE_ATTRIBUTE_HIDDEN);
    EXPECT_EQ(names.at("locked.dat"), FILE_ATTRIBUTE_READONLY);
    EXPECT_EQ(names.at("sub"), FILE_ATTRIBUTE_DIRECTORY);
    // The two folder entries start with a dot like ".hidden" does, but must not be marked hidden.
    EXPECT_EQ(names.at("."), FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_EQ(names.at(".."), FILE_ATTRIBUTE_DIRECTORY);
    for (const auto& [name, attributes] : names) {
        EXPECT_EQ(attributes & (FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_TEMPORARY), 0u) << name;
    }
}

TEST(FindFileTest, PatternsMatchWithoutCaseAndBackslashesSeparate)
{
    TempDir dir;
    for (const char* n : {"boxTMP", "abc.tmp", "Report.TXT", "a.b.c", "tmp"}) Touch(dir / n);
    struct Case {
        const char* pattern;
        std::vector<std::string> names;
    };
    // The bare name "tmp" shows that a star may match nothing, "?" stands for one character, and a
    // pattern without wildcards finds its file in any case. Expected names stand in byte order, as
    // List returns them.
    const Case cases[] = {
        {"*tmp", {"abc.tmp", "boxTMP", "tmp"}},
        {"*.txt", {"Report.TXT"}},
        {"?.b.*", {"a.b.c"}},
        {"report.txt", {"Report.TXT"}},
        {"*.zzz", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        DWORD end = 0;
        // The folder is given the Windows way, with a backslash before the pattern.
        const auto names = List(dir.path() + "\\" + c.pattern, &end);
        std::vector<std::string> got;
        for (const auto& [name, attributes] : names) got.push_back(name);
        EXPECT_EQ(got, c.names);
        // With no match the first call itself fails with FILE_NOT_FOUND. After at least one match
        // the listing runs out with NO_MORE_FILES.
        EXPECT_EQ(end, c.names.empty() ? ERROR_FILE_NOT_FOUND : ERROR_NO_MORE_FILES);
    }
}

TEST(FindFileTest, AMissingFolderAndBadHandlesFail)
{
    TempDir dir;
    WIN32_FIND_DATAW entry{};
    EXPECT_EQ(FindFirstFileW(plat::Utf8ToUtf16(dir / "gone/*.*").c_str(), &entry), INVALID_HANDLE_VALUE);
    // A missing folder is told apart from a folder without matches, which gives FILE_NOT_FOUND.
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
    EXPECT_EQ(FindFirstFileW(nullptr, &entry), INVALID_HANDLE_VALUE);
    EXPECT_FALSE(FindNextFileW(INVALID_HANDLE_VALUE, &entry));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_FALSE(FindClose(INVALID_HANDLE_VALUE));
}

TEST(SysErrorTest, CodesComeFromErrnoAndTextsFromStrerror)
{
    struct Case {
        int err;
        DWORD code;
    };
    // Each value goes from errno to a system code and from that code to a text, which must equal
    // the strerror text of the errno it began with.
    for (const Case& c : {Case{ENOENT, 2}, Case{EACCES, 5}, Case{EEXIST, 80}, Case{ENOSPC, 112}, Case{EXDEV, 17}}) {
        EXPECT_EQ(plat::SystemErrorFromErrno(c.err), c.code);
        char16_t buffer[256] = {};
        const DWORD n = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, c.code, 0,
                                       buffer, 256, nullptr);
        // The returned length leaves out the final zero, so it gives the exact string.
        EXPECT_EQ(plat::Utf16ToUtf8(std::u16string(buffer, n)), std::strerror(c.err));
    }
    // A value with no Windows number keeps its own text.
    const DWORD odd = plat::SystemErrorFromErrno(ENOTCONN);
    // With ALLOCATE_BUFFER the buffer argument is really the address of this pointer, which is why
    // it is cast below. The caller owns the result and frees it with LocalFree.
    char16_t* allocated = nullptr;
    const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM, nullptr, odd, 0,
                                   reinterpret_cast<char16_t*>(&allocated), 0, nullptr);
    ASSERT_NE(allocated, nullptr);
    EXPECT_EQ(plat::Utf16ToUtf8(std::u16string(allocated, n)), std::strerror(ENOTCONN));
    LocalFree(allocated);
    // The end of a listing, an unknown code, a buffer that is too small.
    char16_t small[5] = {};
    // The size 5 includes the final zero, so four characters of the message fit and 4 is returned.
    EXPECT_EQ(FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, ERROR_NO_MORE_FILES, 0, small, 5, nullptr), 4u);
    EXPECT_EQ(std::u16string(small), u"Ther");
    char16_t text[64] = {};
    FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, 4242, 0, text, 64, nullptr);
    EXPECT_EQ(std::u16string(text), u"Unknown error 4242");
    // Without a flag naming a source for the text the call fails and returns 0.
    EXPECT_EQ(FormatMessageW(0, nullptr, 2, 0, text, 64, nullptr), 0u);
}

TEST(SysErrorTest, TheErrorModeIsKept)
{
    const UINT before = SetErrorMode(SEM_NOGPFAULTERRORBOX);
    // Each call returns the mode it replaces, so this one both checks the mode set above and puts
    // the old one back.
    EXPECT_EQ(SetErrorMode(before), SEM_NOGPFAULTERRORBOX);
}

TEST(SyncTest, ACriticalSectionHolderInitialisesOnceAndDeletesWhileInitialised)
{
    CRITICAL_SECTION cs;
    {
        plat::CriticalSectionHolder holder(cs);
        EXPECT_TRUE(holder.Initialised());
        // Declared after the holder, so it is destroyed first and the section is left before the
        // holder lets go of it.
        plat::CritLock lock(holder.Section());
        // The same thread already holds the section through the lock, so this entry is a nested
        // one and needs its own leave.
        EXPECT_TRUE(TryEnterCriticalSection(&cs));  // recursive, as the program's sections are
        LeaveCriticalSection(&cs);
    }
    EXPECT_TRUE(TryEnterCriticalSection(&cs));
    LeaveCriticalSection(&cs);
}

}  // namespace
