// The one entry point of the media engine for the rest of the client: one manager per room
// visit. It owns the camera capture, the video encoder, the two UDP media transports, the video
// stream manager and the microphone chain (wave-in, AAC encoder) with the audio manager, and
// joins them with four callbacks: camera picture -> encoder -> video transport, encoded audio ->
// audio transport, received video -> stream manager, received audio -> audio manager.
//
// Threads: the UI thread calls every operation. The picture callback runs on the camera's
// thread, the audio send callback on the wave-in thread, the receive callbacks on the
// transports' processor threads; the flags they read are atomics and the send set has its lock.
#pragma once

#include "media/audio/audio_encoder.h"
#include "media/audio/audio_manager.h"
#include "media/audio/wave_in_capture.h"
#include "media/capture/sample_grabber.h"
#include "media/transport/media_transport.h"
#include "media/video/decoded_picture.h"
#include "media/video/video_encoder.h"
#include "media/video/video_stream_manager.h"
#include "platform/base/wintypes.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

enum MediaServerKind : DWORD {
    kMediaServerAudio = 1,
    kMediaServerVideo = 2,
};

struct MediaServerAddress {
    static constexpr std::size_t kMaxTextLength = 35;
    char text[kMaxTextLength + 1] = {};
    DWORD address = 0;  // host order
    WORD port = 0;
    BYTE set = 0;
    DWORD kind = 0;
};

class CClientMediaManager {
public:
    static constexpr DWORD kPreviewStep = 66;
    static constexpr DWORD kEncoderModeH264 = 2;
    static constexpr DWORD kStreamDelayMs = 800;
    static constexpr DWORD kCaptureWidth = 176;
    static constexpr DWORD kCaptureHeight = 144;
    static constexpr DWORD kCaptureRate = 15;
    // Room for the largest frame the transport can carry; x264 refuses to write past it.
    static constexpr DWORD kEncoderOutputCapacity = 65535;

    CClientMediaManager();
    virtual ~CClientMediaManager();
    CClientMediaManager(const CClientMediaManager&) = delete;
    CClientMediaManager& operator=(const CClientMediaManager&) = delete;

    // Before Start.
    void SetOwnUserId(DWORD id) { ownUserId_ = id; }
    DWORD OwnUserId() const { return ownUserId_; }
    // The main frame's decoded-picture receiver, installed by Start with this manager as its
    // user value; before Start.
    void SetDecodedPictureCallback(DecodedPictureCallback cb) { decodedPictureCallback_ = cb; }
    // The video window's level receiver that OpenAudioStream installs with the window.
    void SetAudioLevelCallback(AudioLevelCallback cb) { levelCallback_ = cb; }

    // Copies a dotted IPv4 text and port. False (nothing stored) for a null text or one longer
    // than 35 characters.
    bool SetVideoServer(const char* text, WORD port);
    bool SetAudioServer(const char* text, WORD port);
    const MediaServerAddress& VideoServer() const { return videoServer_; }
    const MediaServerAddress& AudioServer() const { return audioServer_; }

    void Start();
    void StartThreads();
    void StopThreads();
    void GetVideoDeviceList(std::vector<std::u16string>& list) const;

    bool StartVideoCapture();
    bool SelectVideoDevice(int index);
    bool StartAudio();
    void RunVideoCapture();
    void RunAudioCapture();

    void StartSending(DWORD peer);
    void StopSending(DWORD peer);
    void StopAllSending();
    void RequestUserMedia(DWORD userId);
    void CancelUserMedia(DWORD userId);

    void OpenVideoStream(DWORD userId, DWORD codec, void* window);
    void CloseVideoStream(DWORD userId);
    void OpenAudioStream(DWORD userId, void* window);
    void CloseAudioStream(DWORD userId);

    void ApplyVideoServer();
    void ApplyAudioServer();

    // Settings the main frame copies in (any thread may read them).
    void SetMicrophoneSending(bool on) { micSending_ = on; }
    bool MicrophoneSending() const { return micSending_; }
    void SetIncomingVideoOff(bool off) { incomingVideoOff_ = off; }
    void SetIncomingAudioMuted(bool muted) { incomingAudioMuted_ = muted; }
    bool IncomingVideoOff() const { return incomingVideoOff_; }
    bool IncomingAudioMuted() const { return incomingAudioMuted_; }

