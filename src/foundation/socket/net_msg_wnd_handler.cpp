/*
 * Carries connection events from the network threads to a window. OnRegister gives the handler a
 * fresh serial; OnOpen, OnClose and Deliver then build tagged records through Queue, while
 * DeliverFilled builds its record in place. The task's worker takes each record in HandleItem,
 * checks its serial against the live set that both sides share under SerialLock, and sends it.
 * Record blocks circulate between TakeRecordBuffer and GiveBackRecordBuffer. Events need a task to
 * go to, either the handler's own or the one EnsureSocketRuntime creates.
 */
#include "foundation/socket/net_msg_wnd_handler.h"

#include "platform/base/sockerr.h"
#include "platform/msg/msg.h"

#include <cstring>
#include <mutex>
#include <unordered_set>

std::atomic<NK_Socket_SendControl_HandlerManager*> g_pSendControlManager{nullptr};
std::atomic<NK_SelectRunner*> g_pSelectRunner{nullptr};
std::atomic<CNetMsgWndTask*> g_pNetMsgWndTask{nullptr};
std::atomic<NK_Socket_Reconnector*> g_pReconnector{nullptr};
std::atomic<HANDLE> g_hSocketCloseEvent{nullptr};
// Starts at 0, so 0 is a valid serial and cannot mean "none"; m_hasSerial carries that instead.
std::atomic<std::uint32_t> g_connectionSerial{0};

namespace {

// The serials of live connections. A record is delivered only while its serial is here, which
// is the test "the record's serial is its handler's current serial" without touching the
// handler, which may already be gone.
std::mutex& SerialLock()
{
    static std::mutex m;
    return m;
}
std::unordered_set<std::uint32_t>& LiveSerials()
{
    static std::unordered_set<std::uint32_t> s;
    return s;
}

std::mutex& RuntimeLock()
{
    static std::mutex m;
    return m;
}

}  // namespace

bool NetSerialIsLive(std::uint32_t serial)
{
    std::lock_guard<std::mutex> hold(SerialLock());
    return LiveSerials().count(serial) != 0;
}

bool EnsureSocketRuntime()
{
    // Held for the whole set-up, so two threads cannot both find a pointer null and create the
    // part twice. Each part is stored in its global only once it is set up, and a call after a
    // failure creates just what is still absent.
    std::lock_guard<std::mutex> hold(RuntimeLock());
    plat::IgnoreSigpipe();
    if (!g_pSendControlManager.load()) {
        auto* manager = new (std::nothrow) NK_Socket_SendControl_HandlerManager;
        if (!manager) return false;
        manager->Init(8, 1, 4096, 0, 150, 50, 0);
        g_pSendControlManager = manager;
    }
    if (!g_pSelectRunner.load()) {
        auto* runner = new (std::nothrow) NK_SelectRunner;
        if (!runner) return false;
        runner->SetBufferSize(131072, 131072);
        runner->Open(1, 1024, 100, 0);
        runner->Start(50);
        g_pSelectRunner = runner;
    }
    if (!g_pNetMsgWndTask.load()) {
        auto* task = new (std::nothrow) CNetMsgWndTask;
        if (!task) return false;
        task->Open(10, 10000, 10000, 1);
        g_pNetMsgWndTask = task;
    }
    if (!g_pReconnector.load()) {
        auto* reconnector = new (std::nothrow) NK_Socket_Reconnector;
        if (!reconnector) return false;
        reconnector->m_interval = 500;
        reconnector->Start();
        g_pReconnector = reconnector;
    }
    if (!g_hSocketCloseEvent.load()) {
        HANDLE event = CreateEventW(nullptr, TRUE, TRUE, nullptr);
        if (!event) return false;
        g_hSocketCloseEvent = event;
    }
    return true;
}

void ShutdownSocketRuntime()
{
    std::lock_guard<std::mutex> hold(RuntimeLock());
    // The reconnector goes first, since its thread could otherwise reopen clients while the other
    // parts are taken down. Each exchange empties the global before the delete, so a later load
    // finds null.
    if (auto* reconnector = g_pReconnector.exchange(nullptr)) delete reconnector;
    if (auto* runner = g_pSelectRunner.exchange(nullptr)) delete runner;
    if (auto* task = g_pNetMsgWndTask.exchange(nullptr)) delete task;
    if (auto* manager = g_pSendControlManager.exchange(nullptr)) delete manager;
    if (HANDLE event = g_hSocketCloseEvent.exchange(nullptr)) CloseHandle(event);
}

