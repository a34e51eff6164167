// The program's dealings with the machine and the web: its own folder, HTTP downloads, URL
// encoding, name resolution and the network adapter's address.
#pragma once

#include "platform/base/wintypes.h"

#include <atomic>
#include <set>
#include <string>
#include <string_view>

// The folder of the running executable, without a trailing separator. Empty when it cannot be
// read, and also for an executable in the root folder: callers that build paths to delete or
// overwrite from it must refuse an empty base.
std::u16string GetModuleDirectory();

// HTTP GET of `url` into `filePath` (a program path is resolved under the executable's folder).
// TRUE only when the server answered 200 and the whole body arrived. The body goes to a
// temporary file beside the target, which replaces the target only then: any failure (another
// status, a time-out, a cut transfer) leaves an existing file exactly as it was.
// timeoutMs bounds the whole request; 0 means no time-out. A set `cancel` stops the request
// within about a second, also while the server sends nothing (FALSE, the file untouched).
// Which thread calls: any.
BOOL DownloadUrlToFile(const std::u16string& url, const std::u16string& filePath, DWORD timeoutMs,
                       const std::atomic<bool>* cancel = nullptr);

// Letters and digits stay, white space becomes '+', every other byte "%XX" (upper case).
// Classes are ASCII over unsigned bytes, so each byte of a multi-byte character is encoded.
std::string UrlEncode(std::string_view text);

// Adds the textual IPv4 and IPv6 addresses of `host` to `out`. Returns 0 on success, otherwise
// the resolver's error code, with its text kept per thread in LastResolveErrorText().
int ResolveHostToAddress(const std::u16string& host, int port, std::set<std::u16string>& out);
const std::u16string& LastResolveErrorText();

// The first non-loopback network adapter (in interface index order) as "%02X:%02X:...".
// Bytes 0..3 go to `firstFour` and 4..5 to `lastTwo` (either may be null). Empty, with the
// destinations untouched, when there is no such adapter.
std::u16string GetMacAddress(BYTE* firstFour, BYTE* lastTwo);
