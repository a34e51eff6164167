// The navigation menu's download thread.
#include "lobby/web_nav_menu.h"

#include "foundation/util/net_utils.h"
#include "platform/base/sync.h"

namespace {
// A web server that accepts the connection and then never answers would otherwise hold the
// thread (and the file) until the program ends.
constexpr DWORD kDownloadTimeoutMs = 120000;
}  // namespace

CWebNavMenu::CWebNavMenu() = default;

CWebNavMenu::~CWebNavMenu()
{
    if (m_topMenu.GetSafeHmenu()) m_topMenu.DestroyMenu();
    if (m_downloadThread) {
        CloseHandle(m_downloadThread);
        m_downloadThread = nullptr;
    }
    m_links.clear();
    m_entryCaptions.clear();
}

bool CWebNavMenu::StartDownload(const std::vector<std::u16string>& addresses)
{
    if (m_downloadThread) return false;
    m_downloadThread = plat::StartThread([addresses] { DownloadWebNavigation(addresses); }, nullptr, "nav-download");
    return m_downloadThread != nullptr;
}

DWORD DownloadWebNavigation(const std::vector<std::u16string>& addresses)
{
    const std::u16string folder = GetModuleDirectory();
    if (folder.empty()) return 0;
    const std::u16string file = folder + u"\\webnavigate.xml";
    for (const std::u16string& base : addresses) {
        if (DownloadUrlToFile(base + u"/webnavigate.xml", file, kDownloadTimeoutMs)) return 1;
    }
    return 0;
}
