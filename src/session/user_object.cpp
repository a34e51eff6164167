/*
 * Builds a user record and guards its two counter maps, each with its own lock held for a single
 * map access. The text setters convert UTF-8 to UTF-16 and take neither lock. Reading a count that
 * was never stored gives 0 and leaves the map as it was.
 */
#include "session/user_object.h"

#include "platform/base/clock.h"
#include "platform/base/random.h"
#include "platform/base/text.h"

CUserObject::CUserObject(std::int32_t userId) : userid(userId)
{
    InitializeCriticalSection(&m_csProtechny);
    InitializeCriticalSection(&m_csItemcounts);
    const std::int64_t now = plat_time(nullptr);
    logintime = static_cast<std::uint32_t>(now);
    // The runtime's generator seeded with the time, as every construction did, but a private
    // one: re-seeding the process-wide sequence would disturb every other user of rand().
    plat::MsvcRand generator(static_cast<std::uint32_t>(now));
    // The number follows from the seed alone, so records built within the same second get the same
    // rc.
    rc = static_cast<std::uint32_t>(generator.Next());
}

CUserObject::~CUserObject()
{
    EnterCriticalSection(&m_csItemcounts);
    m_itemcounts.clear();
    LeaveCriticalSection(&m_csItemcounts);
    DeleteCriticalSection(&m_csItemcounts);
    DeleteCriticalSection(&m_csProtechny);
}

void CUserObject::AddItemCount(std::int32_t itemId, std::int32_t amount)
{
    EnterCriticalSection(&m_csItemcounts);
    // A new item starts at 0 here. The sum is formed unsigned because signed overflow is
    // undefined: 2147483647 plus 1 wraps to -2147483648.
    std::int32_t& v = m_itemcounts[itemId];
    v = static_cast<std::int32_t>(static_cast<std::uint32_t>(v) + static_cast<std::uint32_t>(amount));
    LeaveCriticalSection(&m_csItemcounts);
}

std::int32_t CUserObject::GetItemCount(std::int32_t itemId)
{
    EnterCriticalSection(&m_csItemcounts);
    auto it = m_itemcounts.find(itemId);
    const std::int32_t v = it == m_itemcounts.end() ? 0 : it->second;
    LeaveCriticalSection(&m_csItemcounts);
    return v;
}

void CUserObject::SetNickNameUtf8(const char* text)
{
    if (text) nickname = plat::Utf8ToUtf16(text);
}

void CUserObject::SetIdiographUtf8(const char* text)
{
    if (text) idiograph = plat::Utf8ToUtf16(text);
}

void CUserObject::SetProtechnyCount(std::int32_t itemId, std::int32_t count)
{
    EnterCriticalSection(&m_csProtechny);
    // Replaces the count where AddItemCount would add to it; a count of 0 stays as an entry and
    // appears in the snapshot.
    m_protechny[itemId] = count;
    LeaveCriticalSection(&m_csProtechny);
}

std::int32_t CUserObject::GetProtechnyCount(std::int32_t itemId)
{
    EnterCriticalSection(&m_csProtechny);
    auto it = m_protechny.find(itemId);
    const std::int32_t v = it == m_protechny.end() ? 0 : it->second;
    LeaveCriticalSection(&m_csProtechny);
    return v;
}

std::map<std::int32_t, std::int32_t> CUserObject::ProtechnySnapshot()
{
    EnterCriticalSection(&m_csProtechny);
    // The copy is made under the lock, so the caller can walk it without holding one; later
    // changes do not reach it.
    auto copy = m_protechny;
    LeaveCriticalSection(&m_csProtechny);
    return copy;
}
