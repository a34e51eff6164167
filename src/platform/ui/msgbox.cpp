// Message boxes: hook, script, presenter, and the system-style box over QMessageBox.
#include "platform/ui/msgbox.h"

#include "platform/base/text.h"
#include "platform/ui/window_internal.h"

#include <QMessageBox>
#include <QPushButton>
#include <QWindow>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Answers message box calls from the first source that is set: the hook, the scripted list in the
// environment, the registered presenter, or the Qt box built here. The type bits are read through
// a few helpers, so buttons, default answer and log text agree whichever source answers. A hook or
// script answer is checked against the box's buttons, and each answer is logged before it is
// returned. The hook, presenter, application name and script position are globals without a lock,
// so calls must stay on one thread.
plat::ui::MessageBoxHook g_hook;
plat::ui::MessageBoxHook g_presenter;
std::u16string g_appName = u"Orma";
// The script text that g_scriptNext counts in; NextScripted resets both when the text differs.
std::string g_scriptSeen;
std::size_t g_scriptNext = 0;

// The low four bits choose the set, and an unknown value gets a lone OK. The list is never empty,
// which MessageBoxDefaultAnswer needs, and its order gives the default-button bits their meaning.
std::vector<int> ButtonsOf(UINT type)
{
    switch (type & 0xF) {
    case MB_OKCANCEL: return {IDOK, IDCANCEL};
    case MB_ABORTRETRYIGNORE: return {IDABORT, IDRETRY, IDIGNORE};
    case MB_YESNOCANCEL: return {IDYES, IDNO, IDCANCEL};
    case MB_YESNO: return {IDYES, IDNO};
    case MB_RETRYCANCEL: return {IDRETRY, IDCANCEL};
    default: return {IDOK};
    }
}

// These names serve both as button captions and as log text, so changing one changes the log too.
const char16_t* NameOf(int id)
{
    switch (id) {
    case IDOK: return u"OK";
    case IDCANCEL: return u"Cancel";
    case IDABORT: return u"Abort";
    case IDRETRY: return u"Retry";
    case IDIGNORE: return u"Ignore";
    case IDYES: return u"Yes";
    case IDNO: return u"No";
    default: return u"?";
    }
}

int ParseAnswer(const std::string& word)
{
    const std::string w = plat::ToLowerAscii(plat::Trim(word));
    static const std::pair<const char*, int> kWords[] = {{"ok", IDOK},       {"cancel", IDCANCEL}, {"abort", IDABORT},
                                                         {"retry", IDRETRY}, {"ignore", IDIGNORE}, {"yes", IDYES},
                                                         {"no", IDNO}};
    for (const auto& [name, id] : kWords) {
        if (w == name) return id;
    }
    // A word that is no known name is read as a number, and one outside IDOK to IDNO becomes 0. No
    // box has a button 0, so MessageBoxW then takes the default.
    const int n = plat_atoi(w.c_str());
    return (n >= IDOK && n <= IDNO) ? n : 0;
}

// The next scripted answer, or 0 when the script is used up. A changed script starts over.
int NextScripted(const std::string& script)
{
    if (script != g_scriptSeen) {
        g_scriptSeen = script;
        g_scriptNext = 0;
    }
    std::vector<std::string> items;
    std::size_t start = 0;
    // With <= the last round may start at the very end, as after the comma in "ok,"; that empty
    // item is dropped below and the loop ends.
    while (start <= script.size()) {
        const std::size_t comma = script.find(',', start);
        const std::string item = script.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        // Blank items take no turn: "yes,,no" answers IDYES, then IDNO, then 0.
        if (!plat::Trim(item).empty()) items.push_back(item);
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    if (g_scriptNext >= items.size()) return 0;
    // The position moves on even when the word is not recognised, so a misspelt answer uses up its
    // turn.
    return ParseAnswer(items[g_scriptNext++]);
}

void AppendLogLine(const std::vector<std::u16string>& fields)
{
    const char* path = std::getenv("ORMA_MSGBOX_LOG");
    if (!path || !*path) return;
    // Opened for append and closed again for each line, so earlier lines stay; a file that cannot
    // be opened drops the line without affecting the answer.
    FILE* f = std::fopen(path, "ab");
    if (!f) return;
    std::string line;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        std::u16string field = fields[i];
        for (char16_t& c : field) {
            if (c == u'\t' || c == u'\n' || c == u'\r') c = u' ';
        }
        if (i) line += '\t';
        line += plat::Utf16ToUtf8(field);
    }
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), f);
    std::fclose(f);
}

// A yes/no box "Save?" captioned "Orma" and answered no gives the fields Orma, Save?, "Yes,No" and
// No.
void LogBox(const plat::ui::MessageBoxCall& call, int answer)
{
    AppendLogLine({call.caption, call.text, plat::ui::MessageBoxButtonNames(call.type), NameOf(answer)});
}

