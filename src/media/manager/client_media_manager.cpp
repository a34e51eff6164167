/*
 * Ties camera, microphone, encoders, two transports and the playback side together. Outgoing,
 * camera pictures reach OnCapturePicture, which feeds the local preview and then the encoder and
 * the video transport, while wave-in buffers go through the audio encoder to OnEncodedAudio and
 * the audio transport. Incoming frames arrive in OnVideoFrame and OnAudioFrame and are passed to
 * streams_ and audio_. Start sets up devices, callbacks and sockets and has to come before
 * StartThreads; the destructor takes producers down before what they feed.
 */
#include "media/manager/client_media_manager.h"

#include "media/video/video_stream.h"
#include "platform/base/clock.h"
#include "platform/media/wave.h"

#include <arpa/inet.h>

#include <cstring>

// encoder_ is not made here: AfterCaptureBuilt creates it once a camera has opened, so it stays
// null on a machine without one.
CClientMediaManager::CClientMediaManager()
    : previewTimestamp_(timeGetTime()), encoderOutput_(kEncoderOutputCapacity),
      capture_(std::make_unique<CSampleGrabberCB>()), streams_(std::make_unique<CVideoStreamManager>()),
      videoTransport_(std::make_unique<MediaTransport>()), waveIn_(std::make_unique<CWaveInCapture>()),
      audioEncoder_(std::make_unique<CAudioEncoder>()), audio_(std::make_unique<CAudioManager>()),
      audioTransport_(std::make_unique<MediaTransport>())
{
    streams_->queueInput = 1;
    streams_->noReorder = 1;
    audio_->SetPlaybackMode(1);
}

CClientMediaManager::~CClientMediaManager()
{
    StopThreads();
    Sleep(50);

    // The camera thread is the only user of the encoder and of the preview path: stop it first.
    capture_.reset();
    captureBuilt_ = false;
    audioReady_ = false;
    cameraOn_ = false;

    if (encoder_) encoder_->Close();
    encoder_.reset();

    // OnVideoFrame uses streams_ without a null test, so the transport that calls it is closed
    // first; the same holds for audioTransport_ and audio_ below.
    CloseTransport(videoTransport_);
    streams_.reset();

    // The wave-in feeds the encoder, whose output callback feeds the audio transport.
    if (waveIn_) waveIn_->Stop();
    waveIn_.reset();
    audioEncoder_.reset();

    CloseTransport(audioTransport_);
    audio_.reset();

    std::lock_guard<std::mutex> lock(sendLock_);
    sendSet_.clear();
}

void CClientMediaManager::CloseTransport(std::unique_ptr<MediaTransport>& transport)
{
    if (!transport) return;
    const DWORD own = ownUserId_;
    // The farewell commands need the open socket, so they are sent before the threads stop and the
    // transport closes.
    transport->SendCommand(kMediaCmdWithdraw, own, 0);
    transport->SetAnnounced(false);
    transport->SendCommand(kMediaCmdLeave, own, 0);
    transport->StopThreads();
    transport->Close();
    transport.reset();
}

bool CClientMediaManager::SetServer(MediaServerAddress& record, const char* text, WORD port, DWORD kind)
{
    if (text == nullptr) return false;
    const std::size_t length = std::strlen(text);
    // A longer text does not fit the record; cutting it would aim at another address.
    if (length > MediaServerAddress::kMaxTextLength) return false;
    std::memset(record.text, 0, sizeof(record.text));
    std::memcpy(record.text, text, length);
    in_addr a{};
    // inet_pton accepts only dotted IPv4 text. A host name leaves the address 0, the call still
    // returns true, and OpenTransport then sets no server. ntohl stores the address in host byte
    // order.
    record.address = inet_pton(AF_INET, record.text, &a) == 1 ? ntohl(a.s_addr) : 0;
    record.port = port;
    record.set = 1;
    record.kind = kind;
    return true;
}

bool CClientMediaManager::SetVideoServer(const char* text, WORD port)
{
    return SetServer(videoServer_, text, port, kMediaServerVideo);
}

