// Cameras over V4L2: the capture-capable /dev/video* nodes, their modes from the format, size and
// interval enumerations, and memory-mapped streaming on a thread of the camera's own.
#include "platform/media/camera.h"

#include "platform/base/text.h"
#include "platform/base/sync.h"

#include <linux/videodev2.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <thread>
#include <unistd.h>

namespace plat {

namespace {

// A signal that interrupts the call is not a failure, so the request is repeated; other errors
// come back as -1 with errno set.
int Xioctl(int fd, unsigned long request, void* arg)
{
    int r;
    do {
        r = ::ioctl(fd, request, arg);
    } while (r == -1 && errno == EINTR);
    return r;
}

// The /dev/video* nodes of a folder, in numeric order.
std::vector<std::string> VideoNodes(const std::string& folder)
{
    std::vector<std::pair<long, std::string>> nodes;
    if (DIR* d = ::opendir(folder.c_str())) {
        while (dirent* e = ::readdir(d)) {
            if (std::strncmp(e->d_name, "video", 5) != 0) continue;
            char* end = nullptr;
            const long n = std::strtol(e->d_name + 5, &end, 10);
            // Needs digits and nothing after them: "video0" passes, while "video" and "video0a"
            // are skipped.
            if (end == e->d_name + 5 || *end != '\0') continue;
            nodes.emplace_back(n, folder + "/" + e->d_name);
        }
        ::closedir(d);
    }
    // The number leads the pair, so video2 comes before video10, which sorting by name would
    // reverse.
    std::sort(nodes.begin(), nodes.end());
    std::vector<std::string> out;
    for (auto& n : nodes) out.push_back(n.second);
    return out;
}

// The card name of a node that can capture video by streaming; empty otherwise.
std::u16string CaptureCardName(int fd)
{
    v4l2_capability cap{};
    if (Xioctl(fd, VIDIOC_QUERYCAP, &cap) != 0) return {};
    // The capabilities field describes the whole device and device_caps the opened node. One
    // camera can have several nodes, and a node that carries only metadata must not pass as a
    // camera.
    const std::uint32_t caps = (cap.capabilities & V4L2_CAP_DEVICE_CAPS) ? cap.device_caps : cap.capabilities;
    if (!(caps & V4L2_CAP_VIDEO_CAPTURE) || !(caps & V4L2_CAP_STREAMING)) return {};
    const char* card = reinterpret_cast<const char*>(cap.card);
    return Utf8ToUtf16(std::string_view(card, strnlen(card, sizeof(cap.card))));
}

// One opened capture node, whose descriptor it owns. format_, callback_ and buffers_ are written
// only while no streaming thread runs, so Run reads them without a lock.
class V4l2Camera : public ICamera {
public:
    V4l2Camera(int fd, std::u16string name) : fd_(fd), name_(std::move(name)) { }
    ~V4l2Camera() override
    {
        // The thread must be joined and the mappings gone before the descriptor they use is
        // closed.
        Stop();
        ::close(fd_);
    }

    std::u16string Name() const override { return name_; }

    // Walks three nested enumerations, each indexed from 0 until the driver refuses: formats,
    // sizes of a format, intervals of a size. Whatever a driver leaves out is reported as 0, so
    // every format yields at least one entry.
    std::vector<CameraCapability> Capabilities() override
    {
        std::vector<CameraCapability> out;
        for (std::uint32_t fi = 0;; ++fi) {
            v4l2_fmtdesc fd{};
            fd.index = fi;
            fd.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
            if (Xioctl(fd_, VIDIOC_ENUM_FMT, &fd) != 0) break;
            bool any = false;
            for (std::uint32_t si = 0; si < 256; ++si) {
                v4l2_frmsizeenum fs{};
                fs.index = si;
                fs.pixel_format = fd.pixelformat;
                if (Xioctl(fd_, VIDIOC_ENUM_FRAMESIZES, &fs) != 0) break;
                if (fs.type != V4L2_FRMSIZE_TYPE_DISCRETE) {
                    out.push_back({fd.pixelformat, 0, 0, 0});  // a range: any size
                    any = true;
                    break;
                }
                const std::uint32_t w = fs.discrete.width, h = fs.discrete.height;
                bool anyRate = false;
                for (std::uint32_t ii = 0; ii < 64; ++ii) {
                    v4l2_frmivalenum iv{};
                    iv.index = ii;
                    iv.pixel_format = fd.pixelformat;
                    iv.width = w;
                    iv.height = h;
                    if (Xioctl(fd_, VIDIOC_ENUM_FRAMEINTERVALS, &iv) != 0) break;
                    // A range of intervals, or a numerator that cannot be divided by, becomes an
                    // entry with rate 0.
                    if (iv.type != V4L2_FRMIVAL_TYPE_DISCRETE || iv.discrete.numerator == 0) {
                        out.push_back({fd.pixelformat, w, h, 0});
                        anyRate = true;
                        break;
                    }
                    // An interval is seconds per picture, so the rate is its inverse, rounded
                    // down: 1/30 gives 30 and 1001/30000 gives 29.
                    out.push_back({fd.pixelformat, w, h, iv.discrete.denominator / iv.discrete.numerator});
                    anyRate = true;
                }
                if (!anyRate) out.push_back({fd.pixelformat, w, h, 0});
                any = true;
            }
            if (!any) out.push_back({fd.pixelformat, 0, 0, 0});
        }
        return out;
    }

