/*
 * Carries media frames and short commands over one UDP socket. Outgoing frames are cut into
 * numbered datagrams, and copies stay in the own user's session so that resend requests can be
 * answered. On the way in, the receiver thread queues datagrams and keep-alive ticks, and the
 * processor thread takes them off in order: it obeys commands, rebuilds frames per session, asks
 * for lost datagrams and runs the frame callback. The session table, the queue, and each session's
 * history and pending frames have separate locks, and network sends are made with none of them
 * held. Close joins both threads before it closes the socket.
 */
#include "media/transport/media_transport.h"

#include "platform/base/clock.h"
#include "platform/base/sync.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

using namespace media_wire;

namespace {

std::uint64_t NowMs() { return plat::Clock().MonotonicMs(); }

// t follows u in a 32-bit millisecond clock that may wrap: a larger value, unless the two are so
// far apart that the smaller one must have wrapped past zero.
bool TimestampFollows(DWORD t, DWORD u) { return (t > u && t - u <= 0xFFFF0000u) || (t < u && u - t > 0xFFFF0000u); }

}  // namespace

MediaTransport::MediaTransport() = default;

// Close has to run before the members are destroyed, because destroying a std::thread that is
// still joinable terminates the process.
MediaTransport::~MediaTransport() { Close(); }

// Binds to a port the system picks and records it in localPort_. A second call with the socket
// already open just takes over the new user id. On failure socket_ stays as it was.
bool MediaTransport::OpenSocket(DWORD ownUserId)
{
    ownUserId_ = ownUserId;
    // Cleared before any step that can fail, so a later Close still stops the threads and empties
    // the tables even when no socket was made.
    closed_ = false;
    if (socket_ >= 0) return true;
    int s = ::socket(AF_INET, SOCK_DGRAM, 0);
    if (s < 0) {
        std::printf("bind to port %d failed\n", 0);
        std::fflush(stdout);
        return false;
    }
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_ANY);
    local.sin_port = 0;
    if (::bind(s, reinterpret_cast<sockaddr*>(&local), sizeof(local)) != 0) {
        std::printf("bind to port %d failed\n", 0);
        std::fflush(stdout);
        ::close(s);
        return false;
    }
    int size = kSocketBufferBytes;
    ::setsockopt(s, SOL_SOCKET, SO_RCVBUF, &size, sizeof(size));
    ::setsockopt(s, SOL_SOCKET, SO_SNDBUF, &size, sizeof(size));
    socklen_t len = sizeof(local);
    if (::getsockname(s, reinterpret_cast<sockaddr*>(&local), &len) == 0) localPort_ = ntohs(local.sin_port);
    // Published last, so the rest of the class sees either no socket or one that is already bound.
    socket_ = s;
    return true;
}

void MediaTransport::SetServer(DWORD address, WORD port)
{
    // Stored before anything is sent, because SendCommand reads its destination from these two
    // fields. A zero address or port leaves the transport without a server: nothing is sent here
    // and HandleCommand ignores incoming commands.
    serverAddress_ = address;
    serverPort_ = port;
    if (address == 0 || port == 0) return;
    if (announced_) SendCommand(kMediaCmdAnnounce, ownUserId_, 0);
    // The ids are copied out first so that sessionLock_ is not held during the network sends.
    std::vector<DWORD> remote;
    {
        std::lock_guard<std::mutex> lock(sessionLock_);
        for (auto& [id, session] : sessions_) {
            if (id != ownUserId_) remote.push_back(id);
        }
    }
    for (DWORD id : remote) SendCommand(kMediaCmdSubscribe, ownUserId_, id);
}

void MediaTransport::StartThreads()
{
    if (started_) return;
    // Must be reset before the receiver starts, or after an earlier StopThreads its loop would end
    // at once.
    stop_ = false;
    receiver_ = std::thread([this] {
        plat::SetCurrentThreadName((threadKind_ + "-recv").c_str());
        ReceiverLoop();
    });
    processor_ = std::thread([this] {
        plat::SetCurrentThreadName((threadKind_ + "-proc").c_str());
        ProcessorLoop();
    });
    started_ = true;
}

