// The video window: titles, the pictures' way from the hand-off to the display, the level meter
// against an independent transform, its buttons and context menu by real input, and that nothing
// reaches a window once its member left or it is gone.
#include "video_window_fixture.h"

#include "media/audio/audio_faad_wave_out_play.h"
#include "media_manager_support.h"
#include "media_test_support.h"
#include "modal_runs.h"
#include "platform/media/camera_synthetic.h"
#include "platform/ui/screenshot.h"

#include <QGuiApplication>
#include <QImage>
#include <QScreen>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <numbers>
#include <sstream>

using namespace videotest;

namespace {

// The decoded-picture hand-off as the frame's callback uses it: one picture of `length` bytes
// whose byte i is (i * 7 + seed) & 0xFF.
bool DeliverPicture(DWORD userId, CWndVideo* window, DWORD length, int seed = 0)
{
    // The multiplier 7 is odd, so the pattern runs through 256 different byte values before it
    // repeats, and a shifted or truncated copy shows up. With seed 3, byte 0 is 3, byte 1 is 10
    // and byte 37 is 262 & 0xFF = 6. The picture lives on this stack frame, so whatever the window
    // handles later has to be a copy.
    DecodedPicture picture;
    picture.length = length;
    for (DWORD i = 0; i < length; ++i) picture.data[i] = static_cast<BYTE>((i * 7 + seed) & 0xFF);
    return CDecodedPictureHandoff::Instance().Deliver(userId, &picture, window);
}

// A copy posted to the window the way the hand-off posts one, without its in-flight limit.
void PostPicture(CWndVideo& w, DWORD userId, DWORD length)
{
    // The record goes with the message: nothing here deletes it once it is posted, whether or not
    // the window still exists when the message comes up. Every data byte is 0x40, so these
    // pictures differ from the patterned ones of DeliverPicture.
    auto* record = new DecodedPictureRecord;
    record->userId = userId;
    record->data.assign(length, 0x40);
    plat::PostOwnedMessage(w.GetSafeHwnd(), CWndVideo::kPictureMessage, userId, record);
}

// A file that does not exist reads as an empty string, which the message box test relies on to say
// that no box has been logged yet.
std::string ReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The levels the independent reference gives for 512-sample blocks ("none": every bin 0).
std::vector<std::string> ReferenceLevels(const std::vector<std::vector<std::int16_t>>& blocks)
{
    // The process id keeps test programs running side by side from overwriting each other's
    // samples. Calls within one program reuse the name, and the file is removed before the
    // function returns.
    const fs::path file = fs::temp_directory_path() / ("orma_level_" + std::to_string(::getpid()) + ".bin");
    {
        // The inner scope closes the stream, and so flushes it, before the command below opens the
        // file. Without it the script could read a truncated block.
        std::ofstream out(file, std::ios::binary);
        for (const auto& block : blocks) {
            for (std::int16_t s : block) {
                // Low byte first, whatever the host's own order, to match SampleBytes: -2 is
                // 0xFFFE and goes out as FE FF.
                const char bytes[2] = {static_cast<char>(s & 0xFF), static_cast<char>((s >> 8) & 0xFF)};
                out.write(bytes, 2);
            }
        }
    }
    const std::string command = std::string(ORMA_PYTHON) + " " + ORMA_LEVEL_REFERENCE + " " + file.string();
    std::vector<std::string> lines;
    // One entry per printed line, in the order of the blocks. If the script cannot run the list
    // stays short or empty, so callers compare its size with the number of blocks before they
    // index it.
    if (FILE* p = ::popen(command.c_str(), "r")) {
        char line[64];
        while (std::fgets(line, sizeof line, p)) {
            // The line end has to go because callers compare the entry with "none" exactly.
            std::string l(line);
            while (!l.empty() && (l.back() == '\n' || l.back() == '\r')) l.pop_back();
            lines.push_back(l);
        }
        ::pclose(p);
    }
    fs::remove(file);
    return lines;
}

// 512 samples at 22050 a second, one full level buffer. At 1000 Hz that is about 23.2 periods, not
// a whole number, so the energy spreads over neighbouring bins. Sample 1 at amplitude 2000 is 2000
// * sin(0.285), rounded to 562. The amplitude must stay within 32767 to fit a sample.
std::vector<std::int16_t> Sine(double amplitude, double hz = 1000.0)
{
    std::vector<std::int16_t> s(512);
    for (std::size_t i = 0; i < s.size(); ++i)
        s[i] = static_cast<std::int16_t>(std::lround(amplitude * std::sin(2 * std::numbers::pi * hz * i / 22050.0)));
    return s;
}

// `halfPeriod` is in samples and must be above zero, as it divides. With 11, samples 0 to 10 are
// positive and 11 to 21 negative: a period of 22 samples, about 1002 Hz at 22050 samples a second.
std::vector<std::int16_t> Square(std::int16_t amplitude, int halfPeriod)
{
    std::vector<std::int16_t> s(512);
    for (std::size_t i = 0; i < s.size(); ++i) s[i] = (i / halfPeriod) % 2 == 0 ? amplitude : -amplitude;
    return s;
}

// The wave-in's or a chain's delivery, in pieces of `piece` bytes.
void Feed(CWndVideo& w, const std::vector<BYTE>& bytes, std::size_t piece)
{
    // The last piece is shorter when the length is no multiple of `piece`. The window drops what
    // goes past the end of its 1024-byte buffer within one delivery, so tests that want one
    // computation per block pass 1024 here.
    for (std::size_t at = 0; at < bytes.size(); at += piece) {
        const std::size_t n = std::min(piece, bytes.size() - at);
        CWndVideo::FeedLevelSamples(bytes.data() + at, static_cast<DWORD>(n), &w);
    }
}

}  // namespace

// ---- titles ---------------------------------------------------------------------------------------

