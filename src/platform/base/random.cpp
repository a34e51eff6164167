/*
 * Keeps one rand sequence for the whole process behind a mutex, and separately fills buffers from
 * getrandom.
 */
#include "platform/base/random.h"

#include <sys/random.h>

#include <cerrno>
#include <mutex>

namespace plat {

namespace {

std::mutex g_randMutex;
MsvcRand g_rand(1);

}  // namespace

int Rand()
{
    std::lock_guard<std::mutex> lock(g_randMutex);
    return g_rand.Next();
}

void SRand(std::uint32_t seed)
{
    std::lock_guard<std::mutex> lock(g_randMutex);
    g_rand.Seed(seed);
}

bool SystemRandomBytes(void* data, std::size_t length)
{
    auto* bytes = static_cast<unsigned char*>(data);
    std::size_t have = 0;
    while (have < length) {
        const ssize_t got = getrandom(bytes + have, length - have, 0);
        if (got < 0) {
            // A signal interrupted the call before it gave bytes, so it is simply repeated.
            if (errno == EINTR) continue;
            return false;
        }
        // getrandom may give fewer bytes than asked for; the loop fetches the rest.
        have += static_cast<std::size_t>(got);
    }
    return true;
}

}  // namespace plat
