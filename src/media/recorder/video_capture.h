// The recorder of a video window: a hidden child window that owns an AVI file, a frame-writer
// thread that writes the window's picture at the stream's frame rate, and a wave-in recorder
// whose one-second buffers become the file's audio stream.
//
// Threads: the UI thread makes every call and handles the window's messages (wave-in
// notifications, the grab timer); the frame-writer thread writes frames. The lock serialises
// every write to the file, audio and video alike, and the closing of the file.
#pragma once

#include "platform/base/sync.h"
#include "platform/media/avi_writer.h"
#include "platform/media/wave.h"
#include "platform/ui/cwnd.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

class CVideoCapture : public CWnd {
public:
    enum State { kMade = 1, kPrepared = 2, kRecording = 3, kPaused = 4 };

    // The declared video rate, 29 frames per second; the writer writes at exactly this rate
    // (frame n at n x 1000 / 29 ms), so the file plays at the speed it was recorded. The grab
    // timer keeps its own 40 ms; the writer takes the newest grab.
    static constexpr std::uint32_t kVideoScale = 1000;
    static constexpr std::uint32_t kVideoRate = 29000;
    static constexpr UINT kGrabTimerId = 1002;
    static constexpr int kControlId = 769;

    CVideoCapture();
    ~CVideoCapture() override;

    // The window the hidden recorder window is made a child of (the application's main window).
    void SetOwnerWindow(HWND owner) { ownerWnd_ = owner; }
    // The window whose picture is recorded, and the recorded area in screen coordinates (all
    // zero: the whole screen, X11 only).
    void SetSourceWindow(HWND source) { sourceWnd_ = source; }
    void SetCaptureRect(const RECT& r) { captureRect_ = r; }

    BOOL EnsureWindow();
    BOOL Initialize();
    BOOL StartRecording();
    BOOL PauseRecording();
    BOOL ResumeRecording();
    BOOL StopRecording();

    int GetState() const { return state_; }
    const std::u16string& GetFolder() const { return folder_; }
    // The full path of the file of the current (or last) recording.
    const std::string& GetFilePath() const { return filePath_; }
    int GetFileNumber() const { return fileNumber_; }
    // What has gone into the current file (any thread).
    std::int64_t FramesWritten() const { return framesWritten_.load(); }
    std::int64_t SamplesWritten() const { return samplesWritten_.load(); }
    // Periods the frame writer has gone through since capture started, written or skipped.
    std::int64_t WriterTicks() const { return writerTicks_.load(); }

protected:
    LRESULT OnWimOpen(WPARAM wParam, LPARAM lParam);
    LRESULT OnWimData(WPARAM wParam, LPARAM lParam);
    LRESULT OnWimClose(WPARAM wParam, LPARAM lParam);
    LRESULT OnWriterError(WPARAM wParam, LPARAM lParam);
    void OnTimer(UINT_PTR id);
    DECLARE_MESSAGE_MAP()

private:
    struct WaveBuffer {
        WAVEHDR hdr{};
        std::vector<char> data;
    };

    void ChooseSaveFile();
    BOOL OpenFreeFile();
    void MakeStreams();
    BOOL GrabArea(std::vector<std::uint8_t>& dib);
    void StartCapture();
    void StopCapture();
    void WriterLoop(std::uint64_t start);
    void WriteFrame();
    void FreeWaveBuffers();
    int Box(const char16_t* text, UINT type = MB_OK, const char16_t* caption = nullptr);

    CRITICAL_SECTION lock_;
    std::u16string folder_;
    plat::AviWriter avi_;
    RECT captureRect_{0, 0, 0, 0};
    HWND ownerWnd_ = nullptr;
    HWND sourceWnd_ = nullptr;
    int frameWidth_ = 0;
    int frameHeight_ = 0;
    bool videoStream_ = false;  // the compressed stream exists
    bool audioStream_ = false;
    WAVEFORMATEX waveFormat_{};
    HWAVEIN waveIn_ = nullptr;
    bool audioReady_ = false;
    std::uint32_t framesPerSecond_ = 25;
    bool capturing_ = false;
    std::atomic<bool> writing_{true};
    WaveBuffer buffers_[2];
    std::u16string fileName_;
    std::string filePath_;
    bool recording_ = false;
    int fileNumber_ = 1;
    int state_ = kMade;

    HANDLE writerThread_ = nullptr;
    std::atomic<bool> writerStop_{false};
    std::atomic<bool> writerErrorShown_{false};
    std::mutex slotMutex_;
    std::vector<std::uint8_t> latestFrame_;  // the newest grab, handed from the UI thread to the writer
    std::atomic<std::int64_t> framesWritten_{0};
    std::atomic<std::int64_t> samplesWritten_{0};
    std::atomic<std::int64_t> writerTicks_{0};
};
