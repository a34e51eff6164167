/*
 * Writes a minidump of the running process to an open descriptor, working from static buffers.
 * WriteMinidump reads /proc/self/maps into g_maps, parses it into g_mappings and gathers the
 * mapped files into g_modules; these tables decide which stack and code bytes are kept and fill
 * the module list. An Output appends the records and counts the offset that the location
 * descriptors store. The stream directory goes out first as zeros and is filled in at the end.
 * PrepareMinidumpWriter belongs before any crash, or the processor count stays 1. The tables are
 * shared without a lock, so two dumps must not overlap in time.
 */
#include "platform/sys/minidump_writer.h"

#include "platform/base/clock.h"
#include "platform/sys/minidump_format.h"

#include <cerrno>
#include <cpuid.h>
#include <cstring>
#include <fcntl.h>
#include <sys/syscall.h>
#include <sys/utsname.h>
#include <unistd.h>

namespace plat::sys {

namespace md = minidump;

namespace {

// Everything below lives in static storage: a crash may come when the heap is broken.
constexpr std::size_t kMapsCapacity = 1 << 20;
// Lines past this limit are not parsed, though their text still reaches the dump in the maps
// stream.
constexpr std::size_t kMaxMappings = 4096;
constexpr std::size_t kMaxModules = 1024;
// Keeps the file small and the size well within the 32-bit dataSize field.
constexpr std::uint64_t kMaxStackBytes = 512 * 1024;
constexpr std::uint64_t kCodeBytesAround = 256;

// Must stay unchanged until the dump is finished: the paths in g_mappings and g_modules point into
// it.
char g_maps[kMapsCapacity];
std::size_t g_mapsLength = 0;

struct Mapping {
    std::uint64_t start;
    std::uint64_t end;
    std::uint64_t offset;
    bool readable;
    const char* path;  // into g_maps, not terminated
    std::size_t pathLength;
};
Mapping g_mappings[kMaxMappings];
std::size_t g_mappingCount = 0;

// A file's address span, from its first mapping to the highest end seen. nameRva stays 0 until
// WriteMinidump has written the name, which must happen before the module list refers to it.
struct ModuleSpan {
    std::uint64_t start;
    std::uint64_t end;
    const char* path;
    std::size_t pathLength;
    std::uint32_t nameRva;
};
ModuleSpan g_modules[kMaxModules];
std::size_t g_moduleCount = 0;

char16_t g_wide[4096 + 2];
// One page, the largest chunk WriteMemory can ask to have replaced by zeros.
std::uint8_t g_zeros[4096];
int g_processorCount = 1;

// Appends to the file and keeps count of the offset.
class Output {
public:
    // Counting starts at 0 without asking the descriptor, so `fd` has to stand at the start of the
    // file, or the stored offsets would not match.
    explicit Output(int fd) : fd_(fd) { }
    std::uint32_t Position() const { return static_cast<std::uint32_t>(pos_); }
    bool Ok() const { return ok_; }

    // Loops because write may take only part of the data. After a failure ok_ stays false and
    // later calls do nothing, so a caller can append many records and test Ok() once at the end.
    void Write(const void* data, std::size_t size)
    {
        const char* p = static_cast<const char*>(data);
        while (ok_ && size > 0) {
            const ssize_t n = ::write(fd_, p, size);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                ok_ = false;
                return;
            }
            p += n;
            size -= static_cast<std::size_t>(n);
            pos_ += static_cast<std::uint64_t>(n);
        }
        if (pos_ > 0xFFFFFFFFull) ok_ = false;  // offsets of the format are 32-bit
    }