int CNetMsgWndTask::HandleItem(NK_ByteBuffer& item, void*, int*)
{
    if (item.Unread() < sizeof(NetEventRecord)) return 0;
    NetEventRecord header;
    std::memcpy(&header, item.ReadPtr(), sizeof header);
    // For 124 unread bytes the 24-byte header leaves a payload of 100; an open or close record has
    // exactly 24 and gives 0. The size test above keeps this subtraction from wrapping.
    const std::uint32_t payloadLength = item.Unread() - static_cast<std::uint32_t>(sizeof header);
    if (!header.window || !NetSerialIsLive(header.serial)) {
        ++m_dropped;
        return 0;
    }
    // The payload lives in the record; it is valid only during the call.
    const WPARAM w = payloadLength ? reinterpret_cast<WPARAM>(item.ReadPtr() + sizeof header) : 0;
    // Stored before the flag goes up, so a window handler that sees m_delivering true reads this
    // record's serial. SendMessageW returns only after the window has handled the message, so both
    // values hold throughout.
    m_deliveringSerial = header.serial;
    m_delivering = true;
    SendMessageW(header.window, header.message, w, static_cast<LPARAM>(payloadLength));
    m_delivering = false;
    ++m_delivered;
    return 0;
}

bool CNetMsgWndTask::DeliveringSerial(std::uint32_t& serial) const
{
    if (!m_delivering.load()) return false;
    serial = m_deliveringSerial.load();
    return true;
}

NK_ByteBuffer CNetMsgWndTask::TakeRecordBuffer(std::uint32_t size)
{
    NK_ByteBuffer buffer;
    {
        std::lock_guard<std::mutex> hold(m_blocksLock);
        if (!m_blocks.empty()) {
            buffer = std::move(m_blocks.back());
            m_blocks.pop_back();
        }
    }
    // A kept block too small for this record is replaced, not grown: growing would copy bytes
    // that are about to be overwritten.
    if (buffer.Capacity() < size) buffer.Reset();
    // Reserve leaves a large enough kept block alone. On failure the reset leaves capacity 0,
    // which the callers test before they write.
    if (!buffer.Reserve(size)) buffer.Reset();
    buffer.Clear();
    return buffer;
}

void CNetMsgWndTask::GiveBackRecordBuffer(NK_ByteBuffer& buffer)
{
    // A view or an empty buffer has no block to keep. Blocks are allocated to the exact size, so a
    // record built for up to 65512 payload bytes, plus its 24-byte header, still fits the 65536
    // limit.
    if (buffer.OwnsMemory() && buffer.Capacity() > 0 && buffer.Capacity() <= kLargestKeptBlock) {
        buffer.Clear();
        std::lock_guard<std::mutex> hold(m_blocksLock);
        if (m_blocks.size() < kKeptBlocks) {
            m_blocks.push_back(std::move(buffer));
            // The move left this buffer non-owning, and Write would refuse it; a fresh one makes
            // it empty and owning again.
            buffer = NK_ByteBuffer();
            return;
        }
    }
    buffer = NK_ByteBuffer();
}

Net_Message_Wnd_Handler::Net_Message_Wnd_Handler() { EnsureSocketRuntime(); }

Net_Message_Wnd_Handler::~Net_Message_Wnd_Handler()
{
    // Detaching comes first: a registration still under way could otherwise insert a new serial
    // after the erase below, and that serial would stay live with no handler behind it.
    DetachFromRuntime();
    std::lock_guard<std::mutex> hold(SerialLock());
    // The flag guards the erase because a handler that never registered still holds m_serial 0,
    // which may be another connection's live serial.
    if (m_hasSerial.exchange(false)) LiveSerials().erase(m_serial.load());
}

bool Net_Message_Wnd_Handler::IsStaleDelivery() const
{
    const CNetMsgWndTask* task = Task();
    std::uint32_t serial = 0;
    return task && task->DeliveringSerial(serial) && serial != m_serial.load();
}

