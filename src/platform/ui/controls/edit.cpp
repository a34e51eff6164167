// The system edit control over a Qt editor: QLineEdit for a single line, QPlainTextEdit for
// ES_MULTILINE. The Qt editor is the window's widget (made by the class's widget factory), so Qt
// gives it focus and input-method text; but every key and mouse event it receives is first turned
// into the window's messages by the layer (TranslateKey / TranslateMouse), and the edit's own
// procedure (EditProc) does the editing when those messages reach it. A subclassing procedure
// therefore sees WM_KEYDOWN, WM_CHAR and the mouse messages first, and may eat them.
//
// The editor covers the whole window; the window's frame (border, client edge, its own scroll
// bars) is painted over the editor's edge, and the text keeps inside the client area (the line
// editor's contents margins, the text editor's viewport margins). A multi-line edit keeps Qt's
// scroll bars hidden and mirrors its vertical (and horizontal) position in the window's own bars.
//
// The layout of this file is the shape of a control: the editor widget (Qt events in), the
// control's state and operations (Qt-free in its interface), the window procedure (messages),
// and the class registration.
#include "platform/ui/controls/edit.h"

#include "platform/base/text.h"
#include "platform/ui/controls/system_classes.h"
#include "platform/ui/controls/text_input_internal.h"
#include "platform/ui/window_internal.h"

#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProxyStyle>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>

#include <algorithm>
#include <functional>
#include <memory>

namespace plat::ui::controls {
namespace {

using detail::Find;
using detail::Window;

constexpr DWORD kDefaultLimit = 30000;
constexpr DWORD kLargestLimit = 0x7FFFFFFE;
constexpr char16_t kPasswordChar = 0x25CF;

LRESULT EditProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);

// The colours the parent answered: the background brush with the origin it set (client
// coordinates), and the text colour.
struct Colours {
    QBrush base;
    QPoint origin;
    QColor text;
    bool answered = false;

    // The background brush for a widget whose top-left corner lies at `offset` in the client area.
    QBrush BaseAt(QPoint offset) const
    {
        QBrush b = base;
        if (b.style() == Qt::TexturePattern)
            b.setTransform(QTransform::fromTranslate(origin.x() - offset.x(), origin.y() - offset.y()));
        return b;
    }
};

// ---- the control's state, shared by both editors -----------------------------------------------
class EditControl : public detail::WindowHost {
public:
    explicit EditControl(DWORD style) : style_(style) { }

    DWORD Style() const
    {
        const Window* w = Find(hwnd);
        return w ? w->style : style_;
    }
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
    // Whether the text with `extra` in place of the selection still fits the edit's room (a single
    // line without ES_AUTOHSCROLL: its width; several lines without ES_AUTOVSCROLL: its height).
    virtual bool Fits(const QString& extra) const = 0;
    // The frame, the formatting rectangle and the margins applied to the editor.
    virtual void Relayout() = 0;
    virtual QRect FormatRect() const = 0;  // client coordinates
    virtual void SetPasswordChar(char16_t) { }
    virtual char16_t PasswordChar() const { return 0; }
    virtual void SelectAll() = 0;
    virtual void Undo() = 0;
    virtual bool CanUndo() const = 0;
    virtual void ScrollCaret() = 0;
    virtual int LineCount() const { return 1; }
    virtual int FirstVisibleLine() const { return 0; }

    // The event being translated into messages right now (the procedure passes it on).
    QEvent* pending = nullptr;
    // Input-method commits and other multi-character input: one EN_UPDATE and EN_CHANGE at the end.
    int batch = 0;
    char16_t highSurrogate = 0;
    QRect formatRect;  // EM_SETRECT (client coordinates); null: the client area
    int marginLeft = 0;
    int marginRight = 0;

    void NotifyParent(WORD code) { text::NotifyParent(hwnd, code); }

    void NotifyChanged()
    {
        const HWND self = hwnd;
        NotifyParent(EN_UPDATE);
        if (IsWindow(self)) NotifyParent(EN_CHANGE);
    }

    // Runs an edit; EN_UPDATE and EN_CHANGE when it changed the text (unless a batch is open).
    template <typename Fn>
    void Change(Fn&& fn)
    {
        const QString before = Text();
        fn();
        if (batch == 0 && IsWindow(hwnd) && Text() != before) NotifyChanged();
    }