bool CClientMediaManager::SetAudioServer(const char* text, WORD port)
{
    return SetServer(audioServer_, text, port, kMediaServerAudio);
}

void CClientMediaManager::OpenTransport(MediaTransport& transport, const MediaServerAddress& server)
{
    transport.OpenSocket(ownUserId_);
    transport.SetKeepAlive(true);
    // Stored before the announced flag is raised, so that nothing is sent yet.
    if (server.address != 0) transport.SetServer(server.address, server.port);
    transport.SetAnnounced(true);
}

void CClientMediaManager::Start()
{
    if (capture_) {
        g_videoDeviceNames.clear();
        EnumerateVideoDevices();
    }
    // The result is not checked: without a camera the audio and the receiving side still start.
    StartVideoCapture();
    StartAudio();
    // The transports take their frame callback before their threads start.
    videoTransport_->SetFrameCallback(&OnVideoFrame, this);
    OpenTransport(*videoTransport_, videoServer_);
    streams_->pictureCallback = decodedPictureCallback_;
    streams_->pictureCallbackUser = this;
    audioTransport_->SetFrameCallback(&OnAudioFrame, this);
    OpenTransport(*audioTransport_, audioServer_);
}

void CClientMediaManager::StartThreads()
{
    videoTransport_->SetThreadKind("video");
    audioTransport_->SetThreadKind("audio");
    videoTransport_->StartThreads();
    streams_->StartThread();
    audioTransport_->StartThreads();
    if (!audio_->IsThreadRunning()) audio_->StartThread();
}

void CClientMediaManager::StopThreads()
{
    // The transports' threads keep running here; CloseTransport stops them.
    if (streams_) streams_->StopThread();
    if (audio_ && audio_->IsThreadRunning()) {
        audio_->StopThreads();
    } else if (audio_) {
        audio_->StopAll();
    }
}

void CClientMediaManager::GetVideoDeviceList(std::vector<std::u16string>& list) const { list = g_videoDeviceNames; }

void CClientMediaManager::AfterCaptureBuilt()
{
    encoderInputFormat_ = ColourCodeForCaptureFormat(capture_->FormatId(), encoderInputFormat_);
    const VideoEncoderSettings settings{0, 30, 128000, 0, kCaptureRate};
    if (encoder_) {
        // The freshly built camera is still stopped, so it delivers no picture to the encoder
        // while that is closed and opened again.
        encoder_->Close();
    } else {
        encoder_ = std::make_unique<CVideoEncoderX264>();
    }
    encoder_->Open(&settings, encoderInputFormat_);
    cameraOn_ = true;
    captureBuilt_ = true;
    // Building cleared the previous callback, and SetFrameCallback refuses a running camera, so
    // this comes after the build and before RunCaptureGraph.
    capture_->SetFrameCallback(&OnCapturePicture, this);
}

bool CClientMediaManager::StartVideoCapture()
{
    if (captureBuilt_) return true;
    if (!capture_) return false;
    if (capture_->BuildCaptureGraph(u"", kCaptureFormatYuy2, kCaptureWidth, kCaptureHeight, kCaptureRate) !=
        kCaptureOk) {
        capture_->ReleaseCaptureGraph();
        return false;
    }
    AfterCaptureBuilt();
    return true;
}

bool CClientMediaManager::SelectVideoDevice(int index)
{
    if (!capture_) return false;
    // The current camera is given up before the index is checked, so a bad index such as -1 leaves
    // capture off: captureBuilt_ stays false and RunVideoCapture does nothing until a later build.
    if (captureBuilt_) {
        capture_->StopCaptureGraph();
        captureBuilt_ = false;
    }
    if (index < 0 || static_cast<std::size_t>(index) >= g_videoDeviceNames.size()) return false;
    const std::u16string name = g_videoDeviceNames[static_cast<std::size_t>(index)];
    // BuildCaptureGraph reads an empty name as the first camera, so it is refused here rather than
    // opening a device that was not picked.
    if (name.empty()) return false;
    if (capture_->BuildCaptureGraph(name, kCaptureFormatYuy2, kCaptureWidth, kCaptureHeight, kCaptureRate) !=
        kCaptureOk) {
        capture_->ReleaseCaptureGraph();
        return false;
    }
    AfterCaptureBuilt();
    capture_->RunCaptureGraph();
    return true;
}

