// The node interface that the audio processing elements share: a node takes input frames and
// pushes its output to up to eight downstream nodes and one output callback.
#pragma once

#include "platform/base/sync.h"
#include "platform/base/wintypes.h"

// (kind, data, length, timestamp, user pointer). Called on the thread that produced the output.
using MediaOutputCallback = void (*)(DWORD kind, const BYTE* data, DWORD length, DWORD timestamp, void* user);
// PCM level feed: (PCM data, length in bytes, user pointer).
using AudioLevelCallback = void (*)(const BYTE* pcm, DWORD length, void* user);

class CMediaNode {
public:
    explicit CMediaNode(DWORD nodeId = 0) : m_nodeId(nodeId) { }
    virtual ~CMediaNode() = default;
    CMediaNode(const CMediaNode&) = delete;
    CMediaNode& operator=(const CMediaNode&) = delete;

    // A hook no node uses.
    virtual void Reserved() { }
    virtual bool HasQueuedData() { return false; }
    // A node answering true refuses input.
    virtual bool IsFull() { return false; }
    virtual void Input(DWORD kind, const BYTE* data, DWORD length, DWORD timestamp) = 0;
    virtual void Output(DWORD kind, const BYTE* data, DWORD length, DWORD timestamp) = 0;

    DWORD NodeId() const { return m_nodeId; }
    void SetNodeId(DWORD id) { m_nodeId = id; }

protected:
    DWORD m_nodeId;
};

class CMediaSink : public CMediaNode {
public:
    static constexpr int kMaxSinks = 8;

    explicit CMediaSink(DWORD nodeId = 0);
    ~CMediaSink() override;

    // True when the node is already present or was stored in the first empty slot; false when
    // all eight slots are used (or for null). Which thread calls: any.
    bool AddSink(CMediaNode* node);
    CMediaNode* FirstSink();
    void SetOutputCallback(MediaOutputCallback cb, void* user);

    // Hands the frame to each downstream node in slot order, then to the output callback.
    void Output(DWORD kind, const BYTE* data, DWORD length, DWORD timestamp) override;

protected:
    CMediaNode* m_sinks[kMaxSinks] = {};
    CRITICAL_SECTION m_sinkLock;
    MediaOutputCallback m_outputCallback = nullptr;
    void* m_outputUser = nullptr;
};
