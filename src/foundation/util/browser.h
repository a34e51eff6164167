// Opening a web address in the user's browser. Programs are always started from an argument
// vector, never through a shell, so nothing in an address is ever interpreted as a command.
#pragma once

#include "platform/base/wintypes.h"

#include <string>
#include <string_view>

// Launch results in the shell's manner: above 32 is success.
constexpr DWORD kBrowserLaunched = 42;
constexpr DWORD kBrowserEmptyUrl = 36;
constexpr DWORD kBrowserNotFound = 2;
constexpr DWORD kBrowserRefusedUrl = 5;

// Opens `url` with the desktop's opener; when that cannot be started, with the command of the
// default web browser (platform/sys/shell.h), cut by CutBrowserCommand and split into arguments
// by plat::SplitCommandLine, with the url as one more argument. An empty url returns 36 and
// starts nothing; an address that would read as an option to the launched program (leading
// '-') is refused. The launched program is reaped in the background. Which thread calls: any.
DWORD OpenUrlInBrowser(const std::u16string& url);

// The browser command without its address placeholder: cut before the first quoted placeholder
// (at its opening quote), else before the first bare one, else the whole line. Placeholders are
// "%1" and the desktop-entry codes "%u", "%U", "%f", "%F".
std::string CutBrowserCommand(std::string_view command);

// The line as the launcher reads it: the cut command, one space, the url.
std::string BuildBrowserCommandLine(std::string_view command, std::string_view url);
