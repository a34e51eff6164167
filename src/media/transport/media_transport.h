// One UDP media transport (audio or video) between this client and its media server: control
// commands, RTP-style fragmentation of outgoing frames with a resend history, and on receipt
// loss reports, reassembly and delivery of whole frames in timestamp order.
//
// Threads: a receiver thread only drains the socket into a queue (and ticks the keep-alive); a
// processor thread handles everything that was queued and runs the frame-complete callback.
#pragma once

#include "media/transport/media_frame.h"
#include "media/transport/media_packets.h"
#include "platform/base/wintypes.h"

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class MediaTransport;

// Per remote or own user: loss detection, resend history and reassembly state.
class MediaSession {
public:
    explicit MediaSession(DWORD sessionId) : id(sessionId) { }

    static constexpr DWORD kHistorySlots = 256;
    static constexpr DWORD kReassemblyDeadlineMs = 1000;

    struct HistorySlot {
        WORD length = 0;  // 0: empty
        BYTE bytes[kMediaMaxDatagram];
    };

    const DWORD id;
    WORD lastReceivedSequence = 0;  // processor thread only

    std::mutex historyLock;
    // Each slot is made when a send first fills it: small blocks, from the heap's pools,
    // rather than one block of 300 KB that the C library maps and unmaps on its own.
    std::array<std::unique_ptr<HistorySlot>, kHistorySlots> history;

    std::mutex reassemblyLock;
    std::list<std::unique_ptr<MediaFrame>> pending;  // in timestamp order
    DWORD lastDeliveredTimestamp = 0;
    WORD lastDeliveredSequence = 0;
    DWORD reassemblyDeadlineMs = kReassemblyDeadlineMs;
};

class MediaTransport {
public:
    // Called on the processor thread with each delivered frame; the frame belongs to the
    // transport and is freed when the callback returns.
    using FrameCompleteCallback = void (*)(DWORD sessionId, const MediaFrame* frame, int discontinuity, void* user);

    // Bounds that keep a peer from steering our memory or our sends.
    static constexpr DWORD kMaxResendCount = 5;           // the client never asks for more
    static constexpr std::size_t kMaxPendingFrames = 32;  // per session
    static constexpr std::size_t kMaxQueuedEntries = 9999;
    static constexpr int kPollTimeoutMs = 50;
    static constexpr DWORD kKeepAliveSeconds = 5;  // a tick once more than this has passed
    static constexpr std::size_t kReceiveBufferSize = 2048;
    static constexpr int kSocketBufferBytes = 409600;

    struct Stats {
        std::uint64_t datagramsReceived = 0;  // read from the socket
        std::uint64_t entriesProcessed = 0;   // handled by the processor (datagrams and ticks)
        std::uint64_t malformedDropped = 0;   // media datagrams whose fields do not fit
        std::uint64_t commandsIgnored = 0;    // commands not from the server, bad type or code
        std::uint64_t receiverWakeups = 0;    // returns from poll
        std::uint64_t queueOverflows = 0;
        std::uint64_t keepAliveTicks = 0;
        std::uint64_t resendsSent = 0;
    };

    MediaTransport();
    ~MediaTransport();
    MediaTransport(const MediaTransport&) = delete;
    MediaTransport& operator=(const MediaTransport&) = delete;