// Blocks until both threads have ended. It must not be called from the frame callback: that runs
// on the processor thread, which would then be joining itself.
void MediaTransport::StopThreads()
{
    if (!started_) return;
    stop_ = true;
    auto entry = std::make_unique<QueueEntry>();
    entry->kind = QueueEntry::kStop;
    {
        // The stop entry goes in even when the queue is full, or the processor would never end.
        std::lock_guard<std::mutex> lock(queueLock_);
        // The entry joins the back of the queue, so datagrams already waiting are still processed
        // and may still reach the frame callback before the processor ends.
        queue_.push_back(std::move(entry));
    }
    queueSignal_.notify_one();
    // The receiver has no signal of its own; it sees stop_ after its current poll or sleep, so
    // this can take about kPollTimeoutMs.
    if (receiver_.joinable()) receiver_.join();
    if (processor_.joinable()) processor_.join();
    started_ = false;
}

void MediaTransport::OpenSession(DWORD userId)
{
    std::lock_guard<std::mutex> lock(sessionLock_);
    // An existing session is kept, with its history and pending frames, so repeated announces of
    // the same user change nothing.
    if (sessions_.find(userId) == sessions_.end()) sessions_.emplace(userId, std::make_shared<MediaSession>(userId));
}

void MediaTransport::RemoveSession(DWORD userId)
{
    // Declared before the lock so that it is destroyed after it: if this is the last reference,
    // the session and its buffers are freed with sessionLock_ already released.
    std::shared_ptr<MediaSession> dropped;
    std::lock_guard<std::mutex> lock(sessionLock_);
    auto it = sessions_.find(userId);
    if (it == sessions_.end()) return;
    dropped = std::move(it->second);
    sessions_.erase(it);
}

// Returns a shared reference, so a caller can go on using the session after the lock is released
// even if RemoveSession drops it from the table meanwhile.
std::shared_ptr<MediaSession> MediaTransport::FindSession(DWORD userId)
{
    std::lock_guard<std::mutex> lock(sessionLock_);
    auto it = sessions_.find(userId);
    return it == sessions_.end() ? nullptr : it->second;
}

bool MediaTransport::HasSession(DWORD userId) { return FindSession(userId) != nullptr; }

std::size_t MediaTransport::PendingFrameCount(DWORD userId)
{
    auto session = FindSession(userId);
    if (!session) return 0;
    std::lock_guard<std::mutex> lock(session->reassemblyLock);
    return session->pending.size();
}

// Address and port are in host order. Returns 0 when the system accepted the whole datagram, which
// says nothing about its arrival, and -1 otherwise.
int MediaTransport::SendTo(const void* bytes, std::size_t length, DWORD address, WORD port)
{
    if (socket_ < 0) return -1;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(address);
    to.sin_port = htons(port);
    ssize_t n = ::sendto(socket_, bytes, length, MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&to), sizeof(to));
    return n == static_cast<ssize_t>(length) ? 0 : -1;
}

int MediaTransport::SendCommandTo(WORD code, DWORD a, DWORD b, DWORD address, WORD port)
{
    MediaCommandPacket packet = EncodeCommand(code, a, b);
    if (SendTo(&packet, sizeof(packet), address, port) != 0) {
        std::printf("socket ERROR:%s\n", "send Command Data failed!");
        std::fflush(stdout);
        return -1;
    }
    return 0;
}

int MediaTransport::SendCommand(WORD code, DWORD a, DWORD b)
{
    return SendCommandTo(code, a, b, serverAddress_, serverPort_);
}

void MediaTransport::SendAnnounce()
{
    SendCommand(kMediaCmdAnnounce, ownUserId_, 0);
    // Set whatever the send returned. An announce made before the server is known is thus
    // remembered: SetServer and each keep-alive send it again.
    announced_ = true;
}

