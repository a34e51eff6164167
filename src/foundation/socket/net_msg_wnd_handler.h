// Delivery of network events to a window. The connection's handler turns three events into
// queued records tagged with the connection's serial: 0x40E connected, 0x40F closed, 0x40D a
// whole received message. One worker of CNetMsgWndTask delivers them in queue order with
// SendMessageW to the owner's hidden window, the only way from the network threads into the UI
// thread, dropping records of a connection that has since been replaced or destroyed.
//
// Within a connection records keep stream order, with one exception left as it is: a message
// read at once after connecting can reach the window before the connected record.
//
// The worker checks a record's serial before its blocking send, so a record of a connection
// that its owner replaces while the send waits is still delivered. An owner that connects the
// same handler again asks DeliveringSerial from its window's handler and ignores the record when
// the serial is no longer its handler's.
#pragma once

#include "foundation/socket/nk_bytebuffer.h"
#include "foundation/socket/nk_reconnector.h"
#include "foundation/socket/nk_select_runner.h"
#include "foundation/socket/nk_sendcontrol.h"
#include "foundation/socket/nk_task.h"
#include "platform/base/wintypes.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

constexpr UINT WM_NET_DATA = 0x040D;
constexpr UINT WM_NET_OPEN = 0x040E;
constexpr UINT WM_NET_CLOSE = 0x040F;

// The header of a queued record, in process memory, followed by the payload (data records).
// The handler field only tags the record; delivery never dereferences it, so a record may
// outlive its handler.
struct NetEventRecord {
    HWND window;
    std::uint32_t message;
    std::uint32_t serial;
    const void* handler;
};
static_assert(sizeof(NetEventRecord) == 24);
static_assert(offsetof(NetEventRecord, message) == 8);
static_assert(offsetof(NetEventRecord, serial) == 12);
static_assert(offsetof(NetEventRecord, handler) == 16);

class CNetMsgWndTask : public NK_Task<NK_ByteBuffer> {
public:
    CNetMsgWndTask() : NK_Task("wnd-task") { }
    // The worker must be gone before this class's part is destroyed.
    ~CNetMsgWndTask() override { Stop(); }
    // Worker thread: delivers a record whose serial is still a live connection's and whose
    // window is set; SendMessageW(window, message, payload address or 0, payload length or 0).
    int HandleItem(NK_ByteBuffer& item, void* context, int* renew) override;
    std::uint64_t Delivered() const { return m_delivered.load(); }
    // The receiving window's thread, inside the handler of a record this task is delivering:
    // true with the record's serial. False outside such a delivery (the worker sets it only
    // for the span of its send, and has one send at a time).
    bool DeliveringSerial(std::uint32_t& serial) const;
    std::uint64_t Dropped() const { return m_dropped.load(); }

    // Any thread: an empty, owning buffer of at least `size` bytes for a new record, taken from
    // the blocks of delivered records where one is kept; capacity 0 when allocation failed.
    // Reusing blocks keeps a steady stream of large messages from allocating (and faulting in
    // fresh pages) for every record.
    NK_ByteBuffer TakeRecordBuffer(std::uint32_t size);
    // Gives a record's block back for reuse (or frees it when enough are kept).
    void GiveBackRecordBuffer(NK_ByteBuffer& buffer);

protected:
    void RecycleItem(NK_ByteBuffer& item) override { GiveBackRecordBuffer(item); }

private:
    static constexpr std::size_t kKeptBlocks = 64;
    // Blocks larger than this are freed rather than kept.
    static constexpr std::uint32_t kLargestKeptBlock = 65536;

    std::atomic<std::uint64_t> m_delivered{0};
    std::atomic<bool> m_delivering{false};
    std::atomic<std::uint32_t> m_deliveringSerial{0};
    std::atomic<std::uint64_t> m_dropped{0};
    std::mutex m_blocksLock;
    std::vector<NK_ByteBuffer> m_blocks;
};

// Process-wide socket runtime, created by EnsureSocketRuntime and kept for the process's life.
extern std::atomic<NK_Socket_SendControl_HandlerManager*> g_pSendControlManager;
extern std::atomic<NK_SelectRunner*> g_pSelectRunner;
extern std::atomic<CNetMsgWndTask*> g_pNetMsgWndTask;
extern std::atomic<NK_Socket_Reconnector*> g_pReconnector;
// Manual reset, created signalled; every handler close sets it before queuing 0x40F.
extern std::atomic<HANDLE> g_hSocketCloseEvent;
extern std::atomic<std::uint32_t> g_connectionSerial;

// Any thread. Creates what is missing: the send-control manager and thread, the select runner
// (131072-byte receive buffer, 1024 handlers, started with a 50 ms cycle), the window task
// (batch 10, semaphore maximum 10000, one worker), the reconnector (500 ms) and the close event.
// True when the whole runtime exists.
bool EnsureSocketRuntime();
// Stops every thread of the runtime and frees it (tests and an orderly exit); the program
// itself lets the threads end with the process. Handlers must have been destroyed first.
void ShutdownSocketRuntime();

// Whether a serial belongs to a live connection (the handler exists and it is its current one).
bool NetSerialIsLive(std::uint32_t serial);

class Net_Message_Wnd_Handler : public NK_SendControlHandler {
public:
    // Makes sure the socket runtime exists.
    Net_Message_Wnd_Handler();
    // Leaves the runner and the send-control thread (acknowledged) and retires its serial, so
    // records still queued for it are dropped.
    ~Net_Message_Wnd_Handler() override;

    // UI thread: the owner's hidden window (0: nothing is delivered).
    void SetWindow(HWND window) { m_window = window; }
    HWND GetWindow() const { return m_window.load(); }
    std::uint32_t GetSerial() const { return m_serial.load(); }
    // The window's thread, inside its handler of a delivered record: true when the record
    // belongs to an earlier connection of this handler (its serial is no longer the current
    // one). False for the current connection's records and outside a delivery.
    bool IsStaleDelivery() const;
    // Tests give a handler its own task and manager instead of the process-wide ones.
    void UseRuntime(CNetMsgWndTask* task, NK_Socket_SendControl_HandlerManager* manager)
    {
        m_task = task;
        m_managerOverride = manager;
    }

    int OnOpen() override;
    int OnRegister() override;
    int OnClose() override;
    int Deliver(const std::uint8_t* message, int length) override;
    // Writes a deciphered message straight into its record.
    int DeliverFilled(std::uint32_t capacity, FillFn fill, void* context) override;

private:
    void Queue(std::uint32_t message, const std::uint8_t* payload, std::uint32_t length);
    CNetMsgWndTask* Task() const;

    std::uint32_t m_spareWords[2] = {0, 0};
    NK_ByteBuffer m_spare;
    std::atomic<HWND> m_window{nullptr};
    std::atomic<std::uint32_t> m_serial{0};
    std::atomic<bool> m_hasSerial{false};
    std::atomic<CNetMsgWndTask*> m_task{nullptr};
    std::atomic<NK_Socket_SendControl_HandlerManager*> m_managerOverride{nullptr};
};
