#include "media/video/video_encoder.h"

#include "media/video/picture_convert.h"
#include "platform/base/debug_output.h"
#include "platform/media/library_messages.h"

#include <atomic>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

extern "C" {
#include <x264.h>
}

// Numbers the pictures of every x264 encoder of the process together.
static std::atomic<std::int32_t> g_x264PictureCounter{0};

std::int32_t X264PictureCounter() { return g_x264PictureCounter.load(); }

struct X264EncoderState {
    x264_param_t param;
    x264_picture_t picture;  // always I420: other camera layouts are converted into its planes
    bool pictureAllocated = false;
    x264_t* encoder = nullptr;
    int inputColourSpace = 0;
    DWORD width = 0;
    DWORD height = 0;
    std::int64_t lastOutputPts = -1;
};

namespace {

// x264's messages (its capabilities and profile at each open, its warnings) go where the other
// media libraries' do, with x264's own prefix.
void X264Message(void*, int level, const char* format, va_list args)
{
    const char* kind = level == X264_LOG_ERROR     ? "error"
                       : level == X264_LOG_WARNING ? "warning"
                       : level == X264_LOG_INFO    ? "info"
                                                   : "debug";
    plat::LibraryMessage(std::string("x264 [") + kind + "]: ", format, args);
}

}  // namespace

int X264ColourSpaceForCode(DWORD colourCode)
{
    switch (colourCode) {
    case kVideoColourI420: return X264_CSP_I420;
    case kVideoColourYuyv: return X264_CSP_YUYV;
    default: return X264_CSP_BGR | X264_CSP_VFLIP;
    }
}

std::size_t X264InputSize(int x264ColourSpace, DWORD width, DWORD height)
{
    switch (x264ColourSpace & X264_CSP_MASK) {
    case X264_CSP_I420: return I420Size(width, height);
    case X264_CSP_YUYV: return YuyvSize(width, height);
    case X264_CSP_BGR: return Bgr24Size(width, height);
    default: return 0;
    }
}

X264EncoderState* X264EncoderOpen(DWORD width, DWORD height, int x264ColourSpace, DWORD frameRate)
{
    if (width == 0 || height == 0 || (width & 1) || (height & 1) || X264InputSize(x264ColourSpace, width, height) == 0)
        return nullptr;
    auto* state = new (std::nothrow) X264EncoderState;
    if (state == nullptr) return nullptr;
    x264_param_t& p = state->param;
    x264_param_default(&p);
    p.pf_log = &X264Message;
    p.i_width = static_cast<int>(width);
    p.i_height = static_cast<int>(height);
    p.i_fps_num = frameRate == 0 ? 15 : frameRate;
    p.i_fps_den = 1;
    p.i_keyint_max = 45;
    p.i_keyint_min = 15;
    p.i_csp = X264_CSP_I420;
    // Today's x264 defaults hold ~50 pictures back (lookahead, B-frames, frame threads); a live
    // picture must go out as soon as it is taken, as it did with the encoder's earlier defaults.
    p.i_threads = 1;
    p.b_sliced_threads = 0;
    p.i_bframe = 0;
    p.i_sync_lookahead = 0;
    p.rc.i_lookahead = 0;
    p.rc.b_mb_tree = 0;
    p.b_vfr_input = 0;  // constant rate from the fps above; variable-rate input costs a picture of delay
    // Each NAL comes with a 4-byte length that we replace with the 4-byte start code.
    p.b_annexb = 0;
    // A small live picture: the defaults' slowest analysis (trellis quantisation, sub-pixel
    // refinement 7, three reference pictures) costs a 176x144 camera picture 1.7 times the
    // instructions for about 8 % fewer bytes.
    p.analyse.i_trellis = 0;
    p.analyse.i_subpel_refine = 4;
    p.i_frame_reference = 1;
    state->encoder = x264_encoder_open(&p);
    if (state->encoder == nullptr) {
        delete state;
        return nullptr;
    }
    if (x264_picture_alloc(&state->picture, X264_CSP_I420, p.i_width, p.i_height) < 0) {
        x264_encoder_close(state->encoder);
        delete state;
        return nullptr;
    }
    state->pictureAllocated = true;
    state->inputColourSpace = x264ColourSpace;
    state->width = width;
    state->height = height;
    return state;
}

