/*
 * Moves pictures from a pushing thread to a child view on the UI thread, with the copying done
 * outside the shared lock. PushPicture copies into a free packet and blends the overlays there;
 * the view's timer calls PullOnce, which takes the newest packet, converts it to BGR and gives it
 * to the view. The queue's two lists share five packets, and one that is in neither list belongs
 * to the thread that took it out. BuildGraph must succeed before Run, and may be called again
 * after DestroyGraph.
 */
#include "media/display/video_show_wnd.h"

#include "media/video/picture_convert.h"

#include <algorithm>
#include <cstring>

DisplayPictureFormat DisplayFormatForColourCode(DWORD colourCode)
{
    DisplayPictureFormat f;
    f.colourCode = colourCode;
    // The sizes follow from the default 176 x 144 = 25344 pixels at 3, 1.5 and 2 bytes each.
    // BuildGraph and Push both refuse the size 0 of an unknown code.
    switch (colourCode) {
    case 0: f.sizeImage = 76032; break;  // 24-bit BGR, bottom row first
    case 1: f.sizeImage = 38016; break;  // I420
    case 6: f.sizeImage = 50688; break;  // YUY2
    default: f.sizeImage = 0; break;
    }
    return f;
}

PacketQueue::PacketQueue(DWORD packetSize) : packetSize_(packetSize), packets_(new Packet[kPacketCount])
{
    for (int i = 0; i < kPacketCount; ++i) {
        packets_[i].data.assign(packetSize, 0);
        free_.push_back(&packets_[i]);
    }
}

void BlendOverlay(BYTE* bgr, int width, int height, const DisplayOverlay& overlay, int row)
{
    if (bgr == nullptr || overlay.width <= 0 || overlay.height <= 0 || overlay.width > width ||
        overlay.height > height || overlay.rows.size() < static_cast<std::size_t>(overlay.height))
        return;
    const std::size_t stride = static_cast<std::size_t>(width) * 3;
    for (int k = 0; k < overlay.height; ++k) {
        // With row 127 in a picture of 144 rows, an overlay 20 rows high keeps its lowest 17 rows
        // on 127 to 143 and loses its top three. Rows below the picture are skipped, since later
        // ones can still reach it; above it the loop can end.
        const int target = row + k;  // counted from the bottom, which is the first row in memory
        if (target < 0) continue;
        if (target >= height) break;
        const BYTE* src = overlay.rows[static_cast<std::size_t>(overlay.height - 1 - k)];
        if (src == nullptr) continue;
        BYTE* dst = bgr + static_cast<std::size_t>(target) * stride;
        for (int x = 0; x < overlay.width; ++x, src += 4, dst += 3) {
            const unsigned a = src[3];
            // The weight a is the share of the picture that stays: 200 with a = 128 and a colour
            // byte of 50 gives (200 * 128 >> 8) + 50 = 150. With a = 0 the overlay byte replaces
            // the old one.
            dst[2] = static_cast<BYTE>(((dst[2] * a) >> 8) + src[0]);
            dst[1] = static_cast<BYTE>(((dst[1] * a) >> 8) + src[1]);
            dst[0] = static_cast<BYTE>(((dst[0] * a) >> 8) + src[2]);
        }
    }
}

bool PacketQueue::Push(const BYTE* data, DWORD length, PrepareFn prepare, void* context)
{
    if (data == nullptr || packetSize_ == 0) return false;
    Packet* p = nullptr;
    {
        std::lock_guard<std::mutex> g(lock_);
        if (stopping_ || free_.empty()) return false;
        p = free_.back();
        free_.pop_back();
    }
    // The copy runs outside the lock: the packet belongs to this thread until it is queued.
    const DWORD n = std::min(length, packetSize_);
    std::memcpy(p->data.data(), data, n);
    p->length = n;
    if (prepare != nullptr) prepare(p->data.data(), n, context);
    std::lock_guard<std::mutex> g(lock_);
    // The queue may have begun stopping during the copy. Queuing now would leave a stale picture
    // for the next build, and returning without freeing the packet would lose it for good.
    if (stopping_) {
        free_.push_back(p);
        return false;
    }
    ready_.push_back(p);
    return true;
}