    // Text committed by an input method: WM_CHAR per UTF-16 unit, one EN_UPDATE and EN_CHANGE.
    void Commit(const QString& text)
    {
        const HWND self = hwnd;
        const QString before = Text();
        ++batch;
        text::SendCommitChars(self, text);
        if (!IsWindow(self)) return;
        --batch;
        if (IsWindow(self) && Text() != before) NotifyChanged();
    }

    // The client area inside the widget (the frame and the window's scroll bars left out).
    QRect ClientArea() const
    {
        const Window* w = Find(hwnd);
        return w ? w->ClientRectLocal() : QRect(QPoint(0, 0), const_cast<EditControl*>(this)->Widget()->size());
    }

    // The colours the parent answers for painting.
    Colours AskColours()
    {
        Colours c;
        Window* w = Find(hwnd);
        if (!w || !w->IsChild() || !IsWindow(w->parent)) return c;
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
        auto toQ = [](COLORREF cr) { return QColor(GetRValue(cr), GetGValue(cr), GetBValue(cr)); };
        if (brush && IsLiveUiObject(brush)) {
            c.base = brush->IsPattern() ? QBrush(brush->Pattern()) : QBrush(toQ(brush->Colour()));
            c.origin = QPoint(org.x, org.y);
            c.answered = true;
        }
        c.text = toQ(text);
        return c;
    }

    // The window's frame over the editor's edge (painted first when it is new).
    void PaintFrame(QWidget* on)
    {
        Window* w = Find(hwnd);
        if (!w || !w->HasNonClient()) return;
        detail::NcPaintNow(w);
        w = Find(hwnd);
        if (!w || w->frame.isNull()) return;
        QPainter p(on);
        p.setClipRegion(detail::FrameRing(w));
        p.drawImage(0, 0, w->frame);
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
        case QEvent::Paint: {
            RefreshColours();
            const bool r = Editor::event(e);
            PaintFrame(this);
            return r;
        }
        default: return TranslateMouse(e, QPoint()) || Editor::event(e);
        }
    }
    void inputMethodEvent(QInputMethodEvent* e) override
    {
        text::HandleInputMethod(
            e, [this](QInputMethodEvent* ev) { Editor::inputMethodEvent(ev); },
            [this](const QString& committed) { Commit(committed); });
    }

    // The parent's colours for this paint (a palette that changes repaints once more).
    void RefreshColours()
    {
        colours = AskColours();
        QPalette p = this->palette();
        if (colours.answered) {
            const QBrush b = colours.BaseAt(QPoint(0, 0) - ClientArea().topLeft());
            p.setBrush(QPalette::Base, b);
            p.setBrush(QPalette::Window, b);
        }
        p.setColor(QPalette::Text, colours.text);
        if (p != this->palette()) this->setPalette(p);
    }

    // Mouse events become messages; the procedure gives the event back to the editor. `offset`:
    // where the receiving widget sits in the window's widget.
    bool TranslateMouse(QEvent* e, QPoint offset) { return text::TranslateMouse(hwnd, e, QPointF(offset), pending); }

    Colours colours;
};

// Shows every character of a password as one chosen character.
class PasswordStyle : public QProxyStyle {
public:
    explicit PasswordStyle(char16_t ch) : ch_(ch) { }
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* data) const override
    {
        if (hint == SH_LineEdit_PasswordCharacter) return ch_;
        return QProxyStyle::styleHint(hint, option, widget, data);
    }

private:
    char16_t ch_;
};

