// Send control and the connection cipher. Every outgoing message of a server connection goes
// through NK_Socket_SendControl_Handler: SendData (UI thread) enciphers when the send cipher is
// on and appends to a send list; the manager's send-control thread writes each handler's queued
// bytes, at most 4096 bytes and 8 buffers per step, no sooner than 150 ms after an incomplete
// send, and sleeps 50 ms only after a pass in which no step completed. On the receive side the
// handler deciphers each whole frame when the receive cipher is on and hands it to Deliver.
//
// Lock order: manager pass lock -> handler lock -> socket lock -> runner lock.
#pragma once

#include "foundation/crypt/rijndael.h"
#include "foundation/socket/nk_bytebuffer.h"
#include "foundation/socket/nk_socket.h"
#include "foundation/socket/nk_sync.h"
#include "foundation/socket/nk_thread.h"

#include <sys/uio.h>

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

// Cached clocks, refreshed by the send-control thread on every pass and read by every handler.
// g_clockMs64 holds timeGetTime() (high word 0, so it wraps with it); g_timeNow the low 32 bits
// of the time in seconds.
extern std::atomic<std::uint64_t> g_clockMs64;
extern std::atomic<std::uint32_t> g_timeNow;

class NK_Socket_SendControl_Interface {
public:
    virtual ~NK_Socket_SendControl_Interface() = default;
    virtual int AllocateInFlight() = 0;
    virtual int ReleaseInFlight() = 0;
    // Send-control thread: -2 closed, -1 send failed, 0 nothing done, 1 everything gathered was
    // sent, 2 partly sent, refused or would block.
    virtual int SendStep(iovec* descriptors, int maxCount) = 0;
    // The state byte (255 new, 1 open, 0 closed, 2 closing, 3 send failed).
    virtual int ControlState() const = 0;
    virtual void SetControlState(int state) = 0;
    virtual std::uint64_t LastActivity() const = 0;
    // Has the runner unregister (and so close) the handler.
    virtual void RequestUnregister() = 0;
};

class NK_Socket_SendControl_HandlerManager {
public:
    NK_Socket_SendControl_HandlerManager();
    virtual ~NK_Socket_SendControl_HandlerManager();

    // Stops existing workers, stores the settings and starts `workers` send-control threads.
    // 0, or -1 when a thread could not start.
    int Init(std::uint32_t buffersPerStep = 8, int workers = 1, std::uint32_t bytesPerStep = 4096,
             std::uint32_t openIdleLimitMs = 0, std::uint32_t sendGapMs = 150, std::uint32_t idleSleepMs = 50,
             std::uint32_t closingIdleLimitMs = 0);
    // Stops and joins every worker.
    void Stop();
    // Any thread: adds the handler to a worker (it is served from that worker's next pass).
    // -1 when its in-flight array cannot be allocated.
    int Register(NK_Socket_SendControl_Interface* handler);
    // Any thread but a send-control thread: takes the handler out of every worker. When this
    // returns, no send-control thread touches the handler any more.
    void Remove(NK_Socket_SendControl_Interface* handler);
    virtual int PickWorker();

    std::uint32_t BuffersPerStep() const { return m_buffersPerStep; }
    std::uint32_t BytesPerStep() const { return m_bytesPerStep; }
    std::uint32_t SendGap() const { return m_sendGap; }
    // Passes completed by all workers (tests wait on it instead of sleeping).
    std::uint64_t PassCount() const { return m_passes.load(); }
    // Number of handlers the workers serve or have pending.
    int HandlerCount();

private:
    struct Worker;
    void WorkerProc(Worker* w);

    std::uint32_t m_buffersPerStep = 8;
    int m_workerCount = 1;
    std::uint32_t m_bytesPerStep = 32768;
    std::uint32_t m_openIdleLimit = 0;
    std::uint32_t m_sendGap = 150;
    std::uint32_t m_idleSleep = 50;
    std::uint32_t m_closingIdleLimit = 0;
    std::vector<std::unique_ptr<Worker>> m_workers;
    std::atomic<std::uint64_t> m_passes{0};
};

// SendData results besides 0.
constexpr int NK_SEND_REFUSED = -1;     // not open, or the cipher failed
constexpr int NK_SEND_BAD_SIZE = -2;    // empty, or the frame would pass the max message
constexpr int NK_SEND_QUEUE_FULL = -3;  // the send list holds its limit already

template <class Base, class Buffer, class Mutex, class SendCipher, class RecvCipher>
class NK_Socket_SendControl_Handler : public Base, public NK_Socket_SendControl_Interface {
public:
    static constexpr std::uint32_t kListLimit = 10000;

    NK_Socket_SendControl_Handler();
    // Takes the handler out of its runner and manager first (acknowledged by both).
    ~NK_Socket_SendControl_Handler() override;

