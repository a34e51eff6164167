// Playback of the remote members' audio: one chain per member, an incoming queue filled by the
// audio transport, and a playback thread that dispatches the queue to the chains and feeds each
// chain one frame per 10 ms round while frames wait, and sleeps until the next one arrives when
// none does.
#pragma once

#include "media/audio/audio_faad_wave_out_play.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>

class CAudioManager {
public:
    static constexpr DWORD kDispatchPerRound = 101;
    static constexpr std::size_t kMaxQueuedPerChain = 200;
    static constexpr DWORD kRoundSleepMs = 10;

    CAudioManager();
    virtual ~CAudioManager();
    CAudioManager(const CAudioManager&) = delete;
    CAudioManager& operator=(const CAudioManager&) = delete;

    void SetPlaybackMode(DWORD mode) { m_playbackMode = mode; }
    DWORD PlaybackMode() const { return m_playbackMode; }

    // Which thread calls: the UI thread.
    bool StartThread();
    bool IsThreadRunning() const { return m_thread != nullptr; }
    // Sets the stop flag, waits 50 ms and then without limit for the thread, and empties
    // everything (StopAll).
    void StopThreads();
    void SetStopFlag(bool stop)
    {
        m_stop = stop;
        Wake();
    }
    bool StopFlag() const { return m_stop; }

    // Which thread calls: the UI thread.
    void AddUser(DWORD userId);
    void RemoveUser(DWORD userId);
    void MuteUserPlayback(DWORD userId);
    void ResumeUserPlayback(DWORD userId);
    // Sets a member's level callback under the chain lock; false for a member without a chain.
    bool SetUserLevelCallback(DWORD userId, AudioLevelCallback cb, void* user);
    void StopAll();

    // Which thread calls: the audio transport's processor thread. Keeps a copy of the frame
    // only when the member has a chain, and wakes the playback thread; true when kept.
    bool QueueFrame(DWORD userId, const BYTE* data, DWORD length, DWORD sequence, DWORD timestamp);

    // One round of the playback thread (dispatch, then play); the thread sleeps 10 ms between
    // rounds while frames wait. Tests call it directly.
    void RunRound();

    CRITICAL_SECTION& ChainLock() { return m_chainLock; }

    // Observers (each takes the lock it needs).
    std::size_t ChainCount();
    bool HasChain(DWORD userId);
    std::size_t QueuedFor(DWORD userId);
    std::size_t IncomingCount();
    // Runs `fn(chain)` under the chain lock; false for a member without a chain.
    template <class Fn>
    bool WithChain(DWORD userId, Fn&& fn)
    {
        plat::CritLock lock(m_chainLock);
        auto it = m_chains.find(userId);
        if (it == m_chains.end()) return false;
        fn(*it->second);
        return true;
    }

private:
    static DWORD ThreadProc(void* param);
    void Dispatch();
    void Play();
    // Nothing incoming and nothing queued in any chain: the thread sleeps until woken instead
    // of running rounds.
    bool Idle();
    // Ends such a sleep; called after the change that gives the thread work or stops it.
    void Wake();

    DWORD m_playbackMode = 0;
    HANDLE m_thread = nullptr;
    std::atomic<bool> m_stop{false};
    DWORD m_sampleRate = 22050;
    DWORD m_channels = 2;
    std::map<DWORD, std::unique_ptr<CAudioFaadWaveOutPlay>> m_chains;
    CRITICAL_SECTION m_chainLock;
    std::deque<std::unique_ptr<AudioFrameRecord>> m_incoming;
    CRITICAL_SECTION m_incomingLock;
    std::mutex m_wakeLock;
    std::condition_variable m_wakeSignal;
    bool m_wake = false;  // under m_wakeLock
};
