// The display of a video window: a video view (the platform's "OrmaVideoView" child window)
// that shows the latest picture pushed to it (176 x 144; 24-bit BGR bottom-up, I420 or YUY2 by the
// colour code), converted on the UI thread.
//
// Pictures travel through five preallocated packets. The pushing thread (the video stream
// thread, which holds the stream manager's lock while it pushes) only takes a free packet,
// copies and queues it under a short lock: it never waits for the UI thread, and drops the
// picture when no packet is free. The UI thread pulls the newest ready packet on a short timer of
// the view window.
#pragma once

#include "platform/base/wintypes.h"
#include "platform/ui/winuser.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

constexpr HRESULT kDisplayOk = 0;
constexpr HRESULT kDisplayFail = static_cast<HRESULT>(0x80004005u);

// The pushed pictures' layouts by colour code.
struct DisplayPictureFormat {
    DWORD width = 176;
    DWORD height = 144;
    DWORD colourCode = 0;
    DWORD sizeImage = 0;  // 0 for an unknown code: nothing is shown
};
DisplayPictureFormat DisplayFormatForColourCode(DWORD colourCode);

// An image laid over the pushed pictures: rows of 4-byte pixels (three colour bytes already
// multiplied by coverage, then the coverage weight), top row first.
struct DisplayOverlay {
    int width = 0;
    int height = 0;
    std::vector<const BYTE*> rows;  // `height` rows of `width` pixels
};

// Rows (counted from the bottom) on which the overlays' bottom rows sit.
constexpr int kUpperOverlayRow = 127;
constexpr int kLowerOverlayRow = 20;

// Blends `overlay` into a bottom-up 24-bit B,G,R picture, the overlay's last row on picture
// row `row` counted from the bottom and its earlier rows above it; each channel becomes
// (channel * a >> 8) + c (bytes, wrapping), c0 into R, c1 into G, c2 into B. Rows above the top
// of the picture are left out; an overlay wider or taller than the picture is not drawn.
void BlendOverlay(BYTE* bgrBottomUp, int width, int height, const DisplayOverlay& overlay, int row);

// The five packets between the pushing thread and the UI thread.
class PacketQueue {
public:
    static constexpr int kPacketCount = 5;

    explicit PacketQueue(DWORD packetSize);

    // Any thread. Copies min(length, packet size) bytes into a free packet, lets `prepare`
    // (when given) work on the copy, and queues it; false (picture dropped) when none is free
    // or the queue is stopping.
    using PrepareFn = void (*)(BYTE* packet, DWORD length, void* context);
    bool Push(const BYTE* data, DWORD length, PrepareFn prepare = nullptr, void* context = nullptr);
    // UI thread. The newest ready picture into `out` (older ready ones are dropped); false when
    // nothing is ready.
    bool TakeLatest(std::vector<BYTE>& out);
    void SetStopping(bool stopping);
    std::size_t ReadyCount();
    std::size_t FreeCount();
    DWORD PacketSize() const { return packetSize_; }

private:
    struct Packet {
        std::vector<BYTE> data;
        DWORD length = 0;
    };
    const DWORD packetSize_;
    std::mutex lock_;
    std::vector<Packet*> free_;
    std::vector<Packet*> ready_;  // oldest first
    std::unique_ptr<Packet[]> packets_;
    bool stopping_ = false;
};

class CDSVideoShowWnd {
public:
    // `window` is the picture control that hosts the display (the view is its child).
    CDSVideoShowWnd(HWND window, DWORD colourCode, int left, int top, int right, int bottom);
    virtual ~CDSVideoShowWnd();
    CDSVideoShowWnd(const CDSVideoShowWnd&) = delete;
    CDSVideoShowWnd& operator=(const CDSVideoShowWnd&) = delete;

    // UI thread.
    HRESULT BuildGraph();
    HRESULT Run();
    // Stops showing and clears the last picture.
    HRESULT Stop();
    HRESULT DestroyGraph();
    void SetVideoPosition(int left, int top, int right, int bottom);

    // The thread that delivers pictures. Never blocks on the UI thread. The overlays are
    // blended into the queued copy, never into the caller's picture, and only into whole
    // 24-bit pictures (colour code 0): the blend knows no other layout.
    void PushPicture(const BYTE* data, DWORD length);

    // Overlays (none at first) and their switches (both on at first). Any thread.
    void SetUpperOverlay(std::shared_ptr<const DisplayOverlay> overlay);
    void SetLowerOverlay(std::shared_ptr<const DisplayOverlay> overlay);
    void EnableOverlays(bool lower, bool upper);

    bool IsBuilt() const { return built_; }
    bool IsRunning() const { return running_; }
    // The video view while built (null otherwise).
    HWND View() const { return view_; }
    // UI thread: takes the newest ready picture, if any, and shows it. True when one was taken.
    bool PullOnce();
    static constexpr int kPullIntervalMs = 20;
    static constexpr UINT_PTR kPullTimerId = 1;
    const DisplayPictureFormat& Format() const { return format_; }
    PacketQueue& Queue() { return queue_; }
    std::uint64_t DroppedCount() const { return dropped_; }
    std::uint64_t ShownCount() const { return shown_; }

private:
    HWND window_;
    DisplayPictureFormat format_;
    int left_, top_, right_, bottom_;
    PacketQueue queue_;
    HWND view_ = nullptr;  // a child of window_ while built
    std::vector<BYTE> packet_;
    std::vector<BYTE> frame_;  // the last picture; a short one only overwrites its start
    std::vector<BYTE> bgr_;
    std::vector<BYTE> i420_;
    std::atomic<std::uint64_t> shown_{0};
    static void PullTimer(HWND view, UINT, UINT_PTR, DWORD);
    std::atomic<bool> built_{false};
    std::atomic<bool> running_{false};
    std::atomic<std::uint64_t> dropped_{0};

    static void BlendOverlays(BYTE* packet, DWORD length, void* self);
    std::mutex overlayLock_;  // held only to copy or swap the pointers
    std::shared_ptr<const DisplayOverlay> upperOverlay_;
    std::shared_ptr<const DisplayOverlay> lowerOverlay_;
    std::atomic<bool> lowerOverlayOn_{true};
    std::atomic<bool> upperOverlayOn_{true};
};
