/*
 * Opens a camera near a wanted format, size and rate, and turns its pictures into one size and row
 * order for a frame callback. BuildCaptureGraph closes any earlier camera, lets SetCaptureFormat
 * negotiate a mode through TryFormat, and keeps the new camera only when a mode was granted.
 * RunCaptureGraph then starts it, and its pictures arrive through PictureThunk in OnPicture, which
 * limits the rate, calls Convert and passes the result on. Releasing clears the callback, so
 * SetFrameCallback belongs after a build and before a run.
 */
#include "media/capture/sample_grabber.h"

#include "media/video/picture_convert.h"
#include "platform/base/clock.h"

extern "C" {
#include <libswscale/swscale.h>
}

#include <cstring>

const char16_t kNoVideoDeviceText[] = u"No video capture device was detected on your system.\r\n\r\n"
                                      u"This sample requires a functional video capture device, such\r\n"
                                      u"as a USB web camera.  Video capture will be disabled.";
const char16_t kCouldNotRunGraphText[] = u"Could not run graph";

std::vector<std::u16string> g_videoDeviceNames;

namespace {

struct PixelFormatRow {
    DWORD fourcc;
    DWORD code;
};

// Camera formats by their V4L2 codes, each with the pixel-format code of the same memory
// layout. V4L2's "YUYV" is the Y0 U Y1 V layout that the codes call YUY2 (8); its "BGR3" is the
// B, G, R layout of code 21 (rows are turned bottom-up on delivery).
constexpr PixelFormatRow kPixelFormatTable[] = {
    {plat::kFourccYuyv, 8},
    {plat::MakeFourcc('Y', '4', '1', 'P'), 7},
    {plat::MakeFourcc('Y', 'V', 'Y', 'U'), 10},
    {plat::MakeFourcc('U', 'Y', 'V', 'Y'), 11},
    {plat::MakeFourcc('Y', 'V', '1', '2'), 12},
    {plat::MakeFourcc('R', 'G', 'B', '1'), 17},
    {plat::MakeFourcc('R', 'G', 'B', 'P'), 14},
    {plat::MakeFourcc('R', 'G', 'B', 'O'), 13},
    {plat::kFourccBgr24, 21},
    {plat::MakeFourcc('B', 'G', 'R', '4'), 19},
    {plat::MakeFourcc('X', 'R', '2', '4'), 19},
    {plat::MakeFourcc('A', 'R', '2', '4'), 20},
    {plat::kFourccI420, 1},
    {plat::kFourccNv12, 23},
};

// The formats whose pictures we can scale (and turn) with libswscale.
AVPixelFormat ScalableFormat(DWORD fourcc)
{
    // AV_PIX_FMT_NONE means the pictures can only pass through unchanged: TryFormat then insists
    // on the exact size, and Convert hands over the camera's bytes as they are.
    switch (fourcc) {
    case plat::kFourccYuyv: return AV_PIX_FMT_YUYV422;
    case plat::kFourccI420: return AV_PIX_FMT_YUV420P;
    case plat::kFourccNv12: return AV_PIX_FMT_NV12;
    case plat::kFourccBgr24: return AV_PIX_FMT_BGR24;
    default: return AV_PIX_FMT_NONE;
    }
}

// Bytes of a packed picture of the given format; 0 when unknown.
std::size_t PictureBytes(DWORD fourcc, DWORD w, DWORD h)
{
    // These cases must match those of ScalableFormat, because Convert sizes its output buffer from
    // this for the formats it scales.
    switch (fourcc) {
    case plat::kFourccYuyv: return YuyvSize(w, h);
    case plat::kFourccI420:
    case plat::kFourccNv12: return I420Size(w, h);
    case plat::kFourccBgr24: return Bgr24Size(w, h);
    default: return 0;
    }
}

// Plane pointers and strides of a packed picture (top row first).
void Planes(AVPixelFormat fmt, const BYTE* base, DWORD w, DWORD h, DWORD stride, const uint8_t* planes[4],
            int strides[4])
{
    for (int i = 0; i < 4; ++i) planes[i] = nullptr, strides[i] = 0;
    planes[0] = base;
    switch (fmt) {
    case AV_PIX_FMT_YUV420P:
        // A stride of 0 means rows without padding. For I420 at 176 x 144 the strides are 176, 88
        // and 88, so U starts at 176 * 144 = 25344 and V at 25344 + 88 * 72 = 31680.
        strides[0] = static_cast<int>(stride ? stride : w);
        strides[1] = strides[2] = strides[0] / 2;
        planes[1] = base + static_cast<std::size_t>(strides[0]) * h;
        planes[2] = planes[1] + static_cast<std::size_t>(strides[1]) * (h / 2);
        break;
    case AV_PIX_FMT_NV12:
        strides[0] = static_cast<int>(stride ? stride : w);
        strides[1] = strides[0];
        planes[1] = base + static_cast<std::size_t>(strides[0]) * h;
        break;
    case AV_PIX_FMT_YUYV422: strides[0] = static_cast<int>(stride ? stride : w * 2); break;
    default: strides[0] = static_cast<int>(stride ? stride : w * 3); break;
    }
}

}  // namespace

