#include "platform/base/random.h"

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

}  // namespace plat
