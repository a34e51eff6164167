// The recorder of a video window, end to end: a painted test window is recorded into AVI files
// with sound from a capture device paced by the test's clock; the files are read back with
// ffprobe/ffmpeg. The save dialog and message boxes are answered by their hooks.
#include "platform/ui/save_file_dialog.h"
#include "platform/ui/screen_grab.h"
#include "media/recorder/video_capture.h"
#include "platform/base/clock.h"
#include "platform/base/random.h"
#include "platform/base/text.h"
#include "platform/media/audio_backend.h"
#include "platform/base/debug_output.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/ui_loop.h"

#include "frame_times.h"
#include "probe.h"
#include "qt_start.h"

#include <QApplication>
#include <QScreen>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

QApplication& App() { return testsupport::StartQt("orma-recorder-test"); }

// Capture whose sound becomes available as the process clock moves: by t ms after its start it
// has t x rate samples, so one-second buffers complete at whole seconds of the test's clock.
class ClockPacedBackend : public plat::IAudioBackend {
public:
    // A machine without a usable microphone: every format is refused.
    std::atomic<bool> refuse{false};

    bool Supports(const WAVEFORMATEX& f, bool) override { return !refuse && plat::IsPlainPcmFormat(f); }
    std::unique_ptr<plat::IPcmCapture> OpenCapture(const WAVEFORMATEX& f) override
    {
        if (refuse) return nullptr;
        return std::make_unique<Capture>(f);
    }
    std::unique_ptr<plat::IPcmPlayback> OpenPlayback(const WAVEFORMATEX&) override { return nullptr; }

private:
    class Capture : public plat::IPcmCapture {
    public:
        // Sound is there from the device's opening, as with a microphone that is on.
        explicit Capture(const WAVEFORMATEX& f) : f_(f), origin_(plat::Clock().MonotonicMs()) { }
        bool Start() override { return true; }
        void Stop() override { }
        int Read(void* data, std::uint32_t bytes, const std::atomic<bool>& abort) override
        {
            for (;;) {
                if (abort) return 0;
                const std::uint64_t gen = plat::ClockGeneration();
                const std::uint64_t elapsed = plat::Clock().MonotonicMs() - origin_;
                const std::uint64_t due = elapsed * f_.nSamplesPerSec / 1000 * f_.nBlockAlign;
                if (due > pos_) {
                    const auto n = static_cast<std::uint32_t>(std::min<std::uint64_t>(due - pos_, bytes));
                    auto* out = static_cast<std::uint8_t*>(data);
                    for (std::uint32_t i = 0; i < n; ++i) out[i] = static_cast<std::uint8_t>((pos_ + i) * 7);
                    pos_ += n;
                    return static_cast<int>(n);
                }
                plat::WaitClockChange(gen, 20);
            }
        }

    private:
        WAVEFORMATEX f_;
        std::uint64_t origin_;
        std::uint64_t pos_ = 0;
    };
};

LRESULT CALLBACK_PaintBlue(HWND h, UINT m, WPARAM w, LPARAM l)
{
    if (m == WM_PAINT) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(h, &ps);
        RECT rc;
        GetClientRect(h, &rc);
        FillSolidRect(dc, &rc, RGB(20, 40, 220));
        EndPaint(h, &ps);
        return 0;
    }
    return DefWindowProcW(h, m, w, l);
}

class RecorderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        App();
        static bool registered = false;
        if (!registered) {
            registered = true;
            WNDCLASSW wc{};
            wc.lpfnWndProc = &CALLBACK_PaintBlue;
            wc.lpszClassName = u"OrmaRecorderTestVideo";
            RegisterClassW(&wc);
        }
        std::string t = (fs::temp_directory_path() / "orma_rec_XXXXXX").string();
        dir_ = ::mkdtemp(t.data());
        video_ = CreateWindowExW(0, u"OrmaRecorderTestVideo", u"video", WS_POPUP | WS_VISIBLE, 100, 80, 160, 120,
                                 nullptr, nullptr, nullptr, nullptr);
        ASSERT_TRUE(video_);
        plat::ui::SetMessageBoxHook([this](const plat::ui::MessageBoxCall& c) {
            boxes_.push_back(c.text);
            captions_.push_back(c.caption);
            return IDOK;
        });
        plat::ui::SetSaveFileDialogHook([this](const plat::ui::SaveFileDialogCall& c, std::u16string& path) {
            ++dialogs_;
            proposed_ = c.proposedName;
            if (cancelDialog_) return false;
            path = plat::Utf8ToUtf16((dir_ / "first.avi").string());
            return true;
        });
        plat::SetDebugOutputHook(
            [](std::u16string_view text, void* user) {
                if (text == u"Not writting to audio stream.") ++*static_cast<int*>(user);
            },
            &droppedBuffers_);
        rec_ = std::make_unique<CVideoCapture>();
        rec_->SetOwnerWindow(video_);
        rec_->SetSourceWindow(video_);
        RECT area{0, 0, 160, 120};
        POINT tl{0, 0};
        ClientToScreen(video_, &tl);
        OffsetArea(area, tl);
        rec_->SetCaptureRect(area);
    }
    void TearDown() override
    {
        rec_.reset();
        plat::SetDebugOutputHook(nullptr, nullptr);
        plat::ui::SetSaveFileDialogHook(nullptr);
        plat::ui::SetMessageBoxHook(nullptr);
        if (video_) DestroyWindow(video_);
        plat::ui::PumpMessages();
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    static void OffsetArea(RECT& r, POINT p)
    {
        r.left += p.x;
        r.right += p.x;
        r.top += p.y;
        r.bottom += p.y;
    }

    // Starts recording; a recording that starts anew begins its timeline at the present reading.
    BOOL Start()
    {
        elapsed_ = 0;
        return rec_->StartRecording();
    }
    // Moves the clock from one frame time or grab tick (40 ms) to the next, letting the UI thread
    // and the writer keep up at each.
    void Run(int ms)
    {
        const std::uint64_t end = elapsed_ + static_cast<std::uint64_t>(ms);
        while (elapsed_ < end) {
            const std::uint64_t next =
                std::min({avitest::DueOf(avitest::FramesDueBy(elapsed_) + 1), (elapsed_ / 40 + 1) * 40, end});
            clock_.Advance(next - elapsed_);
            elapsed_ = next;
            const std::int64_t ticks = avitest::FramesDueBy(elapsed_);
            ASSERT_TRUE(plat::ui::PumpUntil([&] { return rec_->WriterTicks() >= ticks; }, 10000));
            plat::ui::PumpMessages();
        }
        EXPECT_EQ(rec_->WriterTicks(), avitest::FramesDueBy(elapsed_));
    }
    // Waits until the sound buffer due at this point has been handled on the UI thread.
    void AwaitSamples(std::int64_t n)
    {
        ASSERT_TRUE(plat::ui::PumpUntil([&] { return rec_->SamplesWritten() >= n; }, 10000)) << rec_->SamplesWritten();
    }
    void AwaitDropped(int n)
    {
        ASSERT_TRUE(plat::ui::PumpUntil([&] { return droppedBuffers_ >= n; }, 10000));
    }
    void ExpectRecording(const std::string& file, int frames, long long samples)
    {
        auto v = avitest::ProbeStream(file, "v:0");
        EXPECT_EQ(v["codec_name"], "msvideo1");
        EXPECT_EQ(v["r_frame_rate"], "29/1");
        EXPECT_EQ(v["nb_read_frames"], std::to_string(frames));
        EXPECT_EQ(v["width"], "160");
        EXPECT_EQ(v["height"], "120");
        auto a = avitest::ProbeStream(file, "a:0");
        EXPECT_EQ(a["codec_name"], "pcm_s16le");
        EXPECT_EQ(a["sample_rate"], "22050");
        EXPECT_EQ(a["channels"], "1");
        EXPECT_EQ(a["nb_frames"], std::to_string(samples));
        EXPECT_EQ(avitest::PacketDurationSum(file, "a:0"), samples);
        // Picture and sound last as long, to within a frame (the sound's length is its sample
        // count; ffprobe gives no duration of its own for PCM in AVI).
        EXPECT_NEAR(std::atof(v["duration"].c_str()), samples / 22050.0, 1.0 / 29);
        EXPECT_EQ(avitest::DecodeErrors(file), "");
    }

    plat::ManualClock clock_;
    plat::ScopedClock scopedClock_{clock_};
    ClockPacedBackend backend_;
    plat::ScopedAudioBackend scopedBackend_{backend_};
    fs::path dir_;
    HWND video_ = nullptr;
    std::unique_ptr<CVideoCapture> rec_;
    std::vector<std::u16string> boxes_;
    std::vector<std::u16string> captions_;
    int dialogs_ = 0;
    bool cancelDialog_ = false;
    std::u16string proposed_;
    int droppedBuffers_ = 0;
    std::uint64_t elapsed_ = 0;  // clock since the current recording's capture started
};

