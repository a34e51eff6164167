// What the text controls (the edit and the rich edit) share in turning Qt input into their
// messages and their messages into edits: mouse events handed on as messages, input-method
// commits, typed UTF-16 units, the caret keys, the selection a message asks for, the text a
// message copies out, and the notifications to the parent.
//
// Inside the controls only. Which thread calls: the UI thread.
#pragma once

#include "platform/ui/window_internal.h"

#include <QKeyEvent>
#include <QString>

#include <functional>
#include <memory>
#include <utility>

class QInputMethodEvent;

namespace plat::ui::controls::text {

// A mouse or wheel event on an editor's widget becomes the window's message; `offset` is where
// the receiving widget sits in the window's widget. While the message is handled, `pending` is
// the Qt event, which the control's procedure gives back to the editor. False for other events.
bool TranslateMouse(HWND hwnd, QEvent* e, QPointF offset, QEvent*& pending);

// An input method's event: composing goes to the editor (`base`); committed text goes to
// `commit` (which types it as WM_CHARs), with the editor's preedit cleared before and restored
// after.
void HandleInputMethod(QInputMethodEvent* e, const std::function<void(QInputMethodEvent*)>& base,
                       const std::function<void(const QString&)>& commit);
// Sends the committed text to the control as one WM_CHAR per UTF-16 unit; stops when the
// control goes away.
void SendCommitChars(HWND hwnd, const QString& text);

// One WM_CHAR unit: true with the character to type in `text`; false while the high half of a
// surrogate pair waits in `pendingHigh` for its low half, or for a low half without one.
bool TakeTypedUnit(char16_t& pendingHigh, char16_t unit, QString& text);

// The caret and delete keys (arrows, Home, End, Page Up/Down, Delete) as a Qt key press with the
// modifiers held now; null for other keys.
std::unique_ptr<QKeyEvent> CaretKeyPress(int vk);

// The selection EM_SETSEL asks for, as (anchor, caret): a start of -1 removes the selection
// (the caret stays at `caret`), an end of -1 means the end; both are clamped to `length`.
std::pair<int, int> RequestedSelection(WPARAM start, LPARAM end, int length, int caret);

// WM_GETTEXT: copies as much of `text` as fits `capacity` units, with the end marker, into the
// buffer; returns the units copied.
LRESULT CopyTextOut(const QString& text, WPARAM capacity, LPARAM buffer);

// A WM_COMMAND notification (MAKEWPARAM(id, code), the control's handle) to a child control's
// parent.
void NotifyParent(HWND control, WORD code);

}  // namespace plat::ui::controls::text