int X264EncoderEncode(X264EncoderState* state, const BYTE* data, DWORD length, BYTE* output, DWORD capacity,
                      DWORD* outputLength)
{
    if (state == nullptr || data == nullptr || output == nullptr || outputLength == nullptr) return 0;
    const DWORD w = state->width, h = state->height;
    // The capture buffer may be larger than the picture, never smaller.
    if (length < X264InputSize(state->inputColourSpace, w, h)) return 0;

    // x264 copies the picture into its own frame: an I420 picture is handed over where it lies,
    // other layouts are converted straight into the allocated picture's planes. Either way the
    // camera's bytes are read once.
    x264_picture_t direct;
    x264_picture_t* input = &state->picture;
    const int csp = state->inputColourSpace & X264_CSP_MASK;
    if (csp == X264_CSP_I420) {
        x264_picture_init(&direct);
        direct.img.i_csp = X264_CSP_I420;
        direct.img.i_plane = 3;
        const I420Planes planes = ContiguousI420(const_cast<BYTE*>(data), w, h);
        for (int i = 0; i < 3; ++i) {
            direct.img.plane[i] = planes.plane[i];
            direct.img.i_stride[i] = static_cast<int>(planes.stride[i]);
        }
        input = &direct;
    } else {
        const x264_image_t& img = state->picture.img;
        const I420Planes planes{{img.plane[0], img.plane[1], img.plane[2]},
                                {static_cast<std::size_t>(img.i_stride[0]), static_cast<std::size_t>(img.i_stride[1]),
                                 static_cast<std::size_t>(img.i_stride[2])}};
        if (csp == X264_CSP_YUYV)
            ConvertYuyvToI420(data, w, h, planes);
        else
            ConvertBgr24BottomUpToI420(data, w, h, planes);
    }
    x264_picture_t& pic = *input;
    pic.i_pts = static_cast<std::int64_t>(g_x264PictureCounter.fetch_add(1));
    pic.i_type = X264_TYPE_AUTO;

    x264_nal_t* nals = nullptr;
    int nalCount = 0;
    x264_picture_t out;
    x264_picture_init(&out);
    const int size = x264_encoder_encode(state->encoder, &nals, &nalCount, &pic, &out);
    if (size < 0) {
        plat::OutputDebugText(u"x264 [error]: x264_encoder_encode failed\n");
        nalCount = 0;
    }
    if (size > 0) state->lastOutputPts = out.i_pts;

    // Every NAL is written as 00 00 00 01 and its bytes; check the whole picture fits first.
    std::size_t total = 0;
    for (int i = 0; i < nalCount; ++i) {
        if (nals[i].i_payload < 4) return 0;
        total += static_cast<std::size_t>(nals[i].i_payload);
    }
    if (total > capacity) return 0;
    BYTE* pos = output;
    for (int i = 0; i < nalCount; ++i) {
        static constexpr BYTE kStartCode[4] = {0, 0, 0, 1};
        std::memcpy(pos, kStartCode, 4);
        std::memcpy(pos + 4, nals[i].p_payload + 4, static_cast<std::size_t>(nals[i].i_payload) - 4);
        pos += nals[i].i_payload;
    }
    *outputLength = static_cast<DWORD>(total);
    return 1;
}

void X264EncoderClose(X264EncoderState* state)
{
    if (state == nullptr) return;
    if (state->pictureAllocated) x264_picture_clean(&state->picture);
    if (state->encoder != nullptr) x264_encoder_close(state->encoder);
    delete state;
}

CVideoEncoderX264::~CVideoEncoderX264() { Close(); }

bool CVideoEncoderX264::Open(const VideoEncoderSettings* settings, DWORD colourCode)
{
    if (settings == nullptr) return false;
    static constexpr DWORD kSizes[4][2] = {{176, 144}, {320, 240}, {352, 288}, {640, 480}};
    if (settings->sizeIndex < 4) {
        width = kSizes[settings->sizeIndex][0];
        height = kSizes[settings->sizeIndex][1];
    }
    Close();
    state_ = X264EncoderOpen(width, height, X264ColourSpaceForCode(colourCode), settings->frameRate);
    return true;
}

bool CVideoEncoderX264::Encode(const BYTE* data, DWORD length, BYTE* output, DWORD capacity, DWORD* outputLength,
                               BOOL* keyFrame)
{
    (void)keyFrame;
    if (state_ == nullptr) return false;
    return X264EncoderEncode(state_, data, length, output, capacity, outputLength) == 1;
}

void CVideoEncoderX264::Close()
{
    X264EncoderClose(state_);
    state_ = nullptr;
}

int CVideoEncoderX264::InputColourSpace() const { return state_ ? state_->inputColourSpace : 0; }

std::int64_t CVideoEncoderX264::LastOutputPts() const { return state_ ? state_->lastOutputPts : -1; }
