// The clipboard calls on a real X server (run under xvfb-run): text placed in either format is on
// the X clipboard for another client, read back by xclip as UTF-8; the 8-bit format is read in the
// process's ANSI code page (GBK).
#include "ui_test_util.h"

#include "platform/base/text.h"
#include "platform/ui/clipboard.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <thread>

extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig\nleak:libX11\nleak:libxcb\nleak:libQt6XcbQpa\nleak:libdbus\nleak:libEGL\nleak:libGLX\n";
}

namespace {

// What xclip reads; the test's thread serves the selection meanwhile.
std::string ReadClipboard()
{
    std::atomic<bool> done{false};
    std::string out;
    std::thread reader([&] {
        if (FILE* p = ::popen("xclip -o -selection clipboard 2>/dev/null", "r")) {
            char buffer[256];
            std::size_t n;
            while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
            ::pclose(p);
        }
        done = true;
    });
    plat::ui::PumpUntil([&] { return done.load(); }, 10000);
    reader.join();
    return out;
}

class ClipboardX11 : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestApp();
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"))
            << "run under xvfb-run with QT_QPA_PLATFORM=xcb";
    }
};

TEST_F(ClipboardX11, TextOfBothFormatsReachesAnotherClient)
{
    struct Case {
        const char* what;
        UINT format;
        std::string bytes;  // what is placed, terminator included where the case has one
        const char* read;   // what xclip reads, UTF-8
    };
    std::string gbk;
    ASSERT_TRUE(plat::EncodeCodePage(u"管理员", "gbk", gbk));
    const std::u16string wide = u"爱丽丝 & Bob";
    const std::string wideBytes(reinterpret_cast<const char*>(wide.c_str()), (wide.size() + 1) * sizeof(char16_t));
    const Case cases[] = {
        {"digits", CF_TEXT, std::string("1001") + '\0', "1001"},
        {"ANSI code page", CF_TEXT, gbk + '\0', "管理员"},
        {"ends at its zero", CF_TEXT,
         std::string("12\0"
                     "34",
                     5),
         "12"},
        {"no terminator", CF_TEXT, "5678", "5678"},
        {"Unicode", CF_UNICODETEXT, wideBytes, "爱丽丝 & Bob"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(OpenClipboard(nullptr));
        EXPECT_TRUE(EmptyClipboard());
        EXPECT_TRUE(SetClipboardData(c.format, c.bytes.data(), c.bytes.size()));
        EXPECT_TRUE(CloseClipboard());
        EXPECT_EQ(ReadClipboard(), c.read);
    }
}

TEST_F(ClipboardX11, NothingIsPlacedWithoutOpeningOrInAnotherFormat)
{
    ASSERT_TRUE(OpenClipboard(nullptr));
    EXPECT_FALSE(OpenClipboard(nullptr));  // open already
    EXPECT_TRUE(SetClipboardData(CF_TEXT, "kept", 5));
    EXPECT_FALSE(SetClipboardData(2, "bitmap", 7));
    EXPECT_FALSE(SetClipboardData(CF_TEXT, nullptr, 4));
    EXPECT_TRUE(CloseClipboard());
    EXPECT_FALSE(CloseClipboard());
    EXPECT_FALSE(EmptyClipboard());
    EXPECT_FALSE(SetClipboardData(CF_TEXT, "lost", 5));
    EXPECT_EQ(ReadClipboard(), "kept");
}

}  // namespace
