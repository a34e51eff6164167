// The growable byte buffer of the socket library. It carries queued sends, queued window events,
// in-flight send buffers and each connection's framing state. Queues move buffers by handing the
// block over (TakeFrom), never by copying the bytes.
//
// No lock inside: the queue or list that holds a buffer guards it, or one thread owns it.
#pragma once

#include <cstdint>

class NK_ByteBuffer {
public:
    // Largest capacity a buffer grows to; growth beyond it fails the write instead of wrapping
    // the 32-bit capacity arithmetic.
    static constexpr std::uint32_t kMaxCapacity = 0x7FFFFFFFu;

    NK_ByteBuffer() = default;
    ~NK_ByteBuffer() { Reset(); }
    NK_ByteBuffer(const NK_ByteBuffer&) = delete;
    NK_ByteBuffer& operator=(const NK_ByteBuffer&) = delete;
    NK_ByteBuffer(NK_ByteBuffer&& other) noexcept { TakeFrom(other); }
    NK_ByteBuffer& operator=(NK_ByteBuffer&& other) noexcept
    {
        if (this != &other) TakeFrom(other);
        return *this;
    }

    // Appends n bytes, growing by the buffer's rule when they do not fit. False (nothing
    // changed) when the buffer does not own its data, on allocation failure or when the needed
    // capacity would pass kMaxCapacity.
    bool Write(const void* bytes, std::uint32_t n);
    // Makes the capacity at least n; when it must grow, the bytes are kept but both positions
    // go back to 0. A non-owning buffer answers true unchanged.
    bool Reserve(std::uint32_t n);
    // Frees owned data; back to the empty, owning state.
    void Reset();
    // Takes over the giver's block (the giver becomes empty and non-owning, so its later Reset
    // frees nothing). A giver that owned nothing hands over an empty buffer. Any block this
    // buffer owned before is freed first.
    void TakeFrom(NK_ByteBuffer& giver);
    // A non-owning view of someone else's bytes, all of them unread.
    void Attach(void* data, std::uint32_t length);

    std::uint8_t* Data() const { return m_data; }
    std::uint8_t* ReadPtr() const { return m_data + m_readPos; }
    std::uint32_t Capacity() const { return m_capacity; }
    std::uint32_t ReadPos() const { return m_readPos; }
    std::uint32_t WritePos() const { return m_writePos; }
    std::uint32_t Unread() const { return m_writePos - m_readPos; }
    bool OwnsMemory() const { return m_ownsMemory != 0; }
    // Positions are set by readers and by code that filled Data() directly; both must stay
    // within the capacity (read <= write <= capacity).
    void SetPositions(std::uint32_t readPos, std::uint32_t writePos);
    void Consume(std::uint32_t n) { m_readPos = n >= Unread() ? m_writePos : m_readPos + n; }
    void Clear() { m_readPos = m_writePos = 0; }

    // The growth rule: the capacity after writing n bytes at writePos into capacity bytes.
    // False when the result would pass kMaxCapacity.
    static bool GrownCapacity(std::uint32_t capacity, std::uint32_t writePos, std::uint32_t n, std::uint32_t* out);

private:
    std::uint32_t m_capacity = 0;
    std::uint32_t m_readPos = 0;
    std::uint32_t m_writePos = 0;
    std::uint8_t m_ownsMemory = 1;
    std::uint8_t* m_data = nullptr;
};
