// File and memory streams of the image library.
#include "gifimage/czfile.h"

#include "platform/base/text.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <unistd.h>

namespace {

// The using-declarations make Alloc callable from the tests and take over the constructors. Growth
// can then be asked for with an exact size, without writing that many bytes first.
class GrowableMemFile : public CzMemFile {
public:
    using CzMemFile::Alloc;
    using CzMemFile::CzMemFile;
};

// mkdtemp replaces the X characters in place, so the template must be a writable array and not a
// literal. An empty result means failure, and the caller removes the folder.
std::string TempDir()
{
    char tmpl[] = "/tmp/czfile_test_XXXXXX";
    const char* d = mkdtemp(tmpl);
    return d ? d : "";
}

}  // namespace

TEST(CzMemFile, GrowthGoesToTheNext64KBlockStrictlyAbove)
{
    // The capacity is (need / 65536 + 1) * 65536. A need of 65535 fits the first block, but
    // exactly 65536 already takes two, so there is room left over after every growth.
    struct {
        std::size_t need;
        long capacity;
    } table[] = {{1, 65536}, {65535, 65536}, {65536, 131072}, {70000, 131072}, {131072, 196608}};
    for (auto& row : table) {
        unsigned char caller[4] = {1, 2, 3, 4};
        GrowableMemFile f(caller, 0);
        ASSERT_TRUE(f.Alloc(row.need)) << row.need;
        EXPECT_EQ(f.Capacity(), row.capacity) << row.need;
        EXPECT_TRUE(f.OwnsBuffer());
    }
}

TEST(CzMemFile, GrowingOverACallersBufferCopiesIntoOwnMemory)
{
    unsigned char caller[4] = {'a', 'b', 'c', 'd'};
    {
        CzMemFile f(caller, 4);
        // A new file starts at position 0, so without this step the write would overwrite abcd.
        // From the end, 4 more bytes do not fit the caller's array of 4, and the file has to
        // change to memory of its own.
        ASSERT_TRUE(f.Seek(0, SEEK_END));
        const char more[] = "efgh";
        EXPECT_EQ(f.Write(more, 1, 4), 4u);
        EXPECT_NE(f.GetBuffer(), caller);
        EXPECT_TRUE(f.OwnsBuffer());
        EXPECT_EQ(f.Size(), 8);
        EXPECT_EQ(std::memcmp(f.GetBuffer(), "abcdefgh", 8), 0);
    }  // frees its own copy, never the caller's array
    EXPECT_EQ(std::memcmp(caller, "abcd", 4), 0);
}

TEST(CzMemFile, ReadReturnsWholeItemsAndAdvancesByTheBytesCopied)
{
    unsigned char data[20];
    for (int i = 0; i < 20; ++i) data[i] = static_cast<unsigned char>(i);
    CzMemFile f(data, 20);
    ASSERT_TRUE(f.Seek(10, SEEK_SET));
    unsigned char out[12] = {};
    EXPECT_EQ(f.Read(out, 4, 3), 2u);  // 10 bytes left: two whole items of 4
    // The position moves by the 10 bytes really copied, not by the 8 that make up whole items. The
    // two odd bytes are in out as well, hence 19 in out[9], and the next read does not deliver
    // them again.
    EXPECT_EQ(f.Tell(), 20);
    EXPECT_EQ(out[9], 19);
    EXPECT_TRUE(f.Eof());
    EXPECT_EQ(f.Read(out, 1, 1), 0u);
    EXPECT_EQ(f.Read(out, 0, 5), 0u);
    EXPECT_EQ(f.Read(nullptr, 1, 5), 0u);
    // size x count that wraps around must not pass as a small copy
    f.Seek(0, SEEK_SET);
    // Half the maximum plus one, times two, is exactly one more than size_t can hold, so the
    // product wraps to 0. The result must be 0 items for reading and for writing.
    EXPECT_EQ(f.Read(out, std::numeric_limits<std::size_t>::max() / 2 + 1, 2), 0u);
    EXPECT_EQ(f.Write(out, std::numeric_limits<std::size_t>::max() / 2 + 1, 2), 0u);
}

TEST(CzMemFile, WithoutABufferEveryOperationAnswersAsEmpty)
{
    CzMemFile f;
    EXPECT_EQ(f.Size(), -1);
    EXPECT_EQ(f.Tell(), -1);
    EXPECT_TRUE(f.Eof());
    EXPECT_EQ(f.Error(), -1);
    EXPECT_FALSE(f.Flush());
    EXPECT_FALSE(f.Seek(0, SEEK_SET));
    // Write does not create a buffer by itself: a file built without one refuses data until Alloc
    // has given it memory.
    EXPECT_EQ(f.Write("0123456789", 1, 10), 0u);
    EXPECT_FALSE(f.PutC('x'));
    EXPECT_EQ(f.GetC(), -1);
    EXPECT_TRUE(f.Close());
}