// Cuts a frame into datagrams of up to 1200 payload bytes. The own session must be open, since it
// holds the resend history. A result of 0 means the frame was processed, not that each send
// succeeded. Calls must not overlap: the receiving side works out a frame's first sequence number
// as sequence minus fragment index, which needs consecutive numbers within a frame.
int MediaTransport::SendMedia(const BYTE* data, DWORD length, DWORD timestamp, BYTE payloadType, DWORD address,
                              WORD port)
{
    auto own = FindSession(ownUserId_);
    if (!own) return -1;
    // The frame length travels in a 16-bit field. The largest frame, 65535 bytes, makes 55
    // fragments, within the 64 that a MediaFrame can track.
    if (length > kMediaMaxFrameLength) return -1;
    if (length == 0) return 0;
    if (data == nullptr) return -1;
    // Both zero selects the server; otherwise the given destination is used as it is.
    if (address == 0 && port == 0) {
        address = serverAddress_;
        port = serverPort_;
    }
    // Rounds up. For 3000 bytes, 4199 / 1200 gives 3 fragments, with offsets 0, 1200 and 2400 and
    // payloads of 1200, 1200 and 600 bytes.
    const DWORD count = (length + kMediaFragmentSize - 1) / kMediaFragmentSize;
    BYTE datagram[kMediaMaxDatagram];
    for (DWORD i = 1; i <= count; ++i) {
        const DWORD offset = (i - 1) * kMediaFragmentSize;
        const DWORD payload = (i == count) ? length - offset : kMediaFragmentSize;
        // The cast wraps the number from 65535 to 0, as the 16-bit header field requires.
        const WORD seq = static_cast<WORD>(sequence_.fetch_add(1) + 1);
        auto* h = reinterpret_cast<MediaPacketHeader*>(datagram);
        std::memset(h, 0, sizeof(*h));
        h->flags = kMediaHeaderFlags;
        h->markerAndType = static_cast<BYTE>((payloadType & 0x7F) | (i == count ? 0x80 : 0));
        PutBe16(h->sequence, seq);
        PutBe32(h->timestamp, timestamp);
        PutBe32(h->ssrc, ownUserId_);
        PutBe16(h->extensionProfile, kMediaExtensionProfile);
        PutBe16(h->frameLength, static_cast<WORD>(length));
        PutBe16(h->fragmentOffset, static_cast<WORD>(offset));
        // The nominal size goes out even in a shorter last fragment, because the receiver divides
        // the offset by it to find the fragment's index.
        PutBe16(h->fragmentSize, static_cast<WORD>(kMediaFragmentSize));
        std::memcpy(datagram + kMediaHeaderSize, data + offset, payload);
        const std::size_t total = kMediaHeaderSize + payload;
        SendTo(datagram, total, address, port);
        std::lock_guard<std::mutex> lock(own->historyLock);
        // The history is a ring indexed by sequence number, so a new datagram overwrites the one
        // sent kHistorySlots earlier. It is stored even if the send failed, which lets a resend
        // request still fetch it. If the slot can't be allocated, this datagram just can't be
        // resent.
        auto& slot = own->history[seq % MediaSession::kHistorySlots];
        if (!slot) slot.reset(new (std::nothrow) MediaSession::HistorySlot);
        if (slot) {
            std::memcpy(slot->bytes, datagram, total);
            slot->length = static_cast<WORD>(total);
        }
    }
    return 0;
}

// The two fields are written without a lock and read by the processor thread, so set them before
// StartThreads.
void MediaTransport::SetFrameCallback(FrameCompleteCallback callback, void* user)
{
    callback_ = callback;
    callbackUser_ = user;
}

void MediaTransport::Close()
{
    if (closed_) return;
    closed_ = true;
    // Without a socket the send fails and says so, like every command of such a transport.
    SendCommand(kMediaCmdLeave, ownUserId_, 0);
    // Comes after the leave command, which needs the open socket, and before the socket is closed,
    // so the receiver never polls a closed descriptor. Once the threads are joined, no frame
    // callback can run while the sessions are cleared.
    StopThreads();
    {
        std::lock_guard<std::mutex> lock(sessionLock_);
        sessions_.clear();
    }
    {
        std::lock_guard<std::mutex> lock(queueLock_);
        queue_.clear();
    }
    if (socket_ >= 0) {
        ::close(socket_);
        socket_ = -1;
    }
}

