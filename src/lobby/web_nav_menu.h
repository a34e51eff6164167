// The web navigation menu of the main frame, with the download of a fresh "webnavigate.xml" for
// the next start. The menu keeps the download thread's handle and closes it when it goes; the
// thread works on its own copy of the addresses and touches nothing but the file.
//
// Which thread calls: the UI thread, except DownloadWebNavigation (the download thread).
#pragma once

#include "platform/base/wintypes.h"
#include "skinui/menu_ex.h"

#include <map>
#include <string>
#include <vector>

class CWebNavMenu {
public:
    static constexpr int kSubMenuCount = 64;

    CWebNavMenu();
    ~CWebNavMenu();
    CWebNavMenu(const CWebNavMenu&) = delete;
    CWebNavMenu& operator=(const CWebNavMenu&) = delete;

    // Starts the download thread with the web server base addresses of the member's line;
    // false when it could not start (or one was started already).
    bool StartDownload(const std::vector<std::u16string>& addresses);
    HANDLE DownloadThread() const { return m_downloadThread; }

private:
    HANDLE m_downloadThread = nullptr;
    CMenuEx m_topMenu;
    CMenuEx m_subMenus[kSubMenuCount];
    std::map<std::u16string, std::u16string> m_links;            // caption -> link
    std::map<int, std::vector<std::u16string>> m_entryCaptions;  // top-level entry -> captions
};

// The download thread's work: for each base address in order, "<address>/webnavigate.xml" into
// the module folder's "webnavigate.xml" (written only when the server answers 200 with the whole
// body); the first success ends it. Non-zero when a download succeeded.
// Which thread calls: the download thread (any thread).
DWORD DownloadWebNavigation(const std::vector<std::u16string>& addresses);