    // Memory of the process; pages that cannot be read are written as zeros, so the range keeps
    // its size and the offsets after it hold.
    void WriteMemory(std::uint64_t address, std::uint64_t size)
    {
        while (ok_ && size > 0) {
            // Chunks stop at page boundaries, so one unreadable page costs only its own bytes. For
            // address 0x1F80 and size 0x100, the first chunk is 0x80 bytes up to 0x2000 and the
            // second is the other 0x80.
            const std::uint64_t pageEnd = (address | 4095) + 1;
            std::size_t chunk = static_cast<std::size_t>(pageEnd - address < size ? pageEnd - address : size);
            // The system call itself: memory of any kind is copied as it is (a sanitizer's
            // write would check it against its own bookkeeping first).
            const ssize_t n = ::syscall(SYS_write, fd_, reinterpret_cast<const void*>(address), chunk);
            if (n < 0 && errno == EINTR) continue;
            // The kernel reports an unreadable source page as EFAULT instead of raising a signal,
            // so probing bad memory this way does not fault again inside the crash handling.
            if (n < 0 && errno == EFAULT) {
                Write(g_zeros, chunk);
            } else if (n <= 0) {
                ok_ = false;
                return;
            } else {
                // A short write advances by what was really taken; the next turn retries the rest
                // of the page.
                chunk = static_cast<std::size_t>(n);
                pos_ += chunk;
            }
            address += chunk;
            size -= chunk;
        }
    }

    void Align4()
    {
        static const std::uint8_t pad[4] = {};
        // At position 1234 the remainder is 2, so two zero bytes move it to 1236.
        if (pos_ % 4) Write(pad, 4 - pos_ % 4);
    }

