// An AVI file with one compressed video stream and one PCM audio stream, standing in for the
// AVIFile calls the recorder makes (open, create stream, set format, write, release). The video
// stream takes 32-bit bottom-up DIB frames and compresses them with Microsoft Video 1 (handler
// "MSVC"); the audio stream takes PCM as the wave-in device delivers it.
//
// Layout of a recording: the streams are declared first (video, then audio), the header is
// written with the first sample, and the index and lengths when the file is closed.
//
// Which thread calls: any, but one at a time: the writer keeps no lock of its own, the recorder
// serialises every call under its lock (audio and video writes of one file must never overlap).
#pragma once

#include "platform/media/wave.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace plat {

class AviWriter {
public:
    enum Result : int {
        kOk = 0,
        kExists = -1,   // the file is there already: a recording never replaces a file
        kFailed = -2,   // the file system or the codec refused
        kBadArg = -3,   // sizes or formats the streams cannot take
        kBadState = -4  // not open, stream already there, or streams added after writing began
    };

    AviWriter();
    ~AviWriter();  // closes (writes the index) when still open
    AviWriter(const AviWriter&) = delete;
    AviWriter& operator=(const AviWriter&) = delete;

    // Creates a new file; kExists when one of that name exists (it is left untouched).
    int Create(const std::string& path);
    bool IsOpen() const;

    // Declares the video stream: frames of width x height pixels at rate / scale frames per
    // second. Microsoft Video 1 codes 4x4 blocks, so the picture kept is the top-left part whose
    // sides are multiples of 4 (at least 4 x 4 is required).
    int AddVideoStream(int width, int height, std::uint32_t scale, std::uint32_t rate, const std::string& name);
    // Declares the PCM audio stream (16-bit or 8-bit, 1 or 2 channels).
    int AddAudioStream(const WAVEFORMATEX& format, const std::string& name);

    // One frame: a 32-bit bottom-up DIB (B, G, R, X bytes; rows of width x 4 bytes) of the size
    // given to AddVideoStream; `bytes` must cover it.
    int WriteVideoFrame(const void* bits, std::size_t bytes);
    // PCM bytes; the stream's length advances by bytes / block align samples. A trailing partial
    // sample frame is refused (kBadArg), as it would shift every later sample.
    int WriteAudio(const void* pcm, std::size_t bytes);

    // Flushes the encoder, writes the index and closes the file. kOk when nothing was open.
    int Close();

    std::int64_t VideoFrames() const;
    std::int64_t AudioSamples() const;
    int CodedWidth() const;
    int CodedHeight() const;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace plat