void MediaTransport::Enqueue(std::unique_ptr<QueueEntry> entry)
{
    {
        std::lock_guard<std::mutex> lock(queueLock_);
        // When the queue is full the newest entry is dropped and counted. This bounds memory if
        // the processor falls behind, and the receiver never waits for it.
        if (queue_.size() >= kMaxQueuedEntries) {
            ++stats_.queueOverflows;
            return;
        }
        queue_.push_back(std::move(entry));
    }
    queueSignal_.notify_one();
}

void MediaTransport::ReceiverLoop()
{
    while (!stop_) {
        int ready = 0;
        if (socket_ >= 0) {
            pollfd pfd{socket_, POLLIN, 0};
            ready = ::poll(&pfd, 1, kPollTimeoutMs);
        } else {
            // Without a socket there is nothing to read; keep the keep-alive going all the same.
            std::this_thread::sleep_for(std::chrono::milliseconds(kPollTimeoutMs));
        }
        ++stats_.receiverWakeups;
        if (stop_) break;
        if (ready > 0) {
            // Drain what is there so that a burst costs one wake-up.
            for (;;) {
                // Each datagram gets its own entry because ownership of the buffer passes to the
                // queue. The entry left over when recvfrom finds nothing more is simply freed.
                auto entry = std::make_unique<QueueEntry>();
                sockaddr_in from{};
                socklen_t fromLen = sizeof(from);
                ssize_t n = ::recvfrom(socket_, entry->buffer, sizeof(entry->buffer), MSG_DONTWAIT,
                                       reinterpret_cast<sockaddr*>(&from), &fromLen);
                if (n < 0) break;
                if (n > 1600) {
                    std::printf("receive udp packet length > 1600.\n");
                    std::fflush(stdout);
                }
                entry->kind = QueueEntry::kDatagram;
                entry->length = static_cast<std::size_t>(n);
                entry->fromAddress = ntohl(from.sin_addr.s_addr);
                entry->fromPort = ntohs(from.sin_port);
                ++stats_.datagramsReceived;
                Enqueue(std::move(entry));
            }
        } else if (ready < 0 && errno != EINTR) {
            // A poll that keeps failing returns at once; the pause keeps the loop from spinning.
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
        }
        if (keepAlive_) {
            const std::uint64_t now = NowMs();
            // The first tick comes at once. Later ones need more than kKeepAliveSeconds whole
            // seconds, since the division drops the remainder: with a value of 10, 10999 ms would
            // not be enough and 11000 ms would. The tick goes through the queue so that the
            // commands are sent from the processor thread.
            if (!keepAliveTicked_ || (now - lastKeepAliveMs_) / 1000 > kKeepAliveSeconds) {
                keepAliveTicked_ = true;
                lastKeepAliveMs_ = now;
                auto tick = std::make_unique<QueueEntry>();
                tick->kind = QueueEntry::kKeepAlive;
                Enqueue(std::move(tick));
            }
        }
    }
}

void MediaTransport::ProcessorLoop()
{
    for (;;) {
        std::unique_ptr<QueueEntry> entry;
        {
            std::unique_lock<std::mutex> lock(queueLock_);
            queueSignal_.wait(lock, [this] { return !queue_.empty(); });
            // Only the removal happens under the lock; handling an entry can take as long as the
            // frame callback does, and the receiver must be able to go on queueing.
            entry = std::move(queue_.front());
            queue_.pop_front();
        }
        if (entry->kind == QueueEntry::kStop) return;
        if (entry->kind == QueueEntry::kKeepAlive) {
            ++stats_.keepAliveTicks;
            HandleKeepAlive();
        } else {
            HandleDatagram(entry->buffer, entry->length, entry->fromAddress, entry->fromPort);
        }
        ++stats_.entriesProcessed;
    }
}

// Repeats the announce and one subscribe for every remote session. UDP gives no delivery
// guarantee, so the repetition also makes up for commands lost earlier. Sessions opened by an
// incoming announce get their subscribe here too.
void MediaTransport::HandleKeepAlive()
{
    if (serverAddress_ == 0 || serverPort_ == 0) return;
    if (announced_) SendCommand(kMediaCmdAnnounce, ownUserId_, 0);
    std::vector<DWORD> remote;
    {
        std::lock_guard<std::mutex> lock(sessionLock_);
        for (auto& [id, session] : sessions_) {
            if (id != ownUserId_) remote.push_back(id);
        }
    }
    for (DWORD id : remote) SendCommand(kMediaCmdSubscribe, ownUserId_, id);
}

