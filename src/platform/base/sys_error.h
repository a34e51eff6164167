// System error codes: the Windows numbers the program keeps and shows, taken from errno values,
// their texts (FormatMessageW, from strerror), and the process error mode.
//
// Which thread calls: any.
#pragma once

#include "platform/base/wintypes.h"

#include <cstdarg>

constexpr DWORD FORMAT_MESSAGE_ALLOCATE_BUFFER = 0x00000100;
constexpr DWORD FORMAT_MESSAGE_IGNORE_INSERTS = 0x00000200;
constexpr DWORD FORMAT_MESSAGE_FROM_SYSTEM = 0x00001000;

// Only FORMAT_MESSAGE_FROM_SYSTEM is served: the text of `messageId` (a Windows error code; an
// unknown one gives "Unknown error <n>"). With FORMAT_MESSAGE_ALLOCATE_BUFFER, `buffer` is really
// a char16_t** that receives a text to be freed with LocalFree; otherwise the text is cut to
// `size` - 1 characters. Returns the characters written (0 with the last error set on failure).
DWORD FormatMessageW(DWORD flags, const void* source, DWORD messageId, DWORD languageId, char16_t* buffer,
                     DWORD size, va_list* arguments);
void* LocalFree(void* memory);

// The process error mode (which system error boxes are shown). Nothing here ever shows one:
// the value is only kept. Returns the previous mode.
constexpr UINT SEM_FAILCRITICALERRORS = 0x0001;
constexpr UINT SEM_NOGPFAULTERRORBOX = 0x0002;
UINT SetErrorMode(UINT mode);

namespace plat {

// The Windows code of an errno value (ENOENT 2, EACCES 5, ...; unknown ones 0x20000000 | errno,
// whose text is strerror's all the same).
DWORD SystemErrorFromErrno(int err);
// SetLastError(SystemErrorFromErrno(errno)) and returns the code.
DWORD SetLastErrorFromErrno();

}  // namespace plat
