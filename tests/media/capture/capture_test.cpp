// The camera side: V4L2 enumeration on a machine without cameras, the synthetic camera, and
// the capture object's choice of format, rate limit, scaling and delivered lengths.
#include "media/capture/sample_grabber.h"
#include "media/video/picture_convert.h"
#include "platform/base/clock.h"
#include "platform/media/camera.h"
#include "platform/media/camera_synthetic.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>
#include <unistd.h>

namespace {

using plat::CameraCapability;
using plat::SyntheticCameraBackend;
using plat::SyntheticCameraConfig;

// MJPEG serves these tests as the format that has no code: LookupPixelFormat gives
// kUnknownPixelFormat for it, and a mode of another size in it is refused because it cannot be
// scaled.
constexpr std::uint32_t kMjpg = plat::kFourccMjpeg;

// Matches on the prefix alone, so any entry starting with "video" counts, usable camera or not. If
// /dev cannot be opened the answer is false.
bool MachineHasVideoNodes()
{
    bool found = false;
    if (DIR* d = ::opendir("/dev")) {
        while (dirent* e = ::readdir(d)) found |= std::strncmp(e->d_name, "video", 5) == 0;
        ::closedir(d);
    }
    return found;
}

// mkdtemp writes the final name into its argument, so the template must be a writable array and
// not a literal. The result is copied into the string before the array goes out of scope. An empty
// string means no folder was made; otherwise the caller removes it.
std::string MakeTempFolder()
{
    char tmpl[] = "/tmp/orma_capture_XXXXXX";
    const char* dir = ::mkdtemp(tmpl);
    return dir ? dir : "";
}

// Collects what the grabber delivers. The two vectors grow together, so frames[i] describes
// pictures[i]. The lock is needed because a threaded camera delivers while the test thread polls
// Count().
struct Received {
    std::mutex lock;
    std::vector<CaptureFrame> frames;
    std::vector<std::vector<BYTE>> pictures;
    std::size_t Count()
    {
        std::lock_guard<std::mutex> g(lock);
        return frames.size();
    }
};

// Copies the bytes during the callback, taking exactly f->length of them, so tests compare
// pictures without relying on the grabber's buffer afterwards. A wrong length would show up here
// as a wrong picture size.
void Keep(CSampleGrabberCB*, const CaptureFrame* f, void* user)
{
    auto* r = static_cast<Received*>(user);
    std::lock_guard<std::mutex> g(r->lock);
    r->frames.push_back(*f);
    r->pictures.emplace_back(f->data, f->data + f->length);
}

// A camera that delivers only when a test calls DeliverFrame, which keeps picture counts exact. A
// capability given as a bare FourCC leaves its size at the default, and such a mode accepts the
// 176 x 144 the tests ask for.
SyntheticCameraConfig Manual(std::vector<CameraCapability> caps, std::u16string name = u"Cam")
{
    SyntheticCameraConfig c;
    c.name = std::move(name);
    c.capabilities = std::move(caps);
    c.manual = true;
    return c;
}

TEST(V4l2Cameras, NoDevicesEnumerateNothingAndOpenNothing)
{
    const std::string empty = MakeTempFolder();
    const std::string notADevice = MakeTempFolder();
    // A name that looks like a camera node is not enough: this one is a regular file, so it must
    // be neither listed nor opened.
    std::ofstream(notADevice + "/video0") << "plain file";
    std::ofstream(notADevice + "/videoX") << "not a node name";
    for (const std::string& folder : {empty, notADevice, std::string("/nonexistent-folder")}) {
        auto backend = plat::MakeV4l2Backend(folder);
        EXPECT_TRUE(backend->Enumerate().empty()) << folder;
        EXPECT_EQ(backend->Open(u""), nullptr) << folder;
    }
    // The real /dev can be asserted empty only where no video node exists; on a machine with
    // cameras this part is left out.
    if (!MachineHasVideoNodes()) {
        auto real = plat::MakeV4l2Backend("/dev");
        EXPECT_TRUE(real->Enumerate().empty());
    }
    std::filesystem::remove_all(empty);
    std::filesystem::remove_all(notADevice);
}

// With no backend installed, ORMA_CAMERA picks the process's cameras (read once, at first use;
// no test before this one uses the default backend).
TEST(CameraBackendChoice, EnvironmentSelectsTheSyntheticCamera)
{
    ::setenv("ORMA_CAMERA", "synthetic", 1);
    EXPECT_EQ(plat::CameraBackend().Enumerate(), std::vector<std::u16string>{u"Orma Synthetic Camera"});
    // Starts the global name list empty, so the names checked next come from this enumeration. The
    // list is shared by the whole process, which is why the test also clears it at the end.
    g_videoDeviceNames.clear();
    EnumerateVideoDevices();
    EXPECT_EQ(g_videoDeviceNames, std::vector<std::u16string>{u"Orma Synthetic Camera"});
    CSampleGrabberCB grabber;
    EXPECT_EQ(grabber.BuildCaptureGraph(u"", kCaptureFormatYuy2, 176, 144, 15), kCaptureOk);
    EXPECT_EQ(grabber.FormatId(), 8u);
    grabber.ReleaseCaptureGraph();
    g_videoDeviceNames.clear();
}

TEST(CaptureGraph, WithoutCameraReportsTheNoDeviceText)
{
    const std::string empty = MakeTempFolder();
    auto backend = plat::MakeV4l2Backend(empty);
    // Replaces the process's backend for this scope only. The backend is declared first and so
    // outlives the override.
    plat::ScopedCameraBackend use(*backend);
    g_videoDeviceNames.clear();
    EnumerateVideoDevices();
    EXPECT_TRUE(g_videoDeviceNames.empty());
    CSampleGrabberCB grabber;
    EXPECT_EQ(grabber.BuildCaptureGraph(u"", kCaptureFormatYuy2, 176, 144, 15), kCaptureFail);
    // A missing device leaves a text for the user. Compare the unknown name in the next test,
    // which fails with an empty LastError.
    EXPECT_EQ(grabber.LastError(), kNoVideoDeviceText);
    EXPECT_FALSE(grabber.HasGraph());
    std::filesystem::remove_all(empty);
}

TEST(CaptureGraph, EmptyNameTakesTheFirstCameraAndAnUnknownNameFailsSilently)
{
    SyntheticCameraBackend backend({Manual({{plat::kFourccYuyv}}, u"First"), Manual({{plat::kFourccYuyv}}, u"Second")});
    plat::ScopedCameraBackend use(backend);
    g_videoDeviceNames.clear();
    EnumerateVideoDevices();
    EXPECT_EQ(g_videoDeviceNames, (std::vector<std::u16string>{u"First", u"Second"}));

    CSampleGrabberCB grabber;
    ASSERT_EQ(grabber.BuildCaptureGraph(u"", kCaptureFormatYuy2, 176, 144, 15), kCaptureOk);
    EXPECT_EQ(grabber.Camera()->Name(), u"First");
    // Building again on the same grabber needs no release first: the new camera takes the place of
    // the old one.
    ASSERT_EQ(grabber.BuildCaptureGraph(u"Second", kCaptureFormatYuy2, 176, 144, 15), kCaptureOk);
    EXPECT_EQ(grabber.Camera()->Name(), u"Second");
    // Names are compared with case, so "second" does not match "Second". The failed build also
    // leaves no graph, although the one for "Second" was standing just before.
    EXPECT_EQ(grabber.BuildCaptureGraph(u"second", kCaptureFormatYuy2, 176, 144, 15), kCaptureFail);
    EXPECT_TRUE(grabber.LastError().empty());
    EXPECT_FALSE(grabber.HasGraph());
}

// One row of the table: the camera's modes in the order it offers them, the format asked for, and
// the outcome. formatId is compared only when ok is true, so the refused rows just carry 0.
struct FormatCase {
    const char* name;
    std::vector<CameraCapability> caps;
    DWORD asked;
    bool ok;
    DWORD formatId;
};

class CaptureFormatChoice : public ::testing::TestWithParam<FormatCase> { };

// Asking for YUY2 from {I420, YUYV} gives code 8, since a mode of the asked format wins over an
// earlier one. From {I420, BGR24} nothing matches, so the first mode that can be used is taken,
// giving code 1.
TEST_P(CaptureFormatChoice, FirstPassByFormatThenFirstAcceptingMode)
{
    const FormatCase& c = GetParam();
    plat::SyntheticCamera camera(Manual(c.caps));
    CSampleGrabberCB grabber;
    EXPECT_EQ(grabber.SetCaptureFormat(camera, c.asked, 176, 144, 15), c.ok);
    if (c.ok) {
        EXPECT_EQ(grabber.FormatId(), c.formatId);
        // The reported size is the asked one even if the chosen mode differs: in
        // SkipsUnscalableMode the camera runs at 320 x 240 and the grabber still reports 176 x
        // 144.
        EXPECT_EQ(grabber.Width(), 176u);
        EXPECT_EQ(grabber.Height(), 144u);
    }
}

// The last argument turns each row's name into part of the test's name. GoogleTest requires those
// to be unique and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(
    Table, CaptureFormatChoice,
    ::testing::Values(
        FormatCase{"AskedFormatOffered", {{plat::kFourccI420}, {plat::kFourccYuyv}}, kCaptureFormatYuy2, true, 8},
        FormatCase{"FallsBackToFirst", {{plat::kFourccI420}, {plat::kFourccBgr24}}, kCaptureFormatYuy2, true, 1},
        FormatCase{"BgrCode", {{plat::kFourccBgr24}}, kCaptureFormatYuy2, true, 21},
        FormatCase{"UnknownFourcc", {{kMjpg}}, kCaptureFormatYuy2, true, kUnknownPixelFormat},
        FormatCase{"NoModes", {}, kCaptureFormatYuy2, false, 0},
        // A fixed other size in a format we cannot scale: the camera is refused.
        FormatCase{"UnscalableOtherSize", {{kMjpg, 640, 480, 0}}, kCaptureFormatYuy2, false, 0},
        FormatCase{"SkipsUnscalableMode",
                   {{kMjpg, 640, 480, 0}, {plat::kFourccI420, 320, 240, 0}},
                   kCaptureFormatYuy2,
                   true,
                   1}),
    [](const auto& info) { return std::string(info.param.name); });