void MediaTransport::HandleDatagram(const BYTE* data, std::size_t length, DWORD fromAddress, WORD fromPort)
{
    if (data == nullptr) return;
    // The length alone tells the two formats apart: a command is exactly 12 bytes, while media has
    // at least its 36-byte header. Other sizes are ignored.
    if (length == kMediaCommandSize) {
        HandleCommand(DecodeCommand(data), fromAddress, fromPort);
    } else if (length >= kMediaHeaderSize && length <= kReceiveBufferSize) {
        HandleMedia(data, length, fromAddress, fromPort);
    }
}

void MediaTransport::HandleCommand(const Command& cmd, DWORD fromAddress, WORD fromPort)
{
    // Only the configured server may steer this transport: a spoofed resend request would make
    // us a traffic reflector, spoofed announces and withdraws would grow or empty our sessions.
    const DWORD server = serverAddress_;
    const WORD serverPort = serverPort_;
    if (server == 0 || serverPort == 0 || fromAddress != server || fromPort != serverPort ||
        cmd.type != kMediaCommandType || cmd.code < 1 || cmd.code > 7) {
        ++stats_.commandsIgnored;
        return;
    }
    switch (cmd.code) {
    // Opening the session is what lets this user's media in, as HandleMedia drops datagrams whose
    // SSRC has no session.
    case kMediaCmdAnnounce: OpenSession(cmd.a); break;
    case kMediaCmdWithdraw: RemoveSession(cmd.a); break;
    case kMediaCmdResend: {
        auto session = FindSession(cmd.a);
        if (!session) break;
        // The range is packed into one value: 458761 is 7 * 65536 + 9 and asks for 7 to 9. It is
        // cut to kMaxResendCount datagrams, counted from the first.
        const DWORD first = cmd.b >> 16;
        const DWORD last = cmd.b & 0xFFFF;
        if (first > last) break;
        const DWORD end = std::min(last, first + kMaxResendCount - 1);
        BYTE copy[kMediaMaxDatagram];
        for (DWORD n = first; n <= end; ++n) {
            std::size_t len = 0;
            {
                std::lock_guard<std::mutex> lock(session->historyLock);
                const auto& slot = session->history[n % MediaSession::kHistorySlots];
                // A slot that has been reused holds another datagram; resending it would only
                // confuse the receiver.
                if (!slot || slot->length == 0 || GetBe16(slot->bytes + 18) != static_cast<WORD>(n)) continue;
                len = slot->length;
                // Copied out under the lock, because SendMedia may overwrite the slot while the
                // datagram is being sent.
                std::memcpy(copy, slot->bytes, len);
            }
            if (SendTo(copy, len, fromAddress, fromPort) == 0) ++stats_.resendsSent;
        }
        break;
    }
    default: break;  // 2, 4, 5, 7: nothing for a client to do
    }
}

// Compares a datagram's sequence number with the newest one seen and asks its sender for those
// skipped. The session's lastReceivedSequence is used without a lock, so calls for one session
// must not overlap.
void MediaTransport::ReportLoss(MediaSession& session, WORD s, DWORD ssrc, DWORD fromAddress, WORD fromPort)
{
    const WORD last = session.lastReceivedSequence;
    const WORD expected = static_cast<WORD>(last + 1);
    // No request is made for the expected number, for 0 or 1, where a count starts or wraps, or
    // when the last number was 0. The number is simply taken as the new position.
    if (s == expected || s == 0 || s == 1 || expected == 1) {
        session.lastReceivedSequence = s;
        return;
    }
    // A jump of more than 200 either way is taken as a new position rather than a loss. This also
    // covers a wrap with losses, such as 65530 followed by 3.
    if (std::abs(static_cast<int>(s) - static_cast<int>(last)) > 200) {
        session.lastReceivedSequence = s;  // resynchronise
        return;
    }
    int gap;
    if (s > expected) {
        gap = s - expected;
    } else {
        if (expected - s <= 0x7F00) return;  // late or repeated
        gap = s - expected + 65535;
    }
    // Asks for at most the five numbers just before s. With 10 as the last, 14 gives a gap of 3
    // and a request for 11 to 13; 30 gives a gap of 19 and a request for 25 to 29 only.
    const int n = std::min(gap, 5);
    session.lastReceivedSequence = s;
    if (n > 0) {
        const DWORD first = static_cast<WORD>(s - n);
        const DWORD lastSeq = static_cast<WORD>(s - 1);
        SendCommandTo(kMediaCmdResend, ssrc, first * 65536 + lastSeq, fromAddress, fromPort);
    }
}