bool PacketQueue::TakeLatest(std::vector<BYTE>& out)
{
    Packet* newest = nullptr;
    {
        std::lock_guard<std::mutex> g(lock_);
        if (ready_.empty()) return false;
        // Once out of both lists, the packet cannot be refilled by Push while it is copied below
        // without the lock.
        newest = ready_.back();
        ready_.pop_back();
        for (Packet* older : ready_) free_.push_back(older);
        ready_.clear();
    }
    out.assign(newest->data.begin(), newest->data.begin() + newest->length);
    std::lock_guard<std::mutex> g(lock_);
    free_.push_back(newest);
    return true;
}

void PacketQueue::SetStopping(bool stopping)
{
    std::lock_guard<std::mutex> g(lock_);
    stopping_ = stopping;
    if (stopping) {
        for (Packet* p : ready_) free_.push_back(p);
        ready_.clear();
    }
}

std::size_t PacketQueue::ReadyCount()
{
    std::lock_guard<std::mutex> g(lock_);
    return ready_.size();
}

std::size_t PacketQueue::FreeCount()
{
    std::lock_guard<std::mutex> g(lock_);
    return free_.size();
}

// queue_ takes its packet size from format_, so format_ has to stay declared before it in the
// class.
CDSVideoShowWnd::CDSVideoShowWnd(HWND window, DWORD colourCode, int left, int top, int right, int bottom)
    : window_(window), format_(DisplayFormatForColourCode(colourCode)), left_(left), top_(top), right_(right),
      bottom_(bottom), queue_(format_.sizeImage)
{ }

CDSVideoShowWnd::~CDSVideoShowWnd() { DestroyGraph(); }

HRESULT CDSVideoShowWnd::BuildGraph()
{
    if (built_) return kDisplayOk;
    if (!IsWindow(window_) || format_.sizeImage == 0) return kDisplayFail;
    view_ = CreateWindowExW(0, u"OrmaVideoView", nullptr, WS_CHILD | WS_VISIBLE, left_, top_, right_ - left_,
                            bottom_ - top_, window_, nullptr, nullptr, nullptr);
    if (!view_) return kDisplayFail;
    // PullTimer finds this object through the view's user data, so it is stored before Run can
    // start the timer.
    SetWindowLongPtrW(view_, GWL_USERDATA, reinterpret_cast<LONG_PTR>(this));
    // An earlier DestroyGraph leaves the queue stopping; it is reopened before built_ lets
    // PushPicture through.
    queue_.SetStopping(false);
    built_ = true;
    return kDisplayOk;
}

HRESULT CDSVideoShowWnd::Run()
{
    if (!built_) return kDisplayFail;
    SetTimer(view_, kPullTimerId, kPullIntervalMs, &CDSVideoShowWnd::PullTimer);
    running_ = true;
    return kDisplayOk;
}

HRESULT CDSVideoShowWnd::Stop()
{
    if (!built_) return kDisplayFail;
    // The queue stays open, so pushes fill its free packets and are then counted as dropped until
    // Run starts the pulling again.
    running_ = false;
    KillTimer(view_, kPullTimerId);
    VideoViewClear(view_);
    return kDisplayOk;
}

HRESULT CDSVideoShowWnd::DestroyGraph()
{
    if (!built_) return kDisplayFail;
    built_ = false;
    running_ = false;
    // Pushes that raced with the teardown find the queue stopping and drop their picture.
    queue_.SetStopping(true);
    // The view may already be gone with its parent window.
    if (IsWindow(view_)) DestroyWindow(view_);
    view_ = nullptr;
    return kDisplayOk;
}

