// URL encoding, name resolution, the adapter address and the module folder.
#include "foundation/util/net_utils.h"
#include "platform/base/files.h"
#include "platform/base/text.h"
#include "temp_folder.h"

#include <gtest/gtest.h>
#include <net/if.h>

#include <filesystem>
#include <fstream>
#include <thread>

namespace {

TEST(UrlEncode, Table)
{
    // ASCII letters and digits pass, white space becomes '+', and the other bytes become %XX with
    // upper-case digits. That includes '-', '_', '.' and '~', which many encoders leave alone.
    const std::pair<std::string, std::string> cases[] = {
        {"a b/", "a+b%2F"},
        {"AZaz09", "AZaz09"},
        {"\t\r\n", "+++"},
        {"\v\f", "++"},  // the rest of the C locale's white space
        {"-_.~&=?", "%2D%5F%2E%7E%26%3D%3F"},
        {"\xE4\xB8\xAD", "%E4%B8%AD"},  // each UTF-8 byte on its own
        {std::string("\x00\xFF", 2), "%00%FF"},
        {"", ""},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(UrlEncode(in), out) << in;
}

TEST(ResolveHostToAddress, NumericAndLocalNames)
{
    std::set<std::u16string> out;
    EXPECT_EQ(ResolveHostToAddress(u"127.0.0.1", 80, out), 0);
    EXPECT_EQ(out, std::set<std::u16string>{u"127.0.0.1"});

    out.clear();
    EXPECT_EQ(ResolveHostToAddress(u"::1", 80, out), 0);
    EXPECT_EQ(out, std::set<std::u16string>{u"::1"}) << "IPv6 as a bare address, no port or brackets";

    out.clear();
    // The machine's own configuration decides which address family localhost gives, so either one
    // passes.
    EXPECT_EQ(ResolveHostToAddress(u"localhost", 6000, out), 0);
    EXPECT_TRUE(out.count(u"127.0.0.1") == 1 || out.count(u"::1") == 1);

    // Results are added to what the set holds; duplicates fold.
    out = {u"10.0.0.1"};
    // The two ports differ, but the text holds no port, so both calls yield the same entry.
    ResolveHostToAddress(u"127.0.0.1", 1, out);
    ResolveHostToAddress(u"127.0.0.1", 2, out);
    EXPECT_EQ(out, (std::set<std::u16string>{u"10.0.0.1", u"127.0.0.1"}));
}

TEST(ResolveHostToAddress, FailureTextIsKeptPerThread)
{
    std::set<std::u16string> out;
    // A service that cannot be a port fails without asking any name server.
    EXPECT_NE(ResolveHostToAddress(u"127.0.0.1", -1, out), 0);
    EXPECT_TRUE(out.empty());
    // Read on the failing thread before the second thread starts, to be compared again afterwards.
    const std::u16string mine = LastResolveErrorText();
    EXPECT_FALSE(mine.empty());

    // Starts as a non-empty text, so the empty result below proves that the thread really stored
    // its answer.
    std::u16string other = u"unset";
    std::thread([&] {
        std::set<std::u16string> o;
        ResolveHostToAddress(u"127.0.0.1", 80, o);
        other = LastResolveErrorText();
    }).join();
    EXPECT_EQ(other, u"");
    EXPECT_EQ(LastResolveErrorText(), mine) << "another thread's call must not change this thread's text";
}

// The first non-loopback interface by index, read from sysfs as an independent reference.
std::string ExpectedMac()
{
    int bestIndex = -1;
    std::string best;
    for (const auto& e : std::filesystem::directory_iterator("/sys/class/net")) {
        std::ifstream flagsFile(e.path() / "flags"), indexFile(e.path() / "ifindex"), addrFile(e.path() / "address"),
            lenFile(e.path() / "addr_len");
        unsigned flags = 0;
        int index = 0, len = 0;
        std::string addr;
        // sysfs gives the flags in hexadecimal and the index and length in decimal; std::hex
        // affects only this stream.
        flagsFile >> std::hex >> flags;
        indexFile >> index;
        lenFile >> len;
        addrFile >> addr;
        // Only six-byte hardware addresses count. A file that cannot be read leaves len at 0, so
        // such an entry is skipped as well.
        if ((flags & IFF_LOOPBACK) != 0 || len != 6) continue;
        // A directory is listed in no particular order, so the lowest index has to be tracked.
        if (bestIndex < 0 || index < bestIndex) {
            bestIndex = index;
            best = addr;
        }
    }
    // sysfs writes the address in lower case, while the expected text is upper case.
    for (char& c : best) c = static_cast<char>(plat::AsciiToUpper(static_cast<unsigned char>(c)));
    return best;
}

TEST(GetMacAddress, FirstAdapterAsUpperCaseColonText)
{
    // 0xEE is a filler that shows whether the destinations were written.
    BYTE first[4] = {0xEE, 0xEE, 0xEE, 0xEE};
    BYTE last[2] = {0xEE, 0xEE};
    const std::u16string text = GetMacAddress(first, last);
    const std::string expected = ExpectedMac();
    EXPECT_EQ(plat::Utf16ToUtf8(text), expected);
    if (expected.empty()) {
        EXPECT_EQ(first[0], 0xEE) << "no adapter leaves the destinations untouched";
        EXPECT_EQ(last[1], 0xEE);
        return;
    }
    // Six pairs of digits, five colons and the terminator make 18. The first four address bytes go
    // to one destination and the last two to the other.
    char rebuilt[18];
    std::snprintf(rebuilt, sizeof(rebuilt), "%02X:%02X:%02X:%02X:%02X:%02X", first[0], first[1], first[2], first[3],
                  last[0], last[1]);
    EXPECT_EQ(expected, rebuilt);
    // Both destinations are optional, and the text does not depend on them.
    EXPECT_EQ(GetMacAddress(nullptr, nullptr), text);
}

TEST(GetModuleDirectory, FolderWithoutTrailingSeparatorAndEmptyAtTheRoot)
{
    const std::u16string real = GetModuleDirectory();
    ASSERT_FALSE(real.empty());
    EXPECT_NE(real.back(), u'/');
    EXPECT_TRUE(std::filesystem::is_directory(plat::Utf16ToUtf8(real)));

    TempFolder folder;
    // The slash at the end must be gone from the result.
    plat::SetModuleFolder(folder.path() + "/");
    EXPECT_EQ(GetModuleDirectory(), plat::Utf8ToUtf16(folder.path()));
    plat::SetModuleFolder("/");
    EXPECT_EQ(GetModuleDirectory(), u"") << "the root folder must not serve as a base";
    // An empty name drops the override, so the first answer returns and later tests do not inherit
    // this folder.
    plat::SetModuleFolder("");
    EXPECT_EQ(GetModuleDirectory(), real);
}

}  // namespace