void EnumerateVideoDevices()
{
    for (auto& name : plat::CameraBackend().Enumerate()) g_videoDeviceNames.push_back(std::move(name));
}

DWORD LookupPixelFormat(DWORD fourcc)
{
    for (const auto& row : kPixelFormatTable) {
        if (row.fourcc == fourcc) return row.code;
    }
    return kUnknownPixelFormat;
}

CSampleGrabberCB::~CSampleGrabberCB()
{
    // The camera goes first, since its thread uses scaler_ in Convert.
    ReleaseCaptureGraph();
    sws_freeContext(scaler_);
}

void CSampleGrabberCB::ReportError(const char16_t* text) { lastError_ = text ? text : u""; }

HRESULT CSampleGrabberCB::BuildCaptureGraph(const std::u16string& deviceName, DWORD formatId, DWORD width, DWORD height,
                                            DWORD frameRate)
{
    // Even a build that fails has closed the previous camera and cleared its callback.
    // SetCaptureFormat depends on this too, as it refuses while camera_ runs.
    ReleaseCaptureGraph();
    std::unique_ptr<plat::ICamera> camera = plat::CameraBackend().Open(deviceName);
    if (!camera) {
        if (deviceName.empty()) ReportError(kNoVideoDeviceText);
        return kCaptureFail;
    }
    if (!SetCaptureFormat(*camera, formatId, width, height, frameRate)) return kCaptureFail;
    camera_ = std::move(camera);
    return kCaptureOk;
}

bool CSampleGrabberCB::TryFormat(plat::ICamera& camera, DWORD fourcc)
{
    // SetFormat can change f to what the camera grants, hence the size check after it. A different
    // granted rate is not refused; OnPicture thins out a faster one.
    plat::CameraFormat f{fourcc, width_, height_, frameRate_};
    if (!camera.SetFormat(f)) return false;
    // A size other than the asked one reaches the encoder and the display only scaled.
    if ((f.width != width_ || f.height != height_) && ScalableFormat(fourcc) == AV_PIX_FMT_NONE) return false;
    if (f.width == 0 || f.height == 0) return false;
    native_ = f;
    return true;
}

bool CSampleGrabberCB::SetCaptureFormat(plat::ICamera& camera, DWORD formatId, DWORD width, DWORD height,
                                        DWORD frameRate)
{
    if (IsRunning()) return false;
    const std::vector<plat::CameraCapability> caps = camera.Capabilities();
    // TryFormat reads these members, so they are set before the first try. A rate of 15 gives an
    // interval of 66.67 ms; a rate of 0 gives 0.0, which turns the limit in OnPicture off.
    formatId_ = formatId;
    width_ = width;
    height_ = height;
    frameRate_ = frameRate;
    frameInterval_ = frameRate ? 1000.0 / frameRate : 0.0;
    for (const auto& cap : caps) {
        if (LookupPixelFormat(cap.fourcc) == formatId && TryFormat(camera, cap.fourcc)) return true;
    }
    for (const auto& cap : caps) {
        // A format missing from the table is tried too; formatId_ is then kUnknownPixelFormat, and
        // the mode passes only at exactly the asked size.
        formatId_ = LookupPixelFormat(cap.fourcc);
        if (TryFormat(camera, cap.fourcc)) return true;
    }
    formatId_ = formatId;
    return false;
}

void CSampleGrabberCB::ReleaseCaptureGraph()
{
    if (camera_) {
        camera_->Stop();
        camera_.reset();
    }
    frameCallback_ = nullptr;
    callbackUser_ = nullptr;
    // Zeroed so that the next camera's first picture is not measured against this one's last.
    lastFrameTime_ = 0.0;
    frameInterval_ = 0.0;
}

HRESULT CSampleGrabberCB::RunCaptureGraph()
{
    if (!camera_) return kCaptureOk;
    if (camera_->IsRunning()) return kCaptureOk;
    if (!camera_->Start(&PictureThunk, this)) {
        ReportError(kCouldNotRunGraphText);
        return kCaptureFail;
    }
    return kCaptureOk;
}

HRESULT CSampleGrabberCB::StopCaptureGraph()
{
    if (camera_) camera_->Stop();
    return kCaptureOk;
}

bool CSampleGrabberCB::SetFrameCallback(CaptureFrameCallback callback, void* user)
{
    if (IsRunning()) return false;
    frameCallback_ = callback;
    callbackUser_ = user;
    return true;
}

void CSampleGrabberCB::PictureThunk(const plat::CameraPicture& picture, void* user)
{
    static_cast<CSampleGrabberCB*>(user)->OnPicture(picture);
}