    // UI thread: queues one application message (enciphered when option bit 1 is set).
    // 0 queued, or NK_SEND_REFUSED / NK_SEND_BAD_SIZE / NK_SEND_QUEUE_FULL with nothing queued.
    // A queued message gets the next ticket (from 1, never reused by this handler), written to
    // `ticket` when one is given.
    int SendData(const void* bytes, std::uint32_t length, std::uint64_t* ticket = nullptr);
    // The ticket of the last message written whole to a socket (0: none yet). Messages are
    // written in ticket order, and a closed connection drops what it had not written: once the
    // connection has closed, the messages it took with a ticket above this one never left whole.
    std::uint64_t WrittenThrough() const { return m_writtenThrough.load(); }
    // Opening thread: a new connection starts with empty queues, state 1 and the cipher off.
    int Open(SOCKET s, NK_Socket_Source* source, NK_Socket_Runner* runner) override;
    // Runner thread: state 0, cipher off, then OnClose. Always -1.
    int Close() override;
    // Runner thread: deciphers (option bit 2) and hands the message to Deliver.
    int OnMessage(const std::uint8_t* frame, int length) override;

    virtual int OnRegister() { return 0; }
    virtual int OnClose() { return 0; }
    virtual int Deliver(const std::uint8_t*, int) { return 0; }
    // Runner thread: delivers a message that `fill` writes (at most `capacity` bytes at `out`,
    // returning the message length, below 1 when it failed, in which case nothing is delivered
    // and the result is -1). The deciphering receive path uses it so that a handler which keeps
    // messages can have them written straight into its own storage. By default the message is
    // written into a buffer of the handler and handed to Deliver.
    using FillFn = int (*)(void* context, std::uint8_t* out, std::uint32_t capacity);
    virtual int DeliverFilled(std::uint32_t capacity, FillFn fill, void* context);

    // UI thread: keys both ciphers (ECB when mode is 0) and turns both directions on (option 3).
    int SetCipherKey(const std::uint8_t* key, const std::uint8_t* chain, int mode = 0, int keyLength = 16,
                     int blockSize = 16);
    std::uint8_t GetOption() const { return m_option.load(); }
    void SetOption(std::uint8_t option) { m_option = option; }

    // Registers with a manager (the manager registration of the window handler's OnRegister).
    int RegisterWithManager(NK_Socket_SendControl_HandlerManager* manager);
    // Takes the handler out of its runner (socket closed) and its manager, both acknowledged.
    // The most-derived destructor calls it so that no thread reaches a half-destroyed handler.
    void DetachFromRuntime();

    // NK_Socket_SendControl_Interface
    int AllocateInFlight() override;
    int ReleaseInFlight() override;
    int SendStep(iovec* descriptors, int maxCount) override;
    int ControlState() const override { return m_state.load(); }
    void SetControlState(int state) override { m_state = static_cast<std::uint8_t>(state); }
    std::uint64_t LastActivity() const override { return m_lastActivity.load(); }
    void RequestUnregister() override;

    std::uint32_t QueuedCount();
    std::uint64_t PartialSendTime() const { return m_partialSendTime.load(); }

protected:
    // One gathered write (WSASend). 0 with *sent set, or SOCKET_ERROR with the WSA last error.
    // Tests replace it to observe the descriptors and to refuse or cut sends.
    virtual int SendGather(const iovec* descriptors, int count, std::uint32_t* sent);

private:
    struct Queued {
        Buffer buffer;
        std::uint64_t ticket = 0;
    };
    struct SendList {
        std::uint32_t limit = kListLimit;
        std::deque<Queued> items;
    };

    std::atomic<std::uint64_t> m_lastActivity{0};
    std::atomic<std::uint64_t> m_partialSendTime{0};
    std::atomic<std::uint8_t> m_state{255};
    std::atomic<std::uint8_t> m_option{0};
    std::atomic<NK_Socket_SendControl_HandlerManager*> m_manager{nullptr};
    std::vector<Buffer> m_inFlight;                // send-control thread
    std::vector<std::uint64_t> m_inFlightTickets;  // send-control thread, beside m_inFlight
    std::uint64_t m_lastTicket = 0;                // under m_lock
    std::atomic<std::uint64_t> m_writtenThrough{0};
    std::atomic<bool> m_inFlightReady{false};
    Mutex m_lock;  // send lists, send cipher
    SendList m_lists[4];
    SendCipher m_sendCipher;
    std::mutex m_recvLock;  // receive cipher
    RecvCipher m_recvCipher;
    Buffer m_decipherBuffer;  // runner thread
};

extern template class NK_Socket_SendControl_Handler<NK_Socket_Message_Handler, NK_ByteBuffer, NK_Sync_ThreadMutex,
                                                    basic_crypt::CRijndael, basic_crypt::CRijndael>;
using NK_SendControlHandler =
    NK_Socket_SendControl_Handler<NK_Socket_Message_Handler, NK_ByteBuffer, NK_Sync_ThreadMutex, basic_crypt::CRijndael,
                                  basic_crypt::CRijndael>;
