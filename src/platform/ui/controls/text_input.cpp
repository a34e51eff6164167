// The shared steps of the text controls' input (see text_input_internal.h).
#include "platform/ui/controls/text_input_internal.h"

#include <QInputMethodEvent>
#include <QMouseEvent>
#include <QWheelEvent>

#include <algorithm>

namespace plat::ui::controls::text {

// Carries input between Qt and the text controls' messages in both directions. Mouse and wheel
// events become window messages, committed input-method text becomes WM_CHAR units that
// TakeTypedUnit joins back into characters, and caret keys become Qt key presses again. No state
// lives here: the caller owns the pending event and the waiting high surrogate and passes them by
// reference.
bool TranslateMouse(HWND hwnd, QEvent* e, QPointF offset, QEvent*& pending)
{
    // Handling a message can bring another event in here before it returns, so the previous value
    // is put back afterwards, not null.
    QEvent* outer = pending;
    switch (e->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove: {
        auto* me = static_cast<QMouseEvent*>(e);
        // Only the local position moves by the offset; scene and global positions do not depend on
        // the receiving widget.
        QMouseEvent mapped(me->type(), me->position() + offset, me->scenePosition(), me->globalPosition(), me->button(),
                           me->buttons(), me->modifiers());
        mapped.setTimestamp(me->timestamp());
        pending = e;
        detail::TranslateMouse(hwnd, &mapped);
        pending = outer;
        return true;
    }
    case QEvent::Wheel:
        pending = e;
        detail::TranslateWheel(hwnd, static_cast<QWheelEvent*>(e));
        pending = outer;
        return true;
    default: return false;
    }
}

void HandleInputMethod(QInputMethodEvent* e, const std::function<void(QInputMethodEvent*)>& base,
                       const std::function<void(const QString&)>& commit)
{
    if (e->commitString().isEmpty()) {
        base(e);  // composing: the editor shows the preedit
        return;
    }
    // An event with no text removes the composition, so the committed text is not typed beside a
    // leftover preedit.
    QInputMethodEvent clear;
    base(&clear);
    commit(e->commitString());
    if (!e->preeditString().isEmpty()) {
        // Built without a commit string, so the editor does not insert the committed text a second
        // time.
        QInputMethodEvent preedit(e->preeditString(), e->attributes());
        base(&preedit);
    }
}

void SendCommitChars(HWND hwnd, const QString& text)
{
    for (QChar c : text) {
        if (!IsWindow(hwnd)) return;
        SendMessageW(hwnd, WM_CHAR, c.unicode(), 1);
    }
}

bool TakeTypedUnit(char16_t& pendingHigh, char16_t unit, QString& text)
{
    // U+1F600 arrives as D83D, which is kept, then DE00, which completes the pair and returns true
    // with both units in the text.
    if (QChar::isHighSurrogate(unit)) {
        pendingHigh = unit;  // waits for its low half
        return false;
    }
    if (QChar::isLowSurrogate(unit)) {
        if (!pendingHigh) return false;
        text = QString(QChar(pendingHigh)) + QChar(unit);
    } else {
        text = QString(QChar(unit));
    }
    // An ordinary character also drops a waiting high half: D83D followed by "a" types just "a".
    pendingHigh = 0;
    return true;
}

std::unique_ptr<QKeyEvent> CaretKeyPress(int vk)
{
    Qt::Key key = Qt::Key_unknown;
    switch (vk) {
    case VK_LEFT: key = Qt::Key_Left; break;
    case VK_RIGHT: key = Qt::Key_Right; break;
    case VK_UP: key = Qt::Key_Up; break;
    case VK_DOWN: key = Qt::Key_Down; break;
    case VK_HOME: key = Qt::Key_Home; break;
    case VK_END: key = Qt::Key_End; break;
    case VK_PRIOR: key = Qt::Key_PageUp; break;
    case VK_NEXT: key = Qt::Key_PageDown; break;
    case VK_DELETE: key = Qt::Key_Delete; break;
    default: return nullptr;
    }
    Qt::KeyboardModifiers mods;
    if (GetKeyState(VK_CONTROL) < 0) mods |= Qt::ControlModifier;
    if (GetKeyState(VK_SHIFT) < 0) mods |= Qt::ShiftModifier;
    return std::make_unique<QKeyEvent>(QEvent::KeyPress, key, mods);
}

std::pair<int, int> RequestedSelection(WPARAM start, LPARAM end, int length, int caret)
{
    // Going through LONG keeps the low 32 bits, so 0xFFFFFFFF counts as -1 too. With length 10,
    // (3, -1) gives (3, 10) and (0, 50) gives (0, 10).
    const int s = static_cast<int>(static_cast<LONG>(start));
    const int e = static_cast<int>(static_cast<LONG>(end));
    if (s < 0) return {caret, caret};
    return {std::min(s, length), e < 0 ? length : std::min(e, length)};
}

LRESULT CopyTextOut(const QString& text, WPARAM capacity, LPARAM buffer)
{
    if (!buffer || capacity == 0) return 0;
    auto* out = reinterpret_cast<char16_t*>(buffer);
    // One unit is kept for the end marker: 10 units into a capacity of 5 copies 4. The zero
    // capacity was refused above because the subtraction would wrap.
    const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(text.size()), capacity - 1);
    std::copy(text.utf16(), text.utf16() + n, out);
    out[n] = 0;
    return static_cast<LRESULT>(n);
}

void NotifyParent(HWND control, WORD code)
{
    detail::Window* w = detail::Find(control);
    if (!w || !w->IsChild() || !IsWindow(w->parent)) return;
    SendMessageW(w->parent, WM_COMMAND, MAKEWPARAM(static_cast<int>(w->id), code), reinterpret_cast<LPARAM>(control));
}

}  // namespace plat::ui::controls::text
