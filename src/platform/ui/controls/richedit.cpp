// The system rich edit control over Qt's QTextEdit: plain text and picture characters (image
// characters of the document whose picture is a resource of the document). The editor is the
// window's widget (made by the class's widget factory), so Qt gives it focus and input-method
// text; every key and mouse event it receives is first turned into the window's messages by the
// layer (TranslateKey / TranslateMouse), and the control's own procedure (RichEditProc) does the
// editing when those messages reach it. A subclassing procedure therefore sees WM_KEYDOWN,
// WM_CHAR and the mouse messages first, and may eat them.
//
// The layout follows the edit control's: the editor widget (Qt events in), its state and
// operations, characters and keys, the window procedure, and the class registration.
#include "platform/ui/controls/richedit.h"

#include "platform/gdi/gdi_internal.h"
#include "platform/ui/controls/system_classes.h"
#include "platform/ui/controls/text_input_internal.h"
#include "platform/ui/window_internal.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSyntaxHighlighter>
#include <QMimeData>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextEdit>
#include <QTextBlock>
#include <QTextFragment>
#include <QTextImageFormat>
#include <QUrl>

#include <algorithm>
#include <iterator>
#include <string>
#include <memory>
#include <vector>

namespace plat::ui::controls {
namespace {

using detail::Find;
using detail::Window;

constexpr DWORD kDefaultLimit = 32767;
constexpr DWORD kLimitForZero = 65536;
constexpr DWORD kLargestLimit = 0x7FFFFFFE;
// The space between the control's edge and its text.
constexpr qreal kInset = 2;
// What a password control shows for each character.
constexpr char16_t kPasswordChar = 0x25CF;

QString FromUtf16(const char16_t* s) { return s ? QString::fromUtf16(s) : QString(); }

// The document's mark for a picture character; never given out as text.
constexpr QChar kObjectMark = QChar(0xFFFC);
// The picture character's value of the caller's, kept in its format.
constexpr int kUserValueProperty = QTextFormat::UserProperty + 1;

QString WithoutObjectMarks(QString text)
{
    text.remove(kObjectMark);
    return text;
}

// Text as the program gives it ("\r\n", "\r" or "\n" between lines) as the editor holds it (one
// "\n" per paragraph break); a single-line control keeps the first line only.
QString ToEditorText(const char16_t* s, bool multiline)
{
    QString text = FromUtf16(s);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    if (!multiline) text.truncate(text.indexOf(u'\n') < 0 ? text.size() : text.indexOf(u'\n'));
    return text;
}

QString CaseOf(HWND hwnd, QString text);

// Web addresses as the control shows and reports them.
const QRegularExpression& LinkPattern()
{
    static const QRegularExpression pattern(
        QStringLiteral("(?:\\b(?:https?|ftp|file|mailto):|\\bwww\\.)[^\\s\\x{FFFC}]+"),
        QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

// Shows the links of each paragraph underlined in blue, without touching the document (no
// undo step, no change notification).
class LinkHighlighter : public QSyntaxHighlighter {
public:
    using QSyntaxHighlighter::QSyntaxHighlighter;

protected:
    void highlightBlock(const QString& text) override
    {
        QTextCharFormat link;
        link.setForeground(QColor(0, 0, 255));
        link.setFontUnderline(true);
        for (auto it = LinkPattern().globalMatch(text); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            setFormat(static_cast<int>(m.capturedStart()), static_cast<int>(m.capturedLength()), link);
        }
    }
};

// ---- the editor widget and the control's state -------------------------------------------------
class RichEditWidget : public QTextEdit, public detail::WindowHost {
public:
    RichEditWidget(QWidget* parent, DWORD style) : QTextEdit(parent), m_style(style)
    {
        setFrameShape(QFrame::NoFrame);
        setAcceptRichText(false);
        setContextMenuPolicy(Qt::NoContextMenu);
        setTabChangesFocus(false);
        setMouseTracking(true);
        viewport()->setMouseTracking(true);
        // The background is painted by the control itself (or not at all when transparent).
        viewport()->setAutoFillBackground(false);
        document()->setDocumentMargin(kInset);
        const bool multiline = Multiline();
        setLineWrapMode(multiline && !(style & ES_AUTOHSCROLL) ? QTextEdit::WidgetWidth : QTextEdit::NoWrap);
        setVerticalScrollBarPolicy(multiline && (style & WS_VSCROLL) ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
        setHorizontalScrollBarPolicy((style & WS_HSCROLL) ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
        QPalette p = palette();
        p.setColor(QPalette::Text, Qt::black);
        setPalette(p);
        // A password is held beside the document, which shows one mark per character; the
        // editor's own undo and drags would change the marks behind the text's back.
        if (Password()) {
            document()->setUndoRedoEnabled(false);
            setAcceptDrops(false);
        }
    }

    // The default character format: the font and colour of the whole text.
    void SetDefaultFormat(const CHARFORMATW& cf)
    {
        const DWORD m = cf.dwMask;
        if (m & CFM_FACE) {
            std::size_t n = 0;
            while (n < std::size(cf.szFaceName) && cf.szFaceName[n]) ++n;
            std::copy(cf.szFaceName, cf.szFaceName + n, m_format.szFaceName);
            std::fill(m_format.szFaceName + n, std::end(m_format.szFaceName), u'\0');
        }
        if (m & CFM_SIZE) m_format.yHeight = cf.yHeight;
        if (m & CFM_COLOR) m_format.crTextColor = cf.crTextColor;
        if (m & CFM_CHARSET) m_format.bCharSet = cf.bCharSet;
        constexpr DWORD kEffects = CFM_BOLD | CFM_ITALIC | CFM_UNDERLINE | CFM_STRIKEOUT;
        m_format.dwEffects = (m_format.dwEffects & ~(m & kEffects)) | (cf.dwEffects & m & kEffects);
        if (m & CFM_COLOR) m_format.dwEffects = (m_format.dwEffects & ~CFE_AUTOCOLOR) | (cf.dwEffects & CFE_AUTOCOLOR);
        m_format.dwMask |= m;
        QFont f = font();
        const std::size_t faceLength = std::char_traits<char16_t>::length(m_format.szFaceName);
        if (faceLength) f.setFamily(QString::fromUtf16(m_format.szFaceName, static_cast<qsizetype>(faceLength)));
        if (m_format.yHeight > 0) f.setPointSizeF(m_format.yHeight / 20.0);
        f.setBold(m_format.dwEffects & CFE_BOLD);
        f.setItalic(m_format.dwEffects & CFE_ITALIC);
        f.setUnderline(m_format.dwEffects & CFE_UNDERLINE);
        f.setStrikeOut(m_format.dwEffects & CFE_STRIKEOUT);
        setFont(f);
        document()->setDefaultFont(f);
        QPalette p = palette();
        const COLORREF c = m_format.crTextColor;
        p.setColor(QPalette::Text, (m_format.dwEffects & CFE_AUTOCOLOR)
                                       ? QColor(Qt::black)
                                       : QColor(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF),
                                                static_cast<int>((c >> 16) & 0xFF)));
        setPalette(p);
        viewport()->update();
    }
    CHARFORMATW DefaultFormat() const
    {
        CHARFORMATW cf = m_format;
        cf.cbSize = sizeof cf;
        cf.dwMask =
            CFM_BOLD | CFM_ITALIC | CFM_UNDERLINE | CFM_STRIKEOUT | CFM_FACE | CFM_COLOR | CFM_SIZE | CFM_CHARSET;
        if (!cf.szFaceName[0]) {
            const QString family = font().family().left(31);
            std::copy(family.utf16(), family.utf16() + family.size(), cf.szFaceName);
        }
        if (cf.yHeight <= 0) cf.yHeight = static_cast<LONG>(font().pointSizeF() * 20);
        return cf;
    }

    bool Password() const { return m_style & ES_PASSWORD; }

    bool Multiline() const { return m_style & ES_MULTILINE; }
    bool ReadOnlyControl() const { return m_readOnly; }
    void SetReadOnlyControl(bool on)
    {
        m_readOnly = on;
        setReadOnly(on);
        if (Window* w = Find(hwnd)) w->style = on ? (w->style | ES_READONLY) : (w->style & ~ES_READONLY);
    }
    DWORD Limit() const { return m_limit; }
    void SetLimit(DWORD limit) { m_limit = limit; }
    DWORD EventMask() const { return m_eventMask; }
    void SetEventMask(DWORD mask) { m_eventMask = mask; }
    COLORREF Background() const { return m_systemBackground ? GetSysColor(COLOR_WINDOW) : m_background; }
    void SetBackground(bool system, COLORREF colour)
    {
        m_systemBackground = system;
        m_background = colour;
        viewport()->update();
    }

    // Characters in the control, a paragraph break counting one.
    int Length() const { return document()->characterCount() - 1; }
    // The text as it is, one "\n" per paragraph break (no-break spaces stay what they are).
    QString PlainText() const
    {
        return Password() ? m_secret : document()->toRawText().replace(QChar::ParagraphSeparator, u'\n');
    }
    // Puts `text` (as the editor holds it) in place of the characters from `start` to `end`; a
    // password shows its marks.
    void Replace(int start, int end, const QString& text)
    {
        QTextCursor c(document());
        c.setPosition(start);
        c.setPosition(end, QTextCursor::KeepAnchor);
        if (Password()) {
            m_secret.replace(start, end - start, text);
            c.insertText(Masked(text));
        } else {
            c.insertText(text);
        }
        setTextCursor(c);
    }
    void ReplaceSelection(const QString& text)
    {
        const auto [s, e] = Selection();
        Replace(s, e, text);
    }
    void SetAllText(const QString& text)
    {
        if (Password()) m_secret = text;
        setPlainText(Password() ? Masked(text) : text);
    }
    // Deletes the selection, or the character before (`forward` false) or after the caret,
    // never half of a surrogate pair.
    void DeleteAtCaret(bool forward)
    {
        auto [s, e] = Selection();
        if (s == e) {
            const QString text = PlainText();
            if (forward) {
                if (e >= text.size()) return;
                e += text[e].isHighSurrogate() && e + 1 < text.size() ? 2 : 1;
            } else {
                if (s == 0) return;
                s -= text[s - 1].isLowSurrogate() && s >= 2 ? 2 : 1;
            }
        }
        Replace(s, e, QString());
    }
    // The text as WM_GETTEXT gives it.
    QString WindowsText() const { return WithoutObjectMarks(PlainText()).replace(u'\n', QStringLiteral("\r\n")); }
    std::pair<int, int> Selection() const
    {
        const QTextCursor c = textCursor();
        return {c.selectionStart(), c.selectionEnd()};
    }
    // Selects from `anchor` to `caret` (either order); the caret ends at `caret`.
    void Select(int anchor, int caret)
    {
        QTextCursor c(document());
        c.setPosition(anchor);
        c.setPosition(caret, QTextCursor::KeepAnchor);
        setTextCursor(c);
    }
    // Whether replacing the selection by `text` keeps the text inside the control where the
    // styles do not let it scroll (one line without ES_AUTOHSCROLL, several without
    // ES_AUTOVSCROLL; a scroll bar style lets it scroll too).
    bool Fits(const QString& text) const
    {
        const bool wide = !Multiline() && !(m_style & (ES_AUTOHSCROLL | WS_HSCROLL));
        const bool tall = Multiline() && !(m_style & (ES_AUTOVSCROLL | WS_VSCROLL));
        if (!wide && !tall) return true;
        std::unique_ptr<QTextDocument> copy(document()->clone());
        copy->setDefaultFont(document()->defaultFont());
        copy->setTextWidth(wide ? -1 : document()->textWidth());
        QTextCursor c(copy.get());
        const auto [s, e] = Selection();
        c.setPosition(s);
        c.setPosition(e, QTextCursor::KeepAnchor);
        c.insertText(text);
        return wide ? copy->size().width() <= viewport()->width() : copy->size().height() <= viewport()->height();
    }
    // Replaces the selection by as much of `text` as the limit leaves room for. Object marks in
    // given text are dropped: only RichEditInsertPicture makes a picture character.
    void InsertLimited(const QString& given)
    {
        const QString text = WithoutObjectMarks(given);
        const auto [s, e] = Selection();
        const qint64 room = static_cast<qint64>(m_limit) - (Length() - (e - s));
        Change([&] { ReplaceSelection(text.left(static_cast<qsizetype>(std::max<qint64>(0, room)))); });
    }

    // ---- picture characters
    // Replaces the selection by one picture character showing `image`, carrying `user`.
    void InsertPicture(const QImage& image, DWORD user)
    {
        const QString name = QStringLiteral("orma-picture:%1").arg(++m_pictureSerial);
        document()->addResource(QTextDocument::ImageResource, QUrl(name), image);
        QTextImageFormat format;
        format.setName(name);
        format.setWidth(image.width());
        format.setHeight(image.height());
        format.setProperty(kUserValueProperty, static_cast<qulonglong>(user));
        Change([&] {
            QTextCursor c = textCursor();
            c.insertImage(format);
            setTextCursor(c);
        });
        viewport()->update();
    }
    // Every picture character in text order.
    std::vector<RichEditObject> Objects() const
    {
        std::vector<RichEditObject> out;
        for (QTextBlock b = document()->begin(); b.isValid(); b = b.next()) {
            for (auto it = b.begin(); !it.atEnd(); ++it) {
                const QTextFragment f = it.fragment();
                if (!f.isValid() || !f.charFormat().isImageFormat()) continue;
                const DWORD user = static_cast<DWORD>(f.charFormat().property(kUserValueProperty).toULongLong());
                const QString t = f.text();
                for (int i = 0; i < t.size(); ++i) {
                    if (t[i] == kObjectMark) out.push_back({static_cast<LONG>(f.position() + i), user});
                }
            }
        }
        return out;
    }
    WORD SelectionType() const
    {
        const auto [s, e] = Selection();
        if (s == e) return SEL_EMPTY;
        int objects = 0;
        for (const RichEditObject& o : Objects()) objects += o.cp >= s && o.cp < e ? 1 : 0;
        const int chars = (e - s) - objects;
        WORD type = SEL_EMPTY;
        if (chars > 0) type |= SEL_TEXT;
        if (chars > 1) type |= SEL_MULTICHAR;
        if (objects == 1) type |= SEL_OBJECT;
        if (objects > 1) type |= SEL_MULTIOBJECT;
        return type;
    }
    void HideSelection(bool hide)
    {
        QPalette p = palette();
        if (hide) {
            if (!m_selectionHidden)
                m_shownHighlight = {p.color(QPalette::Highlight), p.color(QPalette::HighlightedText)};
            p.setColor(QPalette::Highlight, Qt::transparent);
            p.setColor(QPalette::HighlightedText, p.color(QPalette::Text));
        } else if (m_selectionHidden) {
            p.setColor(QPalette::Highlight, m_shownHighlight.first);
            p.setColor(QPalette::HighlightedText, m_shownHighlight.second);
        }
        m_selectionHidden = hide;
        setPalette(p);
    }

    // ---- links
    void SetAutoUrlDetect(bool on)
    {
        if (on && !m_links) m_links = new LinkHighlighter(document());
        if (!on && m_links) {
            m_links->setDocument(nullptr);
            delete m_links;
            m_links = nullptr;
        }
    }
    // The link under `point` (the window's coordinates); false when there is none.
    bool LinkAt(QPoint point, CHARRANGE& range) const
    {
        if (!m_links) return false;
        const QPoint inViewport = point - viewport()->pos();
        if (!viewport()->rect().contains(inViewport)) return false;
        const QPointF inDocument(inViewport.x() + horizontalScrollBar()->value(),
                                 inViewport.y() + verticalScrollBar()->value());
        const int hit = document()->documentLayout()->hitTest(inDocument, Qt::ExactHit);
        if (hit < 0) return false;
        // The hit is the caret position nearest the point: the character is the one before or
        // after it whose box holds the point.
        int at = -1;
        for (const int c : {hit - 1, hit}) {
            if (c < 0 || c >= Length()) continue;
            QTextCursor from(document()), to(document());
            from.setPosition(c);
            to.setPosition(c + 1);
            const QRect a = cursorRect(from), b = cursorRect(to);
            if (a.top() != b.top()) continue;  // the line breaks after it
            if (inViewport.x() >= a.left() && inViewport.x() < b.left() && inViewport.y() >= a.top() &&
                inViewport.y() < a.bottom() + 1) {
                at = c;
                break;
            }
        }
        if (at < 0) return false;
        const QTextBlock block = document()->findBlock(at);
        const int offset = at - block.position();
        for (auto it = LinkPattern().globalMatch(block.text()); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            if (offset >= m.capturedStart() && offset < m.capturedEnd()) {
                range = {static_cast<LONG>(block.position() + m.capturedStart()),
                         static_cast<LONG>(block.position() + m.capturedEnd())};
                return true;
            }
        }
        return false;
    }

    // ---- the clipboard and drops
    void SetAcceptHook(RichEditAcceptHook hook) { m_acceptHook = std::move(hook); }
    bool Accepts(const QMimeData* data) const
    {
        if (!data) return false;
        const RichEditOffer offer{data->hasText() || data->hasHtml(), data->hasImage()};
        if (m_acceptHook) return m_acceptHook(offer);
        return offer.text;
    }
    // The text of pasted or dropped data (an HTML offer's text, never its markup or pictures).
    static QString OfferedText(const QMimeData* data)
    {
        if (data->hasText()) return data->text();
        // Parsed without a resource provider: no picture the markup names is ever loaded.
        if (data->hasHtml()) return QTextDocumentFragment::fromHtml(data->html()).toPlainText();
        return QString();
    }
    void PasteFrom(const QMimeData* data)
    {
        if (ReadOnlyControl() || !Accepts(data)) return;
        const QString t = OfferedText(data);
        InsertLimited(CaseOf(hwnd, ToEditorText(reinterpret_cast<const char16_t*>(t.utf16()), Multiline())));
    }
    void CopySelection()
    {
        if (Password()) return;  // a password never leaves its control
        const auto [s, e] = Selection();
        if (s == e) return;
        QGuiApplication::clipboard()->setText(WithoutObjectMarks(PlainText().mid(s, e - s)));
    }
    void CutSelection()
    {
        if (ReadOnlyControl() || Password()) return;
        const auto [s, e] = Selection();
        if (s == e) return;
        CopySelection();
        Change([&, from = s, to = e] { Replace(from, to, QString()); });
    }

    void NotifyParent(WORD code) { text::NotifyParent(hwnd, code); }
    // Runs an edit; EN_CHANGE when it changed the text, the parent asked for it and no batch is
    // open.
    template <typename Fn>
    void Change(Fn&& fn)
    {
        const QString before = PlainText();
        fn();
        if (m_batch == 0 && IsWindow(hwnd) && PlainText() != before && (m_eventMask & ENM_CHANGE))
            NotifyParent(EN_CHANGE);
    }
    // Text committed by an input method: WM_CHAR per UTF-16 unit, one EN_CHANGE.
    void Commit(const QString& text)
    {
        const HWND self = hwnd;
        const QString before = PlainText();
        ++m_batch;
        text::SendCommitChars(self, text);
        if (!IsWindow(self)) return;
        --m_batch;
        if (IsWindow(self) && PlainText() != before && (m_eventMask & ENM_CHANGE)) NotifyParent(EN_CHANGE);
    }

    // Hands a Qt event to the editor's own handling (bypassing the translation into messages).
    void Base(QEvent* e)
    {
        switch (e->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::Wheel: QTextEdit::viewportEvent(e); return;
        default: QTextEdit::event(e); return;
        }
    }

    // The event being translated into messages right now (the procedure passes it on).
    QEvent* pending = nullptr;
    char16_t highSurrogate = 0;

protected:
    // A password's marks never leave the control by a drag; other text leaves as plain text
    // without object marks.
    QMimeData* createMimeDataFromSelection() const override
    {
        auto* data = new QMimeData();
        if (!Password())
            data->setText(WithoutObjectMarks(textCursor().selectedText()).replace(QChar::ParagraphSeparator, u'\n'));
        return data;
    }
    bool canInsertFromMimeData(const QMimeData* source) const override { return !ReadOnlyControl() && Accepts(source); }
    void insertFromMimeData(const QMimeData* source) override { PasteFrom(source); }
    bool event(QEvent* e) override
    {
        switch (e->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
            detail::TranslateKey(hwnd, static_cast<QKeyEvent*>(e), e->type() == QEvent::KeyPress);
            return true;
        case QEvent::Leave: detail::TranslateLeave(hwnd); return QTextEdit::event(e);
        default: return TranslateMouse(e, QPointF()) || QTextEdit::event(e);
        }
    }
    bool viewportEvent(QEvent* e) override
    {
        if (e->type() == QEvent::Paint) {
            Window* w = Find(hwnd);
            if (w && !(w->exStyle & WS_EX_TRANSPARENT)) {
                const COLORREF c = Background();
                QPainter p(viewport());
                p.fillRect(static_cast<QPaintEvent*>(e)->rect(), QColor(GetRValue(c), GetGValue(c), GetBValue(c)));
            }
            return QTextEdit::viewportEvent(e);
        }
        return TranslateMouse(e, QPointF(viewport()->pos())) || QTextEdit::viewportEvent(e);
    }
    void inputMethodEvent(QInputMethodEvent* e) override
    {
        text::HandleInputMethod(
            e, [this](QInputMethodEvent* x) { QTextEdit::inputMethodEvent(x); },
            [this](const QString& t) { Commit(t); });
    }

private:
    // Mouse events become messages in the window's coordinates (`offset`: where the widget that
    // got them sits in the editor); the procedure gives the event back to the editor.
    bool TranslateMouse(QEvent* e, QPointF offset) { return text::TranslateMouse(hwnd, e, offset, pending); }
    // One mark per UTF-16 unit, a line break kept.
    static QString Masked(const QString& text)
    {
        QString out = text;
        for (QChar& c : out) {
            if (c != u'\n') c = QChar(kPasswordChar);
        }
        return out;
    }

    DWORD m_style;
    CHARFORMATW m_format{sizeof(CHARFORMATW), 0, CFE_AUTOCOLOR, 0, 0, 0, 1, 0, {}};
    bool m_readOnly = false;
    DWORD m_limit = kDefaultLimit;
    DWORD m_eventMask = ENM_NONE;
    bool m_systemBackground = true;
    COLORREF m_background = 0;
    int m_batch = 0;
    QString m_secret;
    int m_pictureSerial = 0;
    bool m_selectionHidden = false;
    std::pair<QColor, QColor> m_shownHighlight;
    RichEditAcceptHook m_acceptHook;
    LinkHighlighter* m_links = nullptr;  // owned by the document
};

RichEditWidget* RichEditOf(HWND hwnd) { return dynamic_cast<RichEditWidget*>(detail::WidgetOf(hwnd)); }

// ---- characters and keys ---------------------------------------------------------------------
// A typed character (WM_CHAR): inserted, or the control's own meaning of a control character.
// Typed and pasted text follows ES_UPPERCASE and ES_LOWERCASE.
QString CaseOf(HWND hwnd, QString text)
{
    const DWORD style = static_cast<DWORD>(GetWindowLongW(hwnd, GWL_STYLE));
    if (style & ES_UPPERCASE) return text.toUpper();
    if (style & ES_LOWERCASE) return text.toLower();
    return text;
}

void TypeChar(RichEditWidget* ed, char16_t c)
{
    QString text;
    if (!text::TakeTypedUnit(ed->highSurrogate, c, text) || ed->ReadOnlyControl()) return;
    if (c == u'\b') {
        ed->Change([&] { ed->DeleteAtCaret(false); });
        return;
    }
    if (c == u'\r' || c == u'\n') {
        if (!ed->Multiline()) return;
        text = QStringLiteral("\n");
    } else if (c != u'\t' && (c < 0x20 || c == 0x7F)) {
        return;  // other control characters (Ctrl+letter) are keys' business
    } else if ((GetWindowLongW(ed->hwnd, GWL_STYLE) & ES_NUMBER) && !(c >= u'0' && c <= u'9')) {
        return;
    }
    text = CaseOf(ed->hwnd, text);
    const auto [s, e] = ed->Selection();
    if (static_cast<qint64>(ed->Length()) - (e - s) + text.size() > static_cast<qint64>(ed->Limit())) return;
    if (!ed->Fits(text)) return;
    ed->Change([&] { ed->ReplaceSelection(text); });
}

// A key (WM_KEYDOWN): caret movement and selection, Delete, and the Ctrl shortcuts.
void PressKey(RichEditWidget* ed, int vk)
{
    const bool ctrl = GetKeyState(VK_CONTROL) < 0;
    const bool shift = GetKeyState(VK_SHIFT) < 0;
    if (ctrl && !shift) {
        switch (vk) {
        case 'A': ed->selectAll(); return;
        case 'C':
        case VK_INSERT: ed->CopySelection(); return;
        case 'X': ed->CutSelection(); return;
        // Pasted text is plain text, held to the limit and to one line as typed text is.
        case 'V': ed->PasteFrom(QGuiApplication::clipboard()->mimeData()); return;
        case 'Z':
            if (!ed->ReadOnlyControl() && !ed->Password()) ed->Change([&] { ed->undo(); });
            return;
        default: break;
        }
    }
    if (shift && !ctrl && vk == VK_INSERT) {
        ed->PasteFrom(QGuiApplication::clipboard()->mimeData());
        return;
    }
    if (shift && !ctrl && vk == VK_DELETE) {
        ed->CutSelection();
        return;
    }
    if (vk == VK_DELETE && ed->Password()) {
        if (!ed->ReadOnlyControl()) ed->Change([&] { ed->DeleteAtCaret(true); });
        return;
    }
    if (std::unique_ptr<QKeyEvent> ev = text::CaretKeyPress(vk)) ed->Change([&] { ed->Base(ev.get()); });
}

// ---- the window procedure ----------------------------------------------------------------------
LRESULT RichEditProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    RichEditWidget* ed = RichEditOf(hwnd);
    if (!ed) return DefWindowProcW(hwnd, msg, wp, lp);
    switch (msg) {
    case WM_CREATE: {
        const auto* cs = reinterpret_cast<const CREATESTRUCTW*>(lp);
        ed->SetAllText(ToEditorText(cs ? cs->lpszName : nullptr, ed->Multiline()));
        if (cs && (static_cast<DWORD>(cs->style) & ES_READONLY)) ed->SetReadOnlyControl(true);
        return 0;
    }
    case WM_SETTEXT:
        ed->Change([&] { ed->SetAllText(ToEditorText(reinterpret_cast<const char16_t*>(lp), ed->Multiline())); });
        return TRUE;
    case WM_GETTEXT: return text::CopyTextOut(ed->WindowsText(), wp, lp);
    case WM_GETTEXTLENGTH: return static_cast<LRESULT>(ed->WindowsText().size());
    case EM_GETSEL: {
        const auto [s, e] = ed->Selection();
        if (wp) *reinterpret_cast<DWORD*>(wp) = static_cast<DWORD>(s);
        if (lp) *reinterpret_cast<DWORD*>(lp) = static_cast<DWORD>(e);
        if (s > 0xFFFF || e > 0xFFFF) return -1;
        return MAKELONG(static_cast<WORD>(s), static_cast<WORD>(e));
    }
    case EM_SETSEL: {
        const auto [anchor, caret] = text::RequestedSelection(wp, lp, ed->Length(), ed->Selection().second);
        ed->Select(anchor, caret);
        return 0;
    }
    case EM_REPLACESEL:
        ed->InsertLimited(ToEditorText(reinterpret_cast<const char16_t*>(lp), ed->Multiline()));
        return 0;
    case EM_LIMITTEXT:
        ed->SetLimit(wp ? static_cast<DWORD>(std::min<WPARAM>(wp, kLargestLimit)) : kLimitForZero);
        return 0;
    case EM_EXLIMITTEXT:
        ed->SetLimit(lp > 0 ? static_cast<DWORD>(std::min<LPARAM>(lp, kLargestLimit)) : kLimitForZero);
        return 0;
    case EM_GETLIMITTEXT: return static_cast<LRESULT>(ed->Limit());
    case EM_SETREADONLY:
        ed->SetReadOnlyControl(wp != 0);
        ed->viewport()->update();
        return TRUE;
    case EM_SETBKGNDCOLOR: {
        const COLORREF previous = ed->Background();
        ed->SetBackground(wp != 0, static_cast<COLORREF>(lp));
        return static_cast<LRESULT>(previous);
    }
    case EM_SETEVENTMASK: {
        const DWORD previous = ed->EventMask();
        ed->SetEventMask(static_cast<DWORD>(lp));
        return static_cast<LRESULT>(previous);
    }
    case EM_EXGETSEL: {
        const auto [s, e] = ed->Selection();
        if (auto* r = reinterpret_cast<CHARRANGE*>(lp)) *r = {static_cast<LONG>(s), static_cast<LONG>(e)};
        return 0;
    }
    case EM_EXSETSEL: {
        const auto* r = reinterpret_cast<const CHARRANGE*>(lp);
        if (!r) return ed->Selection().second;
        const int length = ed->Length();
        if (r->cpMin == 0 && r->cpMax == -1) {
            ed->Select(0, length);
        } else {
            const int s = std::clamp<int>(r->cpMin < 0 ? length : r->cpMin, 0, length);
            const int e = std::clamp<int>(r->cpMax < 0 ? length : r->cpMax, 0, length);
            ed->Select(s, e);
        }
        return ed->Selection().second;
    }
    case EM_SETCHARFORMAT: {
        const auto* cf = reinterpret_cast<const CHARFORMATW*>(lp);
        if (wp != SCF_DEFAULT || !cf) return 0;
        ed->SetDefaultFormat(*cf);
        return 1;
    }
    case EM_GETCHARFORMAT: {
        auto* cf = reinterpret_cast<CHARFORMATW*>(lp);
        if (!cf) return 0;
        *cf = ed->DefaultFormat();
        return static_cast<LRESULT>(cf->dwMask);
    }
    case EM_HIDESELECTION: ed->HideSelection(wp != 0); return 0;
    case EM_SELECTIONTYPE: return ed->SelectionType();
    case EM_SETUNDOLIMIT: ed->document()->setUndoRedoEnabled(wp != 0); return static_cast<LRESULT>(wp);
    case WM_COPY: ed->CopySelection(); return 0;
    case WM_CUT: ed->CutSelection(); return 0;
    case WM_PASTE: ed->PasteFrom(QGuiApplication::clipboard()->mimeData()); return 0;
    case WM_CLEAR:
        if (!ed->ReadOnlyControl()) ed->Change([&] { ed->ReplaceSelection(QString()); });
        return 0;
    case WM_CHAR: TypeChar(ed, static_cast<char16_t>(wp)); return 0;
    case WM_KEYDOWN: PressKey(ed, static_cast<int>(wp)); return 0;
    case WM_KEYUP: return 0;
    case EM_AUTOURLDETECT: ed->SetAutoUrlDetect(wp != 0); return 0;
    case EM_GETSELTEXT: {
        const auto [s, e] = ed->Selection();
        const QString text = WithoutObjectMarks(ed->PlainText().mid(s, e - s)).replace(u'\n', u'\r');
        if (auto* out = reinterpret_cast<char16_t*>(lp)) {
            std::copy(text.utf16(), text.utf16() + text.size(), out);
            out[text.size()] = 0;
        }
        return static_cast<LRESULT>(text.size());
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP: {
        CHARRANGE link{};
        detail::Window* w = Find(hwnd);
        if ((ed->EventMask() & ENM_LINK) && w && w->IsChild() && IsWindow(w->parent) &&
            ed->LinkAt(QPoint(GET_X_LPARAM(lp), GET_Y_LPARAM(lp)), link)) {
            ENLINK n{{hwnd, static_cast<UINT_PTR>(w->id), EN_LINK}, msg, wp, lp, link};
            // An answer other than 0 takes the click: the editor does nothing with it.
            if (SendMessageW(w->parent, WM_NOTIFY, static_cast<WPARAM>(w->id), reinterpret_cast<LPARAM>(&n))) return 0;
            if (!IsWindow(hwnd)) return 0;
        }
        if (msg == WM_LBUTTONUP) {
            if (ed->pending && IsWindow(hwnd)) ed->Base(ed->pending);
            return 0;
        }
        SetFocus(hwnd);
        if (ed->pending && IsWindow(hwnd)) ed->Base(ed->pending);
        return 0;
    }
    case WM_LBUTTONDBLCLK: SetFocus(hwnd); [[fallthrough]];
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
        const QFont f = font && IsLiveUiObject(font) ? font->Font() : QApplication::font();
        ed->setFont(f);
        ed->document()->setDefaultFont(f);
        return 0;
    }
    case WM_GETDLGCODE: {
        LRESULT code = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
        if (!ed->Multiline()) return code;
        // Return belongs to the dialog unless the control wants it.
        const auto* m = reinterpret_cast<const MSG*>(lp);
        const bool isReturn = m && m->message == WM_KEYDOWN && m->wParam == static_cast<WPARAM>(VK_RETURN);
        if (isReturn && !(GetWindowLongW(hwnd, GWL_STYLE) & ES_WANTRETURN)) return code | DLGC_WANTTAB;
        return code | DLGC_WANTALLKEYS;
    }
    case WM_NCHITTEST: {
        // The editor's scroll bars are its own: the whole window is its client area.
        const LRESULT hit = DefWindowProcW(hwnd, msg, wp, lp);
        return hit == HTNOWHERE || hit == HTTRANSPARENT ? hit : HTCLIENT;
    }
    case WM_ERASEBKGND: return 1;  // the editor paints its own background
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        if (wp && dc) detail::PaintWidgetInto(dc, ed);  // a caller's context
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_ENABLE: ed->viewport()->update(); return 0;
    default: return DefWindowProcW(hwnd, msg, wp, lp);
    }
}

QWidget* MakeRichEditWidget(const detail::WidgetRequest& req) { return new RichEditWidget(req.parent, req.style); }

}  // namespace

void RegisterRichEditClass()
{
    WNDCLASSW wc{};
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = &RichEditProc;
    wc.hCursor = LoadCursorW(nullptr, IDC_IBEAM);
    wc.lpszClassName = MSFTEDIT_CLASS;
    detail::RegisterSystemClass(&wc, &MakeRichEditWidget);
}

}  // namespace plat::ui::controls

BOOL RichEditInsertPicture(HWND edit, HBITMAP bitmap, DWORD user)
{
    auto* ed = plat::ui::controls::RichEditOf(edit);
    if (!ed || ed->ReadOnlyControl() || !bitmap) return FALSE;
    const QImage image = bitmap->LogicalImage();
    if (image.isNull()) return FALSE;
    ed->InsertPicture(image, user);
    return TRUE;
}

int RichEditObjectCount(HWND edit)
{
    auto* ed = plat::ui::controls::RichEditOf(edit);
    return ed ? static_cast<int>(ed->Objects().size()) : 0;
}

BOOL RichEditGetObject(HWND edit, int index, RichEditObject* object)
{
    auto* ed = plat::ui::controls::RichEditOf(edit);
    if (!ed || index < 0) return FALSE;
    const std::vector<RichEditObject> objects = ed->Objects();
    if (static_cast<size_t>(index) >= objects.size()) return FALSE;
    if (object) *object = objects[static_cast<size_t>(index)];
    return TRUE;
}

void RichEditSetAcceptHook(HWND edit, RichEditAcceptHook hook)
{
    if (auto* ed = plat::ui::controls::RichEditOf(edit)) ed->SetAcceptHook(std::move(hook));
}
