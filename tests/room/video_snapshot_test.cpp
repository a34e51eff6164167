// The video window's picture work on real windows (video_window_fixture.h): the snapshot the
// context menu takes (a stamped JPEG under LocalSave, read back by ffprobe and ffmpeg), the own
// camera's formats in it upright, the warning for a format without a conversion, the picture
// sent to the image server through a recording upload client, and AVI recording with its
// questions and across an enlargement. Pictures come through the decoded-picture hand-off, as the
// frame's callback hands them on; commands come from the context menu with real clicks.
#include "video_window_fixture.h"

#include "../media/recorder/frame_times.h"
#include "../media/recorder/probe.h"
#include "foundation/util/net_utils.h"
#include "media/capture/sample_grabber.h"
#include "media/video/capture_frame.h"
#include "modal_runs.h"
#include "platform/base/text.h"
#include "platform/media/camera.h"
#include "platform/media/camera_synthetic.h"
#include "room/video_picture.h"
#include "session/image_relay.h"

#include <cstdio>
#include <ctime>
#include <fstream>
#include <sstream>

// What the snapshot's tests read and set that no public call shows: the recording rectangle, and
// a pixel-format code that no camera reports (the media manager knows only 0, 1 and 6).
struct VideoSnapshotProbe {
    static RECT RecordRect(CWndVideo& w) { return w.m_recordRect; }
    static void SetPixelFormat(CWndVideo& w, DWORD code) { w.m_pixelFormat = code; }
};

using namespace videotest;

namespace {

constexpr int kW = videopicture::kWidth;
constexpr int kH = videopicture::kHeight;
constexpr std::int32_t kMemberId = 12345;
constexpr std::int32_t kRoomId = 678;

std::string ReadText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<std::string> LinesOf(const fs::path& path)
{
    std::vector<std::string> out;
    std::istringstream in(ReadText(path));
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// The seen picture as R, G, B rows, top row first.
using Rgb = std::vector<std::uint8_t>;

// A smooth picture, bright at the top (so the stamp's dark text shows) and darker towards the
// bottom, with colour ramps across: as 24-bit bottom-up B, G, R (what a decoded picture is) and
// as the seen R, G, B.
void SmoothRgbPicture(std::vector<BYTE>& bgrBottomUp, Rgb& seen)
{
    bgrBottomUp.assign(videopicture::kBitmapBytes, 0);
    seen.assign(static_cast<std::size_t>(kW * kH * 3), 0);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const int r = 230 - y * 120 / kH, g = 200 - y * 150 / kH + x * 30 / kW, b = 90 + x * 120 / kW;
            BYTE* p = &bgrBottomUp[(kH - 1 - y) * videopicture::kRowBytes + x * 3];
            p[0] = static_cast<BYTE>(b);
            p[1] = static_cast<BYTE>(g);
            p[2] = static_cast<BYTE>(r);
            std::uint8_t* q = &seen[(y * kW + x) * 3];
            q[0] = static_cast<std::uint8_t>(r);
            q[1] = static_cast<std::uint8_t>(g);
            q[2] = static_cast<std::uint8_t>(b);
        }
}

// A smooth camera picture in I420 or YUY2: light at the top, dark at the bottom, so a picture
// turned upside down cannot pass for it.
std::vector<BYTE> SmoothCameraPicture(DWORD code)
{
    auto luma = [](int x, int y) { return 200 - y * 150 / kH + x * 10 / kW; };
    auto cb = [](int x, int y) { return 100 + x * 50 / kW + y * 10 / kH; };
    auto cr = [](int, int y) { return 160 - y * 50 / kH; };
    std::vector<BYTE> f;
    if (code == videopicture::kCodeI420) {
        f.assign(static_cast<std::size_t>(kW * kH * 3 / 2), 0);
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) f[y * kW + x] = static_cast<BYTE>(luma(x, y));
        for (int y = 0; y < kH / 2; ++y)
            for (int x = 0; x < kW / 2; ++x) {
                f[videopicture::kI420UOffset + y * (kW / 2) + x] = static_cast<BYTE>(cb(x * 2, y * 2));
                f[videopicture::kI420VOffset + y * (kW / 2) + x] = static_cast<BYTE>(cr(x * 2, y * 2));
            }
    } else {
        f.assign(static_cast<std::size_t>(kW * kH * 2), 0);
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; x += 2) {
                BYTE* p = &f[(y * kW + x) * 2];
                p[0] = static_cast<BYTE>(luma(x, y));
                p[1] = static_cast<BYTE>(cb(x, y));
                p[2] = static_cast<BYTE>(luma(x + 1, y));
                p[3] = static_cast<BYTE>(cr(x, y));
            }
    }
    return f;
}

