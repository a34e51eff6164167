// DownloadUrlToFile against a loopback HTTP server started by each test.
#include "foundation/util/net_utils.h"
#include "loopback_http_server.h"
#include "platform/base/clock.h"
#include "platform/base/text.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <thread>

namespace {

using Route = LoopbackHttpServer::Route;
using Mode = LoopbackHttpServer::Mode;

// Equal size and seed give equal bytes, because mt19937's sequence is fixed by the standard. Each
// character keeps the low 8 bits of one draw, so bodies hold zero bytes and line breaks too, and a
// comparison would expose text-mode or zero-terminated handling.
std::string RandomBody(std::size_t size, unsigned seed)
{
    std::mt19937 rng(seed);
    std::string body(size, '\0');
    for (char& c : body) c = static_cast<char>(rng());
    return body;
}

std::u16string W(const std::string& s) { return plat::Utf8ToUtf16(s); }

// Bare names without the folder, in whatever order the directory iterator yields them. The callers
// compare against a one-name list, so order does not matter to them; a longer expected list would
// need sorting first.
std::vector<std::string> Entries(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename().string());
    return names;
}

// Each test gets its own server, folder and pre-filled target, so both outcomes can be seen: a
// success must change the old content, and a failure must leave it byte for byte.
class Download : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server_.ok());
        ASSERT_FALSE(folder_.path().empty());
        target_ = folder_ / "webnavigate.xml";
        WriteWholeFile(target_, kPrevious);
    }

    BOOL Fetch(const std::string& path, DWORD timeoutMs)
    {
        return DownloadUrlToFile(W(server_.Url(path)), W(target_), timeoutMs);
    }

    // Checks the content and the folder listing, since a failed download could leave the target
    // intact and still drop a partial file beside it.
    void ExpectPreviousCopyKept()
    {
        EXPECT_EQ(ReadWholeFile(target_), kPrevious);
        EXPECT_EQ(Entries(folder_.path()), std::vector<std::string>{"webnavigate.xml"}) << "no temporary file may stay";
    }

    // 45 + 4000 = 4045 characters, so writing a short body over it without truncating would leave
    // a visible tail.
    const std::string kPrevious = std::string("previous good copy, longer than the new body ") + std::string(4000, 'x');
    LoopbackHttpServer server_;
    TempFolder folder_;
    std::string target_;
};

TEST_F(Download, Status200ReplacesTheFileWhole)
{
    const std::string body = RandomBody(300 * 1024, 1);
    server_.Set("/nav.xml", Route{200, body});
    ASSERT_EQ(Fetch("/nav.xml", 0), TRUE);
    EXPECT_EQ(ReadWholeFile(target_), body);
    EXPECT_EQ(Entries(folder_.path()), std::vector<std::string>{"webnavigate.xml"});

    // A shorter body leaves nothing of the longer one behind.
    server_.Set("/nav.xml", Route{200, "short"});
    ASSERT_EQ(Fetch("/nav.xml", 5000), TRUE);
    EXPECT_EQ(ReadWholeFile(target_), "short");
}

TEST_F(Download, EmptyBodyGivesAnEmptyFile)
{
    server_.Set("/empty", Route{200, ""});
    ASSERT_EQ(Fetch("/empty", 0), TRUE);
    EXPECT_EQ(ReadWholeFile(target_), "");
}

TEST_F(Download, NewFileIsCreated)
{
    server_.Set("/a", Route{200, "fresh"});
    // This name does not exist yet, unlike target_, so the test bypasses Fetch and covers creation
    // rather than replacement.
    const std::string fresh = folder_ / "new.gif";
    ASSERT_EQ(DownloadUrlToFile(W(server_.Url("/a")), W(fresh), 0), TRUE);
    EXPECT_EQ(ReadWholeFile(fresh), "fresh");
}

TEST_F(Download, FailuresKeepThePreviousCopy)
{
    server_.Set("/missing", Route{404, "gone"});
    server_.Set("/error", Route{500, "broken"});
    // This route and the next carry status 200, so the failure has to be noticed from the transfer
    // and not from the status.
    server_.Set("/cut", Route{200, RandomBody(200 * 1024, 2), Mode::Cut});
    server_.Set("/stall", Route{200, "never sent", Mode::Stall});

    struct Case {
        const char* path;
        DWORD timeoutMs;
    };
    // "/unknown" is never registered with the server. The "/stall" cases need a non-zero limit,
    // because 0 means no time-out.
    const Case cases[] = {
        {"/missing", 0}, {"/error", 0}, {"/cut", 0}, {"/stall", 1}, {"/stall", 200}, {"/unknown", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " timeout " + std::to_string(c.timeoutMs));
        EXPECT_EQ(Fetch(c.path, c.timeoutMs), FALSE);
        ExpectPreviousCopyKept();
    }
}

