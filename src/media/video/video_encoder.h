// The video encoders of the camera path: the base, a second codec that encodes nothing, and the
// H.264 encoder over x264, which writes each picture as an Annex B byte stream.
#pragma once

#include "media/video/capture_frame.h"
#include "platform/base/wintypes.h"

#include <cstdint>

struct VideoEncoderSettings {
    DWORD sizeIndex;  // 0 176x144, 1 320x240, 2 352x288, 3 640x480
    DWORD reserved1;  // passed as 30, not read
    DWORD reserved2;  // passed as 128000, not read
    DWORD reserved3;  // passed as 0, not read
    DWORD frameRate;  // frames per second
};
static_assert(sizeof(VideoEncoderSettings) == 20);

// Open and Close run on the UI thread while the capture is stopped; Encode runs on the capture
// thread.
class CVideoEncoderBase {
public:
    virtual ~CVideoEncoderBase() = default;
    virtual void Close() { }
    // Encodes one picture of `length` bytes into `output` (room for `capacity` bytes) and sets
    // *outputLength. Answers false, and leaves *outputLength as it was, when nothing was
    // encoded (no encoder, short input, output too small). The key-frame flag is not written.
    virtual bool Encode(const BYTE* data, DWORD length, BYTE* output, DWORD capacity, DWORD* outputLength,
                        BOOL* keyFrame)
    {
        (void)data, (void)length, (void)output, (void)capacity, (void)outputLength, (void)keyFrame;
        return false;
    }
    virtual bool Open(const VideoEncoderSettings* settings, DWORD colourCode) = 0;

    DWORD width = 0;
    DWORD height = 0;
};

// The second video codec: never encodes anything.
class CVideoEncoderXVID : public CVideoEncoderBase {
public:
    bool Open(const VideoEncoderSettings*, DWORD) override { return true; }
};

struct X264EncoderState;

class CVideoEncoderX264 : public CVideoEncoderBase {
public:
    ~CVideoEncoderX264() override;
    // Answers true even when x264 refused to open (every Encode then does nothing).
    bool Open(const VideoEncoderSettings* settings, DWORD colourCode) override;
    bool Encode(const BYTE* data, DWORD length, BYTE* output, DWORD capacity, DWORD* outputLength,
                BOOL* keyFrame) override;
    void Close() override;

    bool IsOpen() const { return state_ != nullptr; }
    // The x264 input colour space chosen by Open (X264_CSP_*), 0 when not open.
    int InputColourSpace() const;
    // Presentation time of the last picture x264 gave back (-1 when none yet).
    std::int64_t LastOutputPts() const;

private:
    X264EncoderState* state_ = nullptr;
};

// The x264 input colour space that a colour code names (the camera's layout).
int X264ColourSpaceForCode(DWORD colourCode);
// Bytes a picture of the given x264 input colour space and size takes.
std::size_t X264InputSize(int x264ColourSpace, DWORD width, DWORD height);

// The next presentation time the process-wide picture counter will hand out.
std::int32_t X264PictureCounter();

// The thin layer over x264. Open answers null on failure. Encode answers 1 when it ran (the
// output length may be 0 while x264 holds the picture), 0 when it refused the call.
X264EncoderState* X264EncoderOpen(DWORD width, DWORD height, int x264ColourSpace, DWORD frameRate);
int X264EncoderEncode(X264EncoderState* state, const BYTE* data, DWORD length, BYTE* output, DWORD capacity,
                      DWORD* outputLength);
void X264EncoderClose(X264EncoderState* state);