TEST_F(VideoWindowTest, TitlesFollowSelfFlagAndMember)
{
    struct Case {
        const char* what;
        bool self;
        std::int32_t id;
        std::u16string name;
        std::u16string title;
    };
    // The self row's title has neither name nor number. For members the number follows in
    // parentheses, and the nine-character name is cut to its first seven characters and a dot,
    // while six characters stay as they are.
    const Case cases[] = {
        {"empty", false, 0, u"", u"远程视频"},
        {"self", true, kOwnId, u"爱丽丝", u"本地视频预览"},
        {"member", false, kBobId, u"鲍勃", u"鲍勃(1002)"},
        {"six characters stay", false, 1003, u"一二三四五六", u"一二三四五六(1003)"},
        {"long name shortened", false, 1004, u"一二三四五六七八九", u"一二三四五六七.(1004)"},
    };
    for (const Case& c : cases) {
        CWndVideo* w = MakeWindow(c.id, c.name, c.self);
        ASSERT_NE(w, nullptr) << c.what;
        EXPECT_EQ(Title(*w), c.title) << c.what;
        EXPECT_EQ(w->UserId(), c.id) << c.what;
    }
    // The self flag alone titles the window before any member.
    CWndVideo* w = MakeWindow(0, u"");
    w->SetSelf(TRUE);
    EXPECT_EQ(Title(*w), u"本地视频");
    // Clearing the flag builds a member's title from the empty name and number 0. The fixed text
    // for an empty window comes from SetUser(0), as the last part of this test shows.
    w->SetSelf(FALSE);
    EXPECT_EQ(Title(*w), u"( 0 )");
    // Emptying gives the fixed window's title back and stops its member's media.
    CWndVideo* bob = MakeWindow(kBobId, u"鲍勃");
    // Checked before the window is emptied, so that the null further down shows a stream that was
    // closed rather than one that had not been opened.
    EXPECT_EQ(m_media->Streams()->GetWindow(kBobId), bob);
    bob->SetUser(0, u"");
    EXPECT_EQ(Title(*bob), u"远程视频");
    EXPECT_EQ(m_media->Streams()->GetWindow(kBobId), nullptr);
    EXPECT_FALSE(bob->Started());
}

// The message box is answered from the environment, since nobody is there to press OK, and its
// text is read back from the log. Both variables are set before the window is made; SetUp clears
// them again for the next test.
TEST_F(VideoWindowTest, AnOccupiedWindowGivenAnotherMemberSaysSoAndShowsTheNewOne)
{
    const fs::path log = fs::temp_directory_path() / ("orma_video_box_" + std::to_string(::getpid()) + ".log");
    fs::remove(log);
    ::setenv("ORMA_MSGBOX_SCRIPT", "OK", 1);
    ::setenv("ORMA_MSGBOX_LOG", log.c_str(), 1);
    CWndVideo* w = MakeWindow(kBobId, u"鲍勃");
    // MakeWindow has already called SetUser twice, with 0 and with Bob. Neither replaces a member,
    // so neither may raise the box.
    EXPECT_TRUE(ReadAll(log).empty());
    w->SetUser(1003, u"卡罗");
    const std::string boxes = ReadAll(log);
    fs::remove(log);
    EXPECT_NE(boxes.find("视频错误"), std::string::npos) << boxes;
    EXPECT_EQ(Title(*w), u"卡罗(1003)");
    // The earlier member's stream no longer feeds this window; the new one's does.
    EXPECT_EQ(m_media->Streams()->GetWindow(kBobId), nullptr);
    EXPECT_EQ(m_media->Streams()->GetWindow(1003), w);
}

// ---- pictures -------------------------------------------------------------------------------------

TEST_F(VideoWindowTest, ALargePictureFillsTheFrameBufferAndReachesTheDisplayWhole)
{
    // The display is built in two steps: the first picture posts a request, and handling that
    // request creates the display. One pump runs both, which is why Display() can be asked for
    // straight after it.
    CWndVideo* w = MakeWindow(kBobId, u"鲍勃");
    ASSERT_NE(w, nullptr);
    // The first picture asks for the display.
    ASSERT_TRUE(DeliverPicture(kBobId, w, 1000));
    plat::ui::PumpMessages();
    CDSVideoShowWnd* display = w->Display();
    ASSERT_NE(display, nullptr);
    ASSERT_TRUE(display->IsRunning());
    EXPECT_EQ(GetParent(display->View()), GetDlgItem(w->GetSafeHwnd(), CWndVideo::kVideoArea));

    // Taken before the second picture is delivered, so that the wait further down cannot be
    // satisfied by a picture shown earlier.
    const std::uint64_t shownBefore = display->ShownCount();
    // 200000 bytes are more than the 176 * 144 * 3 = 76032 a 24-bit picture needs, so the surplus
    // must be left out. Seed 3 tells this picture from the first one, which was sent with seed 0.
    ASSERT_TRUE(DeliverPicture(kBobId, w, 200000, 3));
    plat::ui::PumpMessages();
    const std::vector<BYTE> frame = VideoWindowProbe::FrameBuffer(*w);
    ASSERT_EQ(frame.size(), CWndVideo::kFrameBufferBytes);
    std::size_t mismatched = 0;
    // Mismatches are counted and checked once, so a wrong buffer gives one failure instead of
    // thousands.
    for (std::size_t i = 0; i < frame.size(); ++i) mismatched += frame[i] != static_cast<BYTE>((i * 7 + 3) & 0xFF);
    EXPECT_EQ(mismatched, 0u);

    // The display shows it: the view's pixels are the picture's 24-bit rows, bottom row first.
    ASSERT_TRUE(plat::ui::PumpUntil([&] { return display->ShownCount() > shownBefore; }, 5000));
    const QImage shot = plat::ui::GrabClient(display->View()).convertToFormat(QImage::Format_RGB888);
    ASSERT_EQ(shot.width(), CWndVideo::kPictureWidth);
    ASSERT_EQ(shot.height(), CWndVideo::kPictureHeight);
    int wrong = 0;
    // A grid of 12 rows by 16 columns. The steps include rows 0 and 143, the two ends that a
    // picture drawn upside down would swap.
    for (int y = 0; y < 144; y += 13) {
        for (int x = 0; x < 176; x += 11) {
            // Row 0 of the data is the bottom row of the view, and each pixel is stored blue,
            // green, red. The view's pixel (0, 143) is therefore at offset 0 with blue 3, green 10
            // and red 17, while pixel (0, 0) starts at 143 * 176 * 3 = 75504.
            const std::size_t at = (static_cast<std::size_t>(143 - y) * 176 + x) * 3;
            const QRgb p = shot.pixel(x, y);
            const auto byteAt = [](std::size_t i) { return static_cast<int>((i * 7 + 3) & 0xFF); };
            wrong += qBlue(p) != byteAt(at) || qGreen(p) != byteAt(at + 1) || qRed(p) != byteAt(at + 2);
        }
    }
    EXPECT_EQ(wrong, 0);
}

