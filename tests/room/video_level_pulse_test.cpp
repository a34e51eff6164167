// The own video window's meter on a real microphone: the PulseAudio daemon's null source (the
// sink's monitor, tools/start-pulse.sh) records a tone this test plays into the sink.
#include "video_window_fixture.h"

#include "media_manager_support.h"
#include "platform/media/wave.h"

using namespace videotest;

TEST_F(VideoWindowTest, TheOwnMeterMovesWithAToneFromTheNullSource)
{
    // The system's sound devices rather than the file backend.
    m_useAudio.reset();
    m_media->Start();
    m_media->StartThreads();
    m_media->RunAudioCapture();
    ASSERT_TRUE(m_media->WaveIn()->IsRunning()) << "no microphone: is PulseAudio running (tools/start-pulse.sh)?";
    CWndVideo* self = MakeWindow(kOwnId, u"爱丽丝", true);
    ASSERT_NE(self, nullptr);

    const WAVEFORMATEX format = plat::MakePcmFormat(2, 22050, 16);
    std::vector<std::uint8_t> tone = mediatest::Tone(1000.0, 22050 * 8);
    HWAVEOUT out = nullptr;
    ASSERT_EQ(waveOutOpen(&out, WAVE_MAPPER, &format, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
    WAVEHDR header{};
    header.lpData = reinterpret_cast<char*>(tone.data());
    header.dwBufferLength = static_cast<DWORD>(tone.size());
    ASSERT_EQ(waveOutPrepareHeader(out, &header, sizeof header), MMSYSERR_NOERROR);
    ASSERT_EQ(waveOutWrite(out, &header, sizeof header), MMSYSERR_NOERROR);

    const bool moved = plat::ui::PumpUntil([&] { return MeterPos(*self) > 0; }, 7000);
    waveOutReset(out);
    waveOutUnprepareHeader(out, &header, sizeof header);
    waveOutClose(out);
    EXPECT_TRUE(moved) << "level " << self->Level();
}
