// The chat's generated pictures and the GIF writer that makes them, read back by giflib (the
// independent reference) and by the program's own GIF library, pixel for pixel; and the mood
// greetings name each picture with the size it has.
#include "chat/chat_markup.h"
#include "gif_reference.h"

#include "gifimage/czimage.h"
#include "platform/base/files.h"
#include "platform/base/text.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Runs each picture through two GIF decoders and checks the result against a third source: index
// files written beside the self-test pictures, fixed sizes, or the width and height in the
// greeting markup. DecodeBoth is the shared step; it records any disagreement as a non-fatal
// failure and returns the reference decoder's first frame, which the tests then compare. The
// self-test runs python3 and works in a temporary folder, while the other tests read pictures that
// must already lie under kRunDir.
const std::string kRunDir = ORMA_RUN_DIR;
const std::string kSourceDir = ORMA_SOURCE_DIR;

// All zero and empty when the reference decoder fails, so the callers' size checks fail as well.
// The size is the first frame's, but frames counts the images in the whole file.
struct Decoded {
    int width = 0, height = 0, frames = 0;
    std::vector<int> index;  // first frame, rows top-down
};

// Both readers must agree on the first frame; the reference's picture comes back.
Decoded DecodeBoth(const std::string& path)
{
    SCOPED_TRACE(path);
    Decoded out;
    std::string bytes;
    // EXPECT rather than ASSERT, because an ASSERT can only stand in a function that returns void.
    EXPECT_TRUE(plat::ReadFile(path, bytes));
    const gifref::Reference ref = gifref::DecodeReference(bytes);
    EXPECT_TRUE(ref.ok);
    // front() on an empty list is undefined, so a failed decode leaves here with the zero result.
    if (!ref.ok || ref.frames.empty()) return out;
    const gifref::ComposedFrame& first = ref.frames.front();
    out.width = first.width;
    out.height = first.height;
    out.frames = ref.imageCount;
    out.index = first.index;

    std::vector<unsigned char> data(bytes.begin(), bytes.end());
    CzMemFile file(data.data(), static_cast<long>(data.size()));
    CzImage ours;
    EXPECT_TRUE(ours.Decode(&file, CZIMAGE_FORMAT_GIF));
    EXPECT_EQ(ours.GetWidth(), static_cast<std::uint32_t>(first.width));
    EXPECT_EQ(ours.GetHeight(), static_cast<std::uint32_t>(first.height));
    EXPECT_EQ(ours.GetNumFrames(), ref.imageCount);
    // With another width or no indexes, the loop below would compare unrelated pixels or read past
    // the vector.
    if (ours.GetWidth() != static_cast<std::uint32_t>(first.width) || first.index.empty()) return out;
    int mismatches = 0;
    for (int y = 0; y < first.height; ++y) {
        for (int x = 0; x < first.width; ++x) {
            // The program's library counts rows from the bottom: in a picture 32 high, the
            // reference's row 0 is its row 31. Mismatches are counted so that a bad picture gives
            // one failure and not one per pixel.
            if (ours.GetPixelIndex(x, first.height - 1 - y) !=
                first.index[static_cast<std::size_t>(y * first.width + x)])
                ++mismatches;
        }
    }
    EXPECT_EQ(mismatches, 0);
    return out;
}

