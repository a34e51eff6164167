/*
 * Moves received frames through two queues to the members' chains. QueueFrame copies a frame into
 * m_incoming and wakes the playback thread; each round, Dispatch sorts the records into the
 * chains' own queues and Play hands at most one record per chain to its decoder. m_incomingLock
 * guards the first queue, m_chainLock the chain map and everything in the chains, and no function
 * here holds both at once. StopThreads ends the thread before it empties the queues and chains.
 */
#include "media/audio/audio_manager.h"

#include "platform/base/clock.h"
#include "platform/base/sync.h"

CAudioManager::CAudioManager()
{
    InitializeCriticalSection(&m_chainLock);
    InitializeCriticalSection(&m_incomingLock);
}

CAudioManager::~CAudioManager()
{
    StopThreads();
    DeleteCriticalSection(&m_incomingLock);
    DeleteCriticalSection(&m_chainLock);
}

bool CAudioManager::StartThread()
{
    if (m_thread) return true;
    // StopThreads leaves the flag set, and a thread that found it set would leave its loop at
    // once, so it is cleared before the thread is created.
    m_stop = false;
    m_thread = CreateThread(nullptr, 0, &CAudioManager::ThreadProc, this, 0, nullptr);
    return m_thread != nullptr;
}

void CAudioManager::StopThreads()
{
    // Set before Wake, so that a sleeping thread finds the flag when it checks its wait condition
    // again.
    m_stop = true;
    Wake();
    Sleep(50);
    if (m_thread) {
        WaitForSingleObject(m_thread, INFINITE);
        CloseHandle(m_thread);
        m_thread = nullptr;
    }
    StopAll();
}

DWORD CAudioManager::ThreadProc(void* param)
{
    auto* self = static_cast<CAudioManager*>(param);
    plat::SetCurrentThreadName("audio-playback");
    while (!self->m_stop) {
        self->RunRound();
        // Seen before the lock: a frame queued after this look sets m_wake, which the wait sees.
        if (self->Idle()) {
            // Rounds run while frames wait; between two frames of the members heard, and for a
            // member who hears nobody, the thread costs no wake-ups.
            std::unique_lock<std::mutex> lock(self->m_wakeLock);
            self->m_wakeSignal.wait(lock, [self] { return self->m_wake || self->m_stop.load(); });
        } else {
            Sleep(kRoundSleepMs);
        }
        std::lock_guard<std::mutex> lock(self->m_wakeLock);
        // A Wake that falls just before this is not lost: QueueFrame pushes its record before
        // waking, and the next RunRound comes before the next wait.
        self->m_wake = false;
    }
    return 0;
}

bool CAudioManager::Idle()
{
    {
        // In the thread's loop Dispatch has returned by now, so no record is on its way between
        // the two queues while they are looked at one after the other.
        plat::CritLock lock(m_chainLock);
        for (auto& [id, chain] : m_chains)
            if (!chain->Queue().empty()) return false;
    }
    plat::CritLock lock(m_incomingLock);
    return m_incoming.empty();
}

void CAudioManager::Wake()
{
    {
        std::lock_guard<std::mutex> lock(m_wakeLock);
        m_wake = true;
    }
    m_wakeSignal.notify_all();
}

void CAudioManager::AddUser(DWORD userId)
{
    plat::CritLock lock(m_chainLock);
    if (m_chains.count(userId)) return;
    auto chain = std::make_unique<CAudioFaadWaveOutPlay>(userId);
    // A chain that cannot be opened is kept all the same; it discards its frames.
    chain->Open(m_sampleRate, m_channels);
    m_chains.emplace(userId, std::move(chain));
    Wake();
}

void CAudioManager::RemoveUser(DWORD userId)
{
    plat::CritLock lock(m_chainLock);
    auto it = m_chains.find(userId);
    if (it == m_chains.end()) return;
    it->second->SetState(CAudioFaadWaveOutPlay::kStateMuted);
    // Close waits for the blocks already queued to finish, and the chain lock is held all that
    // time, so no round can use the chain before it is erased.
    if (CWaveOutPlay* out = it->second->WaveOut()) out->Close();
    m_chains.erase(it);
}

void CAudioManager::MuteUserPlayback(DWORD userId)
{
    plat::CritLock lock(m_chainLock);
    auto it = m_chains.find(userId);
    if (it == m_chains.end()) return;
    // Play goes on taking frames from a muted chain's queue and Input drops them by this state, so
    // resuming does not begin with a backlog of old audio.
    it->second->SetState(CAudioFaadWaveOutPlay::kStateMuted);
    if (CWaveOutPlay* out = it->second->WaveOut()) out->Close();
}

