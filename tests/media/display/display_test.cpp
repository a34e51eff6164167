// The video display widget (offscreen): packet handling, the graph states, pictures of each
// colour code on screen, and a member's camera reaching another member's display through two
// media managers and the relay.
#include "media/display/video_show_wnd.h"
#include "media/manager/client_media_manager.h"
#include "media/video/picture_convert.h"
#include "media_manager_support.h"
#include "media_test_support.h"
#include "platform/media/camera_synthetic.h"
#include "platform/media/wave_file_backend.h"
#include "platform/ui/window_internal.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>

#include <chrono>
#include <functional>
#include <memory>
#include <set>
#include <thread>

namespace {

QApplication& App()
{
    // QApplication keeps a reference to argc and uses argv for as long as it lives, so all three
    // must be static and not locals of the first call.
    static int argc = 1;
    static char name[] = "media_display_test";
    static char* argv[] = {name, nullptr};
    // Never destroyed: Qt's own teardown at exit must not run after it.
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

// Runs the UI loop until `done` holds or `ms` of real time pass.
bool PumpUntil(const std::function<bool()>& done, int ms = 5000)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    // The condition is tested before the time, so one that already holds returns at once without
    // running any events. It is evaluated on the UI thread, between rounds of event handling.
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        App().processEvents(QEventLoop::AllEvents, 10);
        // Gives the worker threads time to run, so the loop does not spin when there are no
        // events.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// A horizontal and vertical gradient, bottom-up BGR.
std::vector<BYTE> GradientBgr()
{
    // 176 * 144 * 3 = 76032 bytes.
    std::vector<BYTE> p(76032);
    for (int y = 0; y < 144; ++y) {
        for (int x = 0; x < 176; ++x) {
            // Turns a row counted from the top into its place in a bottom-up buffer: y = 143
            // starts at offset 0, and y = 0 at 143 * 176 * 3 = 75504.
            BYTE* px = &p[static_cast<std::size_t>((143 - y) * 176 + x) * 3];
            px[0] = static_cast<BYTE>(x);        // blue grows to the right
            px[1] = static_cast<BYTE>(y);        // green grows downward
            px[2] = static_cast<BYTE>(255 - x);  // red shrinks to the right
        }
    }
    return p;
}

// Gives each test a visible host window of the picture's size. Displays created in a test body are
// destroyed before TearDown takes the host away, so a child never outlives its parent.
class Display : public ::testing::Test {
protected:
    void SetUp() override
    {
        App();
        // The static runs the registration once per process, however many tests use the fixture;
        // registering the same class name again would fail. Later tests reuse the stored result.
        static const bool registered = [] {
            WNDCLASSW wc{};
            wc.lpfnWndProc = &DefWindowProcW;
            wc.lpszClassName = u"DisplayTestHost";
            return RegisterClassW(&wc) != 0;
        }();
        ASSERT_TRUE(registered);
        host_ = CreateWindowExW(0, u"DisplayTestHost", u"", WS_POPUP | WS_VISIBLE, 0, 0, 176, 144, nullptr, nullptr,
                                nullptr, nullptr);
        ASSERT_NE(host_, nullptr);
    }
    void TearDown() override
    {
        DestroyWindow(host_);
        // Finishes the widgets of the destroyed windows now, so none are left over for the next
        // test.
        plat::ui::FlushDestroyedWidgets();
    }
    HWND host_ = nullptr;
};

// Run, Stop and DestroyGraph all need a built graph and fail without one. BuildGraph may be
// repeated, but builds are not counted: after two of them a single DestroyGraph is enough and the
// next one fails.
TEST_F(Display, GraphStates)
{
    CDSVideoShowWnd d(host_, 0, 0, 0, 176, 144);
    EXPECT_EQ(d.Run(), kDisplayFail);
    EXPECT_EQ(d.Stop(), kDisplayFail);
    EXPECT_EQ(d.DestroyGraph(), kDisplayFail);
    EXPECT_EQ(d.BuildGraph(), kDisplayOk);
    EXPECT_EQ(d.BuildGraph(), kDisplayOk);
    EXPECT_EQ(d.Run(), kDisplayOk);
    EXPECT_EQ(d.Stop(), kDisplayOk);
    EXPECT_EQ(d.DestroyGraph(), kDisplayOk);
    EXPECT_EQ(d.DestroyGraph(), kDisplayFail);
    // Colour code 3 has no format. The constructor still succeeds, with an image size of 0, and it
    // is BuildGraph that refuses.
    CDSVideoShowWnd unknown(host_, 3, 0, 0, 176, 144);
    EXPECT_EQ(unknown.Format().sizeImage, 0u);
    EXPECT_EQ(unknown.BuildGraph(), kDisplayFail);
}

TEST_F(Display, PacketSizesByColourCode)
{
    // For 176 x 144, BGR takes 3 bytes a pixel (76032), I420 one and a half (38016) and YUY2 two
    // (50688).
    EXPECT_EQ(DisplayFormatForColourCode(0).sizeImage, 76032u);
    EXPECT_EQ(DisplayFormatForColourCode(1).sizeImage, 38016u);
    EXPECT_EQ(DisplayFormatForColourCode(6).sizeImage, 50688u);
}

TEST_F(Display, PacketsAreCutToThePictureAndTheSixthPushIsDroppedWhileStalled)
{
    CDSVideoShowWnd d(host_, 0, 0, 0, 176, 144);
    // Larger than the 76032 bytes this display takes, so each push below has to be cut.
    std::vector<BYTE> picture(230400, 0x40);
    d.PushPicture(picture.data(), 76032);
    EXPECT_EQ(d.DroppedCount(), 1u);  // not built: dropped
    ASSERT_EQ(d.BuildGraph(), kDisplayOk);
    // The UI loop does not run here, so nothing is taken: five fit, the sixth is dropped.
    for (int i = 0; i < 6; ++i) d.PushPicture(picture.data(), static_cast<DWORD>(picture.size()));
    EXPECT_EQ(d.Queue().ReadyCount(), 5u);
    // One drop from the push before the build and one from the sixth push: the counter is not
    // reset by BuildGraph.
    EXPECT_EQ(d.DroppedCount(), 2u);
    std::vector<BYTE> out;
    // Takes the newest picture and discards the older ones, which is why all five buffers are free
    // again afterwards.
    ASSERT_TRUE(d.Queue().TakeLatest(out));
    EXPECT_EQ(out.size(), 76032u);
    EXPECT_EQ(d.Queue().FreeCount(), 5u);
}

// Overlay pixels are (c0, c1, c2, a); each picture channel becomes (channel * a >> 8) + c,
// c0 into R, c1 into G, c2 into B, bytes wrapping. Expected values worked out by hand.
TEST(DisplayOverlay, BlendFormulaRowsAndBounds)
{
    // A 4 x 3 picture, bottom-up, every pixel B 100, G 150, R 200.
    auto picture = [] {
        std::vector<BYTE> p(4 * 3 * 3);
        for (std::size_t i = 0; i < p.size(); i += 3) p[i] = 100, p[i + 1] = 150, p[i + 2] = 200;
        return p;
    };
    // Rows are listed top first in the overlay, while the picture is stored bottom-up, so the
    // second row given here lands lowest.
    const BYTE top[8] = {10, 20, 30, 128, 100, 2, 3, 255};
    const BYTE bottom[8] = {0, 0, 0, 0, 200, 100, 50, 64};
    DisplayOverlay o{2, 2, {top, bottom}};
    auto px = [](const std::vector<BYTE>& p, int rowFromBottom, int x) {
        // Returns the bytes in memory order: blue, green, red.
        const BYTE* q = &p[static_cast<std::size_t>(rowFromBottom * 4 + x) * 3];
        return std::vector<int>{q[0], q[1], q[2]};
    };
    const std::vector<int> plain{100, 150, 200};
    {
        SCOPED_TRACE("bottom row of the overlay on row 1");
        auto p = picture();
        // The last argument is the picture row, counted from the bottom, that receives the
        // overlay's lowest row. Here the overlay covers rows 1 and 2.
        BlendOverlay(p.data(), 4, 3, o, 1);
        EXPECT_EQ(px(p, 0, 0), plain);
        EXPECT_EQ(px(p, 1, 0), (std::vector<int>{0, 0, 0}));
        // From (200, 100, 50, 64): blue (100 * 64 >> 8) + 50 = 25 + 50 = 75, green 37 + 100 = 137,
        // red 50 + 200 = 250.
        EXPECT_EQ(px(p, 1, 1), (std::vector<int>{75, 137, 250}));
        EXPECT_EQ(px(p, 2, 0), (std::vector<int>{80, 95, 110}));
        EXPECT_EQ(px(p, 2, 1), (std::vector<int>{102, 151, 43}));  // R: 199 + 100 wraps
        EXPECT_EQ(px(p, 2, 2), plain);
    }
    {
        SCOPED_TRACE("rows above the top are left out");
        auto p = picture();
        // Starting at row 2 of a picture 3 rows high leaves room for the overlay's lowest row
        // only; its upper row would be row 3 and is skipped.
        BlendOverlay(p.data(), 4, 3, o, 2);
        EXPECT_EQ(px(p, 2, 1), (std::vector<int>{75, 137, 250}));
        EXPECT_EQ(px(p, 1, 1), plain);
        EXPECT_EQ(px(p, 0, 1), plain);
    }
    // One case is too wide and the other too high. Unlike an overlay that merely runs past the
    // top, these are not drawn at all, not even the part that would fit. Had they been, blue would
    // become (100 * 77 >> 8) + 77 = 107.
    for (auto [w, h] : {std::pair{5, 1}, {1, 4}}) {
        SCOPED_TRACE("larger than the picture: not drawn");
        std::vector<const BYTE*> rows(static_cast<std::size_t>(h), nullptr);
        std::vector<BYTE> pixels(static_cast<std::size_t>(w) * 4, 77);
        for (auto& r : rows) r = pixels.data();
        auto p = picture();
        BlendOverlay(p.data(), 4, 3, DisplayOverlay{w, h, rows}, 0);
        EXPECT_EQ(p, picture());
    }
}

TEST_F(Display, PushedPicturesCarryTheOverlaysOnlyWhenWholeAndBgr)
{
    // A 2 x 2 upper overlay and a 1 x 1 lower one, each turning the pixels it covers to
    // (c2, c1, c0) with a = 0.
    const BYTE upperTop[8] = {1, 2, 3, 0, 1, 2, 3, 0}, upperBottom[8] = {4, 5, 6, 0, 4, 5, 6, 0};
    const BYTE lowerRow[4] = {7, 8, 9, 0};
    // The overlay holds pointers to its rows and does not own the bytes, so the arrays above must
    // live as long as any display that uses it.
    auto upper = std::make_shared<DisplayOverlay>(DisplayOverlay{2, 2, {upperTop, upperBottom}});
    auto lower = std::make_shared<DisplayOverlay>(DisplayOverlay{1, 1, {lowerRow}});
    auto at = [](const std::vector<BYTE>& p, int rowFromBottom, int x) {
        const BYTE* q = &p[static_cast<std::size_t>(rowFromBottom * 176 + x) * 3];
        return std::vector<int>{q[0], q[1], q[2]};
    };
    const std::vector<BYTE> source(76032, 0x40);
    const std::vector<int> plain{0x40, 0x40, 0x40};

    CDSVideoShowWnd d(host_, 0, 0, 0, 176, 144);
    ASSERT_EQ(d.BuildGraph(), kDisplayOk);
    d.SetUpperOverlay(upper);
    d.SetLowerOverlay(lower);
    std::vector<BYTE> caller = source, out;
    d.PushPicture(caller.data(), static_cast<DWORD>(caller.size()));
    // Blending works on the display's own copy, so one source picture can be pushed again below
    // and still be unblended.
    EXPECT_EQ(caller, source);  // the caller's picture is left alone
    ASSERT_TRUE(d.Queue().TakeLatest(out));
    // The upper overlay's lowest row sits on picture row 127 from the bottom, its other row on
    // 128, and the lower overlay on row 20. With a = 0 the picture's own colour vanishes, so (4,
    // 5, 6) is stored as blue 6, green 5, red 4.
    EXPECT_EQ(at(out, 127, 0), (std::vector<int>{6, 5, 4}));
    EXPECT_EQ(at(out, 127, 1), (std::vector<int>{6, 5, 4}));
    EXPECT_EQ(at(out, 128, 0), (std::vector<int>{3, 2, 1}));
    EXPECT_EQ(at(out, 129, 0), plain);
    EXPECT_EQ(at(out, 127, 2), plain);
    EXPECT_EQ(at(out, 20, 0), (std::vector<int>{9, 8, 7}));
    EXPECT_EQ(at(out, 21, 0), plain);

    // A short picture is not blended, nor is one while the overlays are switched off.
    d.PushPicture(caller.data(), 76031);
    // One byte short of a whole picture. Row 20 was among the bytes that did arrive, so a plain
    // pixel there shows that blending was skipped and not merely cut off.
    ASSERT_TRUE(d.Queue().TakeLatest(out));
    EXPECT_EQ(at(out, 20, 0), plain);
    // The first flag switches the lower overlay and the second the upper one, as the checks on
    // rows 20 and 127 show.
    d.EnableOverlays(false, true);
    d.PushPicture(caller.data(), static_cast<DWORD>(caller.size()));
    ASSERT_TRUE(d.Queue().TakeLatest(out));
    EXPECT_EQ(at(out, 20, 0), plain);
    EXPECT_EQ(at(out, 127, 0), (std::vector<int>{6, 5, 4}));
    d.EnableOverlays(true, false);
    d.PushPicture(caller.data(), static_cast<DWORD>(caller.size()));
    ASSERT_TRUE(d.Queue().TakeLatest(out));
    EXPECT_EQ(at(out, 20, 0), (std::vector<int>{9, 8, 7}));
    EXPECT_EQ(at(out, 127, 0), plain);

    // An I420 display takes its pictures as they are.
    CDSVideoShowWnd i420(host_, 1, 0, 0, 176, 144);
    ASSERT_EQ(i420.BuildGraph(), kDisplayOk);
    i420.SetUpperOverlay(upper);
    i420.SetLowerOverlay(lower);
    const std::vector<BYTE> yuv(38016, 0x40);
    i420.PushPicture(yuv.data(), static_cast<DWORD>(yuv.size()));
    ASSERT_TRUE(i420.Queue().TakeLatest(out));
    // Overlays are set on this display too, but the blend formula is for BGR bytes and would spoil
    // planar YUV, so the packet must come out unchanged.
    EXPECT_EQ(out, yuv);
}

TEST_F(Display, AShortPictureLeavesTheRestOfTheLastOne)
{
    CDSVideoShowWnd d(host_, 0, 0, 0, 176, 144);
    ASSERT_EQ(d.BuildGraph(), kDisplayOk);
    ASSERT_EQ(d.Run(), kDisplayOk);
    const std::vector<BYTE> dark(76032, 0x20), light(76032, 0xE0);
    d.PushPicture(dark.data(), static_cast<DWORD>(dark.size()));
    // The dark picture has to be on screen before the light one is pushed. If both were waiting,
    // the display would take only the newest and there would be no earlier picture to show
    // through.
    ASSERT_TRUE(PumpUntil([&] { return d.ShownCount() >= 1; }));
    // Half a picture: the bottom 72 rows (they come first, bottom-up).
    d.PushPicture(light.data(), 38016);
    ASSERT_TRUE(PumpUntil([&] { return d.ShownCount() >= 2; }));
    const QImage shot = plat::ui::GrabClient(d.View()).convertToFormat(QImage::Format_RGB888);
    // Screen rows count from the top, so the bottom 72 rows are 72 to 143: row 110 shows the new
    // picture and row 30 still the old one.
    EXPECT_EQ(shot.pixelColor(88, 110), QColor(0xE0, 0xE0, 0xE0));
    EXPECT_EQ(shot.pixelColor(88, 30), QColor(0x20, 0x20, 0x20));
}

TEST_F(Display, PushesFromAnotherThreadNeverWaitForTheUiThread)
{
    CDSVideoShowWnd d(host_, 0, 0, 0, 176, 144);
    ASSERT_EQ(d.BuildGraph(), kDisplayOk);
    ASSERT_EQ(d.Run(), kDisplayOk);
    const std::vector<BYTE> picture = GradientBgr();
    // The UI thread is busy in this thread's join: the pushes must all return.
    std::thread pusher([&] {
        for (int i = 0; i < 200; ++i) d.PushPicture(picture.data(), static_cast<DWORD>(picture.size()));
    });
    pusher.join();
    // No picture is taken while the UI thread sits in join, so of 200 pushes the first 5 fill the
    // queue and the other 195 are dropped.
    EXPECT_EQ(d.DroppedCount(), 195u);
    EXPECT_TRUE(PumpUntil([&] { return d.ShownCount() >= 1; }));
    // Showing one picture empties the queue: the older waiting ones are discarded, not shown
    // later.
    EXPECT_EQ(d.Queue().ReadyCount(), 0u);
}

struct ColourCase {
    const char* name;
    DWORD code;
};

// WithParamInterface adds only the parameter. TestWithParam would bring in a second
// ::testing::Test base beside the one Display already has.
class DisplayColours : public Display, public ::testing::WithParamInterface<ColourCase> { };

// Converts the gradient into the display's own packet format, pushes it and reads pixels back from
// a screenshot. The gradient makes the expected colour computable from the position, so a flipped
// picture, swapped channels or a wrong stride would all show.
TEST_P(DisplayColours, PushedPictureAppearsInAScreenshot)
{
    const DWORD code = GetParam().code;
    const std::vector<BYTE> bgr = GradientBgr();
    std::vector<BYTE> pushed = bgr;
    if (code != 0) {
        std::vector<BYTE> i420(I420Size(176, 144));
        ConvertBgr24BottomUpToI420(bgr.data(), 176, 144, i420.data());
        if (code == 1) {
            pushed = i420;
        } else {
            // I420 to YUY2 by hand: each chroma row serves two picture rows.
            pushed.assign(YuyvSize(176, 144), 0);
            for (int y = 0; y < 144; ++y) {
                for (int x = 0; x < 176; x += 2) {
                    // Two pixels share 4 bytes in the order Y, U, Y, V, which is why x advances by
                    // 2.
                    BYTE* o = &pushed[static_cast<std::size_t>(y * 176 + x) * 2];
                    o[0] = i420[y * 176 + x];
                    o[2] = i420[y * 176 + x + 1];
                    // The U plane follows the 25344 luma bytes and the V plane follows U's 88 * 72
                    // = 6336. For x = 10, y = 3 the chroma index is 1 * 88 + 5 = 93, so U is at
                    // 25437 and V at 31773.
                    o[1] = i420[176 * 144 + (y / 2) * 88 + x / 2];
                    o[3] = i420[176 * 144 + 88 * 72 + (y / 2) * 88 + x / 2];
                }
            }
        }
    }
    CDSVideoShowWnd d(host_, code, 0, 0, 176, 144);
    ASSERT_EQ(d.BuildGraph(), kDisplayOk);
    ASSERT_EQ(d.Run(), kDisplayOk);
    d.PushPicture(pushed.data(), static_cast<DWORD>(pushed.size()));
    ASSERT_TRUE(PumpUntil([&] { return d.ShownCount() >= 1; }));
    const QImage shot = plat::ui::GrabClient(d.View()).convertToFormat(QImage::Format_RGB888);
    ASSERT_EQ(shot.width(), 176);
    ASSERT_EQ(shot.height(), 144);
    // BGR must come back exactly. The YUV formats lose a little to rounding and to chroma shared
    // between pixels, so they are allowed 12 steps per channel.
    const int tolerance = code == 0 ? 0 : 12;
    for (auto [x, y] : {std::pair{4, 4}, {88, 72}, {170, 10}, {20, 140}, {150, 120}}) {
        const QColor c = shot.pixelColor(x, y);
        EXPECT_NEAR(c.blue(), x, tolerance) << x << "," << y;
        EXPECT_NEAR(c.green(), y, tolerance) << x << "," << y;
        EXPECT_NEAR(c.red(), 255 - x, tolerance) << x << "," << y;
    }
    ASSERT_EQ(d.Stop(), kDisplayOk);
    const QImage cleared = plat::ui::GrabClient(d.View());
    // Stopping clears the view to black; the last picture does not stay on screen.
    EXPECT_EQ(cleared.pixelColor(88, 72), QColor(Qt::black));
}

INSTANTIATE_TEST_SUITE_P(Table, DisplayColours,
                         ::testing::Values(ColourCase{"Bgr", 0}, ColourCase{"I420", 1}, ColourCase{"Yuy2", 6}),
                         [](const auto& info) { return std::string(info.param.name); });

// The last argument is the pointer given to OpenVideoStream, so it must be a CDSVideoShowWnd that
// outlives the stream. Pushing from a manager's thread is possible because PushPicture does not
// wait for the UI thread.
void ToDisplay(DWORD, DecodedPicture* p, void*, void* window)
{
    static_cast<CDSVideoShowWnd*>(window)->PushPicture(p->data, p->length);
}

// Two members and the relay: A's camera and microphone reach B; B's decoded pictures feed the
// display and a screenshot shows A's moving pattern; B's speaker plays A's tone.
TEST_F(Display, AnotherMembersCameraAppearsOnScreenAndTheirToneIsPlayed)
{
    using namespace mediatest;
    plat::SyntheticCameraBackend cameras;
    plat::ScopedCameraBackend useCameras(cameras);
    plat::WaveFileBackend speaker;
    // Wraps the speaker backend and is the one installed for the process: capture reads the
    // generated tone, while playback is inspected through the speaker.
    PacedCaptureBackend microphone(speaker, Tone(1000.0, 22050 * 3));
    plat::ScopedAudioBackend useAudio(microphone);
    const std::string videoLog = TempPath("video-relay.log");
    const std::string audioLog = TempPath("audio-relay.log");
    RelayProcess videoRelay({"--log", videoLog});
    RelayProcess audioRelay({"--log", audioLog});
    // Stops early if a relay did not come up; the rest would otherwise only run into its long
    // timeouts.
    ASSERT_NE(videoRelay.Port(), 0);
    ASSERT_NE(audioRelay.Port(), 0);

    CDSVideoShowWnd display(host_, 0, 0, 0, 176, 144);
    ASSERT_EQ(display.BuildGraph(), kDisplayOk);
    ASSERT_EQ(display.Run(), kDisplayOk);
    {
        CClientMediaManager a, b;
        a.SetOwnUserId(601);
        b.SetOwnUserId(602);
        for (CClientMediaManager* m : {&a, &b}) {
            m->SetVideoServer("127.0.0.1", videoRelay.Port());
            m->SetAudioServer("127.0.0.1", audioRelay.Port());
            // The callback is set on both managers, and before they start, so the first decoded
            // picture already has somewhere to go.
            m->SetDecodedPictureCallback(&ToDisplay);
            m->Start();
            m->StartThreads();
        }
        // B opens its streams and asks for A's media before A starts any capture. The display
        // passed here comes back as ToDisplay's last argument.
        b.OpenVideoStream(601, kVideoCodecH264, &display);
        b.OpenAudioStream(601, nullptr);
        b.RequestUserMedia(601);
        // The subscriptions must be at the relays before A sends, or its first frames go nowhere.
        ASSERT_TRUE(WaitUntil([&] {
            return ReadFile(videoLog).find("cmd code=2 a=602 b=601") != std::string::npos &&
                   ReadFile(audioLog).find("cmd code=2 a=602 b=601") != std::string::npos;
        }));
        a.SetMicrophoneSending(true);
        a.StartSending(602);
        a.RunVideoCapture();
        a.RunAudioCapture();
        // Waits with PumpUntil and not WaitUntil because pictures are shown only while the UI loop
        // runs. The limit is generous, since capture, encoding, relaying and decoding all happen
        // in real time.
        ASSERT_TRUE(PumpUntil([&] { return display.ShownCount() >= 5; }, 30000));
        // A screenshot is one of A's pattern pictures, and later ones move.
        std::set<std::uint32_t> seen;
        for (int shot = 0; shot < 3; ++shot) {
            const std::uint64_t before = display.ShownCount();
            // At least three more pictures must be shown before each screenshot, so the shots are
            // spread over time.
            ASSERT_TRUE(PumpUntil([&] { return display.ShownCount() > before + 2; }, 10000));
            const QImage img = plat::ui::GrabClient(display.View()).convertToFormat(QImage::Format_RGB888);
            double bestError = 1e9;
            std::uint32_t best = 0;
            // Which pattern picture is on screen is not known in advance, so the shot is compared
            // with every phase and the closest is kept.
            for (std::uint32_t n = 0; n < plat::kSyntheticPatternPeriod; ++n) {
                double sum = 0;
                int count = 0;
                // Samples 9 rows by 22 columns, 198 points, instead of every pixel, since the
                // whole grid is walked again for each phase.
                for (int y = 8; y < 144; y += 16) {
                    for (int x = 3; x < 176; x += 8) {
                        plat::PatternRgb c = plat::SyntheticPatternPixel(n, 176, static_cast<std::uint32_t>(x),
                                                                         static_cast<std::uint32_t>(y));
                        // The bottom quarter of the picture, from row 108 of 144, is drawn
                        // inverted. SyntheticPatternPixel is not given the height, so the
                        // inversion has to be applied here.
                        if (y >= 108)
                            c = {static_cast<std::uint8_t>(255 - c.r), static_cast<std::uint8_t>(255 - c.g),
                                 static_cast<std::uint8_t>(255 - c.b)};
                        const QColor got = img.pixelColor(x, y);
                        sum += std::abs(got.red() - c.r) + std::abs(got.green() - c.g) + std::abs(got.blue() - c.b);
                        ++count;
                    }
                }
                if (sum / count < bestError) bestError = sum / count, best = n;
            }
            // The error adds up three channels, so 45 is about 15 per channel: room for what the
            // video codec loses.
            EXPECT_LT(bestError, 45.0) << "shot " << shot;
            seen.insert(best);
        }
        // Two different phases among three shots are enough to prove movement, and a shot that
        // happens to match an earlier phase does no harm.
        EXPECT_GE(seen.size(), 2u);

        // B's speaker: half a second of A's tone, about 1000 Hz.
        ASSERT_TRUE(WaitUntil([&] { return speaker.PlaybackCount() >= 1 && speaker.Played(0).size() >= 44100; }, 30000))
            << "audio sent " << a.Stats().audioFramesSent << " received " << b.Stats().audioFramesReceived;
        // The bounds are loose on purpose of the check: only a tenth of the sound needs to be
        // loud, and the frequency may lie anywhere between 300 and 1100 Hz.
        const PlayedTone tone = MeasurePlayed(speaker.Played(0));
        EXPECT_GT(tone.loudShare, 0.1);
        EXPECT_GT(tone.hz, 300.0);
        EXPECT_LT(tone.hz, 1100.0);
        // The managers stop their threads before the display goes.
    }
    // Both managers are gone by now, so nothing can push while the graph is taken down, and
    // DestroyGraph must still find it built.
    EXPECT_EQ(display.DestroyGraph(), kDisplayOk);
}

}  // namespace
