// The steps of the resource and update check.
#include "lobby/check_update_worker.h"

#include "app/config_values.h"
#include "foundation/util/file_utils.h"
#include "foundation/util/net_utils.h"
#include "lobby/client_settings_apply.h"
#include "platform/base/files.h"
#include "platform/base/move_file.h"
#include "platform/base/text.h"
#include "platform/sys/runtime_dir.h"
#include "platform/sys/temp_file.h"
#include "session/client_application.h"
#include "session/user_object.h"

#include <filesystem>
#include <system_error>

std::atomic<int> g_nCheckStatus{0};
std::atomic<int> g_bCheckDone{0};

namespace {

constexpr std::size_t kMaxPath = 260;

CUserObject* OwnUser()
{
    CClientApplication* app = g_pClientApp;
    return app ? app->OwnUser() : nullptr;
}

// A new empty file in the private temporary folder; empty when none can be made.
std::u16string NewTempFile()
{
    char16_t folder[kMaxPath + 1] = {};
    const DWORD n = GetTempPathW(kMaxPath + 1, folder);
    if (n == 0 || n > kMaxPath) return {};
    char16_t name[kMaxPath] = {};
    if (GetTempFileNameW(folder, u"kof", 0, name) == 0) return {};
    return name;
}

}  // namespace

CheckUpdateWorker::CheckUpdateWorker(std::u16string acceptText) : CheckUpdateWorker(std::move(acceptText), Limits{}) { }

CheckUpdateWorker::CheckUpdateWorker(std::u16string acceptText, Limits limits)
    : m_acceptText(std::move(acceptText)), m_limits(limits)
{ }

std::u16string CheckUpdateWorker::UpdaterPath()
{
    const std::u16string module = GetModuleDirectory();
    return module.empty() ? std::u16string() : module + u"\\OMupdate.exe";
}

void CheckUpdateWorker::Finish(int status)
{
    // The status first: whoever sees the done flag also sees the final status.
    g_nCheckStatus.store(status);
    g_bCheckDone.store(1);
}

bool CheckUpdateWorker::InitResources()
{
    const CUserObject* own = OwnUser();
    if (!own) return false;
    const int line = own->nettype;
    const std::u16string text = std::move(m_acceptText);
    m_acceptText.clear();
    return InitResourceManager(text, line);
}

void CheckUpdateWorker::RefreshLoginLogo()
{
    if (g_clientSettings.loginLogoFlag == 0) return;
    const std::u16string module = GetModuleDirectory();
    if (module.empty()) return;
    const std::u16string folder = module + u"\\skins\\ui\\";
    const std::u16string image(FieldText(g_clientSettings.loginLogoImageUrl));
    if (!DownloadUrlToFile(image, folder + u"loginlogo.gif", m_limits.logoTimeoutMs)) return;
    const std::u16string page(FieldText(g_clientSettings.loginLogoPageUrl));
    DownloadUrlToFile(page, folder + u"loginlogo.htm", m_limits.logoTimeoutMs);
}

bool CheckUpdateWorker::EnsureUpdater()
{
    const std::u16string path = UpdaterPath();
    if (path.empty()) return false;
    const std::u16string expected(FieldText(g_clientSettings.updaterMd5));
    if (plat::Utf8ToUtf16(Md5HexOfFile(path)) == expected) return true;

    const std::u16string temp = NewTempFile();
    if (temp.empty()) return false;
    const std::u16string url = std::u16string(FieldText(g_clientSettings.updateConfigUrl)) + u"\\OMupdate.exe";
    if (!DownloadUrlToFile(url, temp, m_limits.updaterTimeoutMs) ||
        !MoveFileExW(temp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED)) {
        plat::DeleteFilePath(plat::ResolvePath(temp));
        return false;
    }
    // Data for the updater to run later, never run here: readable, not executable.
    std::error_code ec;
    std::filesystem::permissions(plat::ResolvePath(path),
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                                     std::filesystem::perms::group_read | std::filesystem::perms::others_read,
                                 std::filesystem::perm_options::replace, ec);
    return !ec;
}

void CheckUpdateWorker::Run()
{
    // Without the own record there is nothing to initialise for; the check must still end, or
    // its window could never be closed, and say so rather than blame the network.
    if (!OwnUser()) {
        Finish(kCheckNoOwnUser);
        return;
    }
    if (!InitResources()) {
        Finish(kCheckResourceFailed);
        return;
    }
    RefreshLoginLogo();
    ApplyClientSettingsExceptColours();
    Finish(EnsureUpdater() ? kCheckSucceeded : kCheckUpdaterFailed);
}