// The hand-off as the frame's decoded-picture callback uses it.
bool Deliver(DWORD userId, CWndVideo* window, const std::vector<BYTE>& bytes)
{
    DecodedPicture picture;
    picture.length = static_cast<DWORD>(bytes.size());
    std::copy(bytes.begin(), bytes.end(), picture.data);
    return CDecodedPictureHandoff::Instance().Deliver(userId, &picture, window);
}

// Shows `bytes` in the window: the first picture asks for the display, the next fills the
// frame buffer the snapshot is taken from.
void ShowPicture(DWORD userId, CWndVideo* window, const std::vector<BYTE>& bytes)
{
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(Deliver(userId, window, bytes));
        plat::ui::PumpMessages();
    }
    ASSERT_NE(window->Display(), nullptr);
}

// Mean and largest channel difference of two seen pictures over rows [top, kH).
struct Difference {
    double mean = 0;
    int largest = 0;
};
Difference Compare(const Rgb& a, const std::string& b, int top)
{
    Difference d;
    long long sum = 0, n = 0;
    for (int y = top; y < kH; ++y)
        for (int i = 0; i < kW * 3; ++i) {
            const int v = std::abs(a[y * kW * 3 + i] - static_cast<std::uint8_t>(b[y * kW * 3 + i]));
            sum += v;
            ++n;
            d.largest = std::max(d.largest, v);
        }
    d.mean = n ? static_cast<double>(sum) / n : 0;
    return d;
}

// Pixels of the stamp band (rows 1-14 of the middle columns) that are dark where the source is
// bright.
int DarkStampPixels(const std::string& decoded)
{
    int dark = 0;
    for (int y = 1; y < 15; ++y)
        for (int x = 10; x < kW - 10; ++x) {
            const auto* p = reinterpret_cast<const std::uint8_t*>(&decoded[(y * kW + x) * 3]);
            if (p[0] + p[1] + p[2] < 3 * 90) ++dark;
        }
    return dark;
}

std::string ProbeValue(const std::map<std::string, std::string>& kv, const char* key)
{
    const auto it = kv.find(key);
    return it == kv.end() ? std::string() : it->second;
}

// An upload client that writes down what it is asked and names every picture "<n>.jpg".
struct UploadLog {
    std::vector<std::u16string> named;
    std::vector<std::string> uploaded;
};
UploadLog g_uploads;

class RecordingImageRelay : public CImageRelayInterface {
public:
    int init(const char16_t*, unsigned int, unsigned int, unsigned int, int, int, const char*) override { return 0; }
    int get_imagefile_name(const char16_t* path, char* nameOut, char) override
    {
        g_uploads.named.push_back(path);
        std::snprintf(nameOut, 512, "picture%zu.jpg", g_uploads.named.size());
        return 0;
    }
    int upload_imagefile(const char*, const char* name, char, const char*, std::uint16_t) override
    {
        g_uploads.uploaded.push_back(name);
        return 0;
    }
    int fini() override { return 0; }
};
CImageRelayInterface* MakeRecordingRelay() { return new RecordingImageRelay; }