    bool CaptureBuilt() const { return captureBuilt_; }
    bool AudioReady() const { return audioReady_; }
    bool Sending() const { return sending_; }
    bool CameraOn() const { return cameraOn_; }
    DWORD EncoderInputFormat() const { return encoderInputFormat_; }
    std::size_t SendSetSize();

    CWaveInCapture* WaveIn() { return waveIn_.get(); }
    CSampleGrabberCB* Capture() { return capture_.get(); }
    CVideoStreamManager* Streams() { return streams_.get(); }
    CAudioManager* Audio() { return audio_.get(); }
    MediaTransport* VideoTransport() { return videoTransport_.get(); }
    MediaTransport* AudioTransport() { return audioTransport_.get(); }

    // Counters of what the callbacks did (for the owner's diagnostics and the tests).
    struct Counters {
        std::atomic<std::uint64_t> picturesCaptured{0};
        std::atomic<std::uint64_t> videoFramesSent{0};
        std::atomic<std::uint64_t> audioFramesEncoded{0};
        std::atomic<std::uint64_t> audioFramesSent{0};
        std::atomic<std::uint64_t> videoFramesReceived{0};
        std::atomic<std::uint64_t> audioFramesReceived{0};
        std::atomic<std::uint64_t> videoFramesDropped{0};
        std::atomic<std::uint64_t> audioFramesDropped{0};
    };
    const Counters& Stats() const { return counters_; }

private:
    static void OnCapturePicture(CSampleGrabberCB* capture, const CaptureFrame* frame, void* user);
    static void OnEncodedAudio(DWORD kind, const BYTE* data, DWORD length, DWORD timestamp, void* user);
    static void OnVideoFrame(DWORD sessionId, const MediaFrame* frame, int discontinuity, void* user);
    static void OnAudioFrame(DWORD sessionId, const MediaFrame* frame, int discontinuity, void* user);

    bool SetServer(MediaServerAddress& record, const char* text, WORD port, DWORD kind);
    // Format, encoder, flags and callback after a camera was opened.
    void AfterCaptureBuilt();
    void OpenTransport(MediaTransport& transport, const MediaServerAddress& server);
    void CloseTransport(std::unique_ptr<MediaTransport>& transport);

    std::atomic<DWORD> ownUserId_{0};
    std::mutex sendLock_;
    std::set<DWORD> sendSet_;

    std::atomic<bool> captureBuilt_{false};
    std::atomic<bool> audioReady_{false};
    std::atomic<bool> sending_{false};
    std::atomic<bool> micSending_{false};
    std::atomic<bool> cameraOn_{false};
    std::atomic<bool> incomingVideoOff_{false};
    std::atomic<bool> incomingAudioMuted_{false};

    // Camera thread only (set while the camera is stopped).
    DWORD previewTimestamp_ = 0;
    WORD previewCounter_ = 1;
    std::vector<BYTE> encoderOutput_;
    DWORD encoderOutputLength_ = 0;

    const DWORD encoderMode_ = kEncoderModeH264;
    std::atomic<DWORD> encoderInputFormat_{kVideoColourYuyv};

    MediaServerAddress videoServer_;
    MediaServerAddress audioServer_;

    DecodedPictureCallback decodedPictureCallback_ = nullptr;
    AudioLevelCallback levelCallback_ = nullptr;

    std::unique_ptr<CSampleGrabberCB> capture_;
    std::unique_ptr<CVideoEncoderX264> encoder_;
    std::unique_ptr<CVideoStreamManager> streams_;
    std::unique_ptr<MediaTransport> videoTransport_;
    std::unique_ptr<CWaveInCapture> waveIn_;
    std::unique_ptr<CAudioEncoder> audioEncoder_;
    std::unique_ptr<CAudioManager> audio_;
    std::unique_ptr<MediaTransport> audioTransport_;

    Counters counters_;
};