    // Patches bytes already written. pwrite leaves the file position alone and pos_ is not
    // touched, so appending can go on afterwards; the descriptor must be seekable.
    bool WriteAt(std::uint64_t offset, const void* data, std::size_t size)
    {
        const char* p = static_cast<const char*>(data);
        while (size > 0) {
            const ssize_t n = ::pwrite(fd_, p, size, static_cast<off_t>(offset));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            p += n;
            offset += static_cast<std::uint64_t>(n);
            size -= static_cast<std::size_t>(n);
        }
        return true;
    }

private:
    int fd_;
    std::uint64_t pos_ = 0;
    bool ok_ = true;
};

// Reports no error: if the maps cannot be opened the length stays 0, and the dump goes on without
// modules, stack or code bytes. The kernel hands the text over in pieces, hence the read loop.
void ReadMaps()
{
    g_mapsLength = 0;
    const int fd = ::open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    for (;;) {
        const ssize_t n = ::read(fd, g_maps + g_mapsLength, kMapsCapacity - g_mapsLength);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        g_mapsLength += static_cast<std::size_t>(n);
        if (g_mapsLength == kMapsCapacity) break;
    }
    ::close(fd);
    // A text that did not fit ends at its last whole line.
    if (g_mapsLength == kMapsCapacity) {
        while (g_mapsLength > 0 && g_maps[g_mapsLength - 1] != '\n') --g_mapsLength;
    }
}

// Moves `p` past the digits and stops at the first other character. "7f00-" gives 0x7F00 with `p`
// on the dash; no digits at all gives 0 with `p` unmoved.
std::uint64_t ParseHex(const char*& p, const char* end)
{
    std::uint64_t v = 0;
    while (p < end) {
        const char c = *p;
        int d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else
            break;
        v = (v << 4) | static_cast<std::uint64_t>(d);
        ++p;
    }
    return v;
}

void SkipField(const char*& p, const char* end)
{
    while (p < end && *p != ' ') ++p;
    while (p < end && *p == ' ') ++p;
}

// "start-end perms offset dev inode   path"
void ParseMaps()
{
    g_mappingCount = 0;
    const char* p = g_maps;
    const char* const end = g_maps + g_mapsLength;
    while (p < end && g_mappingCount < kMaxMappings) {
        // The fields are parsed against this line's end, so a short line cannot pull in text from
        // the next one. "1000-3000 r-xp 00000200 08:01 42   /a b" gives start 0x1000, end 0x3000,
        // readable, offset 0x200 and path "/a b".
        const char* lineEnd = p;
        while (lineEnd < end && *lineEnd != '\n') ++lineEnd;
        Mapping m{};
        m.start = ParseHex(p, lineEnd);
        if (p < lineEnd && *p == '-') ++p;
        m.end = ParseHex(p, lineEnd);
        while (p < lineEnd && *p == ' ') ++p;
        m.readable = p < lineEnd && *p == 'r';
        SkipField(p, lineEnd);
        m.offset = ParseHex(p, lineEnd);
        SkipField(p, lineEnd);
        SkipField(p, lineEnd);  // device
        SkipField(p, lineEnd);  // inode
        // The path is everything up to the line end, since file names may contain blanks. An
        // anonymous mapping ends up with length 0.
        m.path = p;
        m.pathLength = static_cast<std::size_t>(lineEnd - p);
        // An empty or reversed range is dropped, so later code can rely on end being greater than
        // start.
        if (m.end > m.start) g_mappings[g_mappingCount++] = m;
        p = lineEnd < end ? lineEnd + 1 : end;
    }
}

bool SamePath(const char* a, std::size_t al, const char* b, std::size_t bl)
{
    return al == bl && std::memcmp(a, b, al) == 0;
}

// A module is a file mapped from its start (offset 0) together with the later mappings of the
// same file.
void CollectModules()
{
    g_moduleCount = 0;
    for (std::size_t i = 0; i < g_mappingCount; ++i) {
        const Mapping& m = g_mappings[i];
        // Leaves out anonymous memory and bracketed names such as [stack] and [heap].
        if (m.pathLength == 0 || m.path[0] != '/') continue;
        bool extended = false;
        // Searches from the newest module back, because the mappings of one file usually follow
        // each other. With /lib/a at 0x1000-0x2000 (offset 0) and again at 0x2000-0x5000, the
        // second only moves the end, giving one module 0x1000-0x5000.
        for (std::size_t k = g_moduleCount; k-- > 0;) {
            if (SamePath(g_modules[k].path, g_modules[k].pathLength, m.path, m.pathLength)) {
                if (m.end > g_modules[k].end) g_modules[k].end = m.end;
                extended = true;
                break;
            }
        }
        // A file seen first at another offset starts no module; a later mapping of it at offset 0
        // still can.
        if (!extended && m.offset == 0 && g_moduleCount < kMaxModules)
            g_modules[g_moduleCount++] = ModuleSpan{m.start, m.end, m.path, m.pathLength, 0};
    }
}

// The end address is exclusive. The result points into g_mappings and holds until the next
// ParseMaps; null means unmapped or not readable.
const Mapping* ReadableMappingOf(std::uint64_t address)
{
    for (std::size_t i = 0; i < g_mappingCount; ++i) {
        if (address >= g_mappings[i].start && address < g_mappings[i].end && g_mappings[i].readable)
            return &g_mappings[i];
    }
    return nullptr;
}

// UTF-8 to UTF-16; ill-formed bytes become U+FFFD. Returns the number of code units.
std::size_t Widen(const char* s, std::size_t n, char16_t* out, std::size_t capacity)
{
    std::size_t o = 0;
    std::size_t i = 0;
    // Asks for two free units on every turn, as a character may need a surrogate pair. Longer
    // input is cut off between characters.
    while (i < n && o + 2 <= capacity) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        std::uint32_t cp = 0xFFFD;
        std::size_t len = 1;
        if (c < 0x80) {
            cp = c;
        } else {
            // The lead byte sets the length: C3 asks for 2 bytes, E2 for 3, F0 for 4. A stray
            // continuation byte such as 80 gives 0 and is replaced.
            const std::size_t need = (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
            if (need && i + need <= n) {
                std::uint32_t v = need == 2 ? (c & 0x1F) : need == 3 ? (c & 0x0F) : (c & 0x07);
                bool good = true;
                for (std::size_t k = 1; k < need; ++k) {
                    const unsigned char cc = static_cast<unsigned char>(s[i + k]);
                    if ((cc & 0xC0) != 0x80) good = false;
                    v = (v << 6) | (cc & 0x3F);
                }
                // Surrogate values and anything above U+10FFFF are refused. On refusal `len` stays
                // 1, so decoding resumes at the very next byte.
                if (good && v <= 0x10FFFF && !(v >= 0xD800 && v <= 0xDFFF)) {
                    cp = v;
                    len = need;
                }
            }
        }
        // U+1F600 less 0x10000 is 0xF600; its upper bits 0x3D give D83D and its lower ten bits
        // 0x200 give DE00.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out[o++] = static_cast<char16_t>(0xD800 + (cp >> 10));
            out[o++] = static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        } else {
            out[o++] = static_cast<char16_t>(cp);
        }
        i += len;
    }
    return o;
}

