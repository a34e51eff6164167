// The system edit control over a Qt editor: QLineEdit for a single line, QPlainTextEdit for
// ES_MULTILINE. The Qt editor is the window's widget (made by the class's widget factory), so Qt
// gives it focus and input-method text; but every key and mouse event it receives is first turned
// into the window's messages by the layer (TranslateKey / TranslateMouse), and the edit's own
// procedure (EditProc) does the editing when those messages reach it. A subclassing procedure
// therefore sees WM_KEYDOWN, WM_CHAR and the mouse messages first, and may eat them.
//
// The layout of this file is the shape of a control: the editor widget (Qt events in), the
// control's state and operations (Qt-free in its interface), the window procedure (messages),
// and the class registration.
#include "platform/ui/controls/edit.h"

#include "platform/base/text.h"
#include "platform/ui/controls/system_classes.h"
#include "platform/ui/window_internal.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>

#include <algorithm>

namespace plat::ui::controls {
namespace {

using detail::Find;
using detail::Window;

constexpr DWORD kDefaultLimit = 30000;
constexpr DWORD kLargestLimit = 0x7FFFFFFE;

LRESULT EditProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);

// ---- the control's state, shared by both editors -----------------------------------------------
class EditControl : public detail::WindowHost {
public:
    explicit EditControl(DWORD style) : style_(style) { }

    DWORD Style() const { return style_; }
    bool Multiline() const { return style_ & ES_MULTILINE; }
    bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool on)
    {
        readOnly_ = on;
        SetEditorReadOnly(on);
        if (Window* w = Find(hwnd)) w->style = on ? (w->style | ES_READONLY) : (w->style & ~ES_READONLY);
    }
    DWORD Limit() const { return limit_; }
    void SetLimit(DWORD limit) { limit_ = limit; }

    // The text as WM_GETTEXT gives it ("\r\n" line breaks) and positions in it.
    virtual QString Text() const = 0;
    virtual void SetText(const QString& text) = 0;
    virtual std::pair<int, int> Selection() const = 0;  // start <= end
    // Selects from `anchor` to `caret` (either order); the caret ends at `caret`.
    virtual void Select(int anchor, int caret) = 0;
    // Replaces the selection (or inserts at the caret).
    virtual void Insert(const QString& text) = 0;
    virtual void Backspace() = 0;
    virtual QWidget* Widget() = 0;
    // Hands a Qt event to the editor's own handling (bypassing the translation into messages).
    virtual void Base(QEvent* e) = 0;
    // Whether `extra` more characters still fit on the visible line (single line, no
    // ES_AUTOHSCROLL).
    virtual bool FitsWithoutScrolling(const QString& extra) const = 0;

    // The event being translated into messages right now (the procedure passes it on).
    QEvent* pending = nullptr;
    // Input-method commits and other multi-character input: one EN_CHANGE at the end.
    int batch = 0;
    char16_t highSurrogate = 0;

    void NotifyParent(WORD code)
    {
        Window* w = Find(hwnd);
        if (!w || !w->IsChild() || !IsWindow(w->parent)) return;
        SendMessageW(w->parent, WM_COMMAND, MAKEWPARAM(static_cast<int>(w->id), code), reinterpret_cast<LPARAM>(hwnd));
    }

    // Runs an edit; EN_CHANGE when it changed the text (unless a batch is open).
    template <typename Fn>
    void Change(Fn&& fn)
    {
        const QString before = Text();
        fn();
        if (batch == 0 && IsWindow(hwnd) && Text() != before) NotifyParent(EN_CHANGE);
    }

    // Text committed by an input method: WM_CHAR per UTF-16 unit, one EN_CHANGE.
    void Commit(const QString& text)
    {
        const HWND self = hwnd;
        const QString before = Text();
        ++batch;
        for (QChar c : text) {
            if (!IsWindow(self)) return;
            SendMessageW(self, WM_CHAR, c.unicode(), 1);
        }
        --batch;
        if (IsWindow(self) && Text() != before) NotifyParent(EN_CHANGE);
    }

