// The application's file chores of start-up and shut-down: the setup file's retirement, the
// updater swap, "usersetting.ini" in UTF-16LE, the age notice switch and the temporary files.
#include "shell/orma_app.h"

#include "foundation/util/net_utils.h"
#include "platform/base/clock.h"
#include "platform/base/files.h"
#include "platform/base/find_file.h"
#include "platform/base/ini.h"
#include "platform/base/sync.h"
#include "platform/base/sys_error.h"
#include "platform/base/text.h"
#include "platform/sys/runtime_dir.h"
#include "platform/ui/msgbox.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <string>

namespace {

constexpr char16_t kSection[] = u"ROOMFONT";
constexpr std::int64_t kSetupInfoLifetime = 432000;  // five days, in seconds
constexpr std::size_t kMaxPathLength = 260;

std::string Real(const std::u16string& programPath) { return plat::ResolvePath(std::u16string_view(programPath)); }

// The module folder followed by "\name"; empty when the folder is unknown or the path too long.
std::u16string ModuleFile(const char16_t* name)
{
    const std::u16string folder = GetModuleDirectory();
    if (folder.empty()) return {};
    std::u16string path = folder + u"\\" + name;
    if (path.size() > kMaxPathLength) return {};
    return path;
}

std::u16string ReadProfileText(const char16_t* key, const std::u16string& file)
{
    char16_t buffer[kMaxPathLength + 1] = {};
    GetPrivateProfileStringW(kSection, key, u"", buffer, kMaxPathLength, file.c_str());
    return buffer;
}

bool EndsWithTmp(const std::u16string& name)
{
    return name.size() >= 3 && plat::EqualsNoCase(std::u16string_view(name).substr(name.size() - 3), u"tmp");
}

void ShowSystemError(DWORD code, const char16_t* caption)
{
    char16_t* text = nullptr;
    FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                   code, 0, reinterpret_cast<char16_t*>(&text), 0, nullptr);
    MessageBoxW(nullptr, text ? text : u"", caption, MB_OK | MB_ICONERROR);
    LocalFree(text);
}

