// The synthetic camera: coloured bars that move to the left by a few pixels per picture, in
// YUYV, I420 or bottom-up BGR, at the size and rate it is set to. It streams on a thread of its
// own (paced by real time, like a device), or, in manual mode, delivers a picture each time the
// owner calls DeliverFrame on its own thread.
#pragma once

#include "platform/media/camera.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace plat {

// The pattern's colour of pixel (x, y) of picture `frame` (top row is y 0).
struct PatternRgb {
    std::uint8_t r, g, b;
};
PatternRgb SyntheticPatternPixel(std::uint32_t frame, std::uint32_t width, std::uint32_t x, std::uint32_t y);
// Pictures after which the pattern repeats.
constexpr std::uint32_t kSyntheticPatternPeriod = 44;

// Fills `out` with picture `frame` of the pattern in the given format; answers the byte count
// (0 for a format the synthetic camera does not draw).
std::size_t DrawSyntheticPicture(std::uint32_t frame, std::uint32_t fourcc, std::uint32_t width, std::uint32_t height,
                                 bool bottomUp, std::vector<std::uint8_t>& out);

struct SyntheticCameraConfig {
    std::u16string name = u"Orma Synthetic Camera";
    // Modes offered, in order. The default: YUYV, I420 and BGR24, any size and rate.
    std::vector<CameraCapability> capabilities{{kFourccYuyv, 0, 0, 0}, {kFourccI420, 0, 0, 0}, {kFourccBgr24, 0, 0, 0}};
    // Pictures are not timed by a thread; the owner calls DeliverFrame.
    bool manual = false;
};

class SyntheticCamera : public ICamera {
public:
    explicit SyntheticCamera(SyntheticCameraConfig config);
    ~SyntheticCamera() override;

    std::u16string Name() const override { return config_.name; }
    std::vector<CameraCapability> Capabilities() override { return config_.capabilities; }
    // Takes a format whose fourcc is among the capabilities; a capability with a fixed size
    // grants that size (as a device that adjusts the request does).
    bool SetFormat(CameraFormat& format) override;
    bool Start(CameraFrameCallback callback, void* user) override;
    void Stop() override;
    bool IsRunning() const override { return running_; }

    // Manual mode: draws the next picture and calls the callback on this thread. False when
    // not started.
    bool DeliverFrame();
    std::uint32_t FramesDelivered() const { return frame_; }
    const CameraFormat& Format() const { return format_; }

private:
    friend class SyntheticCameraBackend;
    void Deliver();
    void Run();

    class SyntheticCameraBackend* owner_ = nullptr;

    SyntheticCameraConfig config_;
    CameraFormat format_{};
    bool formatSet_ = false;
    std::atomic<bool> running_{false};
    std::atomic<std::uint32_t> frame_{0};
    CameraFrameCallback callback_ = nullptr;
    void* user_ = nullptr;
    std::vector<std::uint8_t> picture_;
    std::thread thread_;
    std::mutex stopLock_;
    std::condition_variable stopSignal_;
    bool stop_ = false;
};

// A backend with a fixed list of synthetic cameras; counts the cameras it opened.
class SyntheticCameraBackend : public ICameraBackend {
public:
    explicit SyntheticCameraBackend(std::vector<SyntheticCameraConfig> cameras = {SyntheticCameraConfig{}});

    std::vector<std::u16string> Enumerate() override;
    std::unique_ptr<ICamera> Open(const std::u16string& name) override;

    std::uint32_t OpenCount() const { return opens_; }
    // The camera opened last (owned by whoever opened it; null once it is destroyed). The
    // backend must outlive the cameras it opened.
    SyntheticCamera* LastOpened() const { return last_; }

private:
    friend class SyntheticCamera;
    std::vector<SyntheticCameraConfig> cameras_;
    std::atomic<std::uint32_t> opens_{0};
    std::atomic<SyntheticCamera*> last_{nullptr};
};

}  // namespace plat
