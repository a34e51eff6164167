/*
 * Implements a recursive, thread-owned lock that can also span processes. CreateMutexW finds or
 * builds one shared core per name through a registry guarded by g_registryLock, and wraps it in a
 * handle object whose Wait runs Acquire; ReleaseMutex unwraps the handle and runs Release. Acquire
 * works in two stages, first winning busy_ among the threads of this process and then the flock on
 * the core's descriptor, and records the owner only once it has both. Release undoes this in one
 * step under m_.
 */
#include "platform/sys/named_mutex.h"

#include "platform/base/clock.h"
#include "platform/base/text.h"
#include "platform/sys/runtime_dir.h"

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <fcntl.h>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <sys/file.h>
#include <thread>
#include <unistd.h>

namespace {

// One per name and process.
class MutexCore {
public:
    explicit MutexCore(int fd) : fd_(fd) { }
    ~MutexCore()
    {
        if (fd_ >= 0) ::close(fd_);  // lets go of the file lock and the presence mark too
    }
    MutexCore(const MutexCore&) = delete;
    MutexCore& operator=(const MutexCore&) = delete;

    DWORD Acquire(DWORD milliseconds);
    BOOL Release();

private:
    // A timeout of 0 is up at the first check, which makes Acquire a single try. The test now >=
    // start keeps the unsigned subtraction from wrapping.
    bool TimedOut(std::uint64_t start, DWORD milliseconds) const
    {
        if (milliseconds == INFINITE) return false;
        const std::uint64_t now = plat::Clock().MonotonicMs();
        return now >= start && now - start >= milliseconds;
    }