void CDSVideoShowWnd::SetVideoPosition(int left, int top, int right, int bottom)
{
    left_ = left;
    top_ = top;
    right_ = right;
    bottom_ = bottom;
    if (view_ != nullptr) MoveWindow(view_, left, top, right - left, bottom - top, TRUE);
}

void CDSVideoShowWnd::PullTimer(HWND view, UINT, UINT_PTR, DWORD)
{
    if (auto* self = reinterpret_cast<CDSVideoShowWnd*>(GetWindowLongPtrW(view, GWL_USERDATA))) self->PullOnce();
}

bool CDSVideoShowWnd::PullOnce()
{
    if (!view_ || !queue_.TakeLatest(packet_)) return false;
    const DWORD w = format_.width, h = format_.height;
    // A short picture leaves the rest of the last one, as a packet would.
    if (frame_.size() != format_.sizeImage) frame_.assign(format_.sizeImage, 0);
    std::memcpy(frame_.data(), packet_.data(), std::min(packet_.size(), frame_.size()));
    const BYTE* bgr = nullptr;
    switch (format_.colourCode) {
    case 0: bgr = frame_.data(); break;
    case 1:
        bgr_.resize(Bgr24Size(w, h));
        ConvertI420ToBgr24(frame_.data(), bgr_.data(), w, h, nullptr);
        bgr = bgr_.data();
        break;
    case 6:
        i420_.resize(I420Size(w, h));
        bgr_.resize(Bgr24Size(w, h));
        ConvertYuyvToI420(frame_.data(), w, h, i420_.data());
        ConvertI420ToBgr24(i420_.data(), bgr_.data(), w, h, nullptr);
        bgr = bgr_.data();
        break;
    default: return false;
    }
    VideoViewSetPicture(view_, bgr, static_cast<int>(w), static_cast<int>(h));
    ++shown_;
    return true;
}

void CDSVideoShowWnd::PushPicture(const BYTE* data, DWORD length)
{
    // A picture pushed while nothing is built counts as dropped too, without touching the queue.
    if (!built_ || !queue_.Push(data, length, &CDSVideoShowWnd::BlendOverlays, this)) ++dropped_;
}

void CDSVideoShowWnd::BlendOverlays(BYTE* packet, DWORD length, void* context)
{
    auto* self = static_cast<CDSVideoShowWnd*>(context);
    const DisplayPictureFormat& f = self->format_;
    if (f.colourCode != 0 || length < f.sizeImage) return;
    std::shared_ptr<const DisplayOverlay> upper, lower;
    {
        std::lock_guard<std::mutex> g(self->overlayLock_);
        // The copied pointers keep an overlay alive through the blend even if a setter replaces it
        // meanwhile, so the lock need not be held while pixels are worked on.
        if (self->upperOverlayOn_) upper = self->upperOverlay_;
        if (self->lowerOverlayOn_) lower = self->lowerOverlay_;
    }
    const int w = static_cast<int>(f.width), h = static_cast<int>(f.height);
    if (upper) BlendOverlay(packet, w, h, *upper, kUpperOverlayRow);
    // Blended second, so where the two overlap the lower overlay lies on top.
    if (lower) BlendOverlay(packet, w, h, *lower, kLowerOverlayRow);
}

void CDSVideoShowWnd::SetUpperOverlay(std::shared_ptr<const DisplayOverlay> overlay)
{
    std::lock_guard<std::mutex> g(overlayLock_);
    upperOverlay_ = std::move(overlay);
}

void CDSVideoShowWnd::SetLowerOverlay(std::shared_ptr<const DisplayOverlay> overlay)
{
    std::lock_guard<std::mutex> g(overlayLock_);
    lowerOverlay_ = std::move(overlay);
}

void CDSVideoShowWnd::EnableOverlays(bool lower, bool upper)
{
    lowerOverlayOn_ = lower;
    upperOverlayOn_ = upper;
}
