// What the Windows shell does for the program: open an address with the desktop's opener, and
// find the default web browser's command. The desktop's rules apply (xdg-open, xdg-mime and the
// desktop entries of the XDG data folders); programs start from argument vectors, never from a
// shell string. Which thread calls: any.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace plat {

// Hands `address` to xdg-open as its one argument and reaps the opener in the background.
// 0 when the opener started, otherwise ENOENT. The address is not checked here: one that
// starts with '-' would read as an option, so callers refuse such addresses first.
int OpenWithDesktop(const std::string& address);

// The Exec line of the default web browser's desktop entry: the entry that xdg-mime names for
// "x-scheme-handler/http" (or, when it names none, for "text/html"), looked up in
// $XDG_DATA_HOME (default ~/.local/share) and then in $XDG_DATA_DIRS (default
// /usr/local/share:/usr/share), under "applications/". Only the "[Desktop Entry]" group counts;
// an entry id with a '/' is refused. False when there is no such line.
bool DefaultBrowserCommand(std::string& command);

// Splits a command line into arguments as desktop entries quote them: blanks separate, double
// quotes group (with '\' escaping '"', '`', '$' and '\' inside them), '\' outside quotes
// escapes the next character. Field codes left in the line ("%i", "%c", "%k", ...) are
// dropped and "%%" becomes "%".
std::vector<std::string> SplitCommandLine(std::string_view line);

}  // namespace plat