// The queue is worked by hand with message filters instead of a pump, because a pump would also
// handle the display request and leave nothing to count.
TEST_F(VideoWindowTest, PicturesBeforeTheDisplayAskForItOnce)
{
    CWndVideo* w = MakeWindow(kBobId, u"鲍勃");
    ASSERT_NE(w, nullptr);
    const HWND h = w->GetSafeHwnd();
    for (int i = 0; i < 20; ++i) PostPicture(*w, kBobId, 76032);
    // Only the pictures are handled; the requests they post stay queued to be counted.
    MSG msg{};
    int pictures = 0;
    while (PeekMessageW(&msg, h, CWndVideo::kPictureMessage, CWndVideo::kPictureMessage, PM_REMOVE)) {
        DispatchMessageW(&msg);
        ++pictures;
    }
    EXPECT_EQ(pictures, 20);
    int requests = 0;
    MSG request{};
    while (PeekMessageW(&msg, h, WM_VIDEO_DISPLAY_NEEDED, WM_VIDEO_DISPLAY_NEEDED, PM_REMOVE)) {
        // Removing the message takes it out of the queue for good, so it is kept here and
        // dispatched by hand once the count has been checked.
        request = msg;
        ++requests;
    }
    EXPECT_EQ(requests, 1);
    EXPECT_EQ(w->Display(), nullptr);
    DispatchMessageW(&request);
    ASSERT_NE(w->Display(), nullptr);
    // Built, a picture goes to the display and asks for nothing.
    PostPicture(*w, kBobId, 76032);
    plat::ui::PumpMessages();
    EXPECT_FALSE(PeekMessageW(&msg, h, WM_VIDEO_DISPLAY_NEEDED, WM_VIDEO_DISPLAY_NEEDED, PM_REMOVE));
}

// The display's format depends on the self flag, which MakeWindow sets before the user. Bob's
// window sits at x 210, clear of the own one, which is 190 wide and starts at 10.
TEST_F(VideoWindowTest, TheSelfWindowsDisplayTakesTheCamerasFormat)
{
    CWndVideo* self = MakeWindow(kOwnId, u"爱丽丝", true);
    CWndVideo* bob = MakeWindow(kBobId, u"鲍勃", false, 210);
    // The own preview stream is the own id's, unencoded.
    EXPECT_EQ(m_media->Streams()->GetWindow(kOwnId), self);
    for (CWndVideo* w : {self, bob}) {
        PostPicture(*w, static_cast<DWORD>(w->UserId()), 100);
        plat::ui::PumpMessages();
        ASSERT_NE(w->Display(), nullptr);
    }
    EXPECT_EQ(self->Display()->Format().colourCode, m_media->EncoderInputFormat());
    // For a remote member the display's own colour code is 0, although the window's PixelFormat()
    // still reports the encoder's input format. The two values are separate and must not be taken
    // for one another.
    EXPECT_EQ(bob->Display()->Format().colourCode, 0u);
    EXPECT_EQ(bob->PixelFormat(), m_media->EncoderInputFormat());
}

TEST_F(VideoWindowTest, BrokenPicturesChangeNothing)
{
    CWndVideo* w = MakeWindow(kBobId, u"鲍勃");
    ASSERT_NE(w, nullptr);
    // Nothing in it: no display asked for.
    PostPicture(*w, kBobId, 0);
    plat::ui::PumpMessages();
    EXPECT_EQ(w->Display(), nullptr);
    // Another member's picture is not this window's.
    PostPicture(*w, 1003, 500);
    plat::ui::PumpMessages();
    EXPECT_EQ(w->Display(), nullptr);
    // For a window that is gone: the hand-off drops it, a copy already posted is freed.
    PostPicture(*w, kBobId, 500);
    m_windows.clear();
    plat::ui::PumpMessages();
    // `w` now holds the address of a deleted window and must not be followed. It is handed over as
    // an address alone, and the hand-off is expected to turn it down.
    EXPECT_FALSE(DeliverPicture(kBobId, w, 500));
}

TEST_F(VideoWindowTest, NoPictureArrivesOnceTheMemberLeftTheWindow)
{
    CWndVideo* w = MakeWindow(kBobId, u"鲍勃");
    ASSERT_NE(w, nullptr);
    // A display is opened first, so that the null after the member left shows it was closed and
    // that the copies still queued did not bring it back.
    PostPicture(*w, kBobId, 500);
    plat::ui::PumpMessages();
    ASSERT_NE(w->Display(), nullptr);
    // Copies on their way when the member leaves, and any the hand-off is asked for after.
    ASSERT_TRUE(DeliverPicture(kBobId, w, 76032, 9));
    w->SetUser(0, u"");
    // The same call succeeded one step earlier. SetUser(0) alone makes the hand-off refuse this
    // window, before the queue has been pumped.
    EXPECT_FALSE(DeliverPicture(kBobId, w, 76032, 9));
    plat::ui::PumpMessages();
    EXPECT_EQ(w->Display(), nullptr);
    MSG msg{};
    EXPECT_FALSE(PeekMessageW(&msg, w->GetSafeHwnd(), WM_VIDEO_DISPLAY_NEEDED, WM_VIDEO_DISPLAY_NEEDED, PM_REMOVE));
    const std::vector<BYTE> frame = VideoWindowProbe::FrameBuffer(*w);
    // Byte 1 of the seed 9 picture is 1 * 7 + 9 = 16. Finding it here would mean that the copy
    // queued before the member left was still written into the frame buffer.
    EXPECT_NE(frame[1], static_cast<BYTE>(16));
}

// ---- level ----------------------------------------------------------------------------------------