// Validates one datagram, files its fragment in the pending frame with the same timestamp,
// creating that frame if needed, and then lets Deliver hand out whatever is ready.
void MediaTransport::HandleMedia(const BYTE* data, std::size_t length, DWORD fromAddress, WORD fromPort)
{
    const auto* h = reinterpret_cast<const MediaPacketHeader*>(data);
    const DWORD ssrc = GetBe32(h->ssrc);
    const WORD seq = GetBe16(h->sequence);
    const DWORD timestamp = GetBe32(h->timestamp);
    const DWORD frameLength = GetBe16(h->frameLength);
    const DWORD offset = GetBe16(h->fragmentOffset);
    const DWORD fragSize = GetBe16(h->fragmentSize);
    const std::size_t payload = length - kMediaHeaderSize;

    auto session = FindSession(ssrc);
    if (!session) return;  // media of users we did not ask for

    // Every field that drives the copy is checked against the frame block and the datagram.
    bool valid = fragSize != 0 && frameLength != 0 && offset % fragSize == 0;
    DWORD index = 0, count = 0, expectedPayload = 0;
    if (valid) {
        index = offset / fragSize;
        // A 3000-byte frame with fragment size 1200 gives 2999 / 1200 + 1 = 3 fragments. Offset
        // 2400 is then index 2, the last, and must carry exactly 600 bytes.
        count = (frameLength - 1) / fragSize + 1;
        valid = index < MediaFrame::kMaxFragments && count <= MediaFrame::kMaxFragments && index < count &&
                frameLength <= MediaFrame::kDataCapacity;
    }
    if (valid) {
        expectedPayload = (index == count - 1) ? frameLength - index * fragSize : fragSize;
        valid = payload == expectedPayload && offset + expectedPayload <= frameLength;
    }
    if (!valid) {
        ++stats_.malformedDropped;
        return;
    }

    // Runs after the checks, so a malformed datagram can't move the sequence position or cause a
    // resend request.
    ReportLoss(*session, seq, ssrc, fromAddress, fromPort);

    {
        std::lock_guard<std::mutex> lock(session->reassemblyLock);
        const DWORD lastTs = session->lastDeliveredTimestamp;
        // Equal or slightly older timestamps belong to frames already delivered or given up. After
        // 1000, 960 is late. After 0xFFFFFFF0, 5 is not: the unsigned difference is 0xFFFFFFEB, so
        // the clock has wrapped. A step back of 65535 or more is likewise accepted.
        const bool late = !(timestamp > lastTs) && (lastTs - timestamp) < 65535;
        if (!late) {
            MediaFrame* frame = nullptr;
            for (auto& f : session->pending) {
                if (f->timestamp == timestamp) {
                    frame = f.get();
                    break;
                }
            }
            if (frame != nullptr && (frame->totalLength != frameLength || frame->fragmentSize != fragSize)) {
                ++stats_.malformedDropped;  // two different frames claim one timestamp
                frame = nullptr;
            } else if (frame == nullptr) {
                // The limit stops new frames only; fragments of frames already pending are still
                // accepted.
                if (session->pending.size() >= kMaxPendingFrames) {
                    ++stats_.malformedDropped;
                } else {
                    auto created = std::unique_ptr<MediaFrame>(new (std::nothrow) MediaFrame);
                    if (created) created->data.reset(new (std::nothrow) BYTE[MediaFrame::kDataCapacity]);
                    if (!created || !created->data) {
                        std::printf("alloc rtp-frame failed!\n");
                        std::fflush(stdout);
                    } else {
                        created->deadlineMs = NowMs() + session->reassemblyDeadlineMs;
                        created->markerAndType = h->markerAndType;
                        // Any fragment can arrive first, so the start is worked out from its
                        // index. The cast handles a wrap: sequence 1 at index 2 gives 65535.
                        created->firstSequence = static_cast<WORD>(seq - index);
                        created->timestamp = timestamp;
                        created->ssrc = ssrc;
                        created->fragmentSize = fragSize;
                        created->totalLength = frameLength;
                        created->fragmentCount = count;
                        frame = created.get();
                        // Keeps the list in timestamp order, which Deliver relies on when it looks
                        // only at the front. A frame stamped 5 goes behind one stamped 0xFFFFFFF0,
                        // because the clock has wrapped.
                        auto pos = session->pending.begin();
                        while (pos != session->pending.end() && TimestampFollows(timestamp, (*pos)->timestamp)) ++pos;
                        session->pending.insert(pos, std::move(created));
                    }
                }
            }
            // A repeated fragment is skipped, so receivedBytes counts each one once. The copy fits
            // the block because offset plus payload was checked against the frame length, and that
            // against kDataCapacity.
            if (frame != nullptr && !frame->received[index]) {
                frame->received[index] = 1;
                std::memcpy(frame->data.get() + offset, data + kMediaHeaderSize, expectedPayload);
                frame->receivedBytes += expectedPayload;
            }
        }
    }
    // Called even when the fragment was late or dropped, because an expired frame at the front is
    // only noticed here; no timer does it.
    Deliver(*session);
}

