// The media libraries' own messages reach the debugger output and never the terminal: ALSA's on
// a sound card that is not there (what a machine without sound prints at each room entry),
// x264's as an encoder opens (its capabilities and profile), libav's on a damaged H.264 frame;
// so does the video stream's own line on a frame it could not decode.
// Each case runs with the process's standard error read from a file of its own.
#include "media/video/h264_decoder.h"
#include "media/video/video_encoder.h"
#include "media/video/video_stream.h"
#include "platform/base/text.h"
#include "platform/media/audio_backend.h"
#include "platform/base/debug_output.h"
#include "platform/media/wave.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

extern "C" {
#include <x264.h>
}

namespace {

// What the process writes to its standard error while `action` runs, and what reached the
// debugger output meanwhile.
struct Heard {
    std::string terminal;
    std::string debugOutput;
};

void Collect(std::u16string_view text, void* user) { static_cast<std::string*>(user)->append(plat::Utf16ToUtf8(text)); }

Heard While(const std::function<void()>& action)
{
    Heard heard;
    char path[] = "/tmp/orma-stderr-XXXXXX";
    const int file = ::mkstemp(path);
    EXPECT_GE(file, 0);
    std::fflush(stderr);
    const int saved = ::dup(2);
    ::dup2(file, 2);
    plat::SetDebugOutputHook(&Collect, &heard.debugOutput);
    action();
    plat::SetDebugOutputHook(nullptr, nullptr);
    std::fflush(stderr);
    ::dup2(saved, 2);
    ::close(saved);
    if (FILE* f = std::fopen(path, "rb")) {
        char buffer[4096];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) heard.terminal.append(buffer, n);
        std::fclose(f);
    }
    ::close(file);
    ::unlink(path);
    return heard;
}

TEST(MediaLibraryMessages, GoToTheDebugOutputNotTheTerminal)
{
    struct Case {
        const char* what;
        std::function<void()> action;
        const char* heard;  // the start of a line the debugger output holds
    };
    const Case cases[] = {
        {"wave-out on a sound card that is not there",
         [] {
             auto alsa = plat::MakeAlsaBackend("hw:99");
             plat::ScopedAudioBackend use(*alsa);
             WAVEFORMATEX format{WAVE_FORMAT_PCM, 1, 22050, 44100, 2, 16, 0};
             HWAVEOUT out = nullptr;
             EXPECT_NE(waveOutOpen(&out, WAVE_MAPPER, &format, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
         },
         "ALSA lib "},
        {"an H.264 encoder opening",
         [] {
             X264EncoderState* encoder = X264EncoderOpen(176, 144, X264_CSP_I420, 15);
             ASSERT_NE(encoder, nullptr);
             X264EncoderClose(encoder);
         },
         "x264 [info]: "},
        {"a damaged H.264 frame",
         [] {
             H264Decoder* decoder = H264DecoderOpen(7);
             ASSERT_NE(decoder, nullptr);
             // A slice of a picture whose parameter sets never came.
             const std::vector<BYTE> frame{0, 0, 0, 1, 0x65, 0x88, 0x84, 0x00, 0x33, 0xFF, 0x12, 0x34, 0x56, 0x78};
             std::vector<BYTE> picture(176 * 144 * 3 / 2);
             DWORD length = 0;
             H264DecodeFrame(frame.data(), static_cast<DWORD>(frame.size()), decoder, picture.data(),
                             static_cast<DWORD>(picture.size()), &length, 0, 0);
             H264DecoderClose(decoder);
         },
         "[h264 @ "},
        {"a member's stream with a frame that is no picture",
         [] {
             CVideoStreamH264 stream(7, 176, 144);
             stream.open = 1;
             auto frame = std::make_unique<CVideoStreamFrame>();
             frame->sequence = 1;
             frame->timestamp = 10;
             frame->tag = kVideoTagH264;
             frame->length = 4;
             frame->data.reset(new BYTE[8]{1, 2, 3, 4});
             stream.AppendFrame(std::move(frame));
             DecodedPicture picture;
             DWORD length = 0;
             EXPECT_EQ(stream.TakeFrame(&picture, &length), kVideoFail);
         },
         "Decode Error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Heard heard = While(c.action);
        EXPECT_EQ(heard.terminal, "");
        EXPECT_NE(heard.debugOutput.find(c.heard), std::string::npos) << heard.debugOutput;
        EXPECT_TRUE(heard.debugOutput.empty() || heard.debugOutput.back() == '\n') << heard.debugOutput;
    }
}

}  // namespace