class VideoSnapshotTest : public VideoWindowTest {
protected:
    void SetUp() override
    {
        VideoWindowTest::SetUp();
        ::setenv("TZ", "UTC", 1);
        ::tzset();
        ResetClock();
        m_saveFolder = plat::ResolvePath(GetModuleDirectory() + u"\\LocalSave");
        fs::remove_all(m_saveFolder);
        m_dir = fs::temp_directory_path() / ("orma_snapshot_" + std::to_string(::getpid()));
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
        m_boxLog = m_dir / "boxes.log";
        ::setenv("ORMA_MSGBOX_SCRIPT", "", 1);
        ::setenv("ORMA_MSGBOX_LOG", m_boxLog.c_str(), 1);
        CClientApplication::GetInstance()->OwnUser()->level = 2;
    }
    void TearDown() override
    {
        // The media manager's shutdown sleeps on the process clock: it moves on by itself now.
        m_clock->SetAutoAdvance(true);
        VideoWindowTest::TearDown();
        plat::SetCameraBackend(nullptr);
        ::unsetenv("ORMA_SAVEDIALOG_SCRIPT");
        m_useClock.reset();
        m_clock.reset();
        fs::remove_all(m_saveFolder);
        fs::remove_all(m_dir);
    }

    // The save dialog answers with `path` each time it is asked (every new recorder asks once;
    // the script's answers are taken in order for the whole process).
    static void AnswerSaveDialogs(const fs::path& path)
    {
        std::string script = path.string();
        for (int i = 0; i < 63; ++i) script += "|" + path.string();
        ::setenv("ORMA_SAVEDIALOG_SCRIPT", script.c_str(), 1);
    }

    // Four seconds of sound for the recorder's microphone (the recorder captures only with one).
    void FeedMicrophone()
    {
        std::vector<std::uint8_t> sound(22050 * 4 * 2);
        for (std::size_t i = 0; i < sound.size(); ++i) sound[i] = static_cast<std::uint8_t>((i * 37) & 0xFF);
        m_audio.SetCaptureData(sound);
    }

    // A manual clock at 2024-03-05 09:07:02 in the process's local time zone.
    void ResetClock()
    {
        m_useClock.reset();
        std::tm t{};
        t.tm_year = 2024 - 1900;
        t.tm_mon = 2;
        t.tm_mday = 5;
        t.tm_hour = 9;
        t.tm_min = 7;
        t.tm_sec = 2;
        m_clock.emplace(1000000, static_cast<std::int64_t>(::timegm(&t)) * 1000);
        m_useClock.emplace(*m_clock);
    }

    // Opens the window's context menu with a real right click on its picture and clicks `item`;
    // false when the menu did not open or does not hold the item.
    bool ChooseFromMenu(CWndVideo& w, UINT item)
    {
        QWidget* target =
            w.Display() && w.Display()->View() ? Widget(w.Display()->View()) : Control(w, CWndVideo::kVideoArea);
        if (!target) return false;
        bool clicked = false;
        const auto choose = [&](HWND popup) {
            const HMENU menu = plat::ui::OpenMenus().front();
            // The items stand in their numbers' order from 1001 on, without separators.
            if (GetMenuState(menu, item, MF_BYCOMMAND) == static_cast<UINT>(-1)) {
                QTest::keyClick(Widget(popup), Qt::Key_Escape);
                return;
            }
            const int position = static_cast<int>(item - CWndVideo::kMenuUserInfo);
            RECT r{}, frame{};
            GetMenuItemRect(nullptr, menu, position, &r);
            GetWindowRect(popup, &frame);
            QTest::mouseClick(Widget(popup), Qt::LeftButton, {},
                              QPoint((r.left + r.right) / 2 - frame.left, (r.top + r.bottom) / 2 - frame.top));
            clicked = true;
        };
        const bool opened = testsupport::PressIntoMenu(
            [&] { QTest::mouseClick(target, Qt::RightButton, {}, target->rect().center()); }, choose);
        EXPECT_TRUE(opened) << "the right click on the picture opened no menu";
        return clicked;
    }

    // A member's window in room 678, as the manager makes it (it copies the room's id).
    CWndVideo* MemberWindow()
    {
        CWndVideo* w = MakeWindow(kMemberId, u"某人");
        if (w) w->SetRoomId(kRoomId);
        return w;
    }

    // The own window over a camera that offers only `fourcc`.
    CWndVideo* OwnCameraWindow(std::uint32_t fourcc)
    {
        plat::SyntheticCameraConfig config;
        config.capabilities = {{fourcc, 0, 0, 0}};
        m_camera = std::make_unique<plat::SyntheticCameraBackend>(std::vector<plat::SyntheticCameraConfig>{config});
        plat::SetCameraBackend(m_camera.get());
        g_videoDeviceNames.clear();
        EnumerateVideoDevices();
        if (!m_media->StartVideoCapture()) return nullptr;
        CWndVideo* w = MakeWindow(kOwnId, u"", true);
        if (w) w->SetRoomId(kRoomId);
        return w;
    }