// Writes all of `data` to the descriptor; false on a failed write.
bool WriteAll(int fd, const std::string& data)
{
    std::size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

void COrmaApp::RetireSetupInfo()
{
    const std::u16string setupInfo = ModuleFile(u"SetupInfo.ini");
    const std::u16string userSetting = ModuleFile(u"usersetting.ini");
    if (setupInfo.empty() || userSetting.empty()) return;

    const std::u16string rss = ReadProfileText(u"RSS", userSetting);
    if (rss == u"2") return;
    if (rss != u"1") {
        const std::int64_t now = plat_time(nullptr);
        const std::u16string stored = ReadProfileText(u"SSTM", userSetting);
        if (stored.empty()) {
            WritePrivateProfileStringW(kSection, u"SSTM", plat::Utf8ToUtf16(std::to_string(now)).c_str(),
                                       userSetting.c_str());
            return;
        }
        const std::int64_t elapsed = now - _wtoi64(stored.c_str());
        // A clock set back before the first start counts as no time at all.
        if (elapsed < 0 || elapsed <= kSetupInfoLifetime) return;
    }
    plat::DeleteFilePath(Real(setupInfo));
    WritePrivateProfileStringW(kSection, u"RSS", u"2", userSetting.c_str());
}

void COrmaApp::MoveUpdatedFiles()
{
    const std::u16string folder = GetModuleDirectory();
    if (folder.empty()) return;
    const std::string oldUpdater = Real(folder + u"\\OMupdate_old.exe");
    const std::string updater = Real(folder + u"\\OMupdate.exe");
    const std::string newUpdater = Real(folder + u"\\OMupdate_new.exe");
    // The updater moved aside at an earlier start goes, whatever it is: a plain file, or what
    // could not be deleted in its place then (a folder goes with what it holds; a link goes, never
    // what it points at).
    plat::RemoveTree(oldUpdater);
    if (plat::FileExists(newUpdater)) {
        // An updater that cannot be deleted (still running, or not a plain file) is moved aside
        // and removed at the next start.
        if (!plat::DeleteFilePath(updater)) plat::RenamePath(updater, oldUpdater);
        plat::RenamePath(newUpdater, updater);
    }
    const char16_t* bitmaps[] = {u"IDW_WND_VIDEO_H.bmp", u"IDW_WND_VIDEO_N.bmp"};
    std::string from[2], to[2];
    for (int i = 0; i < 2; ++i) {
        from[i] = Real(folder + u"\\resource\\image\\" + bitmaps[i]);
        to[i] = Real(folder + u"\\skins\\Orma\\" + bitmaps[i]);
    }
    if (plat::FileExists(from[0]) && plat::FileExists(from[1])) {
        for (int i = 0; i < 2; ++i) plat::MovePath(from[i], to[i]);
    }
}

DWORD COrmaApp::ConvertUserSettingToUnicode()
{
    const std::u16string path = ModuleFile(u"usersetting.ini");
    if (path.empty()) return 0;
    const std::string real = Real(path);
    const int source = ::open(real.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0644);
    if (source < 0) return plat::SetLastErrorFromErrno();
    std::string bytes;
    char chunk[4096];
    for (;;) {
        const ssize_t n = ::read(source, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const DWORD code = plat::SetLastErrorFromErrno();
            ::close(source);
            return code;
        }
        if (n == 0) break;
        bytes.append(chunk, static_cast<std::size_t>(n));
    }
    ::close(source);
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
        static_cast<unsigned char>(bytes[1]) == 0xFE)
        return 0;

    // The whole file in one conversion: pieces converted one by one would split a two-byte
    // character at their borders.
    const std::u16string text = plat::AnsiToWide(bytes);
    std::string out = "\xFF\xFE";
    out.reserve(2 + text.size() * 2);
    for (char16_t c : text) {
        out.push_back(static_cast<char>(c & 0xFF));
        out.push_back(static_cast<char>(c >> 8));
    }
    const std::string temporary = real + ".tmp";
    const int target = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (target < 0) return plat::SetLastErrorFromErrno();
    const bool written = WriteAll(target, out);
    const DWORD writeError = written ? 0 : plat::SetLastErrorFromErrno();
    if (::close(target) != 0 && written) {
        ::unlink(temporary.c_str());
        return plat::SetLastErrorFromErrno();
    }
    if (!written) {
        ::unlink(temporary.c_str());
        return writeError;
    }
    if (::rename(temporary.c_str(), real.c_str()) != 0) {
        const DWORD code = plat::SetLastErrorFromErrno();
        ::unlink(temporary.c_str());
        return code;
    }
    return 0;
}

bool COrmaApp::ShouldShowMinorNotice()
{
    const std::u16string path = ModuleFile(u"usersetting.ini");
    if (path.empty()) return false;
    const int noRemind = static_cast<int>(GetPrivateProfileIntW(kSection, u"NoRemind", 0, path.c_str()));
    return noRemind <= 0;
}

void COrmaApp::DeleteTempFiles()
{
    // The program's private temporary folder: the shared one holds other programs' files too.
    char16_t folderBuffer[kMaxPathLength + 1] = {};
    const DWORD length = GetTempPathW(kMaxPathLength, folderBuffer);
    if (length == 0 || length > kMaxPathLength) {
        ShowSystemError(GetLastError(), u"msg error");
        return;
    }
    std::u16string folder(folderBuffer, length);
    if (folder.back() != u'\\' && folder.back() != u'/') folder += u'\\';
    WIN32_FIND_DATAW entry{};
    HANDLE search = FindFirstFileW((folder + u"*.*").c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE) {
        ShowSystemError(GetLastError(), u"msg error");
        return;
    }
    constexpr DWORD kSkipped =
        FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_TEMPORARY;
    do {
        if (entry.dwFileAttributes & kSkipped) continue;
        const std::u16string name = entry.cFileName;
        if (EndsWithTmp(name) && name.find(u"bo") != std::u16string::npos) plat::DeleteFilePath(Real(folder + name));
    } while (FindNextFileW(search, &entry));
    const DWORD error = GetLastError();
    if (error != ERROR_NO_MORE_FILES) ShowSystemError(error, u"msg error 2");
    FindClose(search);
}