// A length-prefixed UTF-16 string with its terminator; returns its offset.
std::uint32_t WriteString(Output& out, const char* s, std::size_t n)
{
    out.Align4();
    const std::uint32_t rva = out.Position();
    // One unit of g_wide is held back for the terminator.
    const std::size_t units = Widen(s, n, g_wide, sizeof g_wide / sizeof g_wide[0] - 1);
    // The prefix counts bytes without the terminator: "/a" gets the prefix 4, followed by 6 bytes.
    const std::uint32_t bytes = static_cast<std::uint32_t>(units * 2);
    out.Write(&bytes, 4);
    g_wide[units] = 0;
    out.Write(g_wide, units * 2 + 2);
    return rva;
}

std::size_t Length(const char* s)
{
    std::size_t n = 0;
    while (s[n]) ++n;
    return n;
}

// Reads one number and steps over a following dot, so repeated calls walk the release text:
// "6.8.0-45" gives 6, 8 and 0. A missing part gives 0.
std::uint32_t ParseVersionPart(const char*& p)
{
    std::uint32_t v = 0;
    while (*p >= '0' && *p <= '9') v = v * 10 + static_cast<std::uint32_t>(*p++ - '0');
    if (*p == '.') ++p;
    return v;
}

md::LocationDescriptor WriteSystemInfo(Output& out)
{
    md::SystemInfo info{};
    info.processorArchitecture = md::kArchitectureAmd64;
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (__get_cpuid(0, &a, &b, &c, &d)) {
        // The twelve characters of the vendor text lie in EBX, EDX, ECX, in that order.
        info.vendorId[0] = b;
        info.vendorId[1] = d;
        info.vendorId[2] = c;
    }
    if (__get_cpuid(1, &a, &b, &c, &d)) {
        info.versionInformation = a;
        info.featureInformation = d;
        // The extended family counts only when the base family is 15, and the extended model
        // supplies the high four bits. Signature 0x000906EA gives family 6, model 0x9E and
        // stepping 0xA, so processorRevision becomes 0x9E0A.
        unsigned family = (a >> 8) & 0xF;
        unsigned model = (a >> 4) & 0xF;
        if (family == 0xF) family += (a >> 20) & 0xFF;
        if (family >= 6) model |= ((a >> 16) & 0xF) << 4;
        info.processorLevel = static_cast<std::uint16_t>(family);
        info.processorRevision = static_cast<std::uint16_t>((model << 8) | (a & 0xF));
    }
    if (__get_cpuid(0x80000001, &a, &b, &c, &d)) info.amdExtendedCpuFeatures = d;
    // The field is one byte; without the cap, 256 processors would be recorded as 0.
    info.numberOfProcessors = static_cast<std::uint8_t>(g_processorCount > 255 ? 255 : g_processorCount);
    info.productType = 1;
    info.platformId = md::kPlatformLinux;

    struct utsname uts { };
    const bool haveUts = ::uname(&uts) == 0;
    if (haveUts) {
        const char* p = uts.release;
        info.majorVersion = ParseVersionPart(p);
        info.minorVersion = ParseVersionPart(p);
        info.buildNumber = ParseVersionPart(p);
    }
    out.Align4();
    const std::uint32_t rva = out.Position();
    // Written now to claim its place ahead of the text. csdVersionRva is known only after
    // WriteString, so the whole record is written over this one below.
    out.Write(&info, sizeof info);
    // The service-pack text of the format carries the kernel's full identification.
    char csd[sizeof uts.sysname + sizeof uts.release + sizeof uts.version + sizeof uts.machine + 4];
    std::size_t n = 0;
    if (haveUts) {
        for (const char* part : {uts.sysname, uts.release, uts.version, uts.machine}) {
            const std::size_t len = Length(part);
            std::memcpy(csd + n, part, len);
            n += len;
            csd[n++] = ' ';
        }
        // Drops the blank after the last part. The four spare bytes of `csd` hold one blank for
        // each part.
        --n;
    }
    info.csdVersionRva = WriteString(out, csd, n);
    out.WriteAt(rva, &info, sizeof info);
    return md::LocationDescriptor{sizeof info, rva};
}