CNetMsgWndTask* Net_Message_Wnd_Handler::Task() const
{
    CNetMsgWndTask* task = m_task.load();
    return task ? task : g_pNetMsgWndTask.load();
}

int Net_Message_Wnd_Handler::OnRegister()
{
    {
        std::lock_guard<std::mutex> hold(SerialLock());
        // The old serial goes out and the new one in under one lock, so a handler has at most one
        // live serial. If serial 7 is replaced by 12, records tagged 7 that the worker has not yet
        // checked are dropped.
        if (m_hasSerial.load()) LiveSerials().erase(m_serial.load());
        const std::uint32_t serial = g_connectionSerial.fetch_add(1);
        m_serial = serial;
        LiveSerials().insert(serial);
        m_hasSerial = true;
    }
    NK_Socket_Source* source = Source();
    m_spare.Reserve(source ? source->m_maxMessage : 4096);
    m_spare.Clear();
    m_spareWords[0] = m_spareWords[1] = 0;
    NK_Socket_SendControl_HandlerManager* manager = m_managerOverride.load();
    if (!manager) manager = g_pSendControlManager.load();
    if (manager) return RegisterWithManager(manager);
    return 0;
}

int Net_Message_Wnd_Handler::OnOpen()
{
    if (!Task()) return 0;
    Queue(WM_NET_OPEN, nullptr, 0);
    return 0;
}

int Net_Message_Wnd_Handler::OnClose()
{
    // Set first: an owner waiting for the close may go on before its window sees 0x40F.
    if (HANDLE event = g_hSocketCloseEvent.load()) SetEvent(event);
    Queue(WM_NET_CLOSE, nullptr, 0);
    return 0;
}

int Net_Message_Wnd_Handler::Deliver(const std::uint8_t* message, int length)
{
    if (!message || length <= 0) return -1;
    Queue(WM_NET_DATA, message, static_cast<std::uint32_t>(length));
    return 0;
}

int Net_Message_Wnd_Handler::DeliverFilled(std::uint32_t capacity, FillFn fill, void* context)
{
    CNetMsgWndTask* task = Task();
    constexpr std::uint32_t kHeader = sizeof(NetEventRecord);
    // Subtracts instead of adding, because kHeader + capacity could wrap in 32 bits. Without a
    // task or with too large a capacity, the base class handles the message.
    if (!task || capacity > NK_ByteBuffer::kMaxCapacity - kHeader) {
        return NK_SendControlHandler::DeliverFilled(capacity, fill, context);
    }
    NK_ByteBuffer record = task->TakeRecordBuffer(kHeader + capacity);
    if (record.Capacity() < kHeader + capacity) return NK_SendControlHandler::DeliverFilled(capacity, fill, context);
    const int n = fill(context, record.Data() + kHeader, capacity);
    if (n < 1 || static_cast<std::uint32_t>(n) > capacity) {
        task->GiveBackRecordBuffer(record);
        return -1;
    }
    const NetEventRecord header{m_window.load(), WM_NET_DATA, m_serial.load(), this};
    std::memcpy(record.Data(), &header, sizeof header);
    // The write position follows the bytes filled, not the capacity: with capacity 4096 and n 100
    // it is 124, from which HandleItem works out a payload of 100.
    record.SetPositions(0, kHeader + static_cast<std::uint32_t>(n));
    task->Push(std::move(record));
    return 0;
}

void Net_Message_Wnd_Handler::Queue(std::uint32_t message, const std::uint8_t* payload, std::uint32_t length)
{
    CNetMsgWndTask* task = Task();
    if (!task) return;
    const std::uint32_t size = static_cast<std::uint32_t>(sizeof(NetEventRecord)) + length;
    NK_ByteBuffer record = task->TakeRecordBuffer(size);
    if (record.Capacity() < size) return;
    NetEventRecord header{m_window.load(), message, m_serial.load(), this};
    std::memcpy(record.Data(), &header, sizeof header);
    // Open and close records pass a null payload with length 0, so the copy is skipped for them.
    if (length) std::memcpy(record.Data() + sizeof header, payload, length);
    record.SetPositions(0, size);
    task->Push(std::move(record));
}