    const int fd_;  // the lock file, -1 for a mutex without a name
    std::mutex m_;
    std::condition_variable cv_;
    // Stays 0 while busy_ is set but the file lock is still being taken, so Release fails during
    // that stage.
    DWORD owner_ = 0;
    unsigned count_ = 0;
    bool busy_ = false;  // a thread of this process holds the mutex or is taking the file lock
};

DWORD MutexCore::Acquire(DWORD milliseconds)
{
    const DWORD self = GetCurrentThreadId();
    const bool serving = plat::ThreadServesSentMessages();
    const std::uint64_t start = plat::Clock().MonotonicMs();
    std::unique_lock<std::mutex> lock(m_);
    if (busy_ && owner_ == self) {
        ++count_;
        return WAIT_OBJECT_0;
    }
    // First the other threads of this process.
    while (busy_) {
        if (TimedOut(start, milliseconds)) return WAIT_TIMEOUT;
        if (serving) {
            lock.unlock();
            plat::ServeWhileWaiting();
            lock.lock();
            // The mutex may have been released while m_ was open for serving; the notification is
            // then already gone, so the flag is checked before sleeping.
            if (!busy_) break;
        }
        cv_.wait_for(lock, std::chrono::milliseconds(serving || milliseconds != INFINITE ? 1 : 200));
    }
    // Claims the mutex within the process before m_ is dropped. m_ must not be held across flock
    // or the sleeps below, while busy_ keeps the other threads from trying the same descriptor, on
    // which flock would succeed for them too.
    busy_ = true;
    lock.unlock();

    // Then the other processes.
    while (fd_ >= 0) {
        if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) break;
        const int err = errno;
        if (err == EINTR) continue;
        if (err != EWOULDBLOCK) {
            lock.lock();
            busy_ = false;
            cv_.notify_one();
            SetLastError(ERROR_ACCESS_DENIED);
            return WAIT_FAILED;
        }
        if (!serving && milliseconds == INFINITE) {
            // Nothing else to do meanwhile: block in the kernel until the holder lets go.
            int r;
            while ((r = ::flock(fd_, LOCK_EX)) != 0 && errno == EINTR) {
            }
            if (r == 0) break;
            continue;
        }
        if (TimedOut(start, milliseconds)) {
            lock.lock();
            busy_ = false;
            cv_.notify_one();
            return WAIT_TIMEOUT;
        }
        if (serving) plat::ServeWhileWaiting();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    lock.lock();
    owner_ = self;
    count_ = 1;
    return WAIT_OBJECT_0;
}

BOOL MutexCore::Release()
{
    std::lock_guard<std::mutex> lock(m_);
    if (!busy_ || count_ == 0 || owner_ != GetCurrentThreadId()) {
        SetLastError(ERROR_NOT_OWNER);
        return FALSE;
    }
    if (--count_ == 0) {
        owner_ = 0;
        // The file lock goes before busy_ is cleared, all under m_: a thread that took over
        // earlier would succeed in flock on the shared descriptor and then lose the lock to this
        // unlock.
        if (fd_ >= 0) ::flock(fd_, LOCK_UN);
        busy_ = false;
        cv_.notify_one();
    }
    return TRUE;
}

class MutexHandle : public plat::IForeignObject {
public:
    explicit MutexHandle(std::shared_ptr<MutexCore> core) : core_(std::move(core)) { }
    DWORD Wait(DWORD milliseconds) override { return core_->Acquire(milliseconds); }
    MutexCore& Core() { return *core_; }

private:
    std::shared_ptr<MutexCore> core_;
};

std::mutex g_registryLock;
// Weak entries let a core close its file once the last handle is gone; an expired entry stays in
// the map until the same name is created again and overwrites it.
std::map<std::string, std::weak_ptr<MutexCore>>& Registry()
{
    static auto* registry = new std::map<std::string, std::weak_ptr<MutexCore>>;  // outlives exit
    return *registry;
}

// Whether another process has the lock file open as a mutex; marks this one as having it. The
// mark is a shared POSIX record lock, which does not meet the flock of the mutex itself and
// goes with the process.
bool MarkPresence(int fd)
{
    struct flock probe { };
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    probe.l_start = 0;
    probe.l_len = 1;
    // A write probe conflicts with the read mark of another process but not with this process's
    // own locks; F_GETLK sets l_type to F_UNLCK when nothing conflicts.
    const bool others = ::fcntl(fd, F_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
    struct flock mark { };
    mark.l_type = F_RDLCK;
    mark.l_whence = SEEK_SET;
    mark.l_start = 0;
    mark.l_len = 1;
    ::fcntl(fd, F_SETLK, &mark);
    return others;
}

}  // namespace

namespace plat::sys {

std::string NamedMutexLockFile(const char16_t* name)
{
    if (!name || !*name) return {};
    std::string file = plat::Utf16ToUtf8(name);
    for (char& c : file) {
        if (c == '/') c = '_';
    }
    // Counted in UTF-8 bytes: 200 plus the 11 of "mutex-" and ".lock" makes 211, within the 255
    // bytes Linux file systems commonly allow a name.
    if (file.size() > 200) return {};
    const std::string dir = PrivateRuntimeFolder();
    if (dir.empty()) return {};
    return dir + "/mutex-" + file + ".lock";
}

}  // namespace plat::sys

HANDLE CreateMutexW(void*, BOOL initialOwner, const char16_t* name)
{
    std::shared_ptr<MutexCore> core;
    bool existed = false;
    if (!name || !*name) {
        core = std::make_shared<MutexCore>(-1);
    } else {
        const std::string key = plat::Utf16ToUtf8(name);
        if (key.size() > 200) {
            SetLastError(ERROR_FILENAME_EXCED_RANGE);
            return nullptr;
        }
        // Held from the lookup to the insertion, so that two threads creating one name share a
        // core rather than each opening the file.
        std::lock_guard<std::mutex> lock(g_registryLock);
        auto& registry = Registry();
        auto it = registry.find(key);
        if (it != registry.end()) core = it->second.lock();
        if (core) {
            existed = true;
        } else {
            const std::string path = plat::sys::NamedMutexLockFile(name);
            const int fd = path.empty() ? -1 : ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
            if (fd < 0) {
                SetLastError(ERROR_ACCESS_DENIED);
                return nullptr;
            }
            existed = MarkPresence(fd);
            core = std::make_shared<MutexCore>(fd);
            registry[key] = core;
        }
    }
    auto* handleObject = new MutexHandle(core);
    HANDLE h = plat::WrapForeignObject(handleObject);
    if (!h) {
        delete handleObject;
        return nullptr;
    }
    if (initialOwner && !existed) core->Acquire(INFINITE);
    SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return h;
}

BOOL ReleaseMutex(HANDLE mutex)
{
    auto* handle = dynamic_cast<MutexHandle*>(plat::ForeignObjectOf(mutex));
    if (!handle) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return handle->Core().Release();
}