TEST_F(RecorderTest, TwoSecondsOfPictureAndSoundWithMatchingLengths)
{
    ASSERT_TRUE(rec_->Initialize());
    EXPECT_EQ(rec_->GetState(), CVideoCapture::kPrepared);
    ASSERT_TRUE(Start());
    EXPECT_EQ(rec_->GetState(), CVideoCapture::kRecording);
    EXPECT_EQ(dialogs_, 1);
    EXPECT_EQ(proposed_.rfind(u"temp_", 0), 0u);
    EXPECT_EQ(rec_->GetFilePath(), (dir_ / "first.avi").string());
    Run(1000);
    AwaitSamples(22050);
    Run(1000);
    AwaitSamples(44100);
    EXPECT_EQ(rec_->FramesWritten(), 58);
    ASSERT_TRUE(rec_->StopRecording());
    EXPECT_EQ(rec_->GetState(), CVideoCapture::kPrepared);
    EXPECT_TRUE(boxes_.empty()) << plat::Utf16ToUtf8(boxes_.front());
    ExpectRecording((dir_ / "first.avi").string(), 58, 44100);

    // The recorded picture is the window's: blue.
    const std::string rgb = avitest::FirstFrameRgb((dir_ / "first.avi").string());
    ASSERT_EQ(rgb.size(), 160u * 120 * 3);
    const auto* px = reinterpret_cast<const std::uint8_t*>(rgb.data()) + (60 * 160 + 80) * 3;
    EXPECT_LT(px[0], 60);
    EXPECT_GT(px[2], 180);
}

TEST_F(RecorderTest, PauseStopsFramesAndSoundAndStopWhilePausedRecordsAgain)
{
    ASSERT_TRUE(rec_->Initialize());
    ASSERT_TRUE(Start());
    Run(1000);
    AwaitSamples(22050);
    ASSERT_TRUE(rec_->PauseRecording());
    EXPECT_EQ(rec_->GetState(), CVideoCapture::kPaused);
    Run(1000);
    AwaitDropped(1);  // the second of sound taken while paused was not written
    EXPECT_EQ(rec_->FramesWritten(), 29);
    EXPECT_EQ(rec_->SamplesWritten(), 22050);
    ASSERT_TRUE(rec_->ResumeRecording());
    EXPECT_EQ(rec_->GetState(), CVideoCapture::kRecording);
    Run(1000);
    AwaitSamples(44100);
    EXPECT_EQ(rec_->FramesWritten(), 58);
    ASSERT_TRUE(rec_->StopRecording());
    const std::string first = rec_->GetFilePath();
    ExpectRecording(first, 58, 44100);

    // Stopped while paused: the next recording writes again, in the same folder, without a dialog.
    ASSERT_TRUE(Start());
    Run(1000);
    AwaitSamples(22050);
    ASSERT_TRUE(rec_->PauseRecording());
    Run(1000);
    AwaitDropped(2);
    ASSERT_TRUE(rec_->StopRecording());
    // Nothing of the closed device is left to be handled: the next device may get the same
    // handle value, and a buffer notification left over would hand it the old buffers.
    MSG left{};
    EXPECT_FALSE(::PeekMessageW(&left, rec_->GetSafeHwnd(), MM_WIM_DATA, MM_WIM_DATA, PM_NOREMOVE));
    ASSERT_TRUE(Start());
    EXPECT_EQ(dialogs_, 1);
    const std::string third = rec_->GetFilePath();
    EXPECT_EQ(fs::path(third).parent_path(), dir_);
    EXPECT_EQ(fs::path(third).filename().string().rfind("temp_", 0), 0u);
    Run(1000);
    AwaitSamples(22050);
    EXPECT_EQ(rec_->FramesWritten(), 29);
    ASSERT_TRUE(rec_->StopRecording());
    ExpectRecording(third, 29, 22050);
    EXPECT_TRUE(boxes_.empty());
}