void FillContext(const ucontext_t* uc, md::ContextAmd64& ctx)
{
    std::memset(&ctx, 0, sizeof ctx);
    ctx.contextFlags = md::kContextFull;
    // Without a context the registers stay zero, but the record is still written, since the thread
    // and exception entries refer to it.
    if (!uc) return;
    const greg_t* g = uc->uc_mcontext.gregs;
    ctx.rax = static_cast<std::uint64_t>(g[REG_RAX]);
    ctx.rcx = static_cast<std::uint64_t>(g[REG_RCX]);
    ctx.rdx = static_cast<std::uint64_t>(g[REG_RDX]);
    ctx.rbx = static_cast<std::uint64_t>(g[REG_RBX]);
    ctx.rsp = static_cast<std::uint64_t>(g[REG_RSP]);
    ctx.rbp = static_cast<std::uint64_t>(g[REG_RBP]);
    ctx.rsi = static_cast<std::uint64_t>(g[REG_RSI]);
    ctx.rdi = static_cast<std::uint64_t>(g[REG_RDI]);
    ctx.r8 = static_cast<std::uint64_t>(g[REG_R8]);
    ctx.r9 = static_cast<std::uint64_t>(g[REG_R9]);
    ctx.r10 = static_cast<std::uint64_t>(g[REG_R10]);
    ctx.r11 = static_cast<std::uint64_t>(g[REG_R11]);
    ctx.r12 = static_cast<std::uint64_t>(g[REG_R12]);
    ctx.r13 = static_cast<std::uint64_t>(g[REG_R13]);
    ctx.r14 = static_cast<std::uint64_t>(g[REG_R14]);
    ctx.r15 = static_cast<std::uint64_t>(g[REG_R15]);
    ctx.rip = static_cast<std::uint64_t>(g[REG_RIP]);
    ctx.eFlags = static_cast<std::uint32_t>(g[REG_EFL]);
    // One 64-bit slot packs the selectors in 16-bit pieces: CS lowest, then GS, then FS.
    const auto segs = static_cast<std::uint64_t>(g[REG_CSGSFS]);
    ctx.segCs = static_cast<std::uint16_t>(segs & 0xFFFF);
    ctx.segGs = static_cast<std::uint16_t>((segs >> 16) & 0xFFFF);
    ctx.segFs = static_cast<std::uint16_t>((segs >> 32) & 0xFFFF);
    // The kernel's floating-point area is the same 512-byte image and is copied whole; MXCSR is
    // also repeated in its own field.
    if (uc->uc_mcontext.fpregs) {
        static_assert(sizeof(*uc->uc_mcontext.fpregs) == sizeof ctx.fltSave);
        std::memcpy(ctx.fltSave, uc->uc_mcontext.fpregs, sizeof ctx.fltSave);
        ctx.mxCsr = uc->uc_mcontext.fpregs->mxcsr;
    }
}