bool CClientMediaManager::StartAudio()
{
    // audioReady_ keeps a second call from adding the encoder to the wave-in's sinks again.
    if (!audioReady_) {
        waveIn_->SetFormat(plat::MakePcmFormat(2, 22050, 16));
        waveIn_->SetSamplesPerBuffer(1024);
        audioEncoder_->Open();
        audioEncoder_->SetOutputCallback(&OnEncodedAudio, this);
        waveIn_->AddSink(audioEncoder_.get());
        audioReady_ = true;
    }
    return true;
}

void CClientMediaManager::RunVideoCapture()
{
    if (captureBuilt_ && capture_) {
        StartVideoCapture();
        capture_->RunCaptureGraph();
    }
}

void CClientMediaManager::RunAudioCapture()
{
    if (audioReady_) waveIn_->Start();
}

void CClientMediaManager::StartSending(DWORD peer)
{
    {
        std::lock_guard<std::mutex> lock(sendLock_);
        // sending_ changes under the same lock as the set, so StopSending cannot clear it between
        // the insert and the flag.
        sendSet_.insert(peer);
        sending_ = true;
    }
    for (MediaTransport* t : {videoTransport_.get(), audioTransport_.get()}) {
        t->OpenSession(ownUserId_);
        t->SendAnnounce();
    }
}

void CClientMediaManager::StopSending(DWORD peer)
{
    {
        std::lock_guard<std::mutex> lock(sendLock_);
        sendSet_.erase(peer);
        // With peers 5 and 9 in the set, stopping 5 leaves sending on; stopping 9 as well turns it
        // off.
        if (sendSet_.empty()) sending_ = false;
    }
    // Whether the wave-in stops depends on micSending_, not on the peers left in the set.
    if (!micSending_ && audioReady_) waveIn_->Stop();
}

void CClientMediaManager::StopAllSending()
{
    std::lock_guard<std::mutex> lock(sendLock_);
    sendSet_.clear();
    sending_ = false;
}

std::size_t CClientMediaManager::SendSetSize()
{
    std::lock_guard<std::mutex> lock(sendLock_);
    return sendSet_.size();
}

void CClientMediaManager::RequestUserMedia(DWORD userId)
{
    const DWORD own = ownUserId_;
    // The user's own pictures come to streams_ straight from OnCapturePicture, so no subscription
    // is sent for the own id.
    if (userId == own) return;
    for (MediaTransport* t : {videoTransport_.get(), audioTransport_.get()}) {
        t->OpenSession(userId);
        t->SendCommand(kMediaCmdSubscribe, own, userId);
    }
}

void CClientMediaManager::CancelUserMedia(DWORD userId)
{
    const DWORD own = ownUserId_;
    if (userId == own) return;
    for (MediaTransport* t : {videoTransport_.get(), audioTransport_.get()}) {
        // Only the subscription ends; the session opened by RequestUserMedia is not closed here.
        t->SendCommand(kMediaCmdUnsubscribe, own, userId);
    }
}

void CClientMediaManager::OpenVideoStream(DWORD userId, DWORD codec, void* window)
{
    streams_->AddStream(userId, kStreamDelayMs, codec, 0);
    streams_->AttachWindow(userId, window);
}

void CClientMediaManager::CloseVideoStream(DWORD userId) { streams_->RemoveStream(userId); }

void CClientMediaManager::OpenAudioStream(DWORD userId, void* window)
{
    audio_->AddUser(userId);
    audio_->SetUserLevelCallback(userId, levelCallback_, window);
}

void CClientMediaManager::CloseAudioStream(DWORD userId)
{
    // The callback and its window pointer are cleared while the user still exists, before
    // RemoveUser.
    audio_->SetUserLevelCallback(userId, nullptr, nullptr);
    audio_->RemoveUser(userId);
}