TEST(CzMemFile, SeekPastTheEndThenWriteZeroesTheGap)
{
    unsigned char data[4] = {9, 9, 9, 9};
    CzMemFile f(data, 4);
    // Seeking beyond the end succeeds, and Error reports 1 while the position lies there. The
    // write at 100 then extends the file to 101 bytes and clears bytes 4 to 99, so no stale memory
    // shows up in the gap.
    ASSERT_TRUE(f.Seek(100, SEEK_SET));
    EXPECT_EQ(f.Error(), 1);  // beyond the size
    EXPECT_TRUE(f.PutC(7));
    EXPECT_EQ(f.Size(), 101);
    for (int i = 4; i < 100; ++i) ASSERT_EQ(f.GetBuffer()[i], 0) << i;
    EXPECT_EQ(f.GetBuffer()[100], 7);
    // From position 101 this would lead to -899. The position stops at 0 instead, and the call
    // still counts as a success.
    EXPECT_TRUE(f.Seek(-1000, SEEK_CUR));
    EXPECT_EQ(f.Tell(), 0);
    EXPECT_FALSE(f.Seek(0, 3));
}

TEST(CzMemFile, GetSStopsAfterLineFeedAndReturnsNullAtTheEnd)
{
    std::string text = "ab\ncd";
    CzMemFile f(reinterpret_cast<unsigned char*>(text.data()), static_cast<long>(text.size()));
    char line[16];
    ASSERT_NE(f.GetS(line, 16), nullptr);
    EXPECT_STREQ(line, "ab\n");
    EXPECT_EQ(f.GetS(line, 16), nullptr);  // "cd" stored but the end came first
    f.Seek(0, SEEK_SET);
    // With room for one character only the terminator fits, so the call gives an empty line and
    // the position stays where it was.
    ASSERT_NE(f.GetS(line, 1), nullptr);
    EXPECT_STREQ(line, "");
    EXPECT_EQ(f.Tell(), 0);
    ASSERT_NE(f.GetS(line, 3), nullptr);  // n - 1 bytes at most
    EXPECT_STREQ(line, "ab");
    EXPECT_EQ(f.Scanf("%d", nullptr), 0);
}

TEST(CzMemFile, CopiesShareTheBufferAndOnlyTheOwnerFreesIt)
{
    GrowableMemFile grower;  // no buffer given: the growth makes one of its own
    ASSERT_TRUE(grower.Alloc(10));
    ASSERT_TRUE(grower.OwnsBuffer());
    ASSERT_TRUE(grower.PutC('x'));
    {
        CzMemFile copy(grower);  // shallow: same bytes, same place
        EXPECT_EQ(copy.GetBuffer(), grower.GetBuffer());
        EXPECT_FALSE(copy.OwnsBuffer());
        EXPECT_EQ(copy.Size(), 1);
        // A copy takes over size and position as they are at that moment, here 1 and 1 after the
        // single PutC.
        EXPECT_EQ(copy.Tell(), 1);
        CzMemFile assigned;
        assigned = grower;
        EXPECT_EQ(assigned.GetBuffer(), grower.GetBuffer());
        EXPECT_FALSE(assigned.OwnsBuffer());
        EXPECT_TRUE(assigned.Close());
        EXPECT_NE(assigned.GetBuffer(), nullptr);  // not its to free
    }                                              // the copies end without freeing what the original still uses
    // Reading x after the block ends shows that the shared memory outlived both copies.
    ASSERT_TRUE(grower.Seek(0, SEEK_SET));
    EXPECT_EQ(grower.GetC(), 'x');

    // Assigning over an owning file frees what it owned first (no leak under the sanitizer).
    GrowableMemFile other;
    ASSERT_TRUE(other.Alloc(1));
    other = grower;
    EXPECT_EQ(other.GetBuffer(), grower.GetBuffer());
    EXPECT_FALSE(other.OwnsBuffer());
}