// Points data either at the camera's own memory, when size, stride and row order already fit, or
// at converted_, which the next scaled picture overwrites. The pixel format stays the same in both
// cases; only size, padding and row order change.
bool CSampleGrabberCB::Convert(const plat::CameraPicture& p, const BYTE** data, DWORD* length)
{
    const AVPixelFormat fmt = ScalableFormat(p.fourcc);
    const std::size_t sourceBytes = PictureBytes(p.fourcc, p.width, p.height);
    const bool planar = fmt == AV_PIX_FMT_YUV420P || fmt == AV_PIX_FMT_NV12;
    const DWORD packedStride = planar ? p.width : static_cast<DWORD>(PictureBytes(p.fourcc, p.width, 1));
    const bool packed = sourceBytes != 0 && (p.stride == 0 || p.stride == packedStride);
    const bool sameSize = p.width == width_ && p.height == height_;
    const bool needsFlip = p.fourcc == plat::kFourccBgr24 && !p.bottomUp;
    if (fmt == AV_PIX_FMT_NONE) {
        // Nothing we can reshape: only a picture of the asked size goes on, as it is.
        if (!sameSize || p.length == 0) return false;
        *data = p.data;
        *length = p.length;
        return true;
    }
    // The picture must be whole before anything reads it.
    const std::size_t stride0 = p.stride ? p.stride : packedStride;
    // I420 with a stride of 192 at 176 x 144 needs 192 * 144 + 2 * 96 * 72 = 41472 bytes, against
    // 38016 unpadded; a shorter picture is refused.
    std::size_t needed = stride0 * p.height;
    if (fmt == AV_PIX_FMT_YUV420P) needed += 2 * (stride0 / 2) * (p.height / 2);
    if (fmt == AV_PIX_FMT_NV12) needed += stride0 * (p.height / 2);
    if (p.length < needed) return false;
    if (sameSize && packed && !needsFlip) {
        *data = p.data;
        *length = static_cast<DWORD>(sourceBytes);
        return true;
    }
    // sws_getCachedContext returns the old context when sizes and format match, and otherwise
    // frees it and makes a new one, so its result must replace scaler_.
    scaler_ = sws_getCachedContext(scaler_, static_cast<int>(p.width), static_cast<int>(p.height), fmt,
                                   static_cast<int>(width_), static_cast<int>(height_), fmt, SWS_BILINEAR, nullptr,
                                   nullptr, nullptr);
    if (scaler_ == nullptr) return false;
    const std::size_t outBytes = PictureBytes(p.fourcc, width_, height_);
    // Sized before Planes takes pointers into it, since a resize can move the buffer.
    converted_.resize(outBytes);
    const uint8_t* src[4];
    int srcStride[4];
    Planes(fmt, p.data, p.width, p.height, static_cast<DWORD>(stride0), src, srcStride);
    uint8_t* dst[4];
    int dstStride[4];
    const uint8_t* dstConst[4];
    Planes(fmt, converted_.data(), width_, height_, 0, dstConst, dstStride);
    for (int i = 0; i < 4; ++i) dst[i] = const_cast<uint8_t*>(dstConst[i]);
    if (fmt == AV_PIX_FMT_BGR24) {
        // Read top row first and write bottom row first: the delivered layout is bottom-up.
        if (p.bottomUp) {
            // Starting at the last row in memory with a negative stride makes the scaler meet the
            // top row first; at 176 x 144 without padding that is offset 528 * 143 = 75504 with a
            // stride of -528.
            src[0] = p.data + stride0 * (p.height - 1);
            srcStride[0] = -srcStride[0];
        }
        dst[0] = converted_.data() + static_cast<std::size_t>(width_) * 3 * (height_ - 1);
        dstStride[0] = -dstStride[0];
    }
    sws_scale(scaler_, src, srcStride, 0, static_cast<int>(p.height), dst, dstStride);
    *data = converted_.data();
    *length = static_cast<DWORD>(outBytes);
    return true;
}

void CSampleGrabberCB::OnPicture(const plat::CameraPicture& picture)
{
    if (picture.data == nullptr) return;
    // The rate limit comes before Convert, so a dropped picture costs no scaling. Asked for 15
    // pictures a second, a camera giving 30 has its picture at 33 ms dropped and the one at 67 ms
    // delivered.
    if (frameRate_ > 0 && frameInterval_ > 0.0) {
        const double now = static_cast<double>(static_cast<DWORD>(timeGetTime()));
        // The clock counts whole milliseconds, so a camera at the asked rate shows gaps of 66
        // and 67 ms for 15 fps; measured against 66.67 ms every 66 ms gap would be dropped and a
        // 15 or 30 fps camera would give 10 pictures a second. One millisecond of slack keeps
        // the asked rate.
        if (now - lastFrameTime_ < frameInterval_ - 1.0) return;
        lastFrameTime_ = now;
    }
    const BYTE* data = nullptr;
    DWORD length = 0;
    if (!Convert(picture, &data, &length)) return;
    // The frame carries the asked size, not the camera's, and lives on this stack, so the callback
    // must copy whatever it keeps.
    CaptureFrame frame{data, width_, height_, length, formatId_};
    if (frameCallback_ != nullptr) frameCallback_(this, &frame, callbackUser_);
}
