/*
 * Draws moving colour bars and delivers them through the camera interface. SetFormat must succeed
 * before Start; Start then sets a thread going whose loop calls Deliver at the chosen rate, while
 * in manual mode DeliverFrame does so on the calling thread. Deliver draws into a buffer that the
 * next picture reuses and hands the callback a pointer into it. The backend keeps a pointer to the
 * camera it opened last, which that camera clears when destroyed.
 */
#include "platform/media/camera_synthetic.h"

#include "platform/base/sync.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace plat {

namespace {

// Eight bars of 22 pixels make 176 pixels; at 4 pixels a picture that is 44 pictures, which
// kSyntheticPatternPeriod must equal, or the bars jump when the frame count wraps round it.
constexpr std::uint32_t kBarWidth = 22;
constexpr std::uint32_t kStepPerFrame = 4;
constexpr PatternRgb kBars[8] = {{255, 255, 255}, {255, 255, 0}, {0, 255, 255}, {0, 255, 0},
                                 {255, 0, 255},   {255, 0, 0},   {0, 0, 255},   {0, 0, 0}};

// BT.601, studio range (what the encoder and the decoder assume).
std::uint8_t Clamp(double v) { return static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L)); }
// Full white gives 16 + 219 = 235 and black 16; in Cb, pure blue gives 128 + 112 = 240.
std::uint8_t LumaOf(PatternRgb c) { return Clamp(16.0 + (65.481 * c.r + 128.553 * c.g + 24.966 * c.b) / 255.0); }
std::uint8_t CbOf(PatternRgb c) { return Clamp(128.0 + (-37.797 * c.r - 74.203 * c.g + 112.0 * c.b) / 255.0); }
std::uint8_t CrOf(PatternRgb c) { return Clamp(128.0 + (112.0 * c.r - 93.786 * c.g - 18.214 * c.b) / 255.0); }

}  // namespace

PatternRgb SyntheticPatternPixel(std::uint32_t frame, std::uint32_t width, std::uint32_t x, std::uint32_t y)
{
    (void)width, (void)y;
    // Adding the shift moves the bars left: the yellow bar begins at x = 22 in picture 0 and at x
    // = 18 in picture 1, as (18 + 4) / 22 = 1.
    const std::uint32_t shift = (frame % kSyntheticPatternPeriod) * kStepPerFrame;
    return kBars[((x + shift) / kBarWidth) % 8];
}

std::size_t DrawSyntheticPicture(std::uint32_t frame, std::uint32_t fourcc, std::uint32_t width, std::uint32_t height,
                                 bool bottomUp, std::vector<std::uint8_t>& out)
{
    // Odd sides are refused because YUYV shares chroma between two columns, and I420 between two
    // rows as well.
    if (width == 0 || height == 0 || (width & 1) || (height & 1)) return 0;
    // The lowest quarter shows the bars' complements, so that a picture upside down is told.
    auto pixel = [&](std::uint32_t x, std::uint32_t y) {
        PatternRgb c = SyntheticPatternPixel(frame, width, x, y);
        if (y >= height * 3 / 4)
            c = {static_cast<std::uint8_t>(255 - c.r), static_cast<std::uint8_t>(255 - c.g),
                 static_cast<std::uint8_t>(255 - c.b)};
        return c;
    };
    const std::size_t w = width, h = height;
    if (fourcc == kFourccBgr24) {
        out.resize(w * h * 3);
        for (std::size_t y = 0; y < h; ++y) {
            // Only this format honours bottomUp; row y of the picture then goes to row h - 1 - y
            // in memory, with no padding between rows.
            std::uint8_t* row = out.data() + (bottomUp ? h - 1 - y : y) * w * 3;
            for (std::size_t x = 0; x < w; ++x) {
                const PatternRgb c = pixel(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y));
                row[3 * x] = c.b;
                row[3 * x + 1] = c.g;
                row[3 * x + 2] = c.r;
            }
        }
        return out.size();
    }
    if (fourcc == kFourccYuyv) {
        out.resize(w * h * 2);
        for (std::size_t y = 0; y < h; ++y) {
            std::uint8_t* row = out.data() + y * w * 2;
            for (std::size_t x = 0; x < w; x += 2) {
                // Both chroma bytes come from the left pixel of the pair; the right one gives only
                // its luma.
                const PatternRgb a = pixel(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y));
                const PatternRgb b = pixel(static_cast<std::uint32_t>(x + 1), static_cast<std::uint32_t>(y));
                row[2 * x] = LumaOf(a);
                row[2 * x + 1] = CbOf(a);
                row[2 * x + 2] = LumaOf(b);
                row[2 * x + 3] = CrOf(a);
            }
        }
        return out.size();
    }
    if (fourcc == kFourccI420) {
        // A 640 x 480 picture takes 307200 luma bytes and two planes of 76800, 460800 in all.
        out.resize(w * h + 2 * (w / 2) * (h / 2));
        std::uint8_t* yp = out.data();
        std::uint8_t* up = yp + w * h;
        std::uint8_t* vp = up + (w / 2) * (h / 2);
        for (std::size_t y = 0; y < h; ++y) {
            for (std::size_t x = 0; x < w; ++x) {
                const PatternRgb c = pixel(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y));
                yp[y * w + x] = LumaOf(c);
                // Chroma is sampled, not averaged, at the top left pixel of each 2 x 2 block.
                if (!(x & 1) && !(y & 1)) {
                    up[(y / 2) * (w / 2) + x / 2] = CbOf(c);
                    vp[(y / 2) * (w / 2) + x / 2] = CrOf(c);
                }
            }
        }
        return out.size();
    }
    return 0;
}

