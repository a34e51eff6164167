/*
 * Cuts the name into a zero-filled buffer, because pthread_setname_np rejects longer names with
 * ERANGE.
 */
#include "platform/base/thread_name.h"

#include <pthread.h>

#include <cstring>

namespace plat {

void SetCurrentThreadName(const char* name)
{
    if (name == nullptr) return;
    char cut[16] = {};
    std::strncpy(cut, name, sizeof(cut) - 1);
    pthread_setname_np(pthread_self(), cut);
}

}  // namespace plat
