// The HTML chat view: a child window over a chat view (platform/ui/web/chat_view.h) whose
// document is an append-only chat log. Each line is one DIV at the end of the body; the log keeps
// at most the line cap of them (the oldest half goes when the cap is reached); with auto-scroll
// every line scrolls the view to its end.
//
// API (stable):
//   class CHTMLWnd : public CWnd {
//     static constexpr UINT kBrowserId = 4372;
//     BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
//     void AppendLine(const std::u16string& html, ChatLineKind kind = ChatLineKind::System);
//     void WriteHtml(const std::u16string& html);   // the document write: no DIV, a system line
//     void ClearLines();
//     void ResetDocument();
//     void SetLineCap(int cap); int GetLineCap() const;          // 50 at construction
//     void SetAutoScroll(BOOL on); BOOL GetAutoScroll() const;   // off at construction
//     BOOL IsReady() const; BOOL IsIdle() const; int GetLineCount() const;
//     HWND GetBrowserWindow() const;
//   };
//
// Every line passes the sanitizer (chat_sanitizer.h) on its way in: the chat window's received
// lines and its automatic reply as member lines (ChatLineKind::Member), everything the program
// writes itself as system lines (the default).
//
// Lines are never lost to the engine's timing: what arrives before the document is ready (the
// first one, or a new one after a reset or a failed write) waits, at most the cap of lines and
// the cap of raw writes, oldest dropped first. The view keeps the lines its document holds; when
// a write fails (the renderer died) it sets a new document up and writes them again.
//
// Which thread calls: the UI thread.
#pragma once

#include "chat/chat_sanitizer.h"
#include "platform/ui/cwnd.h"

#include <deque>
#include <string>

class CHTMLWnd : public CWnd {
public:
    static constexpr UINT kBrowserId = 4372;
    static constexpr int kDefaultLineCap = 50;
    static constexpr int kScrollToEnd = 20000000;

    CHTMLWnd();
    ~CHTMLWnd() override;

    using CWnd::Create;
    // Creates the window as a child of `parent`; the browser fills it and the first document is
    // set up. FALSE when the window cannot be made.
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);

    // Appends one line, wrapped in <DIV style="WIDTH: 100%; WORD-WRAP: break-word" align="left">.
    void AppendLine(const std::u16string& html, ChatLineKind kind = ChatLineKind::System);
    // Writes HTML at the end of the body without a DIV (the document write of the notices).
    void WriteHtml(const std::u16string& html);
    // Removes every DIV of the body.
    void ClearLines();
    // A new document: the log is emptied.
    void ResetDocument();

    void SetLineCap(int cap);
    int GetLineCap() const { return m_lineCap; }
    void SetAutoScroll(BOOL on) { m_autoScroll = on ? 1 : 0; }
    BOOL GetAutoScroll() const { return m_autoScroll != 0; }
    // The document is set up and lines are written into it.
    BOOL IsReady() const { return m_ready != 0; }
    // Ready, and every write has reached the document.
    BOOL IsIdle() const;
    // Lines written into the document since it was set up.
    int GetLineCount() const { return m_lineCount; }
    // The chat view window (null before creation).
    HWND GetBrowserWindow() const { return m_browser; }

protected:
    // The first document's HTML.
    virtual std::u16string InitialDocument();
    // A link the member activated (the view never follows it). `memberLine`: the link lies in a
    // member's line. The base does nothing.
    virtual void OnLinkClicked(const std::u16string& url, BOOL* cancel, bool memberLine);
    // The document was set up (and the waiting lines are being written).
    virtual void OnDocumentComplete();
    // A right click: the link under it (empty when none), its text, the point in this window.
    virtual void OnContextMenu(const std::u16string& href, const std::u16string& text, POINT point);

    int OnCreate(CREATESTRUCTW* cs);
    void OnSize(UINT type, int cx, int cy);
    void OnSetFocus(CWnd* old);
    void OnPaint();
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;

    DECLARE_MESSAGE_MAP()

private:
    struct Entry {
        bool line;            // a DIV line, else a raw write
        bool member;          // a member's line
        std::u16string html;  // sanitized
    };
    void Record(Entry entry);
    void Write(const Entry& entry);
    void OnWriteFailed();
    void StartDocument();

    HWND m_browser = nullptr;
    int m_ready = 0;
    BYTE m_autoScroll = 0;
    int m_lineCap = kDefaultLineCap;
    int m_lineCount = 0;
    // What the document holds (or will hold once it is ready), in order.
    std::deque<Entry> m_log;
    // Documents set up after failures in a row; a view that cannot keep a document stops trying.
    int m_failures = 0;
    unsigned m_documentSerial = 0;
};
