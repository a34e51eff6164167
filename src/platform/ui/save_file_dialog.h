// The save-file dialog, with a hook that tests (and scripted runs) answer instead of a person:
// the message-box hook's twin.
//
// Environment: ORMA_SAVEDIALOG_SCRIPT set answers every dialog without showing it; its value is
// a '|'-separated list of answers taken in order, each a full path (chosen) or empty (cancelled);
// when the list is used up the dialog is cancelled.
//
// Which thread calls: the UI thread.
#pragma once

#include "platform/ui/winuser.h"

#include <functional>
#include <string>

namespace plat::ui {

struct SaveFileDialogCall {
    HWND owner = nullptr;
    std::u16string proposedName;  // file name offered in the name box
    std::u16string defaultExt;    // without the dot, e.g. u"avi"
    std::u16string filter;        // Qt filter text, e.g. u"AVI files (*.avi)"
    bool overwritePrompt = true;
};

// Answers with the chosen full path (true) or cancels (false).
using SaveFileDialogHook = std::function<bool(const SaveFileDialogCall&, std::u16string& path)>;
void SetSaveFileDialogHook(SaveFileDialogHook hook);

// Runs the dialog (or the hook / script). On true `path` holds the chosen file's full path, with
// the default extension added when the name had none.
bool RunSaveFileDialog(const SaveFileDialogCall& call, std::u16string& path);

}  // namespace plat::ui