    std::vector<std::string> SavedFiles() const
    {
        std::vector<std::string> names;
        if (fs::exists(m_saveFolder))
            for (const auto& e : fs::directory_iterator(m_saveFolder)) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    // The clock moved by `ms` in steps of 10 ms, the UI thread keeping up. While `recorder`
    // captures (since `since` on the clock), its frame writer also goes through every frame period
    // due at each step, however busy the machine is.
    void Run(int ms, const CVideoCapture* recorder = nullptr, std::uint64_t since = 0)
    {
        for (int t = 0; t < ms; t += 10) {
            m_clock->Advance(10);
            plat::ui::PumpMessages();
            if (!recorder) continue;
            const std::int64_t due = avitest::FramesDueBy(plat::Clock().MonotonicMs() - since);
            ASSERT_TRUE(plat::ui::PumpUntil([&] { return recorder->WriterTicks() >= due; }, 10000));
        }
    }

    std::optional<plat::ManualClock> m_clock;
    std::optional<plat::ScopedClock> m_useClock;
    std::unique_ptr<plat::SyntheticCameraBackend> m_camera;
    std::string m_saveFolder;
    fs::path m_dir;
    fs::path m_boxLog;
};

}  // namespace

TEST_F(VideoSnapshotTest, SnapshotFromTheMenuIsAStampedJpegNamedByMemberRoomAndTime)
{
    CWndVideo* w = MemberWindow();
    ASSERT_NE(w, nullptr);
    std::vector<BYTE> picture;
    Rgb seen;
    SmoothRgbPicture(picture, seen);
    ShowPicture(kMemberId, w, picture);

    ASSERT_TRUE(ChooseFromMenu(*w, CWndVideo::kMenuSnapshot));
    ASSERT_EQ(SavedFiles(), std::vector<std::string>{"12345-678-2024-03-05-09-07-02.jpg"});
    const std::string file = m_saveFolder + "/12345-678-2024-03-05-09-07-02.jpg";

    const auto kv = avitest::ProbeStream(file, "v:0");
    EXPECT_EQ(ProbeValue(kv, "codec_name"), "mjpeg");
    EXPECT_EQ(ProbeValue(kv, "width"), "176");
    EXPECT_EQ(ProbeValue(kv, "height"), "144");
    EXPECT_EQ(ProbeValue(kv, "nb_read_frames"), "1");

    const std::string decoded = avitest::FirstFrameRgb(file);
    ASSERT_EQ(decoded.size(), seen.size());
    // Below the stamp the picture is the member's, upright, within JPEG's loss.
    const Difference below = Compare(seen, decoded, 20);
    EXPECT_LT(below.mean, 3.0);
    EXPECT_LT(below.largest, 40);
    // The stamp band holds dark text on the bright top of the picture.
    EXPECT_GT(DarkStampPixels(decoded), 60);
    EXPECT_FALSE(fs::exists(m_boxLog));
}

