// The one entry point of message boxes. A box is either shown (the system-style box, or the
// skinned one once a presenter is registered) or, when a test or the environment asks for it,
// logged and answered by a script so that no run ever blocks on a box.
//
// Environment: ORMA_MSGBOX_SCRIPT set (even empty) answers every box without showing it; its
// value is a comma list of answers taken in order ("yes", "no", "ok", "cancel", "retry", "abort",
// "ignore" or the numbers 1-7); when the list is used up, or an answer is not one of the box's
// buttons, the box's default button answers. ORMA_MSGBOX_LOG names a file to which each box is
// appended as one UTF-8 line: caption TAB text TAB buttons TAB answer.
//
// Which thread calls: the UI thread.
#pragma once

#include "platform/ui/winuser.h"

#include <functional>
#include <string>
#include <vector>

constexpr UINT MB_OK = 0x00000000;
constexpr UINT MB_OKCANCEL = 0x00000001;
constexpr UINT MB_ABORTRETRYIGNORE = 0x00000002;
constexpr UINT MB_YESNOCANCEL = 0x00000003;
constexpr UINT MB_YESNO = 0x00000004;
constexpr UINT MB_RETRYCANCEL = 0x00000005;
constexpr UINT MB_ICONHAND = 0x00000010;
constexpr UINT MB_ICONERROR = 0x00000010;
constexpr UINT MB_ICONSTOP = 0x00000010;
constexpr UINT MB_ICONQUESTION = 0x00000020;
constexpr UINT MB_ICONEXCLAMATION = 0x00000030;
constexpr UINT MB_ICONWARNING = 0x00000030;
constexpr UINT MB_ICONASTERISK = 0x00000040;
constexpr UINT MB_ICONINFORMATION = 0x00000040;
constexpr UINT MB_DEFBUTTON1 = 0x00000000;
constexpr UINT MB_DEFBUTTON2 = 0x00000100;
constexpr UINT MB_DEFBUTTON3 = 0x00000200;
constexpr UINT MB_APPLMODAL = 0x00000000;
constexpr UINT MB_SYSTEMMODAL = 0x00001000;
constexpr UINT MB_TASKMODAL = 0x00002000;
constexpr UINT MB_TOPMOST = 0x00040000;

int MessageBoxW(HWND owner, const char16_t* text, const char16_t* caption, UINT type);

namespace plat::ui {

struct MessageBoxCall {
    HWND owner = nullptr;
    std::u16string caption;
    std::u16string text;
    UINT type = MB_OK;
};

// The buttons of a box type, in order (IDOK, IDCANCEL, ...), and its default answer.
std::u16string MessageBoxButtonNames(UINT type);
int MessageBoxDefaultAnswer(UINT type);
bool MessageBoxHasButton(UINT type, int answer);

// A hook that answers every box (tests); null removes it. Takes precedence over the environment.
using MessageBoxHook = std::function<int(const MessageBoxCall&)>;
void SetMessageBoxHook(MessageBoxHook hook);
// Shows boxes when no hook or script answers (the skinned box registers itself here); null
// restores the system-style box.
void SetMessageBoxPresenter(MessageBoxHook presenter);
// The caption of AfxMessageBox-style boxes.
void SetApplicationName(const std::u16string& name);
const std::u16string& ApplicationName();
int AfxMessageBox(const char16_t* text, UINT type = MB_OK);

// For boxes of the program's own (skinned) kind: true when boxes are answered by the script
// (ORMA_MSGBOX_SCRIPT set), so such a box is logged and answered without being shown; and the
// log line of such a box, its fields joined by tabs (tabs and line breaks inside a field become
// blanks).
bool MessageBoxesScripted();
void LogMessageBoxFields(const std::vector<std::u16string>& fields);

}  // namespace plat::ui