// The part of the faulting thread's stack worth keeping: from just below the stack pointer (the
// red zone included) up to the top of its mapping, at most kMaxStackBytes.
bool StackRange(std::uint64_t sp, std::uint64_t& start, std::uint64_t& size)
{
    // The x86-64 System V ABI lets code use 128 bytes below the stack pointer. For sp 0x7008 this
    // gives 0x6F88, rounded down to 0x6F80.
    const std::uint64_t low = (sp - 128) & ~std::uint64_t{15};
    const Mapping* m = ReadableMappingOf(sp);
    if (!m) {
        // An overflow leaves the pointer in the guard page: keep the stack above it.
        for (std::size_t i = 0; i < g_mappingCount; ++i) {
            // The maps text runs in address order, so the first hit is the nearest readable
            // mapping above. The 64 KiB limit keeps a wild pointer from picking up unrelated
            // memory.
            if (g_mappings[i].start > sp && g_mappings[i].start - sp <= 65536 && g_mappings[i].readable) {
                m = &g_mappings[i];
                break;
            }
        }
        if (!m) return false;
    }
    // Keeps the range inside the mapping. In the guard page case `low` lies below it, so the copy
    // begins at the mapping's first byte.
    start = low < m->start ? m->start : low;
    const std::uint64_t top = m->end;
    size = top - start > kMaxStackBytes ? kMaxStackBytes : top - start;
    return size > 0;
}

}  // namespace

void PrepareMinidumpWriter()
{
    const long n = ::sysconf(_SC_NPROCESSORS_ONLN);
    g_processorCount = n > 0 ? static_cast<int>(n) : 1;
}

