/*
 * Manages one heap block with a read and a write position, or a view of bytes owned elsewhere.
 * Write appends and grows by GrownCapacity, while Reserve allocates an exact size for code that
 * fills the block directly and then calls SetPositions. The ownership flag decides whether Reset
 * frees the block and whether Write may touch it.
 */
#include "foundation/socket/nk_bytebuffer.h"

#include <cstdlib>
#include <cstring>

bool NK_ByteBuffer::GrownCapacity(std::uint32_t capacity, std::uint32_t writePos, std::uint32_t n, std::uint32_t* out)
{
    // 64-bit arithmetic: at 2 GiB the 32-bit sums of the old rule wrapped to a small block.
    const std::uint64_t need = std::uint64_t(writePos) + n;
    // The block grows by its own capacity or by n, whichever is larger: 100 bytes become 200 for n
    // 30 and 400 for n 300. An empty buffer gets twice n.
    std::uint64_t grown;
    if (capacity > 0) {
        std::uint64_t increment = std::uint64_t(capacity) * 100 / 100;
        if (increment <= n) increment = n;
        grown = std::uint64_t(capacity) + increment;
    } else {
        grown = 2 * std::uint64_t(n);
    }
    if (grown < need) grown = need;
    if (grown > kMaxCapacity) {
        // Doubling past the limit is cut back to the limit; only a real need beyond it fails.
        if (need > kMaxCapacity) return false;
        grown = kMaxCapacity;
    }
    *out = static_cast<std::uint32_t>(grown);
    return true;
}

bool NK_ByteBuffer::Write(const void* bytes, std::uint32_t n)
{
    if (!m_ownsMemory) return false;
    if (n == 0) return true;
    if (m_capacity - m_writePos < n) {
        std::uint32_t grown = 0;
        if (!GrownCapacity(m_capacity, m_writePos, n, &grown)) return false;
        // A failed realloc leaves the old block intact, so m_data is replaced only after the
        // check.
        void* block = m_data ? std::realloc(m_data, grown) : std::malloc(grown);
        if (!block) return false;
        m_data = static_cast<std::uint8_t*>(block);
        m_capacity = grown;
    }
    std::memcpy(m_data + m_writePos, bytes, n);
    m_writePos += n;
    return true;
}

bool NK_ByteBuffer::Reserve(std::uint32_t n)
{
    if (!m_ownsMemory || m_capacity >= n) return true;
    if (n > kMaxCapacity) return false;
    void* block = m_data ? std::realloc(m_data, n) : std::malloc(n);
    if (!block) return false;
    m_data = static_cast<std::uint8_t*>(block);
    m_capacity = n;
    m_readPos = m_writePos = 0;
    return true;
}

void NK_ByteBuffer::Reset()
{
    if (m_ownsMemory && m_data) std::free(m_data);
    m_data = nullptr;
    m_ownsMemory = 1;
    m_capacity = m_readPos = m_writePos = 0;
}

void NK_ByteBuffer::TakeFrom(NK_ByteBuffer& giver)
{
    // Without this test, Reset would free the very block about to be taken.
    if (&giver == this) return;
    Reset();
    if (giver.m_ownsMemory) {
        m_data = giver.m_data;
        m_capacity = giver.m_capacity;
        m_readPos = giver.m_readPos;
        m_writePos = giver.m_writePos;
    }
    giver.m_data = nullptr;
    giver.m_capacity = giver.m_readPos = giver.m_writePos = 0;
    giver.m_ownsMemory = 0;
}

void NK_ByteBuffer::Attach(void* data, std::uint32_t length)
{
    Reset();
    m_data = static_cast<std::uint8_t*>(data);
    m_capacity = m_writePos = length;
    m_readPos = 0;
    m_ownsMemory = 0;
}

void NK_ByteBuffer::SetPositions(std::uint32_t readPos, std::uint32_t writePos)
{
    // The write position is clamped first because the read position is clamped against it: with
    // capacity 50, (80, 60) becomes (50, 50).
    if (writePos > m_capacity) writePos = m_capacity;
    if (readPos > writePos) readPos = writePos;
    m_readPos = readPos;
    m_writePos = writePos;
}