TEST_F(VideoWindowTest, DeliveriesFillTheSampleBufferAndComputeOnceItIsFull)
{
    CWndVideo* w = MakeWindow(kBobId, u"鲍勃");
    ASSERT_NE(w, nullptr);
    const std::vector<BYTE> tone = SampleBytes(Sine(2000.0));
    // Four deliveries of 300 bytes: the first 1024 bytes are the tone, the rest loud noise that
    // must be dropped rather than carried into the next buffer.
    std::vector<BYTE> stream(1200, 0x7F);
    // The tone covers bytes 0 to 1023, which leaves 176 bytes of 0x7F at the end. Read as samples
    // these are 32639, loud enough to spoil the level if they were counted.
    std::copy(tone.begin(), tone.end(), stream.begin());
    const std::vector<std::string> reference = ReferenceLevels({Sine(2000.0)});
    ASSERT_EQ(reference.size(), 1u);
    const int expected = std::stoi(reference[0]);
    const int fills[] = {300, 600, 900};
    // The fill is counted in bytes. The level stays 0 throughout because a partly filled buffer is
    // not evaluated.
    for (int i = 0; i < 3; ++i) {
        CWndVideo::FeedLevelSamples(stream.data() + 300 * i, 300, w);
        EXPECT_EQ(w->LevelFill(), fills[i]);
        EXPECT_EQ(w->Level(), 0);
    }
    // With 900 bytes held, 124 of these 300 complete the 1024. The level is computed from them,
    // the other 176 are dropped, and the fill goes back to 0 instead of 176.
    CWndVideo::FeedLevelSamples(stream.data() + 900, 300, w);
    EXPECT_EQ(w->LevelFill(), 0);
    EXPECT_EQ(w->Level(), expected);
    // The next buffer starts empty.
    CWndVideo::FeedLevelSamples(stream.data(), 300, w);
    EXPECT_EQ(w->LevelFill(), 300);
}

TEST_F(VideoWindowTest, LevelEqualsTheIndependentTransform)
{
    // Quiet, middling and loud sines, a square wave with its overtones, and silence. Silence has
    // to come last: it is the block with no level of its own, and it can only prove that the level
    // is kept after a block that set one.
    const std::vector<std::vector<std::int16_t>> blocks = {Sine(40.0), Sine(2000.0), Sine(30000.0), Square(10000, 11),
                                                           std::vector<std::int16_t>(512, 0)};
    const std::vector<std::string> reference = ReferenceLevels(blocks);
    ASSERT_EQ(reference.size(), blocks.size());
    CWndVideo* w = MakeWindow(kBobId, u"鲍勃");
    ASSERT_NE(w, nullptr);
    int previous = w->Level();
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        // 1024 bytes are the 512 samples of one block, so each turn fills the buffer exactly and
        // leaves nothing over for the next.
        Feed(*w, SampleBytes(blocks[i]), 1024);
        // "none": the window keeps the level it had.
        const int expected = reference[i] == "none" ? previous : std::stoi(reference[i]);
        EXPECT_EQ(w->Level(), expected) << "block " << i << " reference " << reference[i];
        previous = w->Level();
    }
    // These two lines guard the test itself. Without a "none" block the keeping of the level would
    // go untested, and a kept level of 0 could not be told from a level that was reset.
    EXPECT_EQ(reference.back(), "none");
    EXPECT_NE(previous, 0);
}

TEST_F(VideoWindowTest, BrokenLevelDeliveriesAreTakenInStride)
{
    CWndVideo* w = MakeWindow(kBobId, u"鲍勃");
    ASSERT_NE(w, nullptr);
    const BYTE one = 0x55;
    // One byte is half a sample. It is kept and counted, so a delivery need not end on a sample
    // boundary.
    CWndVideo::FeedLevelSamples(&one, 1, w);
    EXPECT_EQ(w->LevelFill(), 1);
    CWndVideo::FeedLevelSamples(nullptr, 100, w);
    CWndVideo::FeedLevelSamples(&one, 0, w);
    EXPECT_EQ(w->LevelFill(), 1);
    // A megabyte fills the rest of the buffer, computes once and drops everything else.
    std::vector<BYTE> big(1 << 20, 0);
    const std::vector<BYTE> tone = SampleBytes(Sine(30000.0));
    // One byte is already held, so the buffer has room for 1023, which is why the tone is copied
    // without its last byte. Every tone byte now lands in the other half of a sample, so the level
    // matches no reference and is merely checked to be above 0.
    std::copy(tone.begin(), tone.end() - 1, big.begin());
    CWndVideo::FeedLevelSamples(big.data(), static_cast<DWORD>(big.size()), w);
    EXPECT_EQ(w->LevelFill(), 0);
    EXPECT_GT(w->Level(), 0);
    // Not connected to a room: nothing is taken.
    g_bRoomConnected = 0;
    CWndVideo::FeedLevelSamples(big.data(), 300, w);
    EXPECT_EQ(w->LevelFill(), 0);
}

// The manual clock is installed before the windows are made so that their timers run by it. The
// meter then moves when the test advances the clock, not with real time.
TEST_F(VideoWindowTest, TheTimerShowsTheLevelAndTheSelfMeterFollowsTheMicrophone)
{
    plat::ManualClock clock;
    plat::ScopedClock scoped(clock);
    CWndVideo* self = MakeWindow(kOwnId, u"爱丽丝", true);
    CWndVideo* bob = MakeWindow(kBobId, u"鲍勃", false, 210);
    ASSERT_TRUE(self && bob);
    PBRANGE range{};
    SendMessageW(GetDlgItem(bob->GetSafeHwnd(), CWndVideo::kLevelMeter), PBM_GETRANGE, 0,
                 reinterpret_cast<LPARAM>(&range));
    // Both windows get the same tone, so Bob's level also serves as the value expected on the own
    // meter.
    Feed(*bob, SampleBytes(Sine(2000.0)), 1024);
    Feed(*self, SampleBytes(Sine(2000.0)), 1024);
    const int level = bob->Level();
    // Preconditions for the comparisons below: a level of 0 would look like a meter at rest, and
    // one at or above the top of the range could not be told from a full meter.
    ASSERT_GT(level, 0);
    ASSERT_LT(level, range.iHigh);
    // 40 is too early for the meter's timer; the further 10 make 50, the step used in the rest of
    // the test.
    clock.Advance(40);
    plat::ui::PumpMessages();
    EXPECT_EQ(MeterPos(*bob), 0);
    clock.Advance(10);
    plat::ui::PumpMessages();
    EXPECT_EQ(MeterPos(*bob), level);
    EXPECT_EQ(MeterPos(*self), level);

    // The own meter rests while the microphone is off, and moves again with it.
    g_clientSettings.ownAudioSending = 0;
    clock.Advance(50);
    plat::ui::PumpMessages();
    EXPECT_EQ(MeterPos(*self), 0);
    EXPECT_EQ(MeterPos(*bob), level);
    g_clientSettings.ownAudioSending = 1;
    clock.Advance(50);
    plat::ui::PumpMessages();
    // No samples were fed since the microphone went off, so the value comes from a level the
    // window kept. Switching the microphone off rests the meter, not the level.
    EXPECT_EQ(MeterPos(*self), level);

    // A level above the skin's range shows full.
    Feed(*bob, SampleBytes(Sine(30000.0)), 1024);
    ASSERT_GT(bob->Level(), range.iHigh);
    clock.Advance(50);
    plat::ui::PumpMessages();
    EXPECT_EQ(MeterPos(*bob), range.iHigh);
}

