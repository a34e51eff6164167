/*
 * Opens addresses and looks up the default browser through the desktop's own tools and files, and
 * splits command lines of the kind found there. DefaultBrowserCommand asks xdg-mime for an entry
 * id, then searches the application folders in order for that file and takes the first Exec line
 * of its main group. The command comes back unsplit; SplitCommandLine turns such a line into an
 * argument vector and works on its own, without shared state.
 */
#include "platform/sys/shell.h"

#include "platform/base/files.h"
#include "platform/base/text.h"
#include "platform/sys/process.h"

#include <cstdlib>

namespace plat {

namespace {

std::string EnvOr(const char* name, const std::string& fallback)
{
    const char* v = std::getenv(name);
    return v != nullptr && *v != '\0' ? std::string(v) : fallback;
}

}  // namespace

int OpenWithDesktop(const std::string& address) { return StartDetachedProcess({"xdg-open", address}); }

bool DefaultBrowserCommand(std::string& command)
{
    std::string id;
    // A query can succeed with blank output, so the trimmed text is tested too; RunForOutput
    // clears id before the second query.
    if (!RunForOutput({"xdg-mime", "query", "default", "x-scheme-handler/http"}, id) || Trim(id).empty()) {
        if (!RunForOutput({"xdg-mime", "query", "default", "text/html"}, id)) return false;
    }
    id = Trim(id);
    if (id.empty() || id.find('/') != std::string::npos) return false;

    std::vector<std::string> folders;
    const char* home = std::getenv("HOME");
    folders.push_back(EnvOr("XDG_DATA_HOME", home != nullptr ? std::string(home) + "/.local/share" : std::string()));
    const std::string dirs = EnvOr("XDG_DATA_DIRS", "/usr/local/share:/usr/share");
    for (std::size_t start = 0; start <= dirs.size();) {
        const std::size_t colon = dirs.find(':', start);
        const std::size_t end = colon == std::string::npos ? dirs.size() : colon;
        if (end > start) folders.push_back(dirs.substr(start, end - start));
        if (colon == std::string::npos) break;
        start = colon + 1;
    }
    for (const auto& folder : folders) {
        if (folder.empty()) continue;
        std::string entry;
        if (!ReadFile(folder + "/applications/" + id, entry)) continue;
        bool inMainGroup = false;
        std::size_t pos = 0;
        while (pos < entry.size()) {
            std::size_t eol = entry.find('\n', pos);
            if (eol == std::string::npos) eol = entry.size();
            const std::string line = Trim(std::string_view(entry).substr(pos, eol - pos));
            pos = eol + 1;
            if (!line.empty() && line[0] == '[') {
                // Each group header switches the flag, so the Exec lines of action groups further
                // down are passed over.
                inMainGroup = line == "[Desktop Entry]";
            } else if (inMainGroup && line.compare(0, 5, "Exec=") == 0) {
                command = line.substr(5);
                // A file without an Exec line lets the search go on to the next folder, while an
                // empty Exec ends it with false.
                return !command.empty();
            }
        }
    }
    return false;
}

std::vector<std::string> SplitCommandLine(std::string_view line)
{
    std::vector<std::string> args;
    std::string current;
    // Kept apart from current so that "" counts as an empty argument.
    bool inWord = false;
    bool inQuotes = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (inQuotes) {
            // Before any other character the backslash stays: \n in quotes gives both characters.
            if (c == '\\' && i + 1 < line.size() &&
                (line[i + 1] == '"' || line[i + 1] == '`' || line[i + 1] == '$' || line[i + 1] == '\\')) {
                current.push_back(line[++i]);
            } else if (c == '"') {
                inQuotes = false;
            } else {
                current.push_back(c);
            }
        } else if (c == '"') {
            inQuotes = true;
            inWord = true;
        } else if (c == '\\' && i + 1 < line.size()) {
            current.push_back(line[++i]);
            inWord = true;
        } else if (IsAsciiSpace(static_cast<unsigned char>(c))) {
            if (inWord) args.push_back(std::move(current));
            current.clear();
            inWord = false;
        } else {
            current.push_back(c);
            inWord = true;
        }
    }
    if (inWord) args.push_back(std::move(current));

    std::vector<std::string> kept;
    // Only an argument that is wholly a code goes: "%u" is dropped, "--url=%u" is kept as it
    // stands.
    for (auto& a : args) {
        if (a == "%%") {
            kept.push_back("%");
        } else if (a.size() == 2 && a[0] == '%') {
            continue;  // a field code with nothing to fill in
        } else {
            kept.push_back(std::move(a));
        }
    }
    return kept;
}

}  // namespace plat