class SingleLineEdit : public EditorWidget<QLineEdit> {
public:
    SingleLineEdit(QWidget* parent, DWORD style) : EditorWidget(parent, style)
    {
        setFrame(false);
        setMouseTracking(true);
        if (style & ES_PASSWORD) SetPasswordChar(kPasswordChar);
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
    void SelectAll() override { selectAll(); }
    void Undo() override { undo(); }
    bool CanUndo() const override { return isUndoAvailable(); }
    void ScrollCaret() override { }  // the line editor keeps its caret in view
    bool Fits(const QString& extra) const override
    {
        if (Style() & ES_AUTOHSCROLL) return true;
        const auto [s, e] = Selection();
        const QString next = text().left(s) + extra + text().mid(e);
        const QString shown = echoMode() == QLineEdit::Password ? QString(next.size(), QChar(password_)) : next;
        const QRect room = contentsRect().marginsRemoved(textMargins());
        return fontMetrics().horizontalAdvance(shown) <= room.width() - 4;
    }
    void Relayout() override
    {
        const QRect client = ClientArea();
        setContentsMargins(client.left(), client.top(), width() - client.right() - 1, height() - client.bottom() - 1);
        setTextMargins(marginLeft, 0, marginRight, 0);
    }
    QRect FormatRect() const override
    {
        const QRect client = ClientArea();
        return QRect(marginLeft, 0, std::max(0, client.width() - marginLeft - marginRight), client.height());
    }
    void SetPasswordChar(char16_t ch) override
    {
        password_ = ch;
        if (ch == 0) {
            setEchoMode(QLineEdit::Normal);
            setStyle(QApplication::style());
            style_.reset();
            return;
        }
        auto next = std::make_unique<PasswordStyle>(ch);
        setStyle(next.get());
        style_ = std::move(next);
        setEchoMode(QLineEdit::Password);
    }
    char16_t PasswordChar() const override { return password_; }

protected:
    void SetEditorReadOnly(bool on) override { setReadOnly(on); }

private:
    char16_t password_ = 0;
    std::unique_ptr<QStyle> style_;
};

// Qt's scroll bar of the text editor, hidden: it tells every change of its range, page and
// position, which the window's own bar mirrors.
class MirroredBar : public QScrollBar {
public:
    MirroredBar(Qt::Orientation orientation, std::function<void()> changed)
        : QScrollBar(orientation), changed_(std::move(changed))
    { }

protected:
    void sliderChange(SliderChange change) override
    {
        QScrollBar::sliderChange(change);
        if (changed_) changed_();
    }

private:
    std::function<void()> changed_;
};

class MultiLineEdit : public EditorWidget<QPlainTextEdit> {
public:
    MultiLineEdit(QWidget* parent, DWORD style) : EditorWidget(parent, style)
    {
        setFrameShape(QFrame::NoFrame);
        const bool wrap = !(style & (ES_AUTOHSCROLL | WS_HSCROLL));
        setLineWrapMode(wrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
        QTextOption option = document()->defaultTextOption();
        option.setWrapMode(wrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
        option.setAlignment((style & ES_CENTER)  ? Qt::AlignHCenter
                            : (style & ES_RIGHT) ? Qt::AlignRight
                                                 : Qt::AlignLeft);
        document()->setDefaultTextOption(option);
        document()->setDocumentMargin(1);
        // The window's own scroll bars stand for Qt's.
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        viewport()->setMouseTracking(true);
        viewport()->setAutoFillBackground(false);
        setVerticalScrollBar(new MirroredBar(Qt::Vertical, [this] { MirrorBars(); }));
        setHorizontalScrollBar(new MirroredBar(Qt::Horizontal, [this] { MirrorBars(); }));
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
    void SelectAll() override { selectAll(); }
    void Undo() override { undo(); }
    bool CanUndo() const override { return document()->isUndoAvailable(); }
    void ScrollCaret() override { ensureCursorVisible(); }
    int LineCount() const override
    {
        return std::max(1, document()->documentLayout()->documentSize().toSize().height());
    }
    int FirstVisibleLine() const override { return verticalScrollBar()->value(); }
    bool Fits(const QString& extra) const override
    {
        if (Style() & (ES_AUTOVSCROLL | WS_VSCROLL)) return true;
        const auto [s, e] = Selection();
        const QString win = Text();
        const QString next =
            QString(win.left(s) + extra + win.mid(e)).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        return LinesOf(next) <= VisibleLines();
    }
    void Relayout() override
    {
        const QRect client = ClientArea();
        QRect text =
            (formatRect.isNull() ? QRect(QPoint(0, 0), client.size()) : formatRect).translated(client.topLeft());
        text.adjust(marginLeft, 0, -marginRight, 0);
        text = text.intersected(client);
        if (text.isEmpty()) text = QRect(client.topLeft(), QSize(0, 0));
        setViewportMargins(text.left(), text.top(), width() - text.left() - text.width(),
                           height() - text.top() - text.height());
        MirrorBars();
    }
    QRect FormatRect() const override
    {
        const QRect client = ClientArea();
        QRect r = formatRect.isNull() ? QRect(QPoint(0, 0), client.size()) : formatRect;
        return r.adjusted(marginLeft, 0, -marginRight, 0);
    }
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
    // The window's bars show Qt's positions: the vertical one in lines, the horizontal in pixels.
    void MirrorBars()
    {
        Window* w = Find(hwnd);
        if (!w || mirroring_) return;
        mirroring_ = true;
        for (const auto& [bar, sb, bit] : {std::tuple{SB_VERT, verticalScrollBar(), WS_VSCROLL},
                                           std::tuple{SB_HORZ, horizontalScrollBar(), WS_HSCROLL}}) {
            if (!(Style() & bit)) continue;
            SCROLLINFO si{sizeof(SCROLLINFO),
                          SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL,
                          sb->minimum(),
                          sb->maximum() + sb->pageStep() - 1,
                          static_cast<UINT>(sb->pageStep()),
                          sb->value(),
                          0};
            SetScrollInfo(hwnd, bar, &si, TRUE);
        }
        mirroring_ = false;
    }
    QScrollBar* Bar(int bar) { return bar == SB_VERT ? verticalScrollBar() : horizontalScrollBar(); }

protected:
    void SetEditorReadOnly(bool on) override { setReadOnly(on); }
    bool viewportEvent(QEvent* e) override
    {
        // Mouse events and paints arrive at the viewport, which sits inside the editor's frame.
        if (e->type() == QEvent::Paint) {
            // The viewport's own background fill comes before its paint event: fill it here, in
            // the colours just asked, laid from the client area's origin.
            RefreshColours();
            QPainter p(viewport());
            const QBrush b = colours.answered ? colours.BaseAt(viewport()->pos() - ClientArea().topLeft())
                                              : palette().brush(QPalette::Base);
            p.fillRect(static_cast<QPaintEvent*>(e)->rect(), b);
        }
        return TranslateMouse(e, viewport()->pos()) || QPlainTextEdit::viewportEvent(e);
    }
    void paintEvent(QPaintEvent* e) override
    {
        // The client area around the viewport (the formatting rectangle's margins) in the background.
        if (e->rect().isValid()) {
            QPainter p(this);
            const QRect client = ClientArea();
            const QRegion around = QRegion(client) - QRegion(viewport()->geometry());
            if (!around.isEmpty()) {
                p.setClipRegion(around);
                p.fillRect(client,
                           colours.answered ? colours.BaseAt(-client.topLeft()) : palette().brush(QPalette::Base));
            }
        }
        QPlainTextEdit::paintEvent(e);
    }

private:
    // Lines of `plain` laid out at the viewport's width as the editor lays them out.
    int LinesOf(const QString& plain) const
    {
        const qreal margin = document()->documentMargin();
        const qreal width = viewport()->width() - 2 * margin;
        QTextOption option = document()->defaultTextOption();
        int lines = 0;
        for (const QString& paragraph : plain.split(u'\n')) {
            QTextLayout layout(paragraph, font());
            layout.setTextOption(option);
            layout.beginLayout();
            int here = 0;
            for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
                line.setLineWidth(lineWrapMode() == NoWrap ? 1e9 : width);
                ++here;
            }
            layout.endLayout();
            lines += std::max(1, here);
        }
        return lines;
    }
    int VisibleLines() const
    {
        const qreal margin = document()->documentMargin();
        return std::max(1, static_cast<int>((viewport()->height() - 2 * margin) / QFontMetricsF(font()).lineSpacing()));
    }

    bool mirroring_ = false;
};

EditControl* EditOf(HWND hwnd) { return dynamic_cast<EditControl*>(detail::WidgetOf(hwnd)); }

QString FromUtf16(const char16_t* s) { return s ? QString::fromUtf16(s) : QString(); }

// ---- what the user puts in -----------------------------------------------------------------------
QString CaseOf(DWORD style, QString text)
{
    if (style & ES_UPPERCASE) return text.toUpper();
    if (style & ES_LOWERCASE) return text.toLower();
    return text;
}

// Leaves out the end of `text` that goes past `room` units, never half of a surrogate pair.
QString CutTo(const QString& text, qint64 room)
{
    if (room <= 0) return QString();
    if (text.size() <= room) return text;
    qsizetype n = static_cast<qsizetype>(room);
    if (n > 0 && text[n - 1].isHighSurrogate()) --n;
    return text.left(n);
}

// Puts what the user typed or pasted in place of the selection, as far as the limit and the
// edit's room allow: EN_MAXTEXT first when some or all of it had to be left out.
void UserInsert(EditControl* ed, QString text)
{
    const HWND self = ed->hwnd;
    text = CaseOf(ed->Style(), text);
    const auto [s, e] = ed->Selection();
    const qint64 room = static_cast<qint64>(ed->Limit()) - (ed->Text().size() - (e - s));
    QString fit = CutTo(text, room);
    if (!ed->Fits(fit)) {
        if (ed->Multiline()) {
            fit.clear();
        } else {
            while (!fit.isEmpty() && !ed->Fits(fit)) fit = CutTo(fit, fit.size() - 1);
        }
    }
    if (fit.size() < text.size()) {
        ed->NotifyParent(EN_MAXTEXT);
        if (!IsWindow(self)) return;
    }
    if (!fit.isEmpty()) ed->Change([&] { ed->Insert(fit); });
}

void Paste(EditControl* ed)
{
    if (ed->ReadOnly()) return;
    QString text = QGuiApplication::clipboard()->text();
    if (!ed->Multiline()) {
        const auto end = std::find_if(text.begin(), text.end(), [](QChar c) { return c == u'\r' || c == u'\n'; });
        text.truncate(end - text.begin());
    } else {
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
            .replace(u'\r', u'\n')
            .replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    }
    if (!text.isEmpty()) UserInsert(ed, text);
}

QString SelectedText(EditControl* ed)
{
    const auto [s, e] = ed->Selection();
    return ed->Text().mid(s, e - s);
}

void Copy(EditControl* ed)
{
    if (ed->PasswordChar() != 0) return;  // a password never leaves its edit
    const QString text = SelectedText(ed);
    if (!text.isEmpty()) QGuiApplication::clipboard()->setText(text);
}

void Clear(EditControl* ed)
{
    if (ed->ReadOnly()) return;
    const auto [s, e] = ed->Selection();
    if (s != e) ed->Change([&] { ed->Insert(QString()); });
}

// ---- characters and keys ---------------------------------------------------------------------
// A typed character (WM_CHAR): inserted, or the edit's own meaning of a control character.
void TypeChar(EditControl* ed, char16_t c)
{
    QString text;
    if (!text::TakeTypedUnit(ed->highSurrogate, c, text) || ed->ReadOnly()) return;
    if (c == u'\b') {
        ed->Change([&] { ed->Backspace(); });
        return;
    }
    if (c == u'\r' || c == u'\n') {
        if (ed->Multiline()) UserInsert(ed, QStringLiteral("\r\n"));
        return;
    }
    if (c == u'\t' && ed->Multiline()) {
        UserInsert(ed, text);
        return;
    }
    if (c < 0x20 || c == 0x7F) return;  // other control characters (Ctrl+letter) are keys' business
    if ((ed->Style() & ES_NUMBER) && !(c >= u'0' && c <= u'9')) return;
    UserInsert(ed, text);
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

// A key (WM_KEYDOWN): caret movement and selection, Delete, and the clipboard and undo keys,
// which the edit sends itself as messages.
void PressKey(EditControl* ed, int vk)
{
    const HWND self = ed->hwnd;
    const bool ctrl = GetKeyState(VK_CONTROL) < 0;
    const bool shift = GetKeyState(VK_SHIFT) < 0;
    if (ctrl && !shift) {
        switch (vk) {
        case 'A': ed->SelectAll(); return;
        case 'C':
        case VK_INSERT: SendMessageW(self, WM_COPY, 0, 0); return;
        case 'X': SendMessageW(self, WM_CUT, 0, 0); return;
        case 'V': SendMessageW(self, WM_PASTE, 0, 0); return;
        case 'Z': SendMessageW(self, EM_UNDO, 0, 0); return;
        default: break;
        }
    }
    if (shift && !ctrl && vk == VK_INSERT) {
        SendMessageW(self, WM_PASTE, 0, 0);
        return;
    }
    if (shift && !ctrl && vk == VK_DELETE) {
        SendMessageW(self, WM_CUT, 0, 0);
        return;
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

// The keys that move in the combo's list go to the combo.
bool PassToCombo(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    const HWND combo = ComboOf(hwnd);
    if (!combo) return false;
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
    default: return false;
    }
}

// ---- scrolling --------------------------------------------------------------------------------------
void Scroll(HWND hwnd, EditControl* ed, int bar, WPARAM wp)
{
    auto* text = dynamic_cast<MultiLineEdit*>(ed);
    if (!text) return;
    const WORD code = LOWORD(wp);
    if (code == SB_ENDSCROLL) return;
    if (bar == SB_VERT) ed->NotifyParent(EN_VSCROLL);
    if (!IsWindow(hwnd)) return;
    QScrollBar* sb = text->Bar(bar);
    switch (code) {
    case SB_LINEUP: sb->triggerAction(QAbstractSlider::SliderSingleStepSub); break;
    case SB_LINEDOWN: sb->triggerAction(QAbstractSlider::SliderSingleStepAdd); break;
    case SB_PAGEUP: sb->triggerAction(QAbstractSlider::SliderPageStepSub); break;
    case SB_PAGEDOWN: sb->triggerAction(QAbstractSlider::SliderPageStepAdd); break;
    case SB_TOP: sb->triggerAction(QAbstractSlider::SliderToMinimum); break;
    case SB_BOTTOM: sb->triggerAction(QAbstractSlider::SliderToMaximum); break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: {
        SCROLLINFO si{sizeof(SCROLLINFO), SIF_TRACKPOS, 0, 0, 0, 0, 0};
        GetScrollInfo(hwnd, bar, &si);
        sb->setValue(code == SB_THUMBTRACK ? si.nTrackPos : HIWORD(wp));
        break;
    }
    default: break;
    }
}

// ---- the window procedure ----------------------------------------------------------------------
LRESULT EditProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    EditControl* ed = EditOf(hwnd);
    if (!ed) return DefWindowProcW(hwnd, msg, wp, lp);
    if (PassToCombo(hwnd, msg, wp, lp)) return 0;
    switch (msg) {
    case WM_CREATE: {
        const auto* cs = reinterpret_cast<const CREATESTRUCTW*>(lp);
        ed->SetText(FromUtf16(cs ? cs->lpszName : nullptr));
        if (ed->Style() & ES_READONLY) ed->SetReadOnly(true);
        ed->Relayout();
        return 0;
    }
    case WM_SIZE: ed->Relayout(); return 0;
    case WM_SETTEXT:
        // A multi-line edit does not tell its parent about text set this way.
        if (ed->Multiline()) {
            ed->SetText(FromUtf16(reinterpret_cast<const char16_t*>(lp)));
        } else {
            ed->Change([&] { ed->SetText(FromUtf16(reinterpret_cast<const char16_t*>(lp))); });
        }
        return TRUE;
    case WM_GETTEXT: return text::CopyTextOut(ed->Text(), wp, lp);
    case WM_GETTEXTLENGTH: return static_cast<LRESULT>(ed->Text().size());
    case EM_GETSEL: {
        const auto [s, e] = ed->Selection();
        if (wp) *reinterpret_cast<DWORD*>(wp) = static_cast<DWORD>(s);
        if (lp) *reinterpret_cast<DWORD*>(lp) = static_cast<DWORD>(e);
        return MAKELONG(static_cast<WORD>(std::min(s, 0xFFFF)), static_cast<WORD>(std::min(e, 0xFFFF)));
    }
    case EM_SETSEL: {
        const auto [anchor, caret] =
            text::RequestedSelection(wp, lp, static_cast<int>(ed->Text().size()), ed->Selection().second);
        ed->Select(anchor, caret);
        return 0;
    }
    case EM_REPLACESEL: {
        const QString text = FromUtf16(reinterpret_cast<const char16_t*>(lp));
        const auto [s, e] = ed->Selection();
        const qint64 room = static_cast<qint64>(ed->Limit()) - (ed->Text().size() - (e - s));
        const QString fit = CutTo(text, room);
        if (fit.size() < text.size()) {
            ed->NotifyParent(EN_MAXTEXT);
            if (!IsWindow(hwnd)) return 0;
        }
        ed->Change([&] { ed->Insert(fit); });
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
    case EM_SETMARGINS:
        if (wp & EC_LEFTMARGIN) ed->marginLeft = wp == EC_USEFONTINFO ? 0 : std::max(0, static_cast<int>(LOWORD(lp)));
        if (wp & EC_RIGHTMARGIN) ed->marginRight = wp == EC_USEFONTINFO ? 0 : std::max(0, static_cast<int>(HIWORD(lp)));
        ed->Relayout();
        ed->Widget()->update();
        return 0;
    case EM_GETMARGINS: return MAKELONG(ed->marginLeft, ed->marginRight);
    case EM_SETRECT:
    case EM_SETRECTNP: {
        if (!ed->Multiline()) return 0;
        const auto* r = reinterpret_cast<const RECT*>(lp);
        ed->formatRect = r ? QRect(QPoint(r->left, r->top), QPoint(r->right - 1, r->bottom - 1)) : QRect();
        ed->Relayout();
        if (msg == EM_SETRECT) ed->Widget()->update();
        return 0;
    }
    case EM_GETRECT: {
        auto* r = reinterpret_cast<RECT*>(lp);
        if (!r) return 0;
        const QRect f = ed->FormatRect();
        *r = RECT{f.left(), f.top(), f.left() + f.width(), f.top() + f.height()};
        return 0;
    }
    case EM_SETPASSWORDCHAR: {
        if (ed->Multiline()) return 0;
        ed->SetPasswordChar(static_cast<char16_t>(wp));
        if (Window* w = Find(hwnd)) w->style = wp ? (w->style | ES_PASSWORD) : (w->style & ~ES_PASSWORD);
        ed->Widget()->update();
        return 0;
    }
    case EM_GETPASSWORDCHAR: return ed->PasswordChar();
    case EM_SCROLLCARET: ed->ScrollCaret(); return TRUE;
    case EM_GETLINECOUNT: return ed->LineCount();
    case EM_GETFIRSTVISIBLELINE: return ed->FirstVisibleLine();
    case EM_CANUNDO: return ed->CanUndo() ? TRUE : FALSE;
    case EM_UNDO:
    case WM_UNDO:
        if (ed->ReadOnly()) return FALSE;
        ed->Change([&] { ed->Undo(); });
        return TRUE;
    case WM_COPY: Copy(ed); return 0;
    case WM_CUT:
        if (ed->ReadOnly() || ed->PasswordChar() != 0) return 0;
        Copy(ed);
        Clear(ed);
        return 0;
    case WM_PASTE: Paste(ed); return 0;
    case WM_CLEAR: Clear(ed); return 0;
    case WM_CHAR: TypeChar(ed, static_cast<char16_t>(wp)); return 0;
    case WM_KEYDOWN: PressKey(ed, static_cast<int>(wp)); return 0;
    case WM_KEYUP: return 0;
    case WM_VSCROLL:
    case WM_HSCROLL: Scroll(hwnd, ed, msg == WM_VSCROLL ? SB_VERT : SB_HORZ, wp); return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: SetFocus(hwnd); [[fallthrough]];
    case WM_LBUTTONUP:
    case WM_MOUSEMOVE:
        // The editor places the caret and selects from the Qt event this message came from.
        if (ed->pending && IsWindow(hwnd)) ed->Base(ed->pending);
        return 0;
    case WM_MOUSEWHEEL:
        // A multi-line edit scrolls; a single line leaves the wheel to its parent.
        if (!ed->Multiline()) return DefWindowProcW(hwnd, msg, wp, lp);
        if (ed->pending) ed->Base(ed->pending);
        return 0;
    case WM_SETFOCUS: ed->NotifyParent(EN_SETFOCUS); return 0;
    case WM_KILLFOCUS: ed->NotifyParent(EN_KILLFOCUS); return 0;
    case WM_SETFONT: {
        DefWindowProcW(hwnd, msg, wp, lp);
        auto font = reinterpret_cast<HFONT>(wp);
        ed->Widget()->setFont(font && IsLiveUiObject(font) ? font->Font() : QApplication::font());
        ed->Relayout();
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
        if (wp && dc) {
            // A caller's context: the client area's picture.
            const Window* w = Find(hwnd);
            detail::PaintWidgetInto(dc, ed->Widget(), w ? w->ClientRectLocal() : QRect());
        }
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