// ---- buttons --------------------------------------------------------------------------------------

TEST_F(VideoWindowTest, MuteSilencesTheMemberAndZeroesTheLevel)
{
    CWndVideo* w = MakeWindow(kBobId, u"鲍勃");
    ASSERT_NE(w, nullptr);
    // The chain is reached through a callback, so its state is copied out. If the callback did not
    // run, 0 would be returned, hence the HasChain check before the first use.
    auto state = [&] {
        DWORD s = 0;
        m_media->Audio()->WithChain(kBobId, [&](CAudioFaadWaveOutPlay& c) { s = c.State(); });
        return s;
    };
    ASSERT_TRUE(m_media->Audio()->HasChain(kBobId));
    EXPECT_EQ(state(), CAudioFaadWaveOutPlay::kStatePlaying);
    // Gives the window a level above 0 first, as otherwise the 0 after muting would prove nothing.
    Feed(*w, SampleBytes(Sine(2000.0)), 1024);
    ASSERT_GT(w->Level(), 0);
    Click(*w, CWndVideo::kMuteBox);
    EXPECT_TRUE(Checked(*w, CWndVideo::kMuteBox));
    EXPECT_EQ(state(), CAudioFaadWaveOutPlay::kStateMuted);
    EXPECT_EQ(w->Level(), 0);
    Click(*w, CWndVideo::kMuteBox);
    EXPECT_FALSE(Checked(*w, CWndVideo::kMuteBox));
    EXPECT_EQ(state(), CAudioFaadWaveOutPlay::kStatePlaying);
}

TEST_F(VideoWindowTest, VideoOffClosesAndReopensTheStream)
{
    CWndVideo* self = MakeWindow(kOwnId, u"爱丽丝", true);
    CWndVideo* bob = MakeWindow(kBobId, u"鲍勃", false, 210);
    // The own window cannot switch its own video off.
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(self->GetSafeHwnd(), CWndVideo::kVideoOffBox)));
    // The first click checks the box and takes the window off Bob's stream; the second unchecks it
    // and registers the same window again.
    Click(*bob, CWndVideo::kVideoOffBox);
    EXPECT_EQ(m_media->Streams()->GetWindow(kBobId), nullptr);
    Click(*bob, CWndVideo::kVideoOffBox);
    EXPECT_EQ(m_media->Streams()->GetWindow(kBobId), bob);
}

// The window is 14 wider and 54 higher than its picture in both sizes: 176 x 144 gives 190 x 198,
// and 352 x 288 gives 366 x 342. A change to the border or to the button row has to be carried
// into both sets of numbers.
TEST_F(VideoWindowTest, EnlargeAndItsWaysBack)
{
    CWndVideo* w = MakeWindow(kBobId, u"鲍勃");
    ASSERT_NE(w, nullptr);
    PostPicture(*w, kBobId, 500);
    plat::ui::PumpMessages();
    ASSERT_NE(w->Display(), nullptr);
    // Fetched once and used through all the size changes, so the test also expects the view to be
    // resized in place rather than created anew.
    const HWND view = w->Display()->View();
    auto viewSize = [&] {
        RECT r{};
        GetWindowRect(view, &r);
        return SIZE{r.right - r.left, r.bottom - r.top};
    };
    // An ASSERT that fails in here leaves the lambda and not the test, so later steps still run
    // and may report failures that follow from the first.
    auto enlarge = [&] {
        Click(*w, CWndVideo::kEnlargeBox);
        ASSERT_TRUE(Checked(*w, CWndVideo::kEnlargeBox));
        EXPECT_EQ(WindowSize(*w).cx, 366);
        EXPECT_EQ(WindowSize(*w).cy, 342);
        EXPECT_EQ(viewSize().cx, 352);
        EXPECT_EQ(viewSize().cy, 288);
        EXPECT_EQ(w->SecondPictureRect().right - w->SecondPictureRect().left, 352);
    };
    auto normal = [&](const char* how) {
        EXPECT_FALSE(Checked(*w, CWndVideo::kEnlargeBox)) << how;
        EXPECT_EQ(WindowSize(*w).cx, 190) << how;
        EXPECT_EQ(WindowSize(*w).cy, 198) << how;
        EXPECT_EQ(viewSize().cx, 176) << how;
        EXPECT_EQ(viewSize().cy, 144) << how;
    };
    enlarge();
    Click(*w, CWndVideo::kEnlargeBox);
    normal("the box again");
    enlarge();
    Click(*w, CWndVideo::kCloseButton);
    normal("the close button");
    // On an enlarged window the close button just goes back to the normal size; the member stays.
    EXPECT_EQ(w->UserId(), kBobId);
    enlarge();
    // A double click on the picture.
    QWidget* picture = Widget(view);
    ASSERT_NE(picture, nullptr);
    QTest::mouseDClick(picture, Qt::LeftButton, {}, picture->rect().center());
    plat::ui::PumpMessages();
    normal("a double click on the picture");
    enlarge();
    w->SetUser(0, u"");
    // The `normal` check is not used here because it measures the view, and the display goes when
    // the window is emptied.
    EXPECT_FALSE(Checked(*w, CWndVideo::kEnlargeBox));
    EXPECT_EQ(WindowSize(*w).cx, 190);
    EXPECT_EQ(WindowSize(*w).cy, 198);
}