    // The colours the parent answers for painting: background brush, text colour.
    void AskColours(QPalette& palette)
    {
        Window* w = Find(hwnd);
        if (!w || !w->IsChild() || !IsWindow(w->parent)) return;
        HDC dc = CreateCompatibleDC(nullptr);
        const bool grey = readOnly_ || (w->style & WS_DISABLED);
        auto brush =
            reinterpret_cast<HBRUSH>(SendMessageW(w->parent, grey ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT,
                                                  reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(hwnd)));
        const COLORREF text = GetTextColor(dc);
        POINT org{0, 0};
        GetBrushOrgEx(dc, &org);
        DeleteDC(dc);
        const auto v = reinterpret_cast<std::uintptr_t>(brush);
        if (v != 0 && v <= 64) brush = GetSysColorBrush(static_cast<int>(v) - 1);  // "COLOR_x + 1"
        auto toQ = [](COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); };
        if (brush && IsLiveUiObject(brush)) {
            QBrush b = brush->IsPattern() ? QBrush(brush->Pattern()) : QBrush(toQ(brush->Colour()));
            if (brush->IsPattern()) b.setTransform(QTransform::fromTranslate(org.x, org.y));
            palette.setBrush(QPalette::Base, b);
            palette.setBrush(QPalette::Window, b);
        }
        palette.setColor(QPalette::Text, toQ(text));
    }

protected:
    virtual void SetEditorReadOnly(bool on) = 0;

private:
    DWORD style_;
    bool readOnly_ = false;
    DWORD limit_ = kDefaultLimit;
};

// Positions of the Windows text ("\r\n") and of Qt's (one character per line break).
int WinToQt(const QString& qtText, int pos)
{
    int win = 0;
    for (int q = 0; q < qtText.size(); ++q) {
        if (win >= pos) return q;
        win += qtText[q] == u'\n' ? 2 : 1;
    }
    return static_cast<int>(qtText.size());
}
int QtToWin(const QString& qtText, int pos) { return pos + static_cast<int>(qtText.left(pos).count(u'\n')); }

// The Qt events of an editor widget: input becomes messages, painting asks for the colours.
template <typename Editor>
class EditorWidget : public Editor, public EditControl {
public:
    EditorWidget(QWidget* parent, DWORD style) : Editor(parent), EditControl(style) { }

    QWidget* Widget() override { return this; }
    void Base(QEvent* e) override { Editor::event(e); }

protected:
    bool event(QEvent* e) override
    {
        switch (e->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
            detail::TranslateKey(hwnd, static_cast<QKeyEvent*>(e), e->type() == QEvent::KeyPress);
            return true;
        case QEvent::Leave: detail::TranslateLeave(hwnd); return Editor::event(e);
        case QEvent::Paint: RefreshColours(); return Editor::event(e);
        default: return TranslateMouse(e, QPoint()) || Editor::event(e);
        }
    }
    void inputMethodEvent(QInputMethodEvent* e) override
    {
        if (e->commitString().isEmpty()) {
            Editor::inputMethodEvent(e);  // composing: the editor shows the preedit
            return;
        }
        QInputMethodEvent clear;
        Editor::inputMethodEvent(&clear);
        Commit(e->commitString());
        if (!e->preeditString().isEmpty()) {
            QInputMethodEvent preedit(e->preeditString(), e->attributes());
            Editor::inputMethodEvent(&preedit);
        }
    }

    // The parent's colours for this paint (a palette that changes repaints once more).
    void RefreshColours()
    {
        QPalette p = this->palette();
        AskColours(p);
        if (p != this->palette()) this->setPalette(p);
    }