void CAudioManager::ResumeUserPlayback(DWORD userId)
{
    plat::CritLock lock(m_chainLock);
    auto it = m_chains.find(userId);
    if (it == m_chains.end()) return;
    it->second->SetState(CAudioFaadWaveOutPlay::kStatePlaying);
    if (CWaveOutPlay* out = it->second->WaveOut()) out->Open();
}

bool CAudioManager::SetUserLevelCallback(DWORD userId, AudioLevelCallback cb, void* user)
{
    return WithChain(userId, [&](CAudioFaadWaveOutPlay& c) { c.SetLevelCallback(cb, user); });
}

void CAudioManager::StopAll()
{
    {
        plat::CritLock lock(m_incomingLock);
        m_incoming.clear();
    }
    plat::CritLock lock(m_chainLock);
    for (auto& [id, chain] : m_chains) {
        chain->SetState(CAudioFaadWaveOutPlay::kStateMuted);
        if (CWaveOutPlay* out = chain->WaveOut()) out->Close();
    }
    m_chains.clear();
}

bool CAudioManager::QueueFrame(DWORD userId, const BYTE* data, DWORD length, DWORD sequence, DWORD timestamp)
{
    // Null data is accepted with length 0 and gives an empty record.
    if (m_stop || (!data && length)) return false;
    {
        plat::CritLock lock(m_chainLock);
        // The chain may be removed once the lock is released; Dispatch therefore looks the member
        // up again and discards the record if the chain is gone.
        if (!m_chains.count(userId)) return false;
    }
    auto rec = std::make_unique<AudioFrameRecord>();
    rec->userId = userId;
    rec->sequence = sequence;
    rec->timestamp = timestamp;
    if (length) rec->data.assign(data, data + length);
    {
        plat::CritLock lock(m_incomingLock);
        m_incoming.push_back(std::move(rec));
    }
    Wake();
    return true;
}

void CAudioManager::Dispatch()
{
    // The bound lets Play run even when frames arrive as fast as they are taken; what remains
    // waits for the next round.
    for (DWORD n = 0; n < kDispatchPerRound; ++n) {
        std::unique_ptr<AudioFrameRecord> rec;
        {
            plat::CritLock lock(m_incomingLock);
            if (m_incoming.empty()) return;
            rec = std::move(m_incoming.front());
            m_incoming.pop_front();
        }
        plat::CritLock lock(m_chainLock);
        auto it = m_chains.find(rec->userId);
        if (it == m_chains.end() || !it->second->IsOpen()) continue;  // freed
        auto& queue = it->second->Queue();
        // The newest frame is the one lost: with 200 waiting, the 201st is discarded and the older
        // ones keep their place.
        if (queue.size() >= kMaxQueuedPerChain) continue;  // freed
        rec->deadline = timeGetTime() + 1000;
        queue.push_back(std::move(rec));
    }
}

void CAudioManager::Play()
{
    plat::CritLock lock(m_chainLock);
    for (auto& [id, chain] : m_chains) {
        if (m_stop) break;
        auto& queue = chain->Queue();
        // A full chain keeps its frames for a later round, so one slow member does not hold up the
        // others.
        if (queue.empty() || chain->IsFull()) continue;
        std::unique_ptr<AudioFrameRecord> rec = std::move(queue.front());
        queue.pop_front();
        // Noted before Input, so frames a muted chain drops count too. The sequence is cut to 16
        // bits: 65537 is kept as 1.
        chain->NotePlayed(rec->sequence, rec->timestamp);
        chain->Input(id, rec->data.data(), rec->Length(), rec->timestamp);
    }
}

void CAudioManager::RunRound()
{
    Dispatch();
    Play();
}

std::size_t CAudioManager::ChainCount()
{
    plat::CritLock lock(m_chainLock);
    return m_chains.size();
}

bool CAudioManager::HasChain(DWORD userId)
{
    plat::CritLock lock(m_chainLock);
    return m_chains.count(userId) != 0;
}

std::size_t CAudioManager::QueuedFor(DWORD userId)
{
    plat::CritLock lock(m_chainLock);
    auto it = m_chains.find(userId);
    return it == m_chains.end() ? 0 : it->second->Queue().size();
}

std::size_t CAudioManager::IncomingCount()
{
    plat::CritLock lock(m_incomingLock);
    return m_incoming.size();
}