TEST_F(VideoWindowTest, APressInTheTopBandDragsTheWindow)
{
    CWndVideo* w = MakeWindow(kBobId, u"鲍勃", false, 50, 40);
    ASSERT_NE(w, nullptr);
    // Windows are placed relative to the frame, while GetWindowRect answers in screen coordinates,
    // so the corner is converted before it is compared.
    auto at = [&] {
        RECT r{};
        GetWindowRect(w->GetSafeHwnd(), &r);
        POINT p{r.left, r.top};
        ScreenToClient(m_frameWindow, &p);
        return std::make_pair(static_cast<int>(p.x), static_cast<int>(p.y));
    };
    // Between the title and the first box: 8 px from the top drags, 24 px does not.
    struct Case {
        int y;
        std::pair<int, int> after;
    };
    // The press that must not drag comes first, so the window is still at (50, 40) for the second
    // one. Its pointer moves from 119 to 149 and 20 down, which gives (80, 60).
    for (const Case& c : {Case{24, {50, 40}}, Case{8, {80, 60}}}) {
        QWidget* widget = Widget(w->GetSafeHwnd());
        QTest::mousePress(widget, Qt::LeftButton, {}, QPoint(119, c.y));
        QTest::mouseMove(widget, QPoint(149, c.y + 20));
        // The pointer stays on the press point of the window that followed it.
        QTest::mouseRelease(Widget(w->GetSafeHwnd()), Qt::LeftButton, {}, QPoint(119, c.y));
        plat::ui::PumpMessages();
        EXPECT_EQ(at(), c.after) << "press at y " << c.y;
    }
}

// At normal size the own window must keep its member and its preview stream when the close button
// is pressed.
TEST_F(VideoWindowTest, CloseOnTheOwnWindowDoesNothingUnlessEnlarged)
{
    CWndVideo* self = MakeWindow(kOwnId, u"爱丽丝", true);
    ASSERT_NE(self, nullptr);
    Click(*self, CWndVideo::kCloseButton);
    EXPECT_EQ(self->UserId(), kOwnId);
    EXPECT_EQ(m_media->Streams()->GetWindow(kOwnId), self);
    EXPECT_EQ(WindowSize(*self).cx, 190);
}

// ---- context menu ---------------------------------------------------------------------------------

TEST_F(VideoWindowTest, ContextMenuItemsByRightAndTheirCommands)
{
    struct Case {
        int level;
        bool onView;  // a click on the display's view rather than the bare video area
        std::vector<UINT> items;
    };
    const Case cases[] = {
        {2, false, {1001, 1002, 1003, 1004, 1005, 1006, 1007, 1008, 1009, 1010}},
        {2, true, {1001, 1002, 1003, 1004, 1005, 1006, 1007, 1008, 1009, 1010}},
        {1, true, {1001, 1002, 1003, 1004, 1005}},
    };
    for (const Case& c : cases) {
        // The own user object is shared by the tests of the program, so the changed level outlives
        // this loop; SetUp puts it back to 2.
        CClientApplication::GetInstance()->OwnUser()->level = c.level;
        CWndVideo* w = MakeWindow(kBobId, u"鲍勃");
        ASSERT_NE(w, nullptr);
        if (c.onView) {
            PostPicture(*w, kBobId, 500);
            plat::ui::PumpMessages();
            ASSERT_NE(w->Display(), nullptr);
        }
        // Once a display exists its view covers the video area and receives the mouse, so the
        // right click has to open the menu by either way.
        QWidget* target = c.onView ? Widget(w->Display()->View()) : Control(*w, CWndVideo::kVideoArea);
        ASSERT_NE(target, nullptr);
        std::vector<UINT> shown;
        QRgb background = 0;
        // Runs while the menu is open. It has to finish by choosing an item, since that is what
        // closes the menu again.
        const auto lookAndChoose = [&](HWND popup) {
            const HMENU menu = plat::ui::OpenMenus().front();
            const int count = GetMenuItemCount(menu);
            for (UINT id = 1001; id <= 1010; ++id) {
                if (GetMenuState(menu, id, MF_BYCOMMAND) != static_cast<UINT>(-1)) shown.push_back(id);
            }
            // An entry that is not one of 1001 to 1010, a separator included, makes the count
            // differ. The added 0 then makes the comparison with the expected items fail.
            if (static_cast<int>(shown.size()) != count) shown.push_back(0);
            RECT frame{};
            GetWindowRect(popup, &frame);
            // In the skin's menu colours.
            RECT fourth{};
            GetMenuItemRect(nullptr, menu, 3, &fourth);
            const QImage look = plat::ui::GrabClient(popup);
            // Item rectangles are in screen coordinates and the grabbed image starts at the
            // popup's corner, so the corner is subtracted. The pixel is taken 4 from the right
            // edge at half height, to hit the background instead of the label.
            background = look.pixel(fourth.right - 4 - frame.left, (fourth.top + fourth.bottom) / 2 - frame.top);
            // Choose "复制用户号码" with a real click on its place.
            RECT item{};
            // Positions count from 0, so 1 is the second item, 1002. Its command to the frame is
            // the 0x7441 expected below.
            GetMenuItemRect(nullptr, menu, 1, &item);
            QTest::mouseClick(
                Widget(popup), Qt::LeftButton, {},
                QPoint((item.left + item.right) / 2 - frame.left, (item.top + item.bottom) / 2 - frame.top));
        };
        m_hosts.commands.clear();
        ASSERT_TRUE(testsupport::PressIntoMenu(
            [&] { QTest::mouseClick(target, Qt::RightButton, {}, target->rect().center()); }, lookAndChoose))
            << "the right click opened no menu at level " << c.level;
        EXPECT_EQ(shown, c.items) << "level " << c.level;
        // A COLORREF keeps red in its low byte and a QRgb keeps blue there, so the colour is
        // rebuilt channel by channel.
        const COLORREF skin = g_skinColors[MENU_BKG];
        EXPECT_EQ(background, qRgb(GetRValue(skin), GetGValue(skin), GetBValue(skin)));
        ASSERT_EQ(m_hosts.commands.size(), 1u) << "level " << c.level;
        EXPECT_EQ(m_hosts.commands[0].message, 0x7441u);
        EXPECT_EQ(m_hosts.commands[0].wParam, 0u);
        EXPECT_EQ(m_hosts.commands[0].lParam, kBobId);
        EXPECT_TRUE(plat::ui::OpenMenuWindows().empty());
    }
    // Outside the picture, or on an empty window, no menu opens.
    CWndVideo* empty = MakeWindow(0, u"", false, 210);
    QWidget* area = Control(*empty, CWndVideo::kVideoArea);
    ASSERT_NE(area, nullptr);
    // False, no menu opened, is the result wanted here. The Escape callback is for the failing
    // case, so that an unexpected menu is closed and does not hold up the test.
    EXPECT_FALSE(
        testsupport::PressIntoMenu([&] { QTest::mouseClick(area, Qt::RightButton, {}, area->rect().center()); },
                                   [](HWND popup) { QTest::keyClick(Widget(popup), Qt::Key_Escape); }))
        << "a menu opened on an empty window";
}

