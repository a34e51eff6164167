// The web navigation menu: reading "webnavigate.xml" and the download thread.
#include "lobby/web_nav_menu.h"

#include "app/skin_colors.h"
#include "foundation/crypt/base64.h"
#include "foundation/util/net_utils.h"
#include "foundation/util/text_utils.h"
#include "foundation/xml/xml_document.h"
#include "platform/base/files.h"
#include "platform/base/sync.h"
#include "platform/base/text.h"

#include <algorithm>
#include <cstring>

namespace {

// A web server that accepts the connection and then never answers would otherwise hold the
// thread (and the file) until the program ends.
constexpr DWORD kDownloadTimeoutMs = 120000;

constexpr char kLinkKey[] = "pulsekit739%";
constexpr std::size_t kLayerBuffer = 512;

// One Base64 layer into a zero-filled buffer; false when it would not fit with its terminator.
bool DecodeLayer(std::string_view base64, char (&buffer)[kLayerBuffer])
{
    // The zero fill supplies the terminator, since the copy below brings none; up to 511 decoded
    // bytes pass and 512 are refused.
    std::memset(buffer, 0, sizeof buffer);
    const std::string bytes = Base64DecodeString(base64);
    if (bytes.size() >= kLayerBuffer) return false;
    std::memcpy(buffer, bytes.data(), bytes.size());
    return true;
}

std::u16string Trim(const std::u16string& text)
{
    // 0x3000 is the ideographic space, which East Asian text uses where Latin text has an ordinary
    // blank.
    const auto blank = [](char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == 0x3000; };
    std::size_t first = 0;
    std::size_t last = text.size();
    while (first < last && blank(text[first])) ++first;
    while (last > first && blank(text[last - 1])) --last;
    return text.substr(first, last - first);
}

}  // namespace

// Undoes the layers from the outside in: Base64, the repeating key, Base64 again, then UTF-8 to
// UTF-16. A layer too long for the buffer gives an empty text, which LoadFromXml treats like a
// missing attribute.
std::u16string DecodeMenuText(const std::u16string& text)
{
    if (text.empty()) return {};
    char buffer[kLayerBuffer];
    if (!DecodeLayer(plat::Utf16ToUtf8(text), buffer)) return {};
    SubtractRepeatingKey(buffer, kLinkKey);
    // The copy is needed because the next DecodeLayer call clears the same buffer before it writes
    // the second layer there.
    const std::string inner(buffer);  // up to the first zero
    if (!DecodeLayer(inner, buffer)) return {};
    return plat::Utf8ToUtf16(std::string(buffer));
}

CWebNavMenu::CWebNavMenu() = default;

CWebNavMenu::~CWebNavMenu()
{
    if (m_topMenu.GetSafeHmenu()) m_topMenu.DestroyMenu();
    if (m_downloadThread) {
        // The flag must be set before the wait, or a running download would have no reason to end
        // early. The wait is bounded, so the thread may outlive this object; it works on its own
        // copies of the flag's pointer and the addresses.
        m_stopDownload->store(true);
        WaitForSingleObject(m_downloadThread, kDownloadStopMs);
        CloseHandle(m_downloadThread);
        m_downloadThread = nullptr;
    }
    m_links.clear();
    m_entryCaptions.clear();
    for (CMenuEx& menu : m_subMenus) {
        if (menu.GetSafeHmenu()) menu.DestroyMenu();
    }
}

int CWebNavMenu::LoadFromXml(const std::u16string& path)
{
    // A menu that is already built is kept and the call returns 0. The failures below return
    // before the menu is created, so a later call can try again.
    if (m_topMenu.GetSafeHmenu()) return 0;
    CXmlDocument doc;
    // The frame names the file as the module folder and "\\webnavigate.xml", as the download
    // writes it: resolved to the real path first.
    if (!doc.LoadFile(plat::ResolvePath(path)) || !doc.IsWellFormed()) return 0;
    if (!doc.FindElement(u"config")) return 0;

    m_topMenu.CreatePopupMenu();
    ColorMenuFromSkin(m_topMenu);
    int n = 0;
    while (n <= kLastEntry && doc.FindChildElement(u"nav")) {
        const std::u16string name = Trim(DecodeMenuText(doc.GetChildAttribute(u"name")));
        const std::u16string value = DecodeMenuText(doc.GetChildAttribute(u"value"));
        // An entry with a value is a plain link and its caption list holds just its own name. One
        // with a name but no value becomes a submenu while a free one is left; others are skipped
        // without using up a number, so n stays gapless.
        if (!value.empty()) {
            m_topMenu.AppendMenu(MF_STRING, kFirstItemId + n, name.c_str());
            m_entryCaptions[n] = {name};
            m_links.emplace(name, value);
            ++n;
        } else if (!name.empty() && m_nextSubMenu < kSubMenuCount) {
            CMenuEx& sub = m_subMenus[m_nextSubMenu];
            sub.CreatePopupMenu();
            ColorMenuFromSkin(sub);
            std::vector<std::u16string> captions;
            int k = 0;
            // Moves the search inside this nav element, so that secnav children are found;
            // LeaveElement below has to match it before the outer loop looks for the next nav.
            doc.EnterElement();
            while (k <= kLastSubItem && doc.FindChildElement(u"secnav")) {
                const std::u16string itemName = Trim(DecodeMenuText(doc.GetChildAttribute(u"name")));
                const std::u16string itemValue = DecodeMenuText(doc.GetChildAttribute(u"value"));
                // A skipped item does not advance k, so the position in captions stays equal to
                // the last part of the command id.
                if (itemName.empty() || itemValue.empty()) continue;
                // The id carries both positions: item 3 of entry 2 gets (2 + 90) * 100 + 3 = 9203.
                sub.AppendMenu(MF_STRING, static_cast<UINT>((n + 90) * 100 + k), itemName.c_str());
                captions.push_back(itemName);
                m_links.emplace(itemName, itemValue);
                ++k;
            }
            doc.LeaveElement();
            m_topMenu.AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(sub.GetSafeHmenu()), name.c_str());
            m_entryCaptions[n] = std::move(captions);
            ++n;
            ++m_nextSubMenu;
        }
    }
    m_entryCount = n;
    m_subMenusInUse = m_nextSubMenu;
    return 1;
}

bool CWebNavMenu::StartDownload(const std::vector<std::u16string>& addresses)
{
    // The handle is kept until the destructor, so a second call is refused even after the first
    // download has ended. If the thread could not be started the handle stays null and another
    // call may try.
    if (m_downloadThread) return false;
    m_downloadThread = plat::StartThread(
        [addresses, stop = m_stopDownload] { DownloadWebNavigation(addresses, stop.get()); }, nullptr, "nav-download");
    return m_downloadThread != nullptr;
}

DWORD DownloadWebNavigation(const std::vector<std::u16string>& addresses, const std::atomic<bool>* stop)
{
    const std::u16string folder = GetModuleDirectory();
    if (folder.empty()) return 0;
    const std::u16string file = folder + u"\\webnavigate.xml";
    for (const std::u16string& base : addresses) {
        // The addresses are tried in order until one download succeeds. The flag is looked at
        // between them and also handed to the download itself, so a stop takes effect within a
        // transfer too; a null flag means no stop is asked for here.
        if (stop && stop->load()) return 0;
        if (DownloadUrlToFile(base + u"/webnavigate.xml", file, kDownloadTimeoutMs, stop)) return 1;
    }
    return 0;
}