TEST_F(VideoSnapshotTest, OwnCameraFormatsAreSnappedUprightAsFfmpegConvertsThem)
{
    const struct {
        std::uint32_t fourcc;
        DWORD code;
        const char* pixFmt;
    } cases[] = {{plat::kFourccI420, videopicture::kCodeI420, "yuv420p"},
                 {plat::kFourccYuyv, videopicture::kCodeYuy2, "yuyv422"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pixFmt);
        fs::remove_all(m_saveFolder);
        CWndVideo* w = OwnCameraWindow(c.fourcc);
        ASSERT_NE(w, nullptr);
        ASSERT_EQ(m_media->EncoderInputFormat(), c.code);
        const std::vector<BYTE> frame = SmoothCameraPicture(c.code);
        ShowPicture(kOwnId, w, frame);
        ASSERT_EQ(w->PixelFormat(), c.code);

        ASSERT_TRUE(ChooseFromMenu(*w, CWndVideo::kMenuSnapshot));
        ASSERT_EQ(SavedFiles(), std::vector<std::string>{"1001-678-2024-03-05-09-07-02.jpg"});
        const std::string decoded = avitest::FirstFrameRgb(m_saveFolder + "/1001-678-2024-03-05-09-07-02.jpg");
        ASSERT_EQ(decoded.size(), static_cast<std::size_t>(kW * kH * 3));

        // ffmpeg's own conversion of the same camera picture, top row first.
        const fs::path raw = m_dir / "camera.yuv";
        std::ofstream(raw, std::ios::binary).write(reinterpret_cast<const char*>(frame.data()), frame.size());
        const std::string reference =
            avitest::Run("ffmpeg -nostdin -v error -f rawvideo -pix_fmt " + std::string(c.pixFmt) + " -s 176x144 -i " +
                         avitest::Quote(raw.string()) + " -f rawvideo -pix_fmt rgb24 -");
        ASSERT_EQ(reference.size(), decoded.size());
        const Rgb referenceRgb(reference.begin(), reference.end());
        const Difference d = Compare(referenceRgb, decoded, 20);
        EXPECT_LT(d.mean, 4.0);
        EXPECT_LT(d.largest, 48);
        EXPECT_GT(DarkStampPixels(decoded), 60);
        // The next case builds its capture anew over its own camera.
        m_windows.clear();
        m_hosts.mediaManager = nullptr;
        m_clock->SetAutoAdvance(true);
        m_media.reset();
        ResetClock();
        m_media = std::make_unique<CClientMediaManager>();
        m_media->SetOwnUserId(kOwnId);
        m_media->SetAudioLevelCallback(&CWndVideo::FeedLevelSamples);
        m_media->Streams()->StartThread();
        m_hosts.mediaManager = m_media.get();
    }
}

TEST_F(VideoSnapshotTest, OwnPictureOfAnotherFormatWarnsAndWritesNothing)
{
    CWndVideo* w = OwnCameraWindow(plat::kFourccYuyv);
    ASSERT_NE(w, nullptr);
    ShowPicture(kOwnId, w, SmoothCameraPicture(videopicture::kCodeYuy2));
    VideoSnapshotProbe::SetPixelFormat(*w, 3);

    ASSERT_TRUE(ChooseFromMenu(*w, CWndVideo::kMenuSnapshot));
    EXPECT_TRUE(SavedFiles().empty());
    const std::vector<std::string> boxes = LinesOf(m_boxLog);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].substr(0, boxes[0].find('\t', boxes[0].find('\t') + 1)),
              " Warning! \t 截取当前视频图案失败！error id = 87 ");
    // A member's window takes its decoded picture whatever the camera's code.
    CWndVideo* member = MemberWindow();
    ASSERT_NE(member, nullptr);
    std::vector<BYTE> picture;
    Rgb seen;
    SmoothRgbPicture(picture, seen);
    ShowPicture(kMemberId, member, picture);
    VideoSnapshotProbe::SetPixelFormat(*member, 3);
    ASSERT_TRUE(ChooseFromMenu(*member, CWndVideo::kMenuSnapshot));
    EXPECT_EQ(SavedFiles(), std::vector<std::string>{"12345-678-2024-03-05-09-07-02.jpg"});
}

