/*
 * Keeps a small list of downstream nodes and one callback, and passes each output frame to them on
 * the caller's thread. The nodes are held as plain pointers and not deleted here, so they must
 * outlive their use.
 */
#include "media/audio/media_node.h"

#include <algorithm>
#include <iterator>

CMediaSink::CMediaSink(DWORD nodeId) : CMediaNode(nodeId) { InitializeCriticalSection(&m_sinkLock); }

CMediaSink::~CMediaSink() { DeleteCriticalSection(&m_sinkLock); }

bool CMediaSink::AddSink(CMediaNode* node)
{
    if (!node) return false;
    plat::CritLock lock(m_sinkLock);
    for (CMediaNode*& slot : m_sinks) {
        if (slot == node) return true;
        if (!slot) {
            slot = node;
            return true;
        }
    }
    return false;
}

CMediaNode* CMediaSink::FirstSink()
{
    plat::CritLock lock(m_sinkLock);
    return m_sinks[0];
}

void CMediaSink::SetOutputCallback(MediaOutputCallback cb, void* user)
{
    plat::CritLock lock(m_sinkLock);
    m_outputCallback = cb;
    m_outputUser = user;
}

void CMediaSink::Output(DWORD kind, const BYTE* data, DWORD length, DWORD timestamp)
{
    CMediaNode* sinks[kMaxSinks];
    MediaOutputCallback cb;
    void* user;
    {
        // Copied so that the calls below run without the lock; a node added meanwhile gets the
        // next frame.
        plat::CritLock lock(m_sinkLock);
        std::copy(std::begin(m_sinks), std::end(m_sinks), sinks);
        cb = m_outputCallback;
        user = m_outputUser;
    }
    for (CMediaNode* node : sinks) {
        // AddSink fills slots from the front, so the first null ends the list.
        if (!node) break;
        node->Input(kind, data, length, timestamp);
    }
    if (cb) cb(kind, data, length, timestamp, user);
}