    // UI thread. Binds 0.0.0.0:0; false (and no socket) when that fails.
    bool OpenSocket(DWORD ownUserId);
    // UI thread. Host-order IPv4 address and port; when both are set, re-announces (if
    // announced) and subscribes again to every remote session.
    void SetServer(DWORD address, WORD port);
    // UI thread, before StartThreads: what the threads are called ("<kind>-recv", "<kind>-proc";
    // a kind of at most 10 characters keeps the names whole).
    void SetThreadKind(std::string kind) { threadKind_ = std::move(kind); }
    void StartThreads();
    void StopThreads();
    void OpenSession(DWORD userId);
    // Drops a session (the owner may call this when it no longer wants a user's media).
    void RemoveSession(DWORD userId);
    // Any thread. Sends one command to the server; 0, or -1 when the send failed.
    int SendCommand(WORD code, DWORD a, DWORD b);
    void SendAnnounce();
    // Camera or wave-in thread. Address 0 and port 0 mean the server. 0, or -1 without an own
    // session or with a frame longer than 65535 bytes.
    int SendMedia(const BYTE* data, DWORD length, DWORD timestamp, BYTE payloadType, DWORD address = 0, WORD port = 0);
    // Before StartThreads.
    void SetFrameCallback(FrameCompleteCallback callback, void* user);
    void SetKeepAlive(bool on) { keepAlive_ = on; }
    void SetAnnounced(bool on) { announced_ = on; }
    bool Announced() const { return announced_; }
    // Sends command 7, stops the threads, frees sessions and queue, closes the socket.
    void Close();

    DWORD OwnUserId() const { return ownUserId_; }
    WORD LocalPort() const { return localPort_; }
    DWORD ServerAddress() const { return serverAddress_; }
    WORD ServerPort() const { return serverPort_; }

    // The processor's handling of one received datagram (source in host order). Called by the
    // processor thread; tests and the fuzz target may call it directly while the threads are
    // not running.
    void HandleDatagram(const BYTE* data, std::size_t length, DWORD fromAddress, WORD fromPort);
    // The processor's handling of a keep-alive tick.
    void HandleKeepAlive();

    Stats GetStats() const;
    bool HasSession(DWORD userId);
    std::size_t PendingFrameCount(DWORD userId);

private:
    struct QueueEntry {
        enum Kind { kDatagram, kStop, kKeepAlive } kind = kDatagram;
        DWORD fromAddress = 0;
        WORD fromPort = 0;
        std::size_t length = 0;
        BYTE buffer[kReceiveBufferSize];
    };

    std::shared_ptr<MediaSession> FindSession(DWORD userId);
    void Enqueue(std::unique_ptr<QueueEntry> entry);
    void ReceiverLoop();
    void ProcessorLoop();
    void HandleCommand(const media_wire::Command& cmd, DWORD fromAddress, WORD fromPort);
    void HandleMedia(const BYTE* data, std::size_t length, DWORD fromAddress, WORD fromPort);
    void ReportLoss(MediaSession& session, WORD sequence, DWORD ssrc, DWORD fromAddress, WORD fromPort);
    void Deliver(MediaSession& session);
    int SendTo(const void* bytes, std::size_t length, DWORD address, WORD port);
    int SendCommandTo(WORD code, DWORD a, DWORD b, DWORD address, WORD port);

    std::atomic<DWORD> ownUserId_{0};
    int socket_ = -1;
    WORD localPort_ = 0;
    std::atomic<WORD> sequence_{0};
    std::atomic<DWORD> serverAddress_{0};
    std::atomic<WORD> serverPort_{0};

    std::mutex queueLock_;
    std::condition_variable queueSignal_;
    std::deque<std::unique_ptr<QueueEntry>> queue_;

    std::mutex sessionLock_;
    std::map<DWORD, std::shared_ptr<MediaSession>> sessions_;

    std::string threadKind_ = "media";
    std::thread receiver_;
    std::thread processor_;
    bool started_ = false;
    std::atomic<bool> stop_{false};
    std::atomic<bool> keepAlive_{false};
    std::atomic<bool> announced_{false};
    std::uint64_t lastKeepAliveMs_ = 0;
    bool keepAliveTicked_ = false;

    FrameCompleteCallback callback_ = nullptr;
    void* callbackUser_ = nullptr;

    struct AtomicStats {
        std::atomic<std::uint64_t> datagramsReceived{0}, entriesProcessed{0}, malformedDropped{0}, commandsIgnored{0},
            receiverWakeups{0}, queueOverflows{0}, keepAliveTicks{0}, resendsSent{0};
    };
    AtomicStats stats_;
    bool closed_ = false;
};