TEST_F(VideoSnapshotTest, BrokenStatesNeitherCrashNorWriteNorLoseAFile)
{
    // Before the first picture there is no display: nothing is written.
    CWndVideo* w = MemberWindow();
    ASSERT_NE(w, nullptr);
    SendMessageW(w->GetSafeHwnd(), WM_COMMAND, CWndVideo::kMenuSnapshot, 0);
    EXPECT_FALSE(fs::exists(m_saveFolder));

    // LocalSave cannot be made (a file holds its name): the file stays as it was.
    std::vector<BYTE> picture;
    Rgb seen;
    SmoothRgbPicture(picture, seen);
    ShowPicture(kMemberId, w, picture);
    std::ofstream(m_saveFolder) << "keep me";
    ASSERT_TRUE(ChooseFromMenu(*w, CWndVideo::kMenuSnapshot));
    EXPECT_TRUE(fs::is_regular_file(m_saveFolder));
    EXPECT_EQ(ReadText(m_saveFolder), "keep me");
    EXPECT_FALSE(fs::exists(m_boxLog));
    fs::remove(m_saveFolder);

    // A display whose first picture has not come yet: a black picture with its stamp.
    CWndVideo* early = MakeWindow(kBobId, u"鲍勃", false, 210);
    ASSERT_NE(early, nullptr);
    early->SetRoomId(kRoomId);
    SendMessageW(early->GetSafeHwnd(), WM_VIDEO_DISPLAY_NEEDED, 0, 0);
    ASSERT_NE(early->Display(), nullptr);
    ASSERT_TRUE(ChooseFromMenu(*early, CWndVideo::kMenuSnapshot));
    EXPECT_EQ(SavedFiles(), std::vector<std::string>{"1002-678-2024-03-05-09-07-02.jpg"});
}

TEST_F(VideoSnapshotTest, PictureSendSavesUploadsAndAnswersOneOnlyWhenAllWent)
{
    SetImageRelayFactory(&MakeRecordingRelay);
    ASSERT_TRUE(CClientApplication::GetInstance()->InitImageTransfer());
    g_uploads = {};

    CWndVideo* w = OwnCameraWindow(plat::kFourccYuyv);
    ASSERT_NE(w, nullptr);
    const fs::path jpeg = m_dir / "own.jpg";
    std::u16string name = u"untouched";
    // No display yet, an empty path, a folder that does not exist: 0 and nothing uploaded.
    EXPECT_EQ(w->SendSnapshotPicture(plat::Utf8ToUtf16(jpeg.string()), name), 0);
    ShowPicture(kOwnId, w, SmoothCameraPicture(videopicture::kCodeYuy2));
    EXPECT_EQ(w->SendSnapshotPicture(u"", name), 0);
    EXPECT_EQ(w->SendSnapshotPicture(plat::Utf8ToUtf16((m_dir / "none" / "x.jpg").string()), name), 0);
    EXPECT_TRUE(g_uploads.named.empty());
    EXPECT_TRUE(g_uploads.uploaded.empty());
    EXPECT_EQ(name, u"untouched");
    EXPECT_FALSE(fs::exists(jpeg));

    ASSERT_EQ(w->SendSnapshotPicture(plat::Utf8ToUtf16(jpeg.string()), name), 1);
    EXPECT_EQ(name, u"picture1.jpg");
    EXPECT_EQ(g_uploads.named, std::vector<std::u16string>{plat::Utf8ToUtf16(jpeg.string())});
    EXPECT_EQ(g_uploads.uploaded, std::vector<std::string>{"picture1.jpg"});
    const auto kv = avitest::ProbeStream(jpeg.string(), "v:0");
    EXPECT_EQ(ProbeValue(kv, "codec_name"), "mjpeg");
    EXPECT_EQ(ProbeValue(kv, "width"), "176");
    EXPECT_EQ(ProbeValue(kv, "height"), "144");
    // No stamp on the picture sent: its top is the camera's, light.
    const std::string decoded = avitest::FirstFrameRgb(jpeg.string());
    EXPECT_EQ(DarkStampPixels(decoded), 0);
    SetImageRelayFactory(nullptr);
}