// The numeric codes are what frames carry in formatId, so they are spelled out here instead of
// being taken from constants. FourCCs without a code, 0 included, give kUnknownPixelFormat and not
// an error.
TEST(PixelFormatTable, CodesOfTheCameraFormats)
{
    EXPECT_EQ(LookupPixelFormat(plat::kFourccYuyv), 8u);
    EXPECT_EQ(LookupPixelFormat(plat::kFourccI420), 1u);
    EXPECT_EQ(LookupPixelFormat(plat::kFourccBgr24), 21u);
    EXPECT_EQ(LookupPixelFormat(plat::kFourccNv12), 23u);
    EXPECT_EQ(LookupPixelFormat(plat::MakeFourcc('U', 'Y', 'V', 'Y')), 11u);
    EXPECT_EQ(LookupPixelFormat(kMjpg), kUnknownPixelFormat);
    EXPECT_EQ(LookupPixelFormat(0), kUnknownPixelFormat);
}

struct RateCase {
    const char* name;
    DWORD fps;
    std::vector<std::pair<std::uint32_t, bool>> steps;  // advance, then deliver; expected kept
};

class CaptureRateLimit : public ::testing::TestWithParam<RateCase> { };

// Time comes from a manual clock, so each gap is exact. At 15 fps the interval is 1000 / 15, about
// 66.7 ms, and the table sets the boundary between 65 ms (dropped) and 66 ms (kept), counted from
// the last picture kept.
TEST_P(CaptureRateLimit, DropsPicturesInsideTheInterval)
{
    plat::ManualClock clock;
    // Installed before the camera and grabber exist and removed after they are gone, so neither of
    // them sees the real clock during the test.
    plat::ScopedClock useClock(clock);
    SyntheticCameraBackend backend({Manual({{plat::kFourccYuyv}})});
    plat::ScopedCameraBackend use(backend);
    CSampleGrabberCB grabber;
    ASSERT_EQ(grabber.BuildCaptureGraph(u"", kCaptureFormatYuy2, 176, 144, GetParam().fps), kCaptureOk);
    Received got;
    ASSERT_TRUE(grabber.SetFrameCallback(&Keep, &got));
    ASSERT_EQ(grabber.RunCaptureGraph(), kCaptureOk);
    // Fetched after the build because that is what opens the camera. The pointer is good only
    // while the graph holds it; releasing the graph makes LastOpened null.
    auto* cam = backend.LastOpened();
    ASSERT_NE(cam, nullptr);
    std::size_t expected = 0;
    for (auto [advance, kept] : GetParam().steps) {
        clock.Advance(advance);
        // Delivery succeeds for a picture the limiter drops as well; only the count of callbacks
        // tells the two apart.
        ASSERT_TRUE(cam->DeliverFrame());
        if (kept) ++expected;
        EXPECT_EQ(got.Count(), expected) << "after +" << advance << " ms";
    }
}