    bool SetFormat(CameraFormat& format) override
    {
        if (running_) return false;
        v4l2_format f{};
        f.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        f.fmt.pix.width = format.width;
        f.fmt.pix.height = format.height;
        f.fmt.pix.pixelformat = format.fourcc;
        f.fmt.pix.field = V4L2_FIELD_NONE;
        if (Xioctl(fd_, VIDIOC_S_FMT, &f) != 0) return false;
        // The driver may answer with another format: then this one is refused.
        if (f.fmt.pix.pixelformat != format.fourcc) return false;
        format.width = f.fmt.pix.width;
        format.height = f.fmt.pix.height;
        // The driver may pad its rows, so the stride is taken from its answer and not computed
        // from the width.
        stride_ = f.fmt.pix.bytesperline;
        imageSize_ = f.fmt.pix.sizeimage;
        if (format.fps != 0) {
            v4l2_streamparm p{};
            p.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
            p.parm.capture.timeperframe.numerator = 1;
            p.parm.capture.timeperframe.denominator = format.fps;
            // A driver without rate control can still stream, so failure here is accepted and fps
            // keeps the value asked for.
            if (Xioctl(fd_, VIDIOC_S_PARM, &p) == 0 && p.parm.capture.timeperframe.numerator != 0) {
                format.fps = p.parm.capture.timeperframe.denominator / p.parm.capture.timeperframe.numerator;
            }
        }
        format_ = format;
        return true;
    }

    bool Start(CameraFrameCallback callback, void* user) override
    {
        // A fourcc of 0 means no SetFormat has succeeded yet.
        if (running_ || format_.fourcc == 0) return false;
        v4l2_requestbuffers req{};
        req.count = 4;
        req.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        req.memory = V4L2_MEMORY_MMAP;
        // The driver may grant another number than the four asked for. With two, one can be filled
        // while the callback reads the other.
        if (Xioctl(fd_, VIDIOC_REQBUFS, &req) != 0 || req.count < 2) return false;
        for (std::uint32_t i = 0; i < req.count; ++i) {
            v4l2_buffer b{};
            b.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
            b.memory = V4L2_MEMORY_MMAP;
            b.index = i;
            if (Xioctl(fd_, VIDIOC_QUERYBUF, &b) != 0) return Fail();
            void* p = ::mmap(nullptr, b.length, PROT_READ | PROT_WRITE, MAP_SHARED, fd_, b.m.offset);
            if (p == MAP_FAILED) return Fail();
            // Recorded before it is queued, so that Fail unmaps it too; its place in the vector
            // equals the driver's index, which Run relies on.
            buffers_.push_back({p, b.length});
            if (Xioctl(fd_, VIDIOC_QBUF, &b) != 0) return Fail();
        }
        int type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        if (Xioctl(fd_, VIDIOC_STREAMON, &type) != 0) return Fail();
        callback_ = callback;
        user_ = user;
        stop_ = false;
        running_ = true;
        thread_ = std::thread([this] { Run(); });
        return true;
    }

    // The order matters: the join comes first because the callback may still be reading a mapping,
    // then streaming ends, then the buffers go. running_ stays true when Run has ended by itself
    // after an error, so Stop still joins and cleans up then.
    void Stop() override
    {
        if (!running_) return;
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        int type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        Xioctl(fd_, VIDIOC_STREAMOFF, &type);
        Unmap();
        running_ = false;
    }

