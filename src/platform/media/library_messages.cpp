/*
 * Sends the log output of ALSA and libav to the debugger. The two installed callbacks and
 * LibraryMessage each format a message into a fixed buffer, which cuts off longer text, and pass
 * it to Emit, which ends the line and converts it to UTF-16.
 */
#include "platform/media/library_messages.h"

#include "platform/base/text.h"
#include "platform/base/debug_output.h"

#include <alsa/asoundlib.h>

extern "C" {
#include <libavutil/log.h>
}

#include <cstdio>
#include <mutex>

namespace plat {
namespace {

void Emit(std::string line)
{
    // The empty check comes first because back() on an empty string is undefined.
    if (line.empty() || line.back() != '\n') line += '\n';
    OutputDebugText(Utf8ToUtf16(line));
}

// ALSA's handler: "ALSA lib file:line:(function) message", as the library would print it.
void AlsaMessage(const char* file, int line, const char* function, int err, const char* format, ...)
{
    char head[256];
    std::snprintf(head, sizeof head, "ALSA lib %s:%d:(%s) ", file ? file : "?", line, function ? function : "?");
    std::va_list args;
    va_start(args, format);
    char text[1024];
    std::vsnprintf(text, sizeof text, format ? format : "", args);
    va_end(args);
    std::string out = std::string(head) + text;
    if (err) out += std::string(": ") + snd_strerror(err);
    Emit(out);
}

// libav's callback: the messages its level lets through, with the context's usual prefix.
void AvMessage(void* context, int level, const char* format, va_list args)
{
    // A custom callback replaces libav's own filter, so the level is tested here. Higher numbers
    // are more detailed: at AV_LOG_INFO (32), a debug message (48) is dropped.
    if (level > av_log_get_level()) return;
    char line[1024];
    int printPrefix = 1;
    av_log_format_line2(context, level, format, args, line, sizeof line, &printPrefix);
    Emit(line);
}

}  // namespace

void RouteMediaLibraryMessages()
{
    // Concurrent first callers wait until both handlers are installed, so none goes on without
    // them.
    static std::once_flag once;
    std::call_once(once, [] {
        snd_lib_error_set_handler(&AlsaMessage);
        av_log_set_callback(&AvMessage);
    });
}

void LibraryMessage(const std::string& prefix, const char* format, va_list args)
{
    char text[1024];
    std::vsnprintf(text, sizeof text, format ? format : "", args);
    Emit(prefix + text);
}

}  // namespace plat
