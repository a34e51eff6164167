/*
 * Gets a save path from one of three sources: an installed hook first, then the environment
 * script, then Qt's own dialog. RunSaveFileDialog copies the hook or advances the script under
 * g_m, and turns a cancel or an empty path into false. A chosen path from whichever source then
 * passes through WithExtension.
 */
#include "platform/ui/save_file_dialog.h"

#include "platform/base/text.h"
#include "platform/ui/window_internal.h"

#include <QFileDialog>
#include <QString>

#include <cstdlib>
#include <mutex>

namespace plat::ui {
namespace {

std::mutex g_m;
SaveFileDialogHook g_hook;
// Answers already taken; it lasts for the whole process, so later dialogs carry on down the list.
std::size_t g_scriptPos = 0;

// Skips g_scriptPos bars, then reads up to the next one: with "/a||/b" the third call skips two
// and gives "/b". The caller holds g_m.
bool FromScript(std::u16string& path)
{
    const char* script = std::getenv("ORMA_SAVEDIALOG_SCRIPT");
    const std::string s = script ? script : "";
    std::size_t start = 0;
    for (std::size_t i = 0; i < g_scriptPos; ++i) {
        const std::size_t bar = s.find('|', start);
        if (bar == std::string::npos) return false;  // used up
        start = bar + 1;
    }
    if (start > s.size()) return false;
    // Counted before the empty check, so a cancelling answer is used up as well.
    ++g_scriptPos;
    const std::size_t bar = s.find('|', start);
    const std::string answer = s.substr(start, bar == std::string::npos ? std::string::npos : bar - start);
    if (answer.empty()) return false;
    path = Utf8ToUtf16(answer);
    return true;
}

// Only a dot after the last slash counts: with "avi", "/v1.2/clip" becomes "/v1.2/clip.avi".
std::u16string WithExtension(std::u16string path, const std::u16string& ext)
{
    if (ext.empty()) return path;
    const std::size_t slash = path.find_last_of(u'/');
    const std::size_t dot = path.find_last_of(u'.');
    if (dot == std::u16string::npos || (slash != std::u16string::npos && dot < slash)) path += u"." + ext;
    return path;
}

}  // namespace

void SetSaveFileDialogHook(SaveFileDialogHook hook)
{
    std::lock_guard<std::mutex> lk(g_m);
    g_hook = std::move(hook);
}

bool RunSaveFileDialog(const SaveFileDialogCall& call, std::u16string& path)
{
    path.clear();
    SaveFileDialogHook hook;
    {
        // Copied so that the hook runs unlocked and may itself call SetSaveFileDialogHook; g_m is
        // not recursive.
        std::lock_guard<std::mutex> lk(g_m);
        hook = g_hook;
    }
    bool chosen = false;
    if (hook) {
        chosen = hook(call, path);
    } else if (std::getenv("ORMA_SAVEDIALOG_SCRIPT")) {
        std::lock_guard<std::mutex> lk(g_m);
        chosen = FromScript(path);
    } else {
        QFileDialog::Options opts;
        if (!call.overwritePrompt) opts |= QFileDialog::DontConfirmOverwrite;
        const QString name =
            QString::fromUtf16(call.proposedName.data(), static_cast<qsizetype>(call.proposedName.size()));
        const QString filter = QString::fromUtf16(call.filter.data(), static_cast<qsizetype>(call.filter.size()));
        const QString got =
            QFileDialog::getSaveFileName(WidgetForWindow(call.owner), QString(), name, filter, nullptr, opts);
        chosen = !got.isEmpty();
        if (chosen) path.assign(reinterpret_cast<const char16_t*>(got.utf16()), static_cast<std::size_t>(got.size()));
    }
    if (!chosen || path.empty()) {
        path.clear();
        return false;
    }
    path = WithExtension(path, call.defaultExt);
    return true;
}

}  // namespace plat::ui