// The order matters: the tables must be built before anything looks up a mapping, and each
// record's position is taken before its bytes are written. True means that every append and the
// final patches succeeded. The descriptor is left open for the caller.
bool WriteMinidump(int fd, const CrashContext& crash)
{
    Output out(fd);
    ReadMaps();
    ParseMaps();
    CollectModules();

    constexpr std::uint32_t kStreams = 7;
    md::Header header{};
    header.signature = md::kSignature;
    header.version = md::kVersion;
    header.numberOfStreams = kStreams;
    header.streamDirectoryRva = sizeof header;
    header.timeDateStamp = static_cast<std::uint32_t>(plat::Clock().WallMs() / 1000);
    md::Directory dir[kStreams] = {};
    out.Write(&header, sizeof header);
    // Reserves room for the directory, as the locations are not known yet. The header takes 32
    // bytes and seven entries take 84, so the first stream starts at offset 116.
    out.Write(dir, sizeof dir);

    dir[0].streamType = md::kSystemInfoStream;
    dir[0].location = WriteSystemInfo(out);

    // The faulting thread: context and stack.
    md::ContextAmd64 ctx;
    FillContext(crash.context, ctx);
    out.Align4();
    // One copy of the registers serves both the thread entry and the exception stream.
    const md::LocationDescriptor contextLocation{sizeof ctx, out.Position()};
    out.Write(&ctx, sizeof ctx);

    md::MemoryDescriptor ranges[2] = {};
    std::uint32_t rangeCount = 0;
    std::uint64_t stackStart = 0;
    std::uint64_t stackSize = 0;
    md::MemoryDescriptor stack{};
    if (StackRange(ctx.rsp, stackStart, stackSize)) {
        out.Align4();
        stack = md::MemoryDescriptor{stackStart, {static_cast<std::uint32_t>(stackSize), out.Position()}};
        out.WriteMemory(stackStart, stackSize);
        ranges[rangeCount++] = stack;
    }
    // The code around the faulting instruction, within its mapping.
    if (const Mapping* code = ReadableMappingOf(ctx.rip)) {
        // Comparing distances avoids wrap-around near the ends of the address space. With rip
        // 0x1010 in a mapping 0x1000-0x9000, the range is 0x1000 to 0x1110.
        std::uint64_t from = ctx.rip - code->start > kCodeBytesAround ? ctx.rip - kCodeBytesAround : code->start;
        std::uint64_t to = code->end - ctx.rip > kCodeBytesAround ? ctx.rip + kCodeBytesAround : code->end;
        // Both ranges are half-open, so touching is no overlap. Code that overlaps the saved stack
        // gets no second entry, which keeps the listed ranges disjoint.
        const bool insideStack = stackSize && from < stackStart + stackSize && to > stackStart;
        if (!insideStack) {
            out.Align4();
            ranges[rangeCount++] = md::MemoryDescriptor{from, {static_cast<std::uint32_t>(to - from), out.Position()}};
            out.WriteMemory(from, to - from);
        }
    }

    md::Thread thread{};
    thread.threadId = static_cast<std::uint32_t>(crash.threadId);
    thread.stack = stack;
    thread.threadContext = contextLocation;
    out.Align4();
    dir[1].streamType = md::kThreadListStream;
    // The list is a 4-byte count followed by its records, here 4 + 48 = 52 bytes. The module and
    // memory lists are sized the same way.
    dir[1].location = md::LocationDescriptor{4 + sizeof thread, out.Position()};
    const std::uint32_t one = 1;
    out.Write(&one, 4);
    out.Write(&thread, sizeof thread);

    // Modules: their names first, then the list that points at them.
    for (std::size_t i = 0; i < g_moduleCount; ++i)
        g_modules[i].nameRva = WriteString(out, g_modules[i].path, g_modules[i].pathLength);
    out.Align4();
    const std::uint32_t moduleCount = static_cast<std::uint32_t>(g_moduleCount);
    dir[2].streamType = md::kModuleListStream;
    dir[2].location =
        md::LocationDescriptor{static_cast<std::uint32_t>(4 + moduleCount * sizeof(md::Module)), out.Position()};
    out.Write(&moduleCount, 4);
    for (std::size_t i = 0; i < g_moduleCount; ++i) {
        md::Module module{};
        module.baseOfImage = g_modules[i].start;
        const std::uint64_t span = g_modules[i].end - g_modules[i].start;
        // Caps the span, because a plain cast would keep only its low 32 bits.
        module.sizeOfImage = static_cast<std::uint32_t>(span > 0xFFFFFFFFull ? 0xFFFFFFFFull : span);
        module.moduleNameRva = g_modules[i].nameRva;
        out.Write(&module, sizeof module);
    }

    out.Align4();
    dir[3].streamType = md::kMemoryListStream;
    dir[3].location = md::LocationDescriptor{4 + rangeCount * static_cast<std::uint32_t>(sizeof(md::MemoryDescriptor)),
                                             out.Position()};
    out.Write(&rangeCount, 4);
    // Only descriptors go out here; the bytes they describe were written earlier. The stack's
    // descriptor is also in the thread entry, and both point at the same copy.
    out.Write(ranges, rangeCount * sizeof(md::MemoryDescriptor));

    md::ExceptionStream exception{};
    exception.threadId = static_cast<std::uint32_t>(crash.threadId);
    exception.exceptionRecord.exceptionCode = static_cast<std::uint32_t>(crash.signal);
    if (crash.info) {
        exception.exceptionRecord.exceptionFlags = static_cast<std::uint32_t>(crash.info->si_code);
        // Only a signal the kernel raised for a fault carries an address; a sent one (abort)
        // carries the sender there.
        if (crash.info->si_code > 0)
            exception.exceptionRecord.exceptionAddress =
                static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(crash.info->si_addr));
    }
    exception.threadContext = contextLocation;
    out.Align4();
    dir[4].streamType = md::kExceptionStream;
    dir[4].location = md::LocationDescriptor{sizeof exception, out.Position()};
    out.Write(&exception, sizeof exception);

    out.Align4();
    dir[5].streamType = md::kLinuxMapsStream;
    dir[5].location = md::LocationDescriptor{static_cast<std::uint32_t>(g_mapsLength), out.Position()};
    // The raw text goes out as it was read, including lines the parser dropped or had no room for.
    out.Write(g_maps, g_mapsLength);

    // The process id, which the thread list cannot carry.
    md::MiscInfo misc{};
    misc.sizeOfInfo = sizeof misc;
    misc.flags1 = md::kMiscProcessId;
    misc.processId = static_cast<std::uint32_t>(::getpid());
    out.Align4();
    dir[6].streamType = md::kMiscInfoStream;
    dir[6].location = md::LocationDescriptor{sizeof misc, out.Position()};
    out.Write(&misc, sizeof misc);

    // The directory is filled in only when every append succeeded; a dump that broke off keeps its
    // directory of zeros.
    if (!out.Ok()) return false;
    return out.WriteAt(sizeof header, dir, sizeof dir) && out.WriteAt(0, &header, sizeof header);
}

}  // namespace plat::sys