// A clock whose every reading is one millisecond later than the one before, so any set-up at
// all uses up a 1 ms budget.
class TickingClock : public plat::IClock {
public:
    // Returns the value after the increment: the first reading is 1001, the next 1002. The atomic
    // keeps readings distinct even when several threads ask.
    std::uint64_t MonotonicMs() override { return now_ += 1; }
    std::int64_t WallMs() override { return 1700000000000LL + static_cast<std::int64_t>(now_.load()); }
    // Returns at once and only moves the clock forward, so no real time passes.
    void SleepMs(std::uint32_t ms) override { now_ += ms; }

private:
    std::atomic<std::uint64_t> now_{1000};
};

TEST_F(Download, OneMillisecondTimeOutFailsBeforeSending)
{
    server_.Set("/nav.xml", Route{200, "new"});
    TickingClock clock;
    // Declared after the clock, so it is destroyed first and never outlives the object it refers
    // to.
    plat::ScopedClock scoped(clock);
    EXPECT_EQ(Fetch("/nav.xml", 1), FALSE);
    EXPECT_EQ(server_.Requests("/nav.xml"), 0) << "the request must not have been sent";
    ExpectPreviousCopyKept();
    // The same clock leaves a generous budget alone.
    EXPECT_EQ(Fetch("/nav.xml", 60000), TRUE);
    EXPECT_EQ(ReadWholeFile(target_), "new");
}

TEST_F(Download, ZeroMeansNoTimeOut)
{
    // The answer comes only after 300 ms; without a time-out the download waits for it.
    server_.Set("/slow", Route{200, "late but complete", Mode::Delay, 300});
    ASSERT_EQ(Fetch("/slow", 0), TRUE);
    EXPECT_EQ(ReadWholeFile(target_), "late but complete");
}

TEST_F(Download, TimeOutShorterThanTheAnswerFails)
{
    server_.Set("/slow", Route{200, "late", Mode::Delay, 2000});
    EXPECT_EQ(Fetch("/slow", 100), FALSE);
    ExpectPreviousCopyKept();
}

TEST_F(Download, ConcurrentDownloadsOnWorkerThreads)
{
    // The navigation download and the update check run on their own threads at the same time.
    std::vector<std::string> bodies;
    for (int i = 0; i < 4; ++i) {
        // Sizes run from 65536 to 65539 bytes with seeds 10 to 13, so a body that lands in another
        // download's file fails the comparison.
        bodies.push_back(RandomBody(64 * 1024 + static_cast<std::size_t>(i), 10u + static_cast<unsigned>(i)));
        server_.Set("/f" + std::to_string(i), Route{200, bodies.back()});
    }
    std::vector<std::thread> threads;
    // Sized before any thread starts: each thread writes only its own element, and the vector
    // never reallocates under them.
    std::vector<BOOL> results(bodies.size(), FALSE);
    for (std::size_t i = 0; i < bodies.size(); ++i) {
        // The index is captured by value because the loop goes on changing it; the rest is by
        // reference, which holds because the threads are joined before those locals go away.
        threads.emplace_back([&, i] {
            results[i] = DownloadUrlToFile(W(server_.Url("/f" + std::to_string(i))),
                                           W(folder_ / ("f" + std::to_string(i))), 10000);
        });
    }
    for (auto& t : threads) t.join();
    for (std::size_t i = 0; i < bodies.size(); ++i) {
        EXPECT_EQ(results[i], TRUE) << i;
        EXPECT_EQ(ReadWholeFile(folder_ / ("f" + std::to_string(i))), bodies[i]) << i;
    }
}

TEST_F(Download, RedirectIsFollowed)
{
    // The redirect's own body is not part of the download.
    server_.Set("/moved", Route{302, "<html>moved</html>", Mode::Answer, 0, "/here"});
    server_.Set("/here", Route{200, "after the move"});
    ASSERT_EQ(Fetch("/moved", 0), TRUE);
    EXPECT_EQ(ReadWholeFile(target_), "after the move");
}

TEST_F(Download, BadAddressesAndTargetsFail)
{
    // A working route, so the last call below can fail only because of its target folder.
    server_.Set("/a", Route{200, "body"});
    // Only http and https are fetched: a file address must not copy local files.
    EXPECT_EQ(DownloadUrlToFile(u"file:///etc/hostname", W(target_), 0), FALSE);
    EXPECT_EQ(DownloadUrlToFile(u"", W(target_), 0), FALSE);
    EXPECT_EQ(DownloadUrlToFile(u"http://127.0.0.1:1/nothing-listens", W(target_), 0), FALSE);
    ExpectPreviousCopyKept();
    // A folder that does not exist cannot take the file.
    EXPECT_EQ(DownloadUrlToFile(W(server_.Url("/a")), W(folder_ / "missing/file.xml"), 0), FALSE);
}

}  // namespace