// Takes frames off the front of the list while they are complete and in sequence. A front frame
// that isn't holds up those behind it until its deadline has passed.
void MediaTransport::Deliver(MediaSession& session)
{
    int discontinuity = 0;
    for (;;) {
        std::unique_ptr<MediaFrame> frame;
        bool complete = false;
        {
            std::lock_guard<std::mutex> lock(session.reassemblyLock);
            if (session.pending.empty()) return;
            MediaFrame& head = *session.pending.front();
            complete = head.IsComplete();
            // A last sequence of 0 counts as nothing delivered yet, so any start is accepted.
            // Otherwise the frame must start right after the previous one ended: after 102, at
            // 103.
            const bool inOrder = session.lastDeliveredSequence == 0 ||
                                 static_cast<WORD>(session.lastDeliveredSequence + 1) == head.firstSequence;
            if (!(complete && inOrder)) {
                if (!(head.deadlineMs < NowMs())) return;  // wait for fragments or predecessor
                // Stays set for the rest of this call, so the frames delivered after the expired
                // one are reported with the break as well.
                discontinuity = 1;
            }
            frame = std::move(session.pending.front());
            session.pending.pop_front();
            // Advanced for expired incomplete frames too, so that their remaining fragments count
            // as late and don't start the frame again. A frame starting at 100 with 3 fragments
            // leaves 102 as the last sequence.
            session.lastDeliveredTimestamp = frame->timestamp;
            session.lastDeliveredSequence = static_cast<WORD>(frame->firstSequence + frame->fragmentCount - 1);
        }
        // An incomplete frame is dropped without a call. The callback runs without reassemblyLock
        // held, and the frame is freed when it returns, so the callback must copy what it wants to
        // keep.
        if (complete && callback_ != nullptr) callback_(session.id, frame.get(), discontinuity, callbackUser_);
    }
}

// The counters are copied one by one with no common lock, so while the threads run they may not
// all belong to the same moment.
MediaTransport::Stats MediaTransport::GetStats() const
{
    Stats s;
    s.datagramsReceived = stats_.datagramsReceived;
    s.entriesProcessed = stats_.entriesProcessed;
    s.malformedDropped = stats_.malformedDropped;
    s.commandsIgnored = stats_.commandsIgnored;
    s.receiverWakeups = stats_.receiverWakeups;
    s.queueOverflows = stats_.queueOverflows;
    s.keepAliveTicks = stats_.keepAliveTicks;
    s.resendsSent = stats_.resendsSent;
    return s;
}
