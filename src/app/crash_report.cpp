/*
 * Holds the report as fixed arrays of atomic bytes, so that one thread can write while another
 * reads without a lock. Every text ends up in Store, which cuts it to the field and terminates it.
 * BuildReportLine joins the fields into a caller's buffer, after refreshing the running time in
 * field 9, and BuildReportText wraps that for callers wanting UTF-16.
 */
#include "app/crash_report.h"

#include "platform/base/clock.h"
#include "platform/base/text.h"
#include "platform/sys/crash_handler.h"

#include <unistd.h>

namespace {

// Indexed by field number. The setters ignore empty text, so these values stay until a real one
// arrives.
constexpr const char* kInitial[CrashReportInfo::kFieldCount] = {
    "999",
    "tolve001.exe",
    "999",
    "999",
    "",
    "999",
    "999",
    "999",
    "",
    "999",
    "0",
    kCrashUploadAddress,
    kCrashTestAddress,
};

// The longest prefix of `length` bytes that ends on a character boundary.
std::size_t Utf8Cut(const char* s, std::size_t length, std::size_t limit)
{
    if (length <= limit) return length;
    // Steps back while the first byte cut off is a continuation byte (10xxxxxx). With "a" followed
    // by the bytes E4 BD A0 and a limit of 3, n goes 3, 2, 1 and only "a" is kept.
    std::size_t n = limit;
    while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
    return n;
}

}  // namespace

CrashReportInfo::CrashReportInfo() : m_startTick(GetTickCount())
{
    for (int i = 0; i < kFieldCount; ++i) {
        // Clears the last byte too. Store puts nothing but a terminator there, so every reader
        // finds an end.
        for (auto& c : m_fields[i]) c.store('\0', std::memory_order_relaxed);
        Store(i, kInitial[i], plat::sys::SafeLength(kInitial[i]));
    }
}

void CrashReportInfo::Store(int index, const char* utf8, std::size_t length)
{
    if (index < 0 || index >= kFieldCount) return;
    // n is at most 511, so the terminator still falls inside the 512 bytes.
    const std::size_t n = Utf8Cut(utf8, length, kFieldBytes - 1);
    std::atomic<char>* field = m_fields[index];
    // The terminator after the new text goes in first, the last byte is never written: a reader
    // meanwhile sees a mixture of the two texts at worst, and always an end.
    field[n].store('\0', std::memory_order_relaxed);
    for (std::size_t i = 0; i < n; ++i) field[i].store(utf8[i], std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_release);
}

void CrashReportInfo::SetProcessId()
{
    char text[24];
    std::size_t pos = 0;
    text[0] = '\0';
    plat::sys::SafeAppendInt(text, sizeof text, &pos, static_cast<std::int64_t>(::getpid()));
    Store(0, text, pos);
}

void CrashReportInfo::SetField(int index, std::u16string_view text)
{
    if (text.empty()) return;
    // This conversion allocates, so the crash filter must use SetFieldRaw instead.
    const std::string utf8 = plat::Utf16ToUtf8(text);
    Store(index, utf8.data(), utf8.size());
}

void CrashReportInfo::SetFieldRaw(int index, const char* utf8)
{
    if (!utf8 || !*utf8) return;
    Store(index, utf8, plat::sys::SafeLength(utf8));
}

std::string CrashReportInfo::Field(int index) const
{
    std::string out;
    if (index < 0 || index >= kFieldCount) return out;
    for (std::size_t i = 0; i + 1 < kFieldBytes; ++i) {
        const char c = m_fields[index][i].load(std::memory_order_relaxed);
        if (c == '\0') break;
        out.push_back(c);
    }
    return out;
}

std::size_t CrashReportInfo::BuildReportLine(char* out, std::size_t capacity)
{
    if (!out || capacity == 0) return 0;
    const DWORD end = GetTickCount();
    m_endTick.store(end);
    // Unsigned subtraction survives a wrap: start 0xFFFFFFF0 and end 0x0001D4B0 differ by 120000
    // ms, which gives 2 minutes.
    const DWORD minutes = (end - m_startTick.load()) / 60000u;
    char text[16];
    std::size_t len = 0;
    text[0] = '\0';
    plat::sys::SafeAppendInt(text, sizeof text, &len, minutes);
    // Stored before the loop so that the line carries the new value; the record keeps it as well.
    Store(9, text, len);

    std::size_t pos = 0;
    out[0] = '\0';
    for (int i = 0; i < kFieldCount; ++i) {
        for (std::size_t k = 0; k + 1 < kFieldBytes && pos + 1 < capacity; ++k) {
            const char c = m_fields[i][k].load(std::memory_order_relaxed);
            if (c == '\0') break;
            out[pos++] = c;
        }
        // The copy loop writes no terminator, so one is set before SafeAppend extends the text. An
        // empty field leaves just its ";", so the field count stays the same.
        out[pos < capacity ? pos : capacity - 1] = '\0';
        plat::sys::SafeAppend(out, capacity, &pos, ";");
    }
    plat::sys::SafeAppend(out, capacity, &pos, "end");
    return pos;
}

std::u16string CrashReportInfo::BuildReportText()
{
    // One buffer per thread keeps 6672 bytes off the stack and lets threads build the text at the
    // same time.
    static thread_local char line[kLineBytes];
    const std::size_t n = BuildReportLine(line, sizeof line);
    return plat::Utf8ToUtf16(std::string_view(line, n));
}

CrashReportInfo& GetCrashReportInfo()
{
    static CrashReportInfo info;
    return info;
}