// In the 30 fps row the pictures come at 0, 33, 66, 100, 133, 166 and 200 ms, and those at 0, 66,
// 133 and 200 are kept. Measuring from the last picture seen, instead of the last one kept, would
// drop everything after the first.
INSTANTIATE_TEST_SUITE_P(
    Table, CaptureRateLimit,
    ::testing::Values(
        RateCase{"At15Fps60Dropped67Kept", 15, {{0, true}, {60, false}, {7, true}, {65, false}, {1, true}}},
        RateCase{"At15FpsSteady67", 15, {{0, true}, {67, true}, {67, true}}},
        // Millisecond gaps of a camera at exactly 15 fps: none lost.
        RateCase{"At15FpsCameraGaps66And67", 15, {{0, true}, {66, true}, {67, true}, {67, true}, {66, true}}},
        // A 30 fps camera limited to 15: every other picture.
        RateCase{"ThirtyFpsCameraGivesFifteen",
                 15,
                 {{0, true}, {33, false}, {33, true}, {34, false}, {33, true}, {33, false}, {34, true}}},
        RateCase{"ZeroFpsAllKept", 0, {{0, true}, {0, true}, {1, true}, {0, true}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CaptureDelivery, LengthIsThePictureAndShortPicturesAreDropped)
{
    plat::SyntheticCamera camera(Manual({{plat::kFourccYuyv}}));
    CSampleGrabberCB grabber;
    // A rate of 0 means no limit. Without it the second picture, pushed at once after the first,
    // could be dropped for its timing and not for its length.
    ASSERT_TRUE(grabber.SetCaptureFormat(camera, kCaptureFormatYuy2, 176, 144, 0));
    Received got;
    ASSERT_TRUE(grabber.SetFrameCallback(&Keep, &got));
    // The picture proper is 176 * 144 * 2 = 50688 bytes; the extra 4096 stand for a camera buffer
    // larger than its picture and must not be passed on.
    std::vector<std::uint8_t> big(YuyvSize(176, 144) + 4096, 0x55);
    plat::CameraPicture p{big.data(), static_cast<std::uint32_t>(big.size()), plat::kFourccYuyv, 176, 144, 352, false};
    grabber.OnPicture(p);
    ASSERT_EQ(got.Count(), 1u);
    EXPECT_EQ(got.frames[0].length, YuyvSize(176, 144));
    EXPECT_EQ(got.frames[0].formatId, 8u);
    // One byte short, 50687, and the picture is dropped whole, neither padded nor delivered in
    // part.
    p.length = static_cast<std::uint32_t>(YuyvSize(176, 144) - 1);
    grabber.OnPicture(p);
    EXPECT_EQ(got.Count(), 1u);
}

TEST(CaptureDelivery, TopDownBgrIsTurnedBottomUp)
{
    plat::SyntheticCamera camera(Manual({{plat::kFourccBgr24}}));
    CSampleGrabberCB grabber;
    ASSERT_TRUE(grabber.SetCaptureFormat(camera, kCaptureFormatRgb24, 176, 144, 0));
    Received got;
    ASSERT_TRUE(grabber.SetFrameCallback(&Keep, &got));
    std::vector<std::uint8_t> topDown, bottomUp;
    plat::DrawSyntheticPicture(5, plat::kFourccBgr24, 176, 144, false, topDown);
    plat::DrawSyntheticPicture(5, plat::kFourccBgr24, 176, 144, true, bottomUp);
    // Guards the test itself: if the pattern looked the same upside down, the comparisons below
    // would pass without any flip.
    ASSERT_NE(topDown, bottomUp);
    // The last field says whether rows run bottom-up. False makes the grabber reverse the rows;
    // true, in the second call, must leave them alone, so both calls end in the same bytes.
    grabber.OnPicture(
        {topDown.data(), static_cast<std::uint32_t>(topDown.size()), plat::kFourccBgr24, 176, 144, 176 * 3, false});
    grabber.OnPicture(
        {bottomUp.data(), static_cast<std::uint32_t>(bottomUp.size()), plat::kFourccBgr24, 176, 144, 176 * 3, true});
    ASSERT_EQ(got.Count(), 2u);
    EXPECT_EQ(got.pictures[0], bottomUp);
    EXPECT_EQ(got.pictures[1], bottomUp);
}

TEST(CaptureDelivery, AnotherGrantedSizeIsScaledToTheAskedOne)
{
    SyntheticCameraBackend backend({Manual({{plat::kFourccYuyv, 320, 240, 0}})});
    plat::ScopedCameraBackend use(backend);
    CSampleGrabberCB grabber;
    ASSERT_EQ(grabber.BuildCaptureGraph(u"", kCaptureFormatYuy2, 176, 144, 0), kCaptureOk);
    // NativeFormat keeps the camera's own size, while the delivered frames carry the asked one.
    EXPECT_EQ(grabber.NativeFormat().width, 320u);
    EXPECT_EQ(grabber.NativeFormat().height, 240u);
    Received got;
    ASSERT_TRUE(grabber.SetFrameCallback(&Keep, &got));
    ASSERT_EQ(grabber.RunCaptureGraph(), kCaptureOk);
    ASSERT_TRUE(backend.LastOpened()->DeliverFrame());
    ASSERT_EQ(got.Count(), 1u);
    EXPECT_EQ(got.frames[0].width, 176u);
    EXPECT_EQ(got.frames[0].height, 144u);
    ASSERT_EQ(got.frames[0].length, YuyvSize(176, 144));

    // The camera's first picture has index 0, so drawing pattern 0 again at the native size gives
    // the source to compare with.
    std::vector<std::uint8_t> source;
    plat::DrawSyntheticPicture(0, plat::kFourccYuyv, 320, 240, false, source);
    int compared = 0;
    for (int oy : {20, 72, 130}) {
        for (int ox = 0; ox < 176; ++ox) {
            // Maps the centre of an output pixel to source coordinates, then rounds to the nearest
            // source pixel. For ox 88: 88.5 * 320 / 176 - 0.5 = 160.4, so bx is 160; for oy 72:
            // 72.5 * 240 / 144 - 0.5 = 120.3, so by is 120.
            const double sx = (ox + 0.5) * 320.0 / 176.0 - 0.5;
            const double sy = (oy + 0.5) * 240.0 / 144.0 - 0.5;
            const int bx = static_cast<int>(sx + 0.5), by = static_cast<int>(sy + 0.5);
            const int inBar = bx % 22;
            // The bars are 22 pixels wide and the pattern changes at row 180. Scaling blends
            // neighbours near those edges, so only flat areas can be held to a tolerance of 3.
            if (inBar < 3 || inBar > 18 || std::abs(by - 180) < 4) continue;  // away from the edges
            // Only luma is compared: it is the first of the two bytes per pixel, with rows of 640
            // bytes in the source and 352 in the output.
            const int expected = source[static_cast<std::size_t>(by) * 640 + static_cast<std::size_t>(bx) * 2];
            const int actual = got.pictures[0][static_cast<std::size_t>(oy) * 352 + static_cast<std::size_t>(ox) * 2];
            EXPECT_NEAR(actual, expected, 3) << ox << "," << oy;
            ++compared;
        }
    }
    // Keeps the edge filter from skipping nearly everything and letting the test pass on almost no
    // samples.
    EXPECT_GT(compared, 200);
}

TEST(CaptureDelivery, CallbackChangesOnlyWhileStoppedAndStopJoins)
{
    SyntheticCameraConfig cfg;  // threaded, real time
    SyntheticCameraBackend backend({cfg});
    plat::ScopedCameraBackend use(backend);
    CSampleGrabberCB grabber;
    ASSERT_EQ(grabber.BuildCaptureGraph(u"", kCaptureFormatYuy2, 176, 144, 0), kCaptureOk);
    Received got;
    ASSERT_TRUE(grabber.SetFrameCallback(&Keep, &got));
    ASSERT_EQ(grabber.RunCaptureGraph(), kCaptureOk);
    // The callback cannot be changed while pictures may be arriving; the same call succeeds once
    // the graph is stopped.
    EXPECT_FALSE(grabber.SetFrameCallback(nullptr, nullptr));
    // The deadline turns a camera that never delivers into a failed check instead of an endless
    // wait.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (got.Count() < 3 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_GE(got.Count(), 3u);
    EXPECT_EQ(grabber.StopCaptureGraph(), kCaptureOk);
    const std::size_t after = got.Count();
    EXPECT_TRUE(grabber.SetFrameCallback(nullptr, nullptr));
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    EXPECT_EQ(got.Count(), after);
    // Read without the lock, which is fine only because capture has stopped and no callback can be
    // adding frames.
    for (const auto& f : got.frames) {
        EXPECT_EQ(f.length, YuyvSize(176, 144));
        EXPECT_EQ(f.formatId, 8u);
    }
    grabber.ReleaseCaptureGraph();
    EXPECT_FALSE(grabber.HasGraph());
    EXPECT_EQ(backend.LastOpened(), nullptr);
}

}  // namespace