SyntheticCamera::SyntheticCamera(SyntheticCameraConfig config) : config_(std::move(config)) { }

SyntheticCamera::~SyntheticCamera()
{
    Stop();
    if (owner_ != nullptr) {
        SyntheticCamera* self = this;
        // Clears the backend's pointer only while it still names this camera, so that destroying
        // an older one leaves a newer one's entry alone.
        owner_->last_.compare_exchange_strong(self, nullptr);
    }
}

bool SyntheticCamera::SetFormat(CameraFormat& format)
{
    if (running_) return false;
    for (const CameraCapability& cap : config_.capabilities) {
        if (cap.fourcc != format.fourcc) continue;
        if (cap.width != 0 && cap.height != 0) {
            format.width = cap.width;
            format.height = cap.height;
        }
        if (cap.fps != 0) format.fps = cap.fps;
        // Pictures are drawn in whole chroma pairs.
        if (format.width == 0 || format.height == 0 || (format.width & 1) || (format.height & 1)) return false;
        format_ = format;
        formatSet_ = true;
        return true;
    }
    return false;
}

bool SyntheticCamera::Start(CameraFrameCallback callback, void* user)
{
    if (running_ || !formatSet_) return false;
    callback_ = callback;
    user_ = user;
    {
        std::lock_guard<std::mutex> lock(stopLock_);
        stop_ = false;
    }
    running_ = true;
    if (!config_.manual) thread_ = std::thread([this] { Run(); });
    return true;
}

void SyntheticCamera::Stop()
{
    {
        // Set under the lock so that Run cannot test the flag, miss the signal and then sleep
        // until its deadline.
        std::lock_guard<std::mutex> lock(stopLock_);
        stop_ = true;
    }
    stopSignal_.notify_all();
    if (thread_.joinable()) thread_.join();
    running_ = false;
}

bool SyntheticCamera::DeliverFrame()
{
    if (!running_ || !config_.manual) return false;
    Deliver();
    return true;
}

void SyntheticCamera::Deliver()
{
    const std::uint32_t n = frame_.load();
    const bool bottomUp = format_.fourcc == kFourccBgr24;
    const std::size_t bytes =
        DrawSyntheticPicture(n, format_.fourcc, format_.width, format_.height, bottomUp, picture_);
    // Counted before the callback, so FramesDelivered read from inside it includes this picture.
    // The count runs on over Stop and Start.
    frame_ = n + 1;
    if (callback_ == nullptr || bytes == 0) return;
    CameraPicture p;
    p.data = picture_.data();
    p.length = static_cast<std::uint32_t>(bytes);
    p.fourcc = format_.fourcc;
    p.width = format_.width;
    p.height = format_.height;
    p.stride = format_.fourcc == kFourccYuyv    ? format_.width * 2
               : format_.fourcc == kFourccBgr24 ? format_.width * 3
                                                : format_.width;
    p.bottomUp = bottomUp;
    callback_(p, user_);
}

void SyntheticCamera::Run()
{
    plat::SetCurrentThreadName("video-capture");
    const std::uint32_t fps = format_.fps ? format_.fps : 15;
    const auto interval = std::chrono::microseconds(1000000 / fps);
    auto next = std::chrono::steady_clock::now();
    std::unique_lock<std::mutex> lock(stopLock_);
    while (!stop_) {
        // The lock is let go while drawing, or Stop would wait for the callback before it could
        // set the flag.
        lock.unlock();
        Deliver();
        lock.lock();
        // Deadlines advance by a fixed interval from the start (66666 microseconds at 15 a
        // second), so the time spent drawing does not add up as drift.
        next += interval;
        stopSignal_.wait_until(lock, next, [this] { return stop_; });
    }
}

SyntheticCameraBackend::SyntheticCameraBackend(std::vector<SyntheticCameraConfig> cameras)
    : cameras_(std::move(cameras))
{ }

std::vector<std::u16string> SyntheticCameraBackend::Enumerate()
{
    std::vector<std::u16string> names;
    for (const auto& c : cameras_) names.push_back(c.name);
    return names;
}

std::unique_ptr<ICamera> SyntheticCameraBackend::Open(const std::u16string& name)
{
    for (const auto& c : cameras_) {
        if (!name.empty() && c.name != name) continue;
        // Each call makes a new camera from a copy of the configuration, even for a name opened
        // before.
        auto cam = std::make_unique<SyntheticCamera>(c);
        cam->owner_ = this;
        last_ = cam.get();
        ++opens_;
        return cam;
    }
    return nullptr;
}

}  // namespace plat
