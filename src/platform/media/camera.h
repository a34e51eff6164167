// Cameras: one interface over the devices of the machine (V4L2) and a synthetic camera that
// draws a moving test pattern, for machines without a camera and for tests.
//
// A camera lists what it can deliver (pixel format, size, rate), takes a format (the device may
// grant another size than the one asked, as V4L2 does), and while started calls its frame
// callback on a thread of its own, one picture at a time; the picture is valid only during the
// call. Stop joins that thread, so after it returns no callback is running or will run.
//
// Which backend the process uses: the one installed with SetCameraBackend, else the one named by
// the environment variable ORMA_CAMERA ("synthetic" or "v4l2"; unset means "v4l2").
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace plat {

constexpr std::uint32_t MakeFourcc(char a, char b, char c, char d)
{
    return static_cast<std::uint32_t>(static_cast<unsigned char>(a)) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(b)) << 8) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(c)) << 16) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(d)) << 24);
}

// The pixel formats by their V4L2 four-character codes.
constexpr std::uint32_t kFourccYuyv = MakeFourcc('Y', 'U', 'Y', 'V');  // packed Y0 U Y1 V
constexpr std::uint32_t kFourccI420 = MakeFourcc('Y', 'U', '1', '2');  // planar Y, U, V 4:2:0
constexpr std::uint32_t kFourccNv12 = MakeFourcc('N', 'V', '1', '2');
constexpr std::uint32_t kFourccBgr24 = MakeFourcc('B', 'G', 'R', '3');  // B, G, R bytes
constexpr std::uint32_t kFourccMjpeg = MakeFourcc('M', 'J', 'P', 'G');

// One mode a camera offers. A width or height of 0 means the camera takes any size (a
// continuous or stepwise range); a rate of 0 means any rate.
struct CameraCapability {
    std::uint32_t fourcc = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t fps = 0;
};

// A format asked for, and what the camera granted (written back by SetFormat).
struct CameraFormat {
    std::uint32_t fourcc = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t fps = 0;
};

// One picture, valid only during the callback.
struct CameraPicture {
    const std::uint8_t* data = nullptr;
    std::uint32_t length = 0;  // bytes of picture data (not the size of the device's buffer)
    std::uint32_t fourcc = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t stride = 0;  // bytes per row of the first plane
    bool bottomUp = false;     // packed RGB rows stored bottom row first
};

// Called on the camera's own thread (or, for a synthetic camera driven by hand, on the thread
// that drives it).
using CameraFrameCallback = void (*)(const CameraPicture& picture, void* user);

class ICamera {
public:
    virtual ~ICamera() = default;
    virtual std::u16string Name() const = 0;
    virtual std::vector<CameraCapability> Capabilities() = 0;
    // Which thread calls: the owner's, while stopped. Sets the format nearest to `format` and
    // writes back what was granted; false when the camera refuses it.
    virtual bool SetFormat(CameraFormat& format) = 0;
    // Which thread calls: the owner's. False when the camera cannot stream (or runs already).
    virtual bool Start(CameraFrameCallback callback, void* user) = 0;
    // Joins the streaming thread. Not from the callback.
    virtual void Stop() = 0;
    virtual bool IsRunning() const = 0;
};

class ICameraBackend {
public:
    virtual ~ICameraBackend() = default;
    // Friendly names of the capture-capable cameras, in device order. Empty without cameras.
    virtual std::vector<std::u16string> Enumerate() = 0;
    // An empty name opens the first camera that opens; otherwise the camera whose name matches
    // exactly. Null when there is none.
    virtual std::unique_ptr<ICamera> Open(const std::u16string& name) = 0;
};

// Which thread calls: any.
ICameraBackend& CameraBackend();
// Installs a backend (null restores the default); the caller keeps it alive while it is used.
void SetCameraBackend(ICameraBackend* backend);

class ScopedCameraBackend {
public:
    explicit ScopedCameraBackend(ICameraBackend& b) { SetCameraBackend(&b); }
    ~ScopedCameraBackend() { SetCameraBackend(nullptr); }
    ScopedCameraBackend(const ScopedCameraBackend&) = delete;
    ScopedCameraBackend& operator=(const ScopedCameraBackend&) = delete;
};

// V4L2 over the /dev/video* nodes of `deviceFolder`.
std::unique_ptr<ICameraBackend> MakeV4l2Backend(const std::string& deviceFolder = "/dev");

}  // namespace plat
