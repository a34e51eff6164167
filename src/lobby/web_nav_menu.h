// The web navigation menu of the main frame, built from "webnavigate.xml" beside the executable,
// with the download of a fresh copy of that file for the next start.
//
// The file's root "config" holds "nav" elements with "name" (caption) and "value" (link); a
// "nav" with a caption and no link is a sub-menu of "secnav" elements alike. Every text is
// enciphered in two layers (DecodeMenuText). Command ids: 8000 + n for the top-level entry n
// (counted over items and sub-menus), (n + 90) * 100 + k for item k of the sub-menu at entry n.
//
// The download thread works on its own copy of the addresses and touches nothing but the file.
// The menu goes with the frame at shut-down: it stops the download (a stalled server included)
// and waits for the thread, at most kDownloadStopMs, so the thread does not run on while the
// program takes down what it uses.
//
// Which thread calls: the UI thread, except DownloadWebNavigation (the download thread).
#pragma once

#include "platform/base/wintypes.h"
#include "skinui/menu_ex.h"

#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <vector>

class CWebNavMenu {
public:
    static constexpr int kSubMenuCount = 64;
    static constexpr UINT kFirstItemId = 8000;
    static constexpr int kLastEntry = 50;    // reading stops once the entry count passes it
    static constexpr int kLastSubItem = 20;  // a sub-menu's reading stops once its count passes it
    static constexpr DWORD kDownloadStopMs = 5000;

    CWebNavMenu();
    ~CWebNavMenu();
    CWebNavMenu(const CWebNavMenu&) = delete;
    CWebNavMenu& operator=(const CWebNavMenu&) = delete;

    // Builds the menus from the file at `path` (once). 1 when its root "config" was found, however
    // many entries were made; 0 when it cannot be read or parsed, has no "config" root, or the
    // menu was built already.
    int LoadFromXml(const std::u16string& path);

    // Starts the download thread with the web server base addresses of the member's line;
    // false when it could not start (or one was started already).
    bool StartDownload(const std::vector<std::u16string>& addresses);
    HANDLE DownloadThread() const { return m_downloadThread; }

    CMenuEx& TopMenu() { return m_topMenu; }
    CMenuEx& SubMenu(int index) { return m_subMenus[index]; }
    int EntryCount() const { return m_entryCount; }
    int SubMenusInUse() const { return m_subMenusInUse; }
    // Caption -> link; a caption keeps the link of its first item.
    const std::map<std::u16string, std::u16string>& Links() const { return m_links; }
    // Entry number -> its captions (the item's own, or the sub-menu's items in order).
    const std::map<int, std::vector<std::u16string>>& EntryCaptions() const { return m_entryCaptions; }

private:
    HANDLE m_downloadThread = nullptr;
    // Set when the menu goes; shared with the thread, which may outlive a wait that ran out.
    std::shared_ptr<std::atomic<bool>> m_stopDownload = std::make_shared<std::atomic<bool>>(false);
    CMenuEx m_topMenu;
    CMenuEx m_subMenus[kSubMenuCount];
    int m_entryCount = 0;
    int m_subMenusInUse = 0;
    int m_nextSubMenu = 0;
    std::map<std::u16string, std::u16string> m_links;
    std::map<int, std::vector<std::u16string>> m_entryCaptions;
};

// One text of "webnavigate.xml" deciphered: Base64, the room-link key's byte rule, Base64 again,
// UTF-8. Each layer is worked on in a 512-byte buffer: a layer longer than 511 bytes gives the
// empty text rather than a cut one. The empty text gives the empty text.
std::u16string DecodeMenuText(const std::u16string& text);

// The download thread's work: for each base address in order, "<address>/webnavigate.xml" into
// the module folder's "webnavigate.xml" (written only when the server answers 200 with the whole
// body); the first success ends it. A set `stop` ends it at once, or within about a second of a
// running request. Non-zero when a download succeeded.
// Which thread calls: the download thread (any thread).
DWORD DownloadWebNavigation(const std::vector<std::u16string>& addresses, const std::atomic<bool>* stop = nullptr);