TEST_F(RecorderTest, CancelledDialogKeepsTheStateAndSaysWhy)
{
    cancelDialog_ = true;
    ASSERT_TRUE(rec_->Initialize());
    EXPECT_FALSE(Start());
    EXPECT_EQ(dialogs_, 1);
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0], u"Recording will not start because a save directory was not choosen.");
    EXPECT_EQ(rec_->GetState(), CVideoCapture::kPrepared);
    EXPECT_TRUE(rec_->GetFolder().empty());
    EXPECT_TRUE(fs::is_empty(dir_));
}

TEST_F(RecorderTest, NextRecordingNeverReplacesAnExistingFile)
{
    ASSERT_TRUE(rec_->Initialize());
    ASSERT_TRUE(Start());
    Run(1000);
    AwaitSamples(22050);
    ASSERT_TRUE(rec_->StopRecording());
    // The name the next start draws (seeded with the time, as it is) is taken already.
    plat::MsvcRand r(static_cast<std::uint32_t>(plat_time(nullptr)));
    const fs::path taken = dir_ / ("temp_" + std::to_string(r.Next() % 100000) + ".avi");
    {
        std::ofstream(taken) << "earlier recording";
    }
    ASSERT_TRUE(Start());
    EXPECT_NE(rec_->GetFilePath(), taken.string());
    EXPECT_EQ(fs::path(rec_->GetFilePath()).parent_path(), dir_);
    Run(1000);
    AwaitSamples(22050);
    ASSERT_TRUE(rec_->StopRecording());
    EXPECT_EQ(fs::file_size(taken), 17u);
    ExpectRecording(rec_->GetFilePath(), 29, 22050);
}

TEST_F(RecorderTest, MicrophoneThatDoesNotOpenIsReportedAndTheRecorderIsPreparedAnyway)
{
    backend_.refuse = true;
    ASSERT_TRUE(rec_->Initialize());
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0], u"There is no driver present for the microphone!");
    EXPECT_EQ(rec_->GetState(), CVideoCapture::kPrepared);
}

TEST_F(RecorderTest, NumberedSetInTheChosenFolderOffersToGoOnFromItsLastNumber)
{
    for (const char* name : {"first_001.avi", "first_007.avi", "first_003.avi", "other_009.avi"})
        std::ofstream(dir_ / name) << "earlier";
    ASSERT_TRUE(rec_->Initialize());
    EXPECT_EQ(rec_->GetFileNumber(), 1);
    ASSERT_TRUE(Start());
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0], u"has detected the existence of a set of files already named using first_xxx.avi.  "
                         u"Would you like to start with the last file number in the set?");
    EXPECT_EQ(captions_[0], u"\u8b66\u544a");
    EXPECT_EQ(rec_->GetFileNumber(), 8);  // answered OK: one past the largest
    EXPECT_EQ(rec_->GetFilePath(), (dir_ / "first.avi").string());
    ASSERT_TRUE(rec_->StopRecording());
    EXPECT_EQ(boxes_.size(), 1u);
}

// An all-zero area is the whole screen, not the source window; only X11 has a screen to grab.
TEST_F(RecorderTest, AllZeroAreaIsTheWholeScreen)
{
    int w = 0, h = 0;
    ASSERT_TRUE(plat::ui::GrabAreaSize(video_, RECT{10, 20, 50, 50}, w, h));
    EXPECT_EQ(w, 40);
    EXPECT_EQ(h, 30);
    const RECT zero{0, 0, 0, 0};
    std::vector<std::uint8_t> dib;
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        ASSERT_TRUE(plat::ui::GrabAreaSize(video_, zero, w, h));
        EXPECT_EQ(w, QGuiApplication::primaryScreen()->geometry().width());
        EXPECT_EQ(h, QGuiApplication::primaryScreen()->geometry().height());
        ASSERT_TRUE(plat::ui::GrabScreenArea(video_, zero, w, h, dib));
        EXPECT_EQ(dib.size(), static_cast<std::size_t>(w) * h * 4);
    } else {
        EXPECT_FALSE(plat::ui::GrabAreaSize(video_, zero, w, h));
        EXPECT_FALSE(plat::ui::GrabScreenArea(video_, zero, 160, 120, dib));
    }
}

}  // namespace
