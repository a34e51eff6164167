// The action emoticons of the catalogue: the resource manager's, then the member's ini file.
#include "chat/emotion_loader.h"

#include "chat/act_emotion_catalog.h"
#include "platform/base/files.h"
#include "platform/base/ini.h"
#include "platform/base/text.h"
#include "platform/respack/resource_mrg.h"
#include "platform/ui/cwnd.h"
#include "platform/ui/msgbox.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

bool IsSeparator(char16_t c) { return c == u'\\' || c == u'/'; }

// A path the catalogue may not name: one rooted in the real file system (a leading "/"), a
// drive, a share, or one with a ".." step, any of which reaches outside the program folder.
bool LeavesProgramFolder(const std::u16string& path)
{
    if (path[0] == u'/') return true;
    if (path.size() >= 2 && path[1] == u':') return true;
    if (path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1])) return true;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = start;
        while (end < path.size() && !IsSeparator(path[end])) ++end;
        if (path.compare(start, end - start, u"..") == 0) return true;
        start = end + 1;
    }
    return false;
}

}  // namespace

bool CEmotionLoader::SetIniPath(const std::u16string& path)
{
    if (path.empty()) return false;
    const std::size_t last = path.find_last_of(u"\\/");
    if (last == std::u16string::npos) return false;
    if (LeavesProgramFolder(path)) return false;
    // The folder ends at the last "\" when there is one, else at the last "/".
    const std::size_t backslash = path.rfind(u'\\');
    const std::size_t cut = backslash != std::u16string::npos ? backslash : last;
    m_iniPath = path;
    m_iniFolder = path.substr(0, cut + 1);
    return true;
}

bool CEmotionLoader::LoadActEmotions()
{
    IResourceMrg* manager = g_pResourceMrg.load();
    if (!manager) return false;
    std::vector<std::int32_t> ids;
    if (!manager->GetActEmoticons(ids)) return false;
    std::sort(ids.begin(), ids.end());
    for (std::int32_t id : ids) {
        ActEmoticonRecord record;
        std::u16string path;
        if (!manager->GetActEmoticon(record, id) || !manager->GetImagePath(path, record.pictureKey)) continue;
        ACTEMOTION_INFO info;
        info.id = record.id;
        info.path = path;
        info.text = record.text;
        info.tooltip1 = record.tooltip1;
        info.tooltip2 = record.tooltip2;
        info.section = 0;
        m_actEmotions.push_back(std::move(info));
    }

    if (m_iniPath.empty()) return false;
    // The count, the sections and three values of every section: the file is read once for all
    // of them.
    const IniSnapshot catalogue(m_iniPath.c_str());
    const int count = actcatalog::ReadCount(catalogue);
    if (count == -1) {
        CWnd* main = AfxGetMainWnd();
        actcatalog::ShowDamaged(main ? main->GetSafeHwnd() : nullptr, u"MSG");
        return false;
    }
    // A damaged count never makes the walk reach past the file's last section.
    const int last = std::min(count, actcatalog::HighestSection(catalogue));
    for (int n = 1; n <= last; ++n) {
        ACTEMOTION_INFO info;
        info.id = n;
        info.section = n;
        const std::u16string file = actcatalog::ReadValue(catalogue, n, u"path");
        // A picture named outside the folder is not read: the entry keeps no picture.
        if (!file.empty() && !LeavesProgramFolder(file))
            info.path = plat::Utf8ToUtf16(plat::ResolvePath(m_iniFolder + file));
        info.tooltip1 = actcatalog::ReadValue(catalogue, n, u"tooltip1");
        info.tooltip2 = actcatalog::ReadValue(catalogue, n, u"tooltip2");
        m_actEmotions.push_back(std::move(info));
    }
    return true;
}