TEST_F(VideoSnapshotTest, RecordingFromTheMenuGivesOneAviFfprobeReads)
{
    const fs::path avi = m_dir / "clip.avi";
    AnswerSaveDialogs(avi);
    FeedMicrophone();
    CWndVideo* w = MemberWindow();
    ASSERT_NE(w, nullptr);
    std::vector<BYTE> picture;
    Rgb seen;
    SmoothRgbPicture(picture, seen);
    ShowPicture(kMemberId, w, picture);

    ASSERT_TRUE(ChooseFromMenu(*w, CWndVideo::kMenuStartRecording));
    const std::uint64_t since = plat::Clock().MonotonicMs();
    EXPECT_EQ(w->Recorder().GetState(), CVideoCapture::kRecording);
    Run(500, &w->Recorder(), since);
    ASSERT_TRUE(ChooseFromMenu(*w, CWndVideo::kMenuPauseRecording));
    EXPECT_EQ(w->Recorder().GetState(), CVideoCapture::kPaused);
    Run(200, &w->Recorder(), since);
    ASSERT_TRUE(ChooseFromMenu(*w, CWndVideo::kMenuContinueRecording));
    EXPECT_EQ(w->Recorder().GetState(), CVideoCapture::kRecording);
    Run(300, &w->Recorder(), since);
    ASSERT_TRUE(ChooseFromMenu(*w, CWndVideo::kMenuStopRecording));
    EXPECT_EQ(w->Recorder().GetState(), CVideoCapture::kPrepared);

    // One file in the folder the dialog chose, whatever name the recorder numbered it by.
    std::vector<fs::path> avis;
    for (const auto& e : fs::directory_iterator(m_dir))
        if (e.path().extension() == ".avi") avis.push_back(e.path());
    ASSERT_EQ(avis.size(), 1u);
    const auto video = avitest::ProbeStream(avis[0].string(), "v:0");
    EXPECT_EQ(ProbeValue(video, "codec_name"), "msvideo1");
    EXPECT_EQ(ProbeValue(video, "width"), "176");
    EXPECT_EQ(ProbeValue(video, "height"), "144");
    EXPECT_GT(std::atoi(ProbeValue(video, "nb_read_frames").c_str()), 0);
    const auto audio = avitest::ProbeStream(avis[0].string(), "a:0");
    EXPECT_EQ(ProbeValue(audio, "codec_name").rfind("pcm_", 0), 0u) << ProbeValue(audio, "codec_name");
    EXPECT_EQ(avitest::DecodeErrors(avis[0].string()), "");
}

TEST_F(VideoSnapshotTest, RecordingQuestionsByStateCommandAndAnswer)
{
    const fs::path avi = m_dir / "clip.avi";
    AnswerSaveDialogs(avi);
    struct Case {
        const char* name;
        int state;  // reached before the command: 1 new, 2 prepared, 3 recording, 4 paused
        UINT command;
        const char* answer;
        const char* question;  // empty: no question
        int after;
    };
    const Case cases[] = {
        {"start while recording, yes", 3, CWndVideo::kMenuStartRecording, "yes", " 正在录制当中,是否重新录制？ ", 3},
        {"start while recording, no", 3, CWndVideo::kMenuStartRecording, "no", " 正在录制当中,是否重新录制？ ", 3},
        {"start while paused, yes", 4, CWndVideo::kMenuStartRecording, "yes", " 目前录制暂停了，是否继续？ ", 3},
        {"start while paused, no", 4, CWndVideo::kMenuStartRecording, "no", " 目前录制暂停了，是否继续？ ", 3},
        {"continue when new, yes", 1, CWndVideo::kMenuContinueRecording, "yes", " 目前尚未开始录制，是否开始录制？ ",
         3},
        {"continue when new, no", 1, CWndVideo::kMenuContinueRecording, "no", " 目前尚未开始录制，是否开始录制？ ", 2},
        {"continue when prepared, yes", 2, CWndVideo::kMenuContinueRecording, "yes",
         " 目前尚未开始录制，是否开始录制？ ", 3},
        {"continue when prepared, no", 2, CWndVideo::kMenuContinueRecording, "no", " 目前尚未开始录制，是否开始录制？ ",
         2},
        {"continue while paused", 4, CWndVideo::kMenuContinueRecording, "", "", 3},
        {"continue while recording", 3, CWndVideo::kMenuContinueRecording, "", "", 3},
        {"pause when prepared", 2, CWndVideo::kMenuPauseRecording, "", "", 2},
        {"stop while paused", 4, CWndVideo::kMenuStopRecording, "", "", 2},
        {"start when prepared", 2, CWndVideo::kMenuStartRecording, "", "", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ::setenv("ORMA_MSGBOX_SCRIPT", "", 1);
        CWndVideo* w = MemberWindow();
        ASSERT_NE(w, nullptr);
        // The state, reached by the commands a member would give (state 2: the menu itself
        // prepares the recorder when it opens, so a stop that finds nothing to stop leaves it
        // there).
        if (c.state >= 2) {
            ASSERT_TRUE(ChooseFromMenu(*w, CWndVideo::kMenuStopRecording));
        }
        if (c.state >= 3) {
            ASSERT_TRUE(ChooseFromMenu(*w, CWndVideo::kMenuStartRecording));
        }
        if (c.state == 4) {
            ASSERT_TRUE(ChooseFromMenu(*w, CWndVideo::kMenuPauseRecording));
        }
        ASSERT_EQ(w->Recorder().GetState(), c.state);
        fs::remove(m_boxLog);
        ::setenv("ORMA_MSGBOX_SCRIPT", c.answer, 1);
        if (c.state == 1) {
            // Opening the menu prepares the recorder: a new one meets the command as the menu
            // sends it.
            SendMessageW(w->GetSafeHwnd(), WM_COMMAND, c.command, 0);
        } else {
            ASSERT_TRUE(ChooseFromMenu(*w, c.command));
        }
        const std::vector<std::string> boxes = fs::exists(m_boxLog) ? LinesOf(m_boxLog) : std::vector<std::string>{};
        if (*c.question) {
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0].rfind(std::string(" 视频录制 \t") + c.question + "\t", 0), 0u) << boxes[0];
        } else {
            EXPECT_TRUE(boxes.empty()) << (boxes.empty() ? "" : boxes[0]);
        }
        EXPECT_EQ(w->Recorder().GetState(), c.after);
        ChooseFromMenu(*w, CWndVideo::kMenuStopRecording);
        m_windows.clear();
        plat::ui::PumpMessages();
        for (const auto& e : fs::directory_iterator(m_dir))
            if (e.path().extension() == ".avi") fs::remove(e.path());
    }
}