    // Mouse events become messages; the procedure gives the event back to the editor. `offset`:
    // where the receiving widget sits in the window's widget.
    bool TranslateMouse(QEvent* e, QPoint offset)
    {
        switch (e->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove: {
            auto* me = static_cast<QMouseEvent*>(e);
            QMouseEvent mapped(me->type(), me->position() + QPointF(offset), me->scenePosition(), me->globalPosition(),
                               me->button(), me->buttons(), me->modifiers());
            mapped.setTimestamp(me->timestamp());
            QEvent* outer = pending;
            pending = e;
            detail::TranslateMouse(hwnd, &mapped);
            pending = outer;
            return true;
        }
        case QEvent::Wheel: {
            QEvent* outer = pending;
            pending = e;
            detail::TranslateWheel(hwnd, static_cast<QWheelEvent*>(e));
            pending = outer;
            return true;
        }
        default: return false;
        }
    }
};

class SingleLineEdit : public EditorWidget<QLineEdit> {
public:
    SingleLineEdit(QWidget* parent, DWORD style) : EditorWidget(parent, style)
    {
        setFrame(false);
        setMouseTracking(true);
        if (style & ES_PASSWORD) setEchoMode(QLineEdit::Password);
        setAlignment((style & ES_CENTER) ? Qt::AlignHCenter : (style & ES_RIGHT) ? Qt::AlignRight : Qt::AlignLeft);
    }
    QString Text() const override { return text(); }
    void SetText(const QString& t) override { setText(t); }
    std::pair<int, int> Selection() const override
    {
        if (!hasSelectedText()) return {cursorPosition(), cursorPosition()};
        return {selectionStart(), selectionEnd()};
    }
    void Select(int anchor, int caret) override { setSelection(anchor, caret - anchor); }
    void Insert(const QString& t) override { insert(t); }
    void Backspace() override { backspace(); }
    bool FitsWithoutScrolling(const QString& extra) const override
    {
        const auto [s, e] = Selection();
        const QString next = text().left(s) + extra + text().mid(e);
        const QString shown = echoMode() == QLineEdit::Password ? QString(next.size(), QChar(0x25CF)) : next;
        return fontMetrics().horizontalAdvance(shown) <= contentsRect().width() - 4;
    }

protected:
    void SetEditorReadOnly(bool on) override { setReadOnly(on); }
};

