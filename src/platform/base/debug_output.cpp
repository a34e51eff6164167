/*
 * Hands each text to the hook as UTF-16, then, if enabled, writes it to standard error as UTF-8.
 * One mutex spans both, so texts from several threads go out one at a time.
 */
#include "platform/base/debug_output.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace plat {
namespace {
std::mutex g_mutex;
DebugOutputHook g_hook = nullptr;
void* g_user = nullptr;

std::string ToUtf8(std::u16string_view s)
{
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        std::uint32_t c = s[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] < 0xE000) {
            // The pair D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
            c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c < 0xE000) {
            // A surrogate without its partner has no UTF-8 form; the unit after it is still
            // converted on its own.
            c = 0xFFFD;
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}
}  // namespace

void OutputDebugText(std::u16string_view text)
{
    // Looked up once, on the first call; an empty value also counts as set.
    static const bool toStderr = std::getenv("ORMA_DEBUG_OUTPUT") != nullptr;
    std::lock_guard<std::mutex> lk(g_mutex);
    if (g_hook) g_hook(text, g_user);
    if (toStderr) {
        const std::string s = ToUtf8(text);
        std::fwrite(s.data(), 1, s.size(), stderr);
    }
}

void SetDebugOutputHook(DebugOutputHook hook, void* user)
{
    // Waits for a hook call in progress on another thread, so the old hook and its user data are
    // out of use on return.
    std::lock_guard<std::mutex> lk(g_mutex);
    g_hook = hook;
    g_user = user;
}

}  // namespace plat