TEST(ChatPictures, WriterOutputReadsBackExactly)
{
    // Pictures whose code table fills and starts again, with their indexes beside them.
    const fs::path dir = fs::temp_directory_path() / ("orma-gif-writer-" + std::to_string(::getpid()));
    const std::string command = "python3 '" + kSourceDir + "/tools/gif_writer.py' --selftest '" + dir.string() + "'";
    // Fatal, since directory_iterator throws when the folder was not made.
    ASSERT_EQ(std::system(command.c_str()), 0);
    int checked = 0;
    for (const auto& entry : fs::directory_iterator(dir)) {
        if (entry.path().extension() != ".gif") continue;
        std::string raw;
        // replace_extension changes the path in place, so it works on a copy of the entry's path.
        ASSERT_TRUE(plat::ReadFile(fs::path(entry.path()).replace_extension(".idx").string(), raw));
        ASSERT_GE(raw.size(), 4u);
        // The index file starts with width and height as 16-bit little-endian numbers: bytes 0x2C
        // 0x01 give 44 + 256 = 300. The casts keep bytes of 0x80 and above from turning negative
        // where char is signed.
        const int w = static_cast<unsigned char>(raw[0]) | static_cast<unsigned char>(raw[1]) << 8;
        const int h = static_cast<unsigned char>(raw[2]) | static_cast<unsigned char>(raw[3]) << 8;
        const Decoded d = DecodeBoth(entry.path().string());
        EXPECT_EQ(d.width, w);
        EXPECT_EQ(d.height, h);
        // Fatal, because the loop below reads raw[4 + i] for each index.
        ASSERT_EQ(d.index.size(), raw.size() - 4) << entry.path();
        int wrong = 0;
        for (std::size_t i = 0; i < d.index.size(); ++i) wrong += d.index[i] != static_cast<unsigned char>(raw[4 + i]);
        EXPECT_EQ(wrong, 0) << entry.path();
        ++checked;
    }
    // Without the count, a folder with no pictures would pass.
    EXPECT_EQ(checked, 4);
    fs::remove_all(dir);
}

TEST(ChatPictures, GeneratedPicturesDecode)
{
    std::vector<std::string> files = {"skins/ui/ActEmotions/bg1.gif", "skins/ui/ActEmotions/default.gif"};
    for (int i = 0; i <= 6; ++i) files.push_back("skins/ui/dice/" + std::to_string(i) + ".gif");
    for (const auto& entry : fs::directory_iterator(kRunDir + "/skins/ui/mood"))
        files.push_back("skins/ui/mood/" + entry.path().filename().string());
    // Two emotion pictures and seven dice faces make the 9; the mood folder has to add at least
    // 20.
    EXPECT_GE(files.size(), 9u + 20u);
    for (const std::string& f : files) {
        const Decoded d = DecodeBoth(kRunDir + "/" + f);
        EXPECT_GT(d.width, 0) << f;
        if (f.find("/dice/") != std::string::npos) {
            EXPECT_EQ(d.width, 32) << f;
            EXPECT_EQ(d.height, 32) << f;
        }
    }
    const Decoded bg = DecodeBoth(kRunDir + "/skins/ui/ActEmotions/bg1.gif");
    EXPECT_EQ(bg.width, 550);
    EXPECT_EQ(bg.height, 51);
    // Every face differs from the others.
    std::vector<std::vector<int>> faces;
    for (int i = 0; i <= 6; ++i)
        faces.push_back(DecodeBoth(kRunDir + "/skins/ui/dice/" + std::to_string(i) + ".gif").index);
    // Starting j after i compares each pair once, 21 pairs for seven faces.
    for (int i = 0; i <= 6; ++i)
        for (int j = i + 1; j <= 6; ++j) EXPECT_NE(faces[i], faces[j]) << i << " " << j;
}

TEST(ChatPictures, MoodGreetingsNameTheirPicturesWithTheirSizes)
{
    // Groups 1 to 3 are file name, width and height. The attributes must follow each other in just
    // this order, or the picture is passed over.
    const std::regex img("src=\"[^\"]*/skins/ui/mood/([^\"]+)\" width=\"(\\d+)\" height=\"(\\d+)\"");
    int pictures = 0;
    for (int mood = 1; mood <= 10; ++mood) {
        const std::string html = plat::Utf16ToUtf8(MakeMoodGreeting(mood));
        // The iterator points into html, so the string has to be a named variable that outlives
        // the loop.
        for (auto it = std::sregex_iterator(html.begin(), html.end(), img); it != std::sregex_iterator(); ++it) {
            const std::string file = (*it)[1];
            const Decoded d = DecodeBoth(kRunDir + "/skins/ui/mood/" + file);
            EXPECT_EQ(d.width, std::stoi((*it)[2])) << mood << " " << file;
            EXPECT_EQ(d.height, std::stoi((*it)[3])) << mood << " " << file;
            ++pictures;
        }
    }
    // Guards against markup that the pattern no longer matches, which would leave nothing
    // compared.
    EXPECT_GT(pictures, 40);
}

}  // namespace