class MultiLineEdit : public EditorWidget<QPlainTextEdit> {
public:
    MultiLineEdit(QWidget* parent, DWORD style) : EditorWidget(parent, style)
    {
        setFrameShape(QFrame::NoFrame);
        setLineWrapMode((style & ES_AUTOHSCROLL) ? QPlainTextEdit::NoWrap : QPlainTextEdit::WidgetWidth);
        setHorizontalScrollBarPolicy((style & WS_HSCROLL) ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy((style & WS_VSCROLL) ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
        viewport()->setMouseTracking(true);
        viewport()->setAutoFillBackground(false);
    }
    QString Text() const override { return toPlainText().replace(u'\n', QStringLiteral("\r\n")); }
    void SetText(const QString& t) override
    {
        setPlainText(QString(t).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    }
    std::pair<int, int> Selection() const override
    {
        const QTextCursor c = textCursor();
        const QString plain = toPlainText();
        return {QtToWin(plain, c.selectionStart()), QtToWin(plain, c.selectionEnd())};
    }
    void Select(int anchor, int caret) override
    {
        const QString plain = toPlainText();
        QTextCursor c(document());
        c.setPosition(WinToQt(plain, anchor));
        c.setPosition(WinToQt(plain, caret), QTextCursor::KeepAnchor);
        setTextCursor(c);
    }
    void Insert(const QString& t) override
    {
        textCursor().insertText(QString(t).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    }
    void Backspace() override
    {
        QTextCursor c = textCursor();
        c.deletePreviousChar();
        setTextCursor(c);
    }
    bool FitsWithoutScrolling(const QString&) const override { return true; }
    void Base(QEvent* e) override
    {
        // Mouse and wheel events go back to the viewport they came from.
        switch (e->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::Wheel: QPlainTextEdit::viewportEvent(e); return;
        default: EditorWidget::Base(e); return;
        }
    }

protected:
    void SetEditorReadOnly(bool on) override { setReadOnly(on); }
    bool viewportEvent(QEvent* e) override
    {
        // Mouse events and paints arrive at the viewport, which sits inside the editor's frame.
        if (e->type() == QEvent::Paint) {
            // The viewport's own background fill comes before its paint event: fill it here, in
            // the colours just asked.
            RefreshColours();
            QPainter p(viewport());
            p.fillRect(static_cast<QPaintEvent*>(e)->rect(), palette().brush(QPalette::Base));
        }
        return TranslateMouse(e, viewport()->pos()) || QPlainTextEdit::viewportEvent(e);
    }
};

EditControl* EditOf(HWND hwnd) { return dynamic_cast<EditControl*>(detail::WidgetOf(hwnd)); }

QString FromUtf16(const char16_t* s) { return s ? QString::fromUtf16(s) : QString(); }

// ---- characters and keys ---------------------------------------------------------------------
// A typed character (WM_CHAR): inserted, or the edit's own meaning of a control character.
void TypeChar(EditControl* ed, char16_t c)
{
    if (QChar::isHighSurrogate(c)) {
        ed->highSurrogate = c;  // waits for its low half
        return;
    }
    QString text;
    if (QChar::isLowSurrogate(c)) {
        if (!ed->highSurrogate) return;
        text = QString(QChar(ed->highSurrogate)) + QChar(c);
    } else {
        text = QString(QChar(c));
    }
    ed->highSurrogate = 0;
    if (ed->ReadOnly()) return;
    const DWORD style = ed->Style();
    if (c == u'\b') {
        ed->Change([&] { ed->Backspace(); });
        return;
    }
    if (c == u'\r' || c == u'\n') {
        if (ed->Multiline()) ed->Change([&] { ed->Insert(QStringLiteral("\r\n")); });
        return;
    }
    if (c == u'\t' && ed->Multiline()) {
        ed->Change([&] { ed->Insert(text); });
        return;
    }
    if (c < 0x20 || c == 0x7F) return;  // other control characters (Ctrl+letter) are keys' business
    if ((style & ES_NUMBER) && !(c >= u'0' && c <= u'9')) return;
    if (style & ES_UPPERCASE) text = text.toUpper();
    if (style & ES_LOWERCASE) text = text.toLower();
    const auto [s, e] = ed->Selection();
    if (static_cast<qint64>(ed->Text().size()) - (e - s) + text.size() > static_cast<qint64>(ed->Limit())) return;
    if (!ed->Multiline() && !(style & ES_AUTOHSCROLL) && !ed->FitsWithoutScrolling(text)) return;
    ed->Change([&] { ed->Insert(text); });
}

Qt::Key QtKeyOf(int vk)
{
    switch (vk) {
    case VK_LEFT: return Qt::Key_Left;
    case VK_RIGHT: return Qt::Key_Right;
    case VK_UP: return Qt::Key_Up;
    case VK_DOWN: return Qt::Key_Down;
    case VK_HOME: return Qt::Key_Home;
    case VK_END: return Qt::Key_End;
    case VK_PRIOR: return Qt::Key_PageUp;
    case VK_NEXT: return Qt::Key_PageDown;
    case VK_DELETE: return Qt::Key_Delete;
    default: return Qt::Key_unknown;
    }
}

// A key (WM_KEYDOWN): caret movement and selection, Delete, and the Ctrl shortcuts.
void PressKey(EditControl* ed, int vk)
{
    const bool ctrl = GetKeyState(VK_CONTROL) < 0;
    const bool shift = GetKeyState(VK_SHIFT) < 0;
    QWidget* widget = ed->Widget();
    if (ctrl && !shift) {
        auto* line = dynamic_cast<QLineEdit*>(widget);
        auto* text = dynamic_cast<QPlainTextEdit*>(widget);
        switch (vk) {
        case 'A': line ? line->selectAll() : text->selectAll(); return;
        case 'C': line ? line->copy() : text->copy(); return;
        case 'X':
            if (!ed->ReadOnly()) ed->Change([&] { line ? line->cut() : text->cut(); });
            return;
        case 'V':
            if (!ed->ReadOnly()) ed->Change([&] { line ? line->paste() : text->paste(); });
            return;
        case 'Z':
            if (!ed->ReadOnly()) ed->Change([&] { line ? line->undo() : text->undo(); });
            return;
        default: break;
        }
    }
    const Qt::Key key = QtKeyOf(vk);
    if (key == Qt::Key_unknown) return;
    Qt::KeyboardModifiers mods;
    if (ctrl) mods |= Qt::ControlModifier;
    if (shift) mods |= Qt::ShiftModifier;
    QKeyEvent ev(QEvent::KeyPress, key, mods);
    ed->Change([&] { ed->Base(&ev); });
}

// ---- the edit of a combo box -----------------------------------------------------------------------
// The combo box whose edit this is, or null.
HWND ComboOf(HWND hwnd)
{
    Window* w = Find(hwnd);
    if (!w || !w->IsChild()) return nullptr;
    char16_t name[16] = {};
    GetClassNameW(w->parent, name, 16);
    return plat::ToLowerAscii(std::u16string_view(name)) == u"combobox" ? w->parent : nullptr;
}

bool ComboDropped(HWND combo) { return combo && SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0) != 0; }

// The keys that move in the combo's list go to the combo, and the wheel to the parent.
bool PassToCombo(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, LRESULT* result)
{
    const HWND combo = ComboOf(hwnd);
    if (!combo) return false;
    *result = 0;
    switch (msg) {
    case WM_KEYDOWN:
        if (wp == VK_UP || wp == VK_DOWN || wp == VK_PRIOR || wp == VK_NEXT || wp == VK_F4 ||
            ((wp == VK_RETURN || wp == VK_ESCAPE) && ComboDropped(combo))) {
            SendMessageW(combo, msg, wp, lp);
            return true;
        }
        return false;
    case WM_SYSKEYDOWN:
        if (wp == VK_UP || wp == VK_DOWN) {
            SendMessageW(combo, msg, wp, lp);
            return true;
        }
        return false;
    case WM_MOUSEWHEEL: *result = DefWindowProcW(hwnd, msg, wp, lp); return true;
    default: return false;
    }
}

// ---- the window procedure ----------------------------------------------------------------------
LRESULT EditProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    EditControl* ed = EditOf(hwnd);
    if (!ed) return DefWindowProcW(hwnd, msg, wp, lp);
    if (LRESULT passed = 0; PassToCombo(hwnd, msg, wp, lp, &passed)) return passed;
    switch (msg) {
    case WM_CREATE: {
        const auto* cs = reinterpret_cast<const CREATESTRUCTW*>(lp);
        ed->SetText(FromUtf16(cs ? cs->lpszName : nullptr));
        if (ed->Style() & ES_READONLY) ed->SetReadOnly(true);
        return 0;
    }
    case WM_SETTEXT:
        // A multi-line edit does not tell its parent about text set this way.
        if (ed->Multiline()) {
            ed->SetText(FromUtf16(reinterpret_cast<const char16_t*>(lp)));
        } else {
            ed->Change([&] { ed->SetText(FromUtf16(reinterpret_cast<const char16_t*>(lp))); });
        }
        return TRUE;
    case WM_GETTEXT: {
        if (!lp || wp == 0) return 0;
        const QString text = ed->Text();
        auto* out = reinterpret_cast<char16_t*>(lp);
        const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(text.size()), wp - 1);
        std::copy(text.utf16(), text.utf16() + n, out);
        out[n] = 0;
        return static_cast<LRESULT>(n);
    }
    case WM_GETTEXTLENGTH: return static_cast<LRESULT>(ed->Text().size());
    case EM_GETSEL: {
        const auto [s, e] = ed->Selection();
        if (wp) *reinterpret_cast<DWORD*>(wp) = static_cast<DWORD>(s);
        if (lp) *reinterpret_cast<DWORD*>(lp) = static_cast<DWORD>(e);
        return MAKELONG(static_cast<WORD>(std::min(s, 0xFFFF)), static_cast<WORD>(std::min(e, 0xFFFF)));
    }
    case EM_SETSEL: {
        const int length = static_cast<int>(ed->Text().size());
        const int start = static_cast<int>(static_cast<LONG>(wp));
        const int end = static_cast<int>(static_cast<LONG>(lp));
        if (start < 0) {
            const int caret = ed->Selection().second;
            ed->Select(caret, caret);
            return 0;
        }
        ed->Select(std::min(start, length), end < 0 ? length : std::min(end, length));
        return 0;
    }
    case EM_REPLACESEL: {
        const QString text = FromUtf16(reinterpret_cast<const char16_t*>(lp));
        const auto [s, e] = ed->Selection();
        const qint64 room = static_cast<qint64>(ed->Limit()) - (ed->Text().size() - (e - s));
        ed->Change([&] { ed->Insert(text.left(static_cast<qsizetype>(std::max<qint64>(0, room)))); });
        return 0;
    }
    case EM_LIMITTEXT:
        ed->SetLimit(wp ? static_cast<DWORD>(std::min<WPARAM>(wp, kLargestLimit)) : kLargestLimit);
        return 0;
    case EM_GETLIMITTEXT: return static_cast<LRESULT>(ed->Limit());
    case EM_SETREADONLY:
        ed->SetReadOnly(wp != 0);
        ed->Widget()->update();
        return TRUE;
    case WM_CHAR: TypeChar(ed, static_cast<char16_t>(wp)); return 0;
    case WM_KEYDOWN: PressKey(ed, static_cast<int>(wp)); return 0;
    case WM_KEYUP: return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: SetFocus(hwnd); [[fallthrough]];
    case WM_LBUTTONUP:
    case WM_MOUSEMOVE:
    case WM_MOUSEWHEEL:
        // The editor places the caret and selects from the Qt event this message came from.
        if (ed->pending && IsWindow(hwnd)) ed->Base(ed->pending);
        return 0;
    case WM_SETFOCUS: ed->NotifyParent(EN_SETFOCUS); return 0;
    case WM_KILLFOCUS: ed->NotifyParent(EN_KILLFOCUS); return 0;
    case WM_SETFONT: {
        DefWindowProcW(hwnd, msg, wp, lp);
        auto font = reinterpret_cast<HFONT>(wp);
        ed->Widget()->setFont(font && IsLiveUiObject(font) ? font->Font() : QApplication::font());
        return 0;
    }
    case WM_GETDLGCODE: {
        LRESULT code = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
        const MSG* m = reinterpret_cast<const MSG*>(lp);
        const bool keyDown = m && m->message == WM_KEYDOWN;
        if (keyDown && m->wParam == VK_RETURN && ed->Multiline() && (ed->Style() & ES_WANTRETURN))
            code |= DLGC_WANTMESSAGE;
        if (keyDown && (m->wParam == VK_RETURN || m->wParam == VK_ESCAPE) && ComboDropped(ComboOf(hwnd)))
            code |= DLGC_WANTMESSAGE;
        return code;
    }
    case WM_ERASEBKGND: return 1;  // the editor paints its own background
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        if (wp && dc) detail::PaintWidgetInto(dc, ed->Widget());  // a caller's context
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_ENABLE: ed->Widget()->update(); return 0;
    default: return DefWindowProcW(hwnd, msg, wp, lp);
    }
}

QWidget* MakeEditWidget(const detail::WidgetRequest& req)
{
    if (req.style & ES_MULTILINE) return new MultiLineEdit(req.parent, req.style);
    return new SingleLineEdit(req.parent, req.style);
}

}  // namespace

void RegisterEditClass()
{
    WNDCLASSW wc{};
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = &EditProc;
    wc.hCursor = LoadCursorW(nullptr, IDC_IBEAM);
    wc.lpszClassName = u"Edit";
    detail::RegisterSystemClass(&wc, &MakeEditWidget);
}

}  // namespace plat::ui::controls
