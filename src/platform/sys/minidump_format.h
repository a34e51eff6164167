// The minidump file format (the published layout of Windows minidumps, with the Linux streams
// that Linux crash tools add). Every record is a fixed byte layout, so its size and the offsets
// readers depend on are checked here.
#pragma once

#include <cstddef>
#include <cstdint>

namespace plat::sys::minidump {

// Stored little-endian, the bytes in the file are 4D 44 4D 50, so the text reads forwards at
// offset 0.
constexpr std::uint32_t kSignature = 0x504D444D;  // "MDMP"
constexpr std::uint32_t kVersion = 0xA793;

// These values go into Directory::streamType. The three Linux entries share the upper half 0x4767,
// which keeps them well apart from the small numbers of the other streams.
enum StreamType : std::uint32_t {
    kThreadListStream = 3,
    kModuleListStream = 4,
    kMemoryListStream = 5,
    kExceptionStream = 6,
    kSystemInfoStream = 7,
    kMiscInfoStream = 15,
    kLinuxCpuInfoStream = 0x47670003,
    kLinuxProcStatusStream = 0x47670004,
    kLinuxMapsStream = 0x47670009,
};

constexpr std::uint16_t kArchitectureAmd64 = 9;
constexpr std::uint32_t kPlatformLinux = 0x8201;

// Context flags of an x86-64 thread context.
constexpr std::uint32_t kContextAmd64 = 0x00100000;
// Each part repeats the architecture bit, so OR-ing the parts keeps it once: kContextFull comes to
// 0x10000F.
constexpr std::uint32_t kContextControl = kContextAmd64 | 0x1;
constexpr std::uint32_t kContextInteger = kContextAmd64 | 0x2;
constexpr std::uint32_t kContextSegments = kContextAmd64 | 0x4;
constexpr std::uint32_t kContextFloatingPoint = kContextAmd64 | 0x8;
constexpr std::uint32_t kContextFull = kContextControl | kContextInteger | kContextSegments | kContextFloatingPoint;

#pragma pack(push, 4)

// Points at bytes elsewhere in the dump: `rva` is an offset from the start of the file, not an
// address in the process. Both fields are 32-bit, which limits a dump to offsets below 4 GiB.
struct LocationDescriptor {
    std::uint32_t dataSize;
    std::uint32_t rva;
};
static_assert(sizeof(LocationDescriptor) == 8);

// Ties two places together: the address the bytes had in the process, and the location of their
// copy in the file.
struct MemoryDescriptor {
    std::uint64_t startOfMemoryRange;
    LocationDescriptor memory;
};
static_assert(sizeof(MemoryDescriptor) == 16);

struct Header {
    std::uint32_t signature;
    std::uint32_t version;
    std::uint32_t numberOfStreams;
    std::uint32_t streamDirectoryRva;
    std::uint32_t checkSum;
    std::uint32_t timeDateStamp;
    std::uint64_t flags;
};
static_assert(sizeof(Header) == 32);
static_assert(offsetof(Header, streamDirectoryRva) == 12);

// One entry of the table that Header::streamDirectoryRva points at; Header::numberOfStreams gives
// the number of entries.
struct Directory {
    std::uint32_t streamType;
    LocationDescriptor location;
};
static_assert(sizeof(Directory) == 12);

struct SystemInfo {
    std::uint16_t processorArchitecture;
    std::uint16_t processorLevel;
    std::uint16_t processorRevision;
    std::uint8_t numberOfProcessors;
    std::uint8_t productType;
    std::uint32_t majorVersion;
    std::uint32_t minorVersion;
    std::uint32_t buildNumber;
    std::uint32_t platformId;
    // Offset of a separate length-prefixed UTF-16 string, so its value is known only once that
    // string has been placed.
    std::uint32_t csdVersionRva;
    std::uint16_t suiteMask;
    std::uint16_t reserved2;
    std::uint32_t vendorId[3];
    std::uint32_t versionInformation;
    std::uint32_t featureInformation;
    std::uint32_t amdExtendedCpuFeatures;
};
static_assert(sizeof(SystemInfo) == 56);
static_assert(offsetof(SystemInfo, platformId) == 20);
static_assert(offsetof(SystemInfo, vendorId) == 32);

struct Uint128 {
    std::uint64_t low;
    std::uint64_t high;
};

// The x86-64 thread context, 1232 bytes.
struct ContextAmd64 {
    // Six 8-byte slots take 48 bytes, which puts contextFlags at 0x30 as asserted below.
    std::uint64_t pHome[6];
    std::uint32_t contextFlags;
    std::uint32_t mxCsr;
    std::uint16_t segCs, segDs, segEs, segFs, segGs, segSs;
    std::uint32_t eFlags;
    std::uint64_t dr0, dr1, dr2, dr3, dr6, dr7;
    std::uint64_t rax, rcx, rdx, rbx, rsp, rbp, rsi, rdi;
    std::uint64_t r8, r9, r10, r11, r12, r13, r14, r15;
    std::uint64_t rip;
    std::uint8_t fltSave[512];  // the FXSAVE image
    // The image before it ends at 0x300; 26 registers of 16 bytes bring the offset to 0x4A0
    // (1184), and the six 8-byte fields that follow complete the 1232 bytes.
    Uint128 vectorRegister[26];
    std::uint64_t vectorControl;
    std::uint64_t debugControl;
    std::uint64_t lastBranchToRip;
    std::uint64_t lastBranchFromRip;
    std::uint64_t lastExceptionToRip;
    std::uint64_t lastExceptionFromRip;
};
static_assert(sizeof(ContextAmd64) == 1232);
static_assert(offsetof(ContextAmd64, contextFlags) == 0x30);
static_assert(offsetof(ContextAmd64, eFlags) == 0x44);
static_assert(offsetof(ContextAmd64, rax) == 0x78);
static_assert(offsetof(ContextAmd64, rsp) == 0x98);
static_assert(offsetof(ContextAmd64, rip) == 0xF8);
static_assert(offsetof(ContextAmd64, fltSave) == 0x100);

// Fixed-size record of the thread list; the stack bytes and the register context lie elsewhere in
// the file and are only referenced here.
struct Thread {
    std::uint32_t threadId;
    std::uint32_t suspendCount;
    std::uint32_t priorityClass;
    std::uint32_t priority;
    std::uint64_t teb;
    MemoryDescriptor stack;
    LocationDescriptor threadContext;
};
static_assert(sizeof(Thread) == 48);

struct FixedFileInfo {
    std::uint32_t signature;
    std::uint32_t strucVersion;
    std::uint32_t fileVersionMs;
    std::uint32_t fileVersionLs;
    std::uint32_t productVersionMs;
    std::uint32_t productVersionLs;
    std::uint32_t fileFlagsMask;
    std::uint32_t fileFlags;
    std::uint32_t fileOs;
    std::uint32_t fileType;
    std::uint32_t fileSubtype;
    std::uint32_t fileDateMs;
    std::uint32_t fileDateLs;
};
static_assert(sizeof(FixedFileInfo) == 52);

// The fields before reserved0 add up to 92 bytes, which is no multiple of 8. The four-byte packing
// keeps reserved0 at 92 and the size at 108; natural alignment would pad the record to 112 and
// shift every following entry of the list.
struct Module {
    std::uint64_t baseOfImage;
    std::uint32_t sizeOfImage;
    std::uint32_t checkSum;
    std::uint32_t timeDateStamp;
    std::uint32_t moduleNameRva;
    FixedFileInfo versionInfo;
    LocationDescriptor cvRecord;
    LocationDescriptor miscRecord;
    std::uint64_t reserved0;
    std::uint64_t reserved1;
};
static_assert(sizeof(Module) == 108);
static_assert(offsetof(Module, moduleNameRva) == 20);
static_assert(offsetof(Module, cvRecord) == 76);

// The code view record of an ELF module: a signature and the module's GNU build id.
constexpr std::uint32_t kCvSignatureElf = 0x4270454C;  // "LEpB"

struct Exception {
    std::uint32_t exceptionCode;
    std::uint32_t exceptionFlags;
    std::uint64_t exceptionRecord;
    std::uint64_t exceptionAddress;
    // Tells how many entries of exceptionInformation are meaningful; the array takes its full 120
    // bytes in the file either way.
    std::uint32_t numberParameters;
    std::uint32_t unusedAlignment;
    std::uint64_t exceptionInformation[15];
};
static_assert(sizeof(Exception) == 152);

struct ExceptionStream {
    std::uint32_t threadId;
    // Filler that puts the exception record at offset 8.
    std::uint32_t alignment;
    Exception exceptionRecord;
    LocationDescriptor threadContext;
};
static_assert(sizeof(ExceptionStream) == 168);
static_assert(offsetof(ExceptionStream, threadContext) == 160);

// Bit of MiscInfo::flags1 that declares processId valid. The time fields are not covered by it, so
// a reader should not take their zeros as measured times.
constexpr std::uint32_t kMiscProcessId = 0x1;

struct MiscInfo {
    std::uint32_t sizeOfInfo;
    std::uint32_t flags1;
    std::uint32_t processId;
    std::uint32_t processCreateTime;
    std::uint32_t processUserTime;
    std::uint32_t processKernelTime;
};
static_assert(sizeof(MiscInfo) == 24);

#pragma pack(pop)

}  // namespace plat::sys::minidump