TEST_F(VideoSnapshotTest, EnlargingWhileRecordingMovesTheRectangleAndGoesOn)
{
    AnswerSaveDialogs(m_dir / "clip.avi");
    FeedMicrophone();
    CWndVideo* w = MemberWindow();
    ASSERT_NE(w, nullptr);
    std::vector<BYTE> picture;
    Rgb seen;
    SmoothRgbPicture(picture, seen);
    ShowPicture(kMemberId, w, picture);
    ASSERT_TRUE(ChooseFromMenu(*w, CWndVideo::kMenuStartRecording));
    const std::uint64_t since = plat::Clock().MonotonicMs();
    ASSERT_EQ(w->Recorder().GetState(), CVideoCapture::kRecording);

    POINT origin{0, 0};
    ClientToScreen(w->GetSafeHwnd(), &origin);
    const RECT before = VideoSnapshotProbe::RecordRect(*w);
    EXPECT_EQ(before.left, origin.x + 7);
    EXPECT_EQ(before.top, origin.y + 27);
    EXPECT_EQ(before.right - before.left, 176);
    EXPECT_EQ(before.bottom - before.top, 144);
    Run(200, &w->Recorder(), since);
    const std::int64_t framesBefore = w->Recorder().FramesWritten();

    Click(*w, CWndVideo::kEnlargeBox);
    ASSERT_EQ(WindowSize(*w).cx, CWndVideo::kLargeWidth);
    const RECT after = VideoSnapshotProbe::RecordRect(*w);
    EXPECT_EQ(after.left, origin.x + 7);
    EXPECT_EQ(after.top, origin.y + 27);
    EXPECT_EQ(after.right - after.left, 352);
    EXPECT_EQ(after.bottom - after.top, 288);
    EXPECT_EQ(w->Recorder().GetState(), CVideoCapture::kRecording);
    Run(200, &w->Recorder(), since);
    EXPECT_GT(w->Recorder().FramesWritten(), framesBefore);

    // Paused, a shrink only moves the rectangle.
    ASSERT_TRUE(ChooseFromMenu(*w, CWndVideo::kMenuPauseRecording));
    Click(*w, CWndVideo::kEnlargeBox);
    EXPECT_EQ(VideoSnapshotProbe::RecordRect(*w).right - VideoSnapshotProbe::RecordRect(*w).left, 176);
    EXPECT_EQ(w->Recorder().GetState(), CVideoCapture::kPaused);
    ASSERT_TRUE(ChooseFromMenu(*w, CWndVideo::kMenuStopRecording));
}
