#include "platform/base/files.h"

#include "platform/base/text.h"

#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <mutex>

namespace plat {

namespace {

std::mutex g_moduleMutex;
std::string g_moduleOverride;
std::atomic<unsigned> g_tempCounter{0};

std::string RealModuleFolder()
{
    char buf[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return ".";
    std::string exe(buf, static_cast<std::size_t>(n));
    auto slash = exe.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return exe.substr(0, slash);
}

std::string StripTrailingSlashes(std::string s)
{
    while (s.size() > 1 && s.back() == '/') s.pop_back();
    return s;
}

bool IsDir(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool Exists(const std::string& path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

// Finds the entry of `folder` whose name matches `name` without ASCII case; the first in
// byte order wins when several do, so the answer never depends on directory order.
bool FindNoCase(const std::string& folder, const std::string& name, std::string& found)
{
    // The entries are read into a buffer on the stack: opendir takes 32 KB from the heap for every
    // folder it opens, and a path of names in another case looks folders up one after the other.
    const int fd = open(folder.empty() ? "/" : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    alignas(dirent64) char entries[4096];
    bool any = false;
    for (;;) {
        const ssize_t n = getdents64(fd, entries, sizeof entries);
        if (n <= 0) break;
        for (ssize_t at = 0; at < n;) {
            const auto* e = reinterpret_cast<const dirent64*>(entries + at);
            at += e->d_reclen;
            const std::string_view entry(e->d_name);
            if (entry == "." || entry == "..") continue;
            if (EqualsNoCase(entry, name) && (!any || entry < found)) {
                found = entry;
                any = true;
            }
        }
    }
    close(fd);
    return any;
}

std::string TempNameBeside(const std::string& path)
{
    auto slash = path.rfind('/');
    std::string dir = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    return dir + "." + base + ".tmp." + std::to_string(getpid()) + "." + std::to_string(g_tempCounter.fetch_add(1));
}

bool WriteAll(int fd, const char* data, std::size_t size)
{
    while (size > 0) {
        ssize_t w = write(fd, data, size);
        if (w < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += w;
        size -= static_cast<std::size_t>(w);
    }
    return true;
}

// Copies a regular file's bytes and mode into a new file `to`, which must not exist.
bool CopyRegularFile(const std::string& from, const std::string& to)
{
    int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return false;
    struct stat st;
    if (fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(in);
        return false;
    }
    int out = open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, st.st_mode & 07777);
    if (out < 0) {
        close(in);
        return false;
    }
    char buf[65536];
    bool ok = true;
    for (;;) {
        ssize_t r = read(in, buf, sizeof buf);
        if (r < 0) {
            if (errno == EINTR) continue;
            ok = false;
            break;
        }
        if (r == 0) break;
        if (!WriteAll(out, buf, static_cast<std::size_t>(r))) {
            ok = false;
            break;
        }
    }
    if (close(out) != 0) ok = false;
    close(in);
    if (!ok) unlink(to.c_str());
    return ok;
}

// Copies a tree (files, folders, symbolic links as links) to `to`, which must not exist.
bool CopyTree(const std::string& from, const std::string& to)
{
    struct stat st;
    if (lstat(from.c_str(), &st) != 0) return false;
    if (S_ISLNK(st.st_mode)) {
        char buf[PATH_MAX];
        ssize_t n = readlink(from.c_str(), buf, sizeof buf - 1);
        if (n < 0) return false;
        buf[n] = 0;
        return symlink(buf, to.c_str()) == 0;
    }
    if (S_ISREG(st.st_mode)) return CopyRegularFile(from, to);
    if (!S_ISDIR(st.st_mode)) return false;
    if (mkdir(to.c_str(), st.st_mode & 07777) != 0) return false;
    for (const auto& name : ListDirectory(from))
        if (!CopyTree(from + "/" + name, to + "/" + name)) return false;
    return true;
}

int RemoveEntry(const char* path, const struct stat*, int typeflag, struct FTW*)
{
    int r = (typeflag == FTW_DP) ? rmdir(path) : unlink(path);
    return r == 0 || errno == ENOENT ? 0 : -1;
}

}  // namespace

std::string ModuleFolder()
{
    {
        std::lock_guard<std::mutex> lock(g_moduleMutex);
        if (!g_moduleOverride.empty()) return g_moduleOverride;
    }
    static const std::string real = RealModuleFolder();
    return real;
}

std::u16string ModuleFolderW() { return Utf8ToUtf16(ModuleFolder()); }

void SetModuleFolder(std::string folder)
{
    std::lock_guard<std::mutex> lock(g_moduleMutex);
    g_moduleOverride = folder.empty() ? std::string() : StripTrailingSlashes(std::move(folder));
}

std::string ResolvePath(std::u16string_view path) { return ResolvePath(std::string_view(Utf16ToUtf8(path))); }

std::string ResolvePath(std::string_view utf8Path)
{
    std::string p(utf8Path);
    const bool programRooted = !p.empty() && p[0] == '\\';
    std::replace(p.begin(), p.end(), '\\', '/');
    const std::string module = ModuleFolder();
    const bool trailingSlash = !p.empty() && p.back() == '/';

    std::string base;
    std::string rest;
    if (!programRooted && !p.empty() && p[0] == '/') {
        // Absolute; the module folder part (if any) is taken as it is, the rest is resolved.
        if (p.compare(0, module.size(), module) == 0 && (p.size() == module.size() || p[module.size()] == '/')) {
            base = module;
            rest = p.substr(module.size());
        } else {
            base = "";
            rest = p;
        }
    } else {
        base = module;
        rest = p;
    }

    // The steps as written, joined. When that names an entry, every step of it exists as written
    // (the system found each on the way), which is what the walk below settles on step by step:
    // one look-up then serves for all of them.
    const auto finish = [trailingSlash](std::string out) {
        if (out.empty()) out = "/";
        if (trailingSlash && out.back() != '/') out += '/';
        return out;
    };
    const auto forEachStep = [&rest](auto&& step) {
        std::size_t i = 0;
        while (i < rest.size()) {
            while (i < rest.size() && rest[i] == '/') ++i;
            std::size_t j = rest.find('/', i);
            if (j == std::string::npos) j = rest.size();
            if (j > i) step(std::string_view(rest).substr(i, j - i));
            i = j;
        }
    };
    std::string direct = base;
    forEachStep([&direct](std::string_view comp) {
        if (direct.empty() || direct.back() != '/') direct += '/';
        direct += comp;
    });
    if (!direct.empty() && Exists(direct)) return finish(std::move(direct));

    std::string out = base;
    bool folderExists = true;
    forEachStep([&](std::string_view step) {
        std::string comp(step);
        std::string folder = out.empty() ? "/" : out;
        if (comp != "." && comp != ".." && folderExists) {
            std::string candidate = StripTrailingSlashes(out) + "/" + comp;
            if (!Exists(candidate)) {
                std::string found;
                if (FindNoCase(folder, comp, found))
                    comp = found;
                else
                    folderExists = false;
            }
        }
        if (out.empty() || out.back() != '/') out += '/';
        out += comp;
    });
    return finish(std::move(out));
}

bool FileExists(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool DirectoryExists(const std::string& path) { return IsDir(path); }

std::int64_t FileSize(const std::string& path)
{
    struct stat st;
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
    return static_cast<std::int64_t>(st.st_size);
}

bool ReadFile(const std::string& path, std::string& out)
{
    out.clear();
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st;
    if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        close(fd);
        return false;
    }
    // Straight into the string, sized for the file and a byte more, so the read that finds the
    // end needs no room of its own; a file that grows meanwhile is read on in larger steps.
    std::size_t used = 0;
    out.resize(st.st_size > 0 ? static_cast<std::size_t>(st.st_size) + 1 : 4096);
    for (;;) {
        if (used == out.size()) out.resize(out.size() * 2);
        ssize_t r = read(fd, out.data() + used, out.size() - used);
        if (r < 0) {
            if (errno == EINTR) continue;
            close(fd);
            out.clear();
            return false;
        }
        if (r == 0) break;
        used += static_cast<std::size_t>(r);
    }
    close(fd);
    out.resize(used);
    return true;
}

bool WriteFileAtomic(const std::string& path, std::string_view data)
{
    if (path.empty() || path.back() == '/') return false;
    mode_t mode = 0644;
    struct stat st;
    if (stat(path.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) return false;
        mode = st.st_mode & 07777;
    }
    const std::string tmp = TempNameBeside(path);
    int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0) return false;
    bool ok = WriteAll(fd, data.data(), data.size());
    if (ok && fsync(fd) != 0) ok = false;
    if (close(fd) != 0) ok = false;
    if (ok && rename(tmp.c_str(), path.c_str()) != 0) ok = false;
    if (!ok) unlink(tmp.c_str());
    return ok;
}

bool DeleteFilePath(const std::string& path)
{
    struct stat st;
    if (lstat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return false;
    return unlink(path.c_str()) == 0;
}

bool RenamePath(const std::string& from, const std::string& to)
{
    if (from.empty() || to.empty()) return false;
    return rename(from.c_str(), to.c_str()) == 0;
}

bool MovePath(const std::string& from, const std::string& to)
{
    if (from.empty() || to.empty()) return false;
    if (rename(from.c_str(), to.c_str()) == 0) return true;
    if (errno != EXDEV) return false;
    // Across file systems: copy beside the target under a temporary name, put it in place,
    // and only then remove the source, so a failure leaves the source whole.
    struct stat st;
    if (lstat(from.c_str(), &st) != 0) return false;
    const std::string tmp = TempNameBeside(StripTrailingSlashes(to));
    if (!CopyTree(from, tmp)) {
        if (S_ISDIR(st.st_mode)) {
            nftw(tmp.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
        } else {
            unlink(tmp.c_str());
        }
        return false;
    }
    if (rename(tmp.c_str(), to.c_str()) != 0) {
        if (S_ISDIR(st.st_mode))
            nftw(tmp.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
        else
            unlink(tmp.c_str());
        return false;
    }
    if (S_ISDIR(st.st_mode)) return nftw(from.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS) == 0;
    return unlink(from.c_str()) == 0;
}

bool CopyFilePath(const std::string& from, const std::string& to, bool failIfExists)
{
    if (from.empty() || to.empty()) return false;
    if (failIfExists && Exists(to)) return false;
    const std::string tmp = TempNameBeside(to);
    if (!CopyRegularFile(from, tmp)) return false;
    // link() refuses an existing target, which keeps failIfExists free of races.
    bool ok = failIfExists ? link(tmp.c_str(), to.c_str()) == 0 : rename(tmp.c_str(), to.c_str()) == 0;
    if (failIfExists || !ok) unlink(tmp.c_str());
    return ok;
}

bool CreateDirectories(const std::string& path)
{
    if (path.empty()) return false;
    if (IsDir(path)) return true;
    std::string cur;
    std::size_t i = 0;
    if (path[0] == '/') {
        cur = "/";
        i = 1;
    }
    while (i <= path.size()) {
        std::size_t j = path.find('/', i);
        if (j == std::string::npos) j = path.size();
        if (j > i) {
            if (!cur.empty() && cur.back() != '/') cur += '/';
            cur += path.substr(i, j - i);
            if (mkdir(cur.c_str(), 0755) != 0 && errno != EEXIST) return false;
        }
        i = j + 1;
    }
    return IsDir(path);
}

bool RemoveTree(const std::string& path)
{
    // Count real components; ".." anywhere could climb back to the root, so it is refused.
    int components = 0;
    std::size_t i = 0;
    while (i < path.size()) {
        std::size_t j = path.find('/', i);
        if (j == std::string::npos) j = path.size();
        std::string_view comp(path.data() + i, j - i);
        if (comp == "..") return false;
        if (!comp.empty() && comp != ".") ++components;
        i = j + 1;
    }
    if (components < 2) return false;
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) return errno == ENOENT;
    if (!S_ISDIR(st.st_mode)) return unlink(path.c_str()) == 0;
    // FTW_PHYS: a link to a folder is removed, never followed.
    return nftw(path.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS) == 0;
}

std::vector<std::string> ListDirectory(const std::string& path)
{
    std::vector<std::string> names;
    DIR* d = opendir(path.c_str());
    if (!d) return names;
    while (dirent* e = readdir(d)) {
        std::string name = e->d_name;
        if (name != "." && name != "..") names.push_back(std::move(name));
    }
    closedir(d);
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace plat