    bool IsRunning() const override { return running_; }

private:
    struct Buffer {
        void* start;
        std::size_t length;
    };

    // Undoes a partial Start; answers false so that Start can return it directly.
    bool Fail()
    {
        Unmap();
        return false;
    }

    void Unmap()
    {
        // Unmapped first, since drivers may refuse to free buffers that are still mapped. The
        // request for 0 buffers then frees them, without which the driver may refuse a later
        // change of format.
        for (auto& b : buffers_) ::munmap(b.start, b.length);
        buffers_.clear();
        v4l2_requestbuffers req{};
        req.count = 0;
        req.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        req.memory = V4L2_MEMORY_MMAP;
        Xioctl(fd_, VIDIOC_REQBUFS, &req);
    }

    void Run()
    {
        plat::SetCurrentThreadName("video-capture");
        while (!stop_) {
            pollfd p{fd_, POLLIN, 0};
            // The timeout of 50 ms bounds how long an idle camera can keep Stop waiting.
            const int r = ::poll(&p, 1, 50);
            if (r < 0 && errno != EINTR) break;
            if (r <= 0) continue;
            v4l2_buffer b{};
            b.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
            b.memory = V4L2_MEMORY_MMAP;
            // The descriptor is non-blocking, so a wake-up without a filled buffer answers EAGAIN;
            // any other error ends the thread.
            if (Xioctl(fd_, VIDIOC_DQBUF, &b) != 0) {
                if (errno == EAGAIN) continue;
                break;
            }
            // A damaged picture skips the callback but is still queued again below.
            if (b.index < buffers_.size() && !(b.flags & V4L2_BUF_FLAG_ERROR) && callback_ != nullptr) {
                CameraPicture pic;
                pic.data = static_cast<const std::uint8_t*>(buffers_[b.index].start);
                // The bytes the driver filled, never more than the mapping holds.
                pic.length = static_cast<std::uint32_t>(
                    std::min<std::size_t>(b.bytesused ? b.bytesused : imageSize_, buffers_[b.index].length));
                pic.fourcc = format_.fourcc;
                pic.width = format_.width;
                pic.height = format_.height;
                pic.stride = stride_;
                pic.bottomUp = false;
                callback_(pic, user_);
            }
            // Given back only after the callback, since from here the driver may overwrite the
            // picture. Buffers not returned would leave the driver none to fill.
            Xioctl(fd_, VIDIOC_QBUF, &b);
        }
    }

    int fd_;
    std::u16string name_;
    CameraFormat format_{};
    std::uint32_t stride_ = 0;
    std::uint32_t imageSize_ = 0;
    std::vector<Buffer> buffers_;
    std::atomic<bool> running_{false};
    std::atomic<bool> stop_{false};
    CameraFrameCallback callback_ = nullptr;
    void* user_ = nullptr;
    std::thread thread_;
};

class V4l2Backend : public ICameraBackend {
public:
    explicit V4l2Backend(std::string folder) : folder_(std::move(folder)) { }

    std::vector<std::u16string> Enumerate() override
    {
        std::vector<std::u16string> names;
        for (const std::string& node : VideoNodes(folder_)) {
            const int fd = ::open(node.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
            if (fd < 0) continue;
            std::u16string name = CaptureCardName(fd);
            ::close(fd);
            if (!name.empty()) names.push_back(std::move(name));
        }
        return names;
    }

    std::unique_ptr<ICamera> Open(const std::u16string& name) override
    {
        for (const std::string& node : VideoNodes(folder_)) {
            const int fd = ::open(node.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
            if (fd < 0) continue;
            std::u16string card = CaptureCardName(fd);
            // The camera takes over the descriptor and closes it in its destructor; nodes passed
            // over are closed here. Of two usable cameras with the same card name, the
            // lower-numbered node wins.
            if (!card.empty() && (name.empty() || card == name)) return std::make_unique<V4l2Camera>(fd, card);
            ::close(fd);
        }
        return nullptr;
    }

private:
    std::string folder_;
};

}  // namespace

std::unique_ptr<ICameraBackend> MakeV4l2Backend(const std::string& deviceFolder)
{
    // No node is touched here: each Enumerate and Open reads the folder anew, so a camera plugged
    // in later is found.
    return std::make_unique<V4l2Backend>(deviceFolder);
}

}  // namespace plat