void CClientMediaManager::ApplyVideoServer() { videoTransport_->SetServer(videoServer_.address, videoServer_.port); }

void CClientMediaManager::ApplyAudioServer() { audioTransport_->SetServer(audioServer_.address, audioServer_.port); }

void CClientMediaManager::OnCapturePicture(CSampleGrabberCB*, const CaptureFrame* frame, void* user)
{
    auto* self = static_cast<CClientMediaManager*>(user);
    if (self == nullptr || frame == nullptr || frame->data == nullptr) return;
    // The preview clock advances by a fixed step per picture instead of reading the time, so its
    // timestamps are evenly spaced even when pictures are not.
    self->previewTimestamp_ += kPreviewStep;
    ++self->previewCounter_;
    ++self->counters_.picturesCaptured;
    const DWORD own = self->ownUserId_;
    // The preview is fed before the sending test below, so the own picture goes there even when
    // nothing is sent; it goes in raw, under the own user id.
    if (self->streams_) {
        DWORD unused = 0;
        self->streams_->InputFrame(own, frame->length, frame->data, &unused, self->previewCounter_,
                                   self->previewTimestamp_, kVideoTagRaw);
    }
    if (!self->sending_ || !self->cameraOn_ || !self->encoder_) return;
    BOOL keyFrame = FALSE;
    DWORD outputLength = 0;
    if (!self->encoder_->Encode(frame->data, frame->length, self->encoderOutput_.data(),
                                static_cast<DWORD>(self->encoderOutput_.size()), &outputLength, &keyFrame)) {
        return;
    }
    self->encoderOutputLength_ = outputLength;
    if (outputLength == 0) return;
    if (self->videoTransport_->SendMedia(self->encoderOutput_.data(), outputLength, timeGetTime(),
                                         static_cast<BYTE>(self->encoderMode_)) == 0) {
        ++self->counters_.videoFramesSent;
    }
}

void CClientMediaManager::OnEncodedAudio(DWORD, const BYTE* data, DWORD length, DWORD timestamp, void* user)
{
    auto* self = static_cast<CClientMediaManager*>(user);
    if (self == nullptr) return;
    ++self->counters_.audioFramesEncoded;
    // The microphone switch is tested after encoding, so the encoder and its counter go on while
    // nothing is sent.
    if (!self->micSending_ || !self->audioTransport_) return;
    if (self->audioTransport_->SendMedia(data, length, timestamp, 0) == 0) ++self->counters_.audioFramesSent;
}

void CClientMediaManager::OnVideoFrame(DWORD, const MediaFrame* frame, int, void* user)
{
    auto* self = static_cast<CClientMediaManager*>(user);
    if (self == nullptr || frame == nullptr) return;
    if (self->incomingVideoOff_) {
        ++self->counters_.videoFramesDropped;
        return;
    }
    ++self->counters_.videoFramesReceived;
    // Payload type 1 selects the second tag; any other value is handled as H.264.
    const BYTE tag = frame->PayloadType() == 1 ? kVideoTagSecond : kVideoTagH264;
    // The sender's Ssrc stands where the preview passes the user id, so it has to equal the id
    // given to OpenVideoStream for the frame to find its stream.
    self->streams_->InputFrame(frame->Ssrc(), frame->ReceivedBytes(), frame->Data(), nullptr, frame->FirstSequence(),
                               frame->Timestamp(), tag);
}

void CClientMediaManager::OnAudioFrame(DWORD, const MediaFrame* frame, int, void* user)
{
    auto* self = static_cast<CClientMediaManager*>(user);
    if (self == nullptr || frame == nullptr) return;
    if (self->incomingAudioMuted_) {
        // A muted frame is counted and dropped before audio_ sees it, so none of it is left queued
        // when the muting ends.
        ++self->counters_.audioFramesDropped;
        return;
    }
    ++self->counters_.audioFramesReceived;
    // QueueFrame takes the data before the length, while InputFrame takes the length first.
    self->audio_->QueueFrame(frame->Ssrc(), frame->Data(), frame->ReceivedBytes(), frame->FirstSequence(),
                             frame->Timestamp());
}