int SystemBox(const plat::ui::MessageBoxCall& call)
{
    // The box is a window of its own, kept above its owner as the owner's transient: a Qt child
    // of the owner would be disabled together with it.
    QMessageBox box;
    box.setWindowModality(Qt::ApplicationModal);
    if (QWidget* ownerWidget = plat::ui::WidgetForWindow(call.owner)) {
        // Asking for the id creates the native window now. Before that windowHandle() is null, and
        // the transient parent could not be set ahead of showing the box.
        box.winId();
        if (box.windowHandle() && ownerWidget->window()->windowHandle()) {
            box.windowHandle()->setTransientParent(ownerWidget->window()->windowHandle());
        }
    }
    box.setWindowTitle(QString::fromStdU16String(call.caption));
    box.setText(QString::fromStdU16String(call.text));
    // The icon sits in bits 4 to 7: MB_YESNO | MB_ICONQUESTION is 0x24, which masks to 0x20. Other
    // values show no icon.
    switch (call.type & 0xF0) {
    case MB_ICONHAND: box.setIcon(QMessageBox::Critical); break;
    case MB_ICONQUESTION: box.setIcon(QMessageBox::Question); break;
    case MB_ICONEXCLAMATION: box.setIcon(QMessageBox::Warning); break;
    case MB_ICONASTERISK: box.setIcon(QMessageBox::Information); break;
    default: break;
    }
    // Buttons with custom text have no standard result code from exec(), so each one is kept with
    // its id and looked up after the run.
    std::vector<std::pair<QPushButton*, int>> buttons;
    const int def = plat::ui::MessageBoxDefaultAnswer(call.type);
    for (int id : ButtonsOf(call.type)) {
        const QMessageBox::ButtonRole role =
            (id == IDCANCEL || id == IDNO) ? QMessageBox::RejectRole : QMessageBox::AcceptRole;
        QPushButton* b = box.addButton(QString::fromStdU16String(NameOf(id)), role);
        buttons.emplace_back(b, id);
        if (id == def) box.setDefaultButton(b);
    }
    // The owner takes no input while its box is up, as with every modal run of the layer, and
    // is enabled again afterwards (unless it was disabled already or went meanwhile).
    HWND owner = call.owner ? GetAncestorTopLevel(call.owner) : nullptr;
    const bool disableOwner = owner && IsWindowEnabled(owner);
    if (disableOwner) EnableWindow(owner, FALSE);
    box.exec();
    if (disableOwner && IsWindow(owner)) EnableWindow(owner, TRUE);
    for (auto& [b, id] : buttons) {
        if (box.clickedButton() == b) return id;
    }
    // Reached when no button was clicked: cancel if the box has it, otherwise the default, so
    // MB_YESNO | MB_DEFBUTTON2 gives IDNO.
    return plat::ui::MessageBoxHasButton(call.type, IDCANCEL) ? IDCANCEL : def;
}

}  // namespace

namespace plat::ui {

std::u16string MessageBoxButtonNames(UINT type)
{
    std::u16string s;
    for (int id : ButtonsOf(type)) {
        if (!s.empty()) s += u",";
        s += NameOf(id);
    }
    return s;
}

int MessageBoxDefaultAnswer(UINT type)
{
    const std::vector<int> b = ButtonsOf(type);
    // Bits 8 to 11 hold a zero-based index into the button list. MB_YESNO | MB_DEFBUTTON2 is
    // 0x104, index 1, IDNO; with MB_DEFBUTTON3 index 2 is past the end and the first button,
    // IDYES, is used.
    const std::size_t index = (type & 0xF00) >> 8;
    return b[index < b.size() ? index : 0];
}

bool MessageBoxHasButton(UINT type, int answer)
{
    for (int id : ButtonsOf(type)) {
        if (id == answer) return true;
    }
    return false;
}

void SetMessageBoxHook(MessageBoxHook hook) { g_hook = std::move(hook); }
void SetMessageBoxPresenter(MessageBoxHook presenter) { g_presenter = std::move(presenter); }
void SetApplicationName(const std::u16string& name) { g_appName = name; }
const std::u16string& ApplicationName() { return g_appName; }

// Looks at the environment alone, so it stays false when only a hook answers the boxes.
bool MessageBoxesScripted() { return std::getenv("ORMA_MSGBOX_SCRIPT") != nullptr; }

void LogMessageBoxFields(const std::vector<std::u16string>& fields) { AppendLogLine(fields); }

int AfxMessageBox(const char16_t* text, UINT type)
{
    return MessageBoxW(GetActiveWindow(), text, g_appName.c_str(), type);
}

}  // namespace plat::ui

int MessageBoxW(HWND owner, const char16_t* text, const char16_t* caption, UINT type)
{
    plat::ui::MessageBoxCall call;
    call.owner = owner;
    call.text = text ? text : u"";
    // Only a null caption becomes "Error"; an empty one stays empty.
    call.caption = caption ? caption : u"Error";
    call.type = type;
    int answer = 0;
    if (g_hook) {
        // A hook leaves the script position alone, so the script goes on where it was once the
        // hook is removed.
        answer = g_hook(call);
    } else if (const char* script = std::getenv("ORMA_MSGBOX_SCRIPT")) {
        answer = NextScripted(script);
    } else {
        // Without a script a later one (even the same text) starts from its first answer.
        g_scriptSeen.clear();
        g_scriptNext = 0;
        // An answer from a shown box is returned as it is, without the check below.
        answer = g_presenter ? g_presenter(call) : SystemBox(call);
        LogBox(call, answer);
        return answer;
    }
    // A scripted answer that the box does not offer would be a lie: the default button answers.
    if (!plat::ui::MessageBoxHasButton(type, answer)) {
        // A "cancel" scripted for a plain MB_YESNO box ends up here and becomes IDYES, as does the
        // 0 of a used-up script.
        answer = plat::ui::MessageBoxDefaultAnswer(type);
    }
    LogBox(call, answer);
    return answer;
}