TEST_F(VideoWindowTest, MemberItemsGoToTheFrameWithTheMembersId)
{
    CWndVideo* w = MakeWindow(kBobId, u"鲍勃");
    ASSERT_NE(w, nullptr);
    // Menu item on the left, the message the frame receives on the right. The messages are not in
    // the order of the items, so one cannot be worked out from the other.
    const std::pair<UINT, UINT> rows[] = {
        {1001, 0x743F}, {1002, 0x7441}, {1003, 0x7442}, {1004, 0x7452}, {1005, 0x743B}};
    for (const auto& [item, message] : rows) {
        m_hosts.commands.clear();
        // As the menu reports the chosen item to its owner.
        SendMessageW(w->GetSafeHwnd(), WM_COMMAND, item, 0);
        ASSERT_EQ(m_hosts.commands.size(), 1u) << item;
        EXPECT_EQ(m_hosts.commands[0].message, message) << item;
        EXPECT_EQ(m_hosts.commands[0].wParam, 0u);
        EXPECT_EQ(m_hosts.commands[0].lParam, kBobId);
    }
}

// ---- nothing outlives a window ---------------------------------------------------------------------

namespace {

// The frame's decoded-picture receiver: the hand-off.
void HandOff(DWORD userId, DecodedPicture* picture, void*, void* window)
{
    // The result is ignored: a picture that the hand-off refuses is simply lost, and the next one
    // is tried afresh.
    CDecodedPictureHandoff::Instance().Deliver(userId, picture, window);
}

}  // namespace

// The own member's camera and microphone (synthetic camera, a paced 1 kHz tone) in a started
// media manager.
class VideoWindowMediaTest : public VideoWindowTest {
protected:
    void SetUp() override
    {
        VideoWindowTest::SetUp();
        // Swaps the wave file backend of the base SetUp for the paced one. This is done before the
        // manager is started, so no capture is running on the backend that goes.
        m_useAudio.reset();
        m_useAudio.emplace(m_paced);
        m_useCamera.emplace(m_camera);
    }
    void TearDown() override
    {
        // The base TearDown comes first because it destroys the media manager, which may still be
        // capturing; the camera backend can be taken away after that.
        VideoWindowTest::TearDown();
        m_useCamera.reset();
    }
    void StartOwnMedia()
    {
        // The receiver is set before the manager starts, so pictures have somewhere to go from the
        // first one on.
        m_media->SetDecodedPictureCallback(&HandOff);
        m_media->Start();
        m_media->StartThreads();
        m_media->RunVideoCapture();
        m_media->RunAudioCapture();
    }
    // Waits until the microphone delivered `buffers` more buffers.
    bool MicrophoneRuns(std::uint64_t buffers)
    {
        // Counts from the present value: at 10 encoded frames and `buffers` 6 it waits for 16.
        // Messages are pumped meanwhile, so whatever is posted to a window is handled during the
        // wait.
        const std::uint64_t from = m_media->Stats().audioFramesEncoded;
        return plat::ui::PumpUntil([&] { return m_media->Stats().audioFramesEncoded >= from + buffers; }, 20000);
    }

    // Wraps the base class's wave file backend, which outlives it as a base member. The tone is
    // 22050 * 30 samples, 30 seconds at that rate.
    mediatest::PacedCaptureBackend m_paced{m_audio, mediatest::Tone(1000.0, 22050 * 30)};
    plat::SyntheticCameraBackend m_camera;
    std::optional<plat::ScopedCameraBackend> m_useCamera;
};

TEST_F(VideoWindowMediaTest, TheMicrophoneFeedsTheSelfWindowUntilItsMemberLeaves)
{
    StartOwnMedia();
    CWndVideo* w = MakeWindow(kOwnId, u"爱丽丝", true);
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(plat::ui::PumpUntil([&] { return w->Level() > 0 && w->Display() != nullptr; }, 20000));
    ASSERT_TRUE(plat::ui::PumpUntil([&] { return w->Display()->ShownCount() > 2; }, 20000));

    // Emptied, then given a member whose sound never comes: the microphone must not reach it.
    w->SetUser(0, u"");
    EXPECT_EQ(w->Level(), 0);
    // The flag must be cleared before Bob is set, as the window would otherwise still count as the
    // own one.
    w->SetSelf(FALSE);
    w->SetUser(kBobId, u"鲍勃");
    // Six more buffers prove that the microphone kept running, so the zeros below are not just a
    // sign of silence.
    ASSERT_TRUE(MicrophoneRuns(6));
    EXPECT_EQ(w->Level(), 0);
    // Catches a part delivery as well, which would raise the fill without yet changing the level.
    EXPECT_EQ(w->LevelFill(), 0);
}

