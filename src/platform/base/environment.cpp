#include "platform/base/environment.h"

#include <cstring>

extern char** environ;

namespace plat {
namespace {

// The member's entries ("NAME=value"), null-terminated; null until kept. Never freed: a child
// after fork reads it.
char** g_member = nullptr;

// The length of an entry's name (up to its '='). No library call: a child between fork and exec
// runs it.
std::size_t NameLength(const char* entry)
{
    std::size_t n = 0;
    while (entry[n] && entry[n] != '=') ++n;
    return n;
}

// The member's entry of the variable `entry` sets, null when the member had none.
char* MemberEntryOf(const char* entry)
{
    const std::size_t length = NameLength(entry);
    for (char** m = g_member; *m; ++m) {
        std::size_t k = 0;
        while (k < length && (*m)[k] == entry[k]) ++k;
        if (k == length && (*m)[k] == '=') return *m;
    }
    return nullptr;
}

}  // namespace

void KeepMemberEnvironment()
{
    if (g_member) return;
    std::size_t count = 0;
    for (char** e = environ; e && *e; ++e) ++count;
    g_member = new char*[count + 1];
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t size = std::strlen(environ[i]) + 1;
        g_member[i] = new char[size];
        std::memcpy(g_member[i], environ[i], size);
    }
    g_member[count] = nullptr;
}

std::vector<std::string> MemberEnvironment()
{
    std::vector<std::string> out;
    for (char** e = environ; e && *e; ++e) {
        if (!g_member) {
            out.emplace_back(*e);
        } else if (const char* kept = MemberEntryOf(*e)) {
            out.emplace_back(kept);
        }
    }
    return out;
}

void UseMemberEnvironmentInChild()
{
    if (!g_member || !environ) return;
    char** out = environ;
    for (char** e = environ; *e; ++e) {
        if (char* kept = MemberEntryOf(*e)) *out++ = kept;
    }
    *out = nullptr;
}

}  // namespace plat
