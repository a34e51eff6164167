// The camera side of the media engine: the process's list of camera names, and the capture
// object that opens a camera in the asked format, limits its rate and hands every picture to
// the frame callback on the camera's thread.
//
// Threads: building, running, stopping and releasing on the UI thread; the frame callback on
// the camera's streaming thread. The callback, its user pointer and the format fields are read
// by that thread without a lock, so they change only while the camera is stopped: SetFrameCallback
// refuses while it runs.
#pragma once

#include "media/video/capture_frame.h"
#include "platform/base/wintypes.h"
#include "platform/media/camera.h"

#include <memory>
#include <string>
#include <vector>

struct SwsContext;

constexpr HRESULT kCaptureOk = 0;
constexpr HRESULT kCaptureFail = static_cast<HRESULT>(0x80004005u);     // E_FAIL
constexpr HRESULT kCapturePointer = static_cast<HRESULT>(0x80004003u);  // E_POINTER
constexpr DWORD kUnknownPixelFormat = 0xFFFFFFFFu;

extern const char16_t kNoVideoDeviceText[];
extern const char16_t kCouldNotRunGraphText[];

// Friendly names of the cameras, in device order. UI thread only.
extern std::vector<std::u16string> g_videoDeviceNames;

// Appends the name of every camera to g_videoDeviceNames (the caller clears it first).
void EnumerateVideoDevices();

// The pixel-format code of a camera's four-character format; kUnknownPixelFormat for none.
DWORD LookupPixelFormat(DWORD fourcc);

class CSampleGrabberCB {
public:
    CSampleGrabberCB() = default;
    virtual ~CSampleGrabberCB();
    CSampleGrabberCB(const CSampleGrabberCB&) = delete;
    CSampleGrabberCB& operator=(const CSampleGrabberCB&) = delete;

    // Releases any previous camera and opens `deviceName` (empty: the first camera) in the
    // asked format. 0, or E_FAIL; a missing first camera reports kNoVideoDeviceText. The camera
    // is left stopped.
    HRESULT BuildCaptureGraph(const std::u16string& deviceName, DWORD formatId, DWORD width, DWORD height,
                              DWORD frameRate);
    // Two passes over the camera's modes: first those of the asked format, then any that
    // takes the asked size and rate (formatId then names that mode's format). A camera that
    // grants another size is accepted only when its pictures can be scaled to the asked one.
    bool SetCaptureFormat(plat::ICamera& camera, DWORD formatId, DWORD width, DWORD height, DWORD frameRate);
    // Stops and closes the camera; clears the callback and the timing fields.
    void ReleaseCaptureGraph();
    HRESULT RunCaptureGraph();
    HRESULT StopCaptureGraph();

    // False while the camera runs.
    bool SetFrameCallback(CaptureFrameCallback callback, void* user);

    // Receives the text of each failure; kept for inspection, never shown to the user.
    virtual void ReportError(const char16_t* text);
    const std::u16string& LastError() const { return lastError_; }

    bool HasGraph() const { return camera_ != nullptr; }
    bool IsRunning() const { return camera_ != nullptr && camera_->IsRunning(); }
    plat::ICamera* Camera() const { return camera_.get(); }

    DWORD FormatId() const { return formatId_; }
    DWORD Width() const { return width_; }
    DWORD Height() const { return height_; }
    DWORD FrameRate() const { return frameRate_; }
    // What the camera granted (before scaling).
    const plat::CameraFormat& NativeFormat() const { return native_; }

    // The camera thread's handling of one picture: rate limit, conversion to the asked size
    // and layout, then the frame callback.
    void OnPicture(const plat::CameraPicture& picture);

private:
    static void PictureThunk(const plat::CameraPicture& picture, void* user);
    bool TryFormat(plat::ICamera& camera, DWORD fourcc);
    // Converts into converted_; false when the picture cannot be used.
    bool Convert(const plat::CameraPicture& picture, const BYTE** data, DWORD* length);

    std::unique_ptr<plat::ICamera> camera_;
    DWORD formatId_ = 0;
    DWORD width_ = 0;
    DWORD height_ = 0;
    DWORD frameRate_ = 0;
    CaptureFrameCallback frameCallback_ = nullptr;
    void* callbackUser_ = nullptr;
    double lastFrameTime_ = 0.0;
    double frameInterval_ = 0.0;
    plat::CameraFormat native_{};
    std::vector<BYTE> converted_;
    SwsContext* scaler_ = nullptr;
    std::u16string lastError_;
};