TEST(CzIOFile, CopiesShareTheStreamAndOnlyTheOpenerClosesIt)
{
    char tmpl[] = "/tmp/czfile_copy_XXXXXX";
    const int fd = mkstemp(tmpl);
    ASSERT_GE(fd, 0);
    // mkstemp creates the file and leaves it open. Only the name is needed here, so the descriptor
    // is closed before Open makes a stream of its own.
    close(fd);
    const std::u16string path = plat::Utf8ToUtf16(tmpl);
    CzIOFile opener;
    ASSERT_TRUE(opener.Open(path.c_str(), u"w+b"));
    {
        CzIOFile copy(opener);
        EXPECT_EQ(copy.Stream(), opener.Stream());
        EXPECT_TRUE(copy.Close());
        EXPECT_EQ(copy.Stream(), opener.Stream());  // kept open: the opener closes it
        CzIOFile assigned;
        assigned = opener;
        EXPECT_EQ(assigned.Stream(), opener.Stream());
    }
    // Writing now would fail if one of the copies had closed the stream when it went out of scope.
    EXPECT_TRUE(opener.PutC('z'));
    EXPECT_EQ(opener.Size(), 1);
    EXPECT_TRUE(opener.Close());
    EXPECT_EQ(opener.Stream(), nullptr);
    std::remove(tmpl);
}

TEST(CzIOFile, StreamsFromTheCallerAreNeverClosed)
{
    std::FILE* fp = std::tmpfile();
    ASSERT_NE(fp, nullptr);
    {
        // A stream passed to the constructor is borrowed: Close returns true but leaves it open
        // and still attached, and so does the destructor.
        CzIOFile f(fp);
        EXPECT_EQ(f.Write("hello", 1, 5), 5u);
        EXPECT_TRUE(f.Close());
        EXPECT_EQ(f.Stream(), fp);  // kept
        EXPECT_EQ(f.Size(), 5);
        EXPECT_FALSE(f.Open(u"/tmp/whatever", u"rb"));  // a stream is already held
    }
    // The C library demands a positioning call between writing and reading on the same stream, so
    // this does more than go back to the start.
    EXPECT_EQ(std::fseek(fp, 0, SEEK_SET), 0);  // still open after the destructor
    char buf[6] = {};
    EXPECT_EQ(std::fread(buf, 1, 5, fp), 5u);
    EXPECT_STREQ(buf, "hello");
    std::fclose(fp);
}

TEST(CzIOFile, OpenedFilesAreClosedAndWideNamesWork)
{
    const std::string dir = TempDir();
    ASSERT_FALSE(dir.empty());
    // Open takes UTF-16 names, so the test converts the path first. The cleanup at the end uses
    // the same path in UTF-8.
    const std::u16string path = plat::Utf8ToUtf16(dir + "/图像.bin");
    CzIOFile w;
    ASSERT_TRUE(w.Open(path.c_str(), u"wb"));
    EXPECT_FALSE(w.Open(path.c_str(), u"wb"));
    EXPECT_TRUE(w.PutC('A'));
    EXPECT_EQ(w.Write("BC\n", 1, 3), 3u);
    EXPECT_TRUE(w.Close());
    EXPECT_EQ(w.Stream(), nullptr);

    CzIOFile r;
    ASSERT_TRUE(r.Open(path.c_str(), u"rb"));
    EXPECT_EQ(r.Size(), 4);
    EXPECT_EQ(r.GetC(), 'A');
    char line[8];
    ASSERT_NE(r.GetS(line, 8), nullptr);
    EXPECT_STREQ(line, "BC\n");
    // The C library raises the end-of-file state only when a read runs past the last byte. GetC
    // therefore has to come before the Eof check.
    EXPECT_EQ(r.GetC(), -1);
    EXPECT_TRUE(r.Eof());
    EXPECT_TRUE(r.Close());

    // Without a stream the answers differ in places from those of a memory file without a buffer:
    // Tell gives 0 and not -1, and Scanf gives -1 and not 0.
    CzIOFile none;
    EXPECT_EQ(none.Read(line, 1, 1), 0u);
    EXPECT_EQ(none.Tell(), 0);
    EXPECT_EQ(none.Size(), -1);
    EXPECT_FALSE(none.Seek(0, SEEK_SET));
    EXPECT_FALSE(none.Flush());
    EXPECT_TRUE(none.Eof());
    EXPECT_EQ(none.Error(), -1);
    EXPECT_FALSE(none.PutC('x'));
    EXPECT_EQ(none.GetC(), -1);
    EXPECT_EQ(none.GetS(line, 8), nullptr);
    EXPECT_EQ(none.Scanf("%d", nullptr), -1);
    EXPECT_FALSE(none.Open(u"/nonexistent-folder-xyz/file", u"rb"));
    std::remove((dir + "/图像.bin").c_str());
    rmdir(dir.c_str());
}