TEST_F(VideoWindowMediaTest, AFloatingSelfWindowDeletedWhileTheMicrophoneRuns)
{
    StartOwnMedia();
    CWndVideo* w = MakeWindow(kOwnId, u"爱丽丝", true);
    ASSERT_NE(w, nullptr);
    ::SetWindowLongW(w->GetSafeHwnd(), GWL_EXSTYLE, WS_EX_TOOLWINDOW);
    ASSERT_TRUE(plat::ui::PumpUntil([&] { return w->Level() > 0 && w->Display() != nullptr; }, 20000));
    // Pictures may still be posted between this reading and the deletion, so the check at the end
    // allows for the in-flight limit instead of asking for an equal count.
    const std::size_t postedBefore = CDecodedPictureHandoff::Instance().Posted();
    m_windows.clear();
    // The wave-in and the camera keep running; nothing of theirs reaches the freed window.
    ASSERT_TRUE(MicrophoneRuns(6));
    const std::uint64_t captured = m_media->Stats().picturesCaptured;
    ASSERT_TRUE(plat::ui::PumpUntil([&] { return m_media->Stats().picturesCaptured > captured + 3; }, 20000));
    EXPECT_LE(CDecodedPictureHandoff::Instance().Posted(), postedBefore + CDecodedPictureHandoff::kMaxInFlight);
}

// Another member (1002) sends camera and microphone through the media relays.
class VideoWindowRemoteTest : public VideoWindowMediaTest { };

// Two media managers in one program: `sender` plays Bob with the camera and microphone, and the
// fixture's manager is the viewer. They meet in two relay processes, one for pictures and one for
// sound.
TEST_F(VideoWindowRemoteTest, ARemoteWindowShowsTheMemberAndGoesWhileHisStreamDecodes)
{
    mediatest::RelayProcess videoRelay({});
    mediatest::RelayProcess audioRelay({});
    ASSERT_NE(videoRelay.Port(), 0);
    ASSERT_NE(audioRelay.Port(), 0);
    auto sender = std::make_unique<CClientMediaManager>();
    sender->SetOwnUserId(kBobId);
    for (CClientMediaManager* m : {sender.get(), m_media.get()}) {
        m->SetVideoServer("127.0.0.1", videoRelay.Port());
        m->SetAudioServer("127.0.0.1", audioRelay.Port());
    }
    sender->Start();
    sender->StartThreads();
    // Set on the viewer's manager alone, as that is the one whose decoded pictures go to a window.
    m_media->SetDecodedPictureCallback(&HandOff);
    m_media->Start();
    m_media->StartThreads();

    // The window is made before Bob starts to send, so his stream and his sound chain are in place
    // when the first data arrives.
    CWndVideo* w = MakeWindow(kBobId, u"鲍勃", false, 10, 10);
    ASSERT_NE(w, nullptr);
    sender->SetMicrophoneSending(true);
    sender->StartSending(kOwnId);
    sender->RunVideoCapture();
    sender->RunAudioCapture();
    // The count in the failure text tells pictures that did not arrive from pictures that arrived
    // but were not shown.
    ASSERT_TRUE(plat::ui::PumpUntil([&] { return w->Display() && w->Display()->ShownCount() > 5; }, 30000))
        << "received " << m_media->Stats().videoFramesReceived;
    ASSERT_TRUE(plat::ui::PumpUntil([&] { return w->Level() > 0; }, 30000))
        << "audio received " << m_media->Stats().audioFramesReceived;

    // Screenshots are taken only when the variable names a directory; an ordinary run skips this
    // block.
    if (const char* dir = std::getenv("ORMA_VIDEO_SHOTS")) {
        // Once the meter caught up with the level.
        plat::ui::PumpUntil([&] { return MeterPos(*w) > 0; }, 2000);
        plat::ui::GrabClient(w->GetSafeHwnd()).save(QString::fromStdString(std::string(dir) + "/video_window.png"));
        w->SendMessage(WM_COMMAND, CWndVideo::kEnlargeBox);
        // BM_SETCHECK changes the box without telling its parent, so ToggleEnlarge has to be
        // called by hand after it.
        SendMessageW(GetDlgItem(w->GetSafeHwnd(), CWndVideo::kEnlargeBox), BM_SETCHECK, BST_CHECKED, 0);
        w->ToggleEnlarge();
        plat::ui::PumpUntil([&] { return w->Display()->ShownCount() > 20; }, 5000);
        plat::ui::GrabClient(w->GetSafeHwnd())
            .save(QString::fromStdString(std::string(dir) + "/video_window_enlarged.png"));
        SendMessageW(GetDlgItem(w->GetSafeHwnd(), CWndVideo::kEnlargeBox), BM_SETCHECK, BST_UNCHECKED, 0);
        w->ToggleEnlarge();
        QWidget* view = Widget(w->Display()->View());
        const auto shoot = [&](HWND popup) {
            // The screen as the member sees it, once the server shows the menu over the picture.
            RECT where{};
            GetWindowRect(popup, &where);
            QImage screen;
            // The menu may be open before it is drawn on the screen. Its pixel at (40, 8) is
            // watched until it is no longer black, for 10 seconds at most.
            plat::ui::PumpUntil(
                [&] {
                    screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
                    return screen.pixelColor(where.left + 40, where.top + 8) != QColor(Qt::black);
                },
                10000);
            screen.copy(0, 0, 500, 400).save(QString::fromStdString(std::string(dir) + "/video_menu.png"));
            QTest::keyClick(Widget(popup), Qt::Key_Escape);
        };
        EXPECT_TRUE(testsupport::PressIntoMenu(
            [&] { QTest::mouseClick(view, Qt::RightButton, {}, view->rect().center()); }, shoot))
            << "the right click on the picture opened no menu";
    }

    // Deleted while the member's pictures and sound keep coming.
    m_windows.clear();
    // Both counters are read after the deletion, so their growth shows that Bob's data kept
    // arriving with no window to take it.
    const std::uint64_t received = m_media->Stats().videoFramesReceived;
    const std::uint64_t heard = m_media->Stats().audioFramesReceived;
    ASSERT_TRUE(plat::ui::PumpUntil(
        [&] {
            return m_media->Stats().videoFramesReceived > received + 5 &&
                   m_media->Stats().audioFramesReceived > heard + 5;
        },
        30000));
    // Deleting the window closed the chain and the stream, and the data that came afterwards must
    // not have opened them again.
    EXPECT_FALSE(m_media->Audio()->HasChain(kBobId));
    EXPECT_EQ(m_media->Streams()->GetWindow(kBobId), nullptr);
    // The relays are locals and end with this function, before TearDown runs, so both managers are
    // destroyed here while their servers still exist. The hosts keep the old manager pointer until
    // TearDown, so no window may be made after this line.
    m_media.reset();
    sender.reset();
}
