/*
 * Keeps a chat line whose emoticons are pictures and turns them into text codes and back.
 * InsertEmotion finds an entry by its table index, and the picture then carries only the entry's
 * position in m_pictures, so the table must keep its order while pictures stand in the text. Both
 * replacing methods run through ReplacePictures with a different text maker; it notes in
 * m_replaced what it wrote, and RestoreReplacedPictures uses those notes up. The message handlers
 * around this limit what keys, pasted data, links and the right button can do.
 */
#include "chat/chat_edit_ctrl.h"

#include "chat/emotion_picture.h"
#include "foundation/util/browser.h"
#include "platform/ui/cursor.h"
#include "platform/gdi/gdi_objects.h"
#include "platform/ui/menu.h"

#include <map>

namespace {

// The emoticon code of a picture: "{!2-<emoticon id>-<message number>!}".
std::u16string EmotionCode(int emotionId, const std::u16string& messageNumber)
{
    // Emoticon 15 with message number "7" gives "{!2-15-7!}".
    std::u16string code = u"{!2-";
    for (char c : std::to_string(emotionId)) code.push_back(static_cast<char16_t>(c));
    return code + u"-" + messageNumber + u"!}";
}

// Position 3 gives "{!3!}". The closing "!}" keeps one key from being found inside another
// ("{!1!}" is not in "{!12!}"), so the keys can be replaced in any order.
std::u16string ShortKey(int position)
{
    std::u16string key = u"{!";
    for (char c : std::to_string(position)) key.push_back(static_cast<char16_t>(c));
    return key + u"!}";
}

// Only web pages open from the edit: a link to a file or a program would run it.
bool IsWebAddress(const std::u16string& text)
{
    auto startsWith = [&](std::u16string_view scheme) {
        // A bare scheme with nothing after it is no address; the check also keeps the index below
        // inside the text.
        if (text.size() <= scheme.size()) return false;
        for (size_t i = 0; i < scheme.size(); ++i) {
            const char16_t c = text[i];
            if ((c >= u'A' && c <= u'Z' ? c + 32 : c) != scheme[i]) return false;
        }
        return true;
    };
    return startsWith(u"http://") || startsWith(u"https://");
}

void ReplaceAll(std::u16string& text, const std::u16string& what, const std::u16string& with)
{
    // An empty `what` is found at every place, and the loop would not end.
    if (what.empty()) return;
    // The search resumes behind the inserted text, so a replacement that itself contains `what` is
    // not replaced again.
    for (size_t at = text.find(what); at != std::u16string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
}

}  // namespace

BEGIN_MESSAGE_MAP(CChatEditCtrl, CRichEditCtrl)
ON_WM_CREATE()
ON_WM_DESTROY()
ON_WM_RBUTTONUP()
ON_WM_KEYDOWN()
ON_NOTIFY_REFLECT(EN_LINK, OnLink)
END_MESSAGE_MAP()

CChatEditCtrl::CChatEditCtrl() = default;

// The flag has to be known before the window exists: OnCreate copies it into the accept hook,
// which does not look at the member again.
CChatEditCtrl::CChatEditCtrl(BYTE rejectData) : m_rejectData(rejectData) { }

CChatEditCtrl::~CChatEditCtrl()
{
    // OnDestroy nulls m_menu, so this frees just a menu whose control never had a window or got
    // the menu after the window went.
    if (m_menu) ::DestroyMenu(m_menu);
}

BOOL CChatEditCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    return CRichEditCtrl::Create(style, rect, parent, id);
}

int CChatEditCtrl::OnCreate(CREATESTRUCTW* cs)
{
    if (CRichEditCtrl::OnCreate(cs) == -1) return -1;
    // Nothing may be undone: Qt's editor answers more undo keys than the one swallowed below,
    // and an undo would bring back a picture already turned into its code.
    SendMessage(EM_SETUNDOLIMIT, 0);
    // What is pasted or dropped enters as plain text only, and only text without a picture;
    // the reject-data flag refuses everything.
    const BYTE reject = m_rejectData;
    RichEditSetAcceptHook(m_hWnd,
                          [reject](const RichEditOffer& offer) { return !reject && offer.text && !offer.bitmap; });
    // Links are reported to the control itself (reflected from its parent).
    SetEventMask(SetEventMask(ENM_NONE) | ENM_LINK);
    // The line is shown in the parent's font; without a parent or a font there, the stock GUI font
    // steps in.
    CWnd* parent = GetParent();
    HFONT font = parent ? parent->GetFont() : nullptr;
    SetFont(font ? font : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)));
    return 0;
}

void CChatEditCtrl::OnDestroy()
{
    if (m_menu) ::DestroyMenu(m_menu);
    m_menu = nullptr;
    m_commandWindow = nullptr;
    CRichEditCtrl::OnDestroy();
}

void CChatEditCtrl::SetContextMenu(HMENU menu, HWND commandWindow)
{
    // Setting the same menu again must not destroy it, since it stays in use.
    if (m_menu && m_menu != menu) ::DestroyMenu(m_menu);
    m_menu = menu;
    m_commandWindow = commandWindow;
}

void CChatEditCtrl::OnRButtonUp(UINT flags, CPoint point)
{
    if (!m_menu) {
        CRichEditCtrl::OnRButtonUp(flags, point);
        return;
    }
    HMENU popup = ::GetSubMenu(m_menu, 0);
    // Without a first submenu the click is swallowed: the base handler does not run either.
    if (!popup) return;
    // The point arrives in client coordinates, while TrackPopupMenu takes screen coordinates.
    POINT at{point.x, point.y};
    ClientToScreen(&at);
    ::TrackPopupMenu(popup, TPM_RIGHTBUTTON, at.x, at.y, 0, m_commandWindow, nullptr);
}

void CChatEditCtrl::OnKeyDown(UINT key, UINT repeat, UINT flags)
{
    // A negative state means the key is down. Ctrl is tested first, so with both keys held only
    // the Ctrl rules apply. Whatever no rule stops goes on to the base class.
    const bool ctrl = GetKeyState(VK_CONTROL) < 0;
    const bool shift = GetKeyState(VK_SHIFT) < 0;
    if (ctrl) {
        if (key == 0x5A || key == 0x7A) return;  // undo, never
        if ((key == 0x43 || key == 0x63 || key == VK_INSERT || key == 'X') && m_blockCopy) return;
        if ((key == 0x56 || key == 0x76) && m_blockPaste) return;
    } else if (shift) {
        // The other clipboard keys: Shift+Delete cuts, Shift+Insert pastes.
        if (key == VK_DELETE && m_blockCopy) return;
        if (key == VK_INSERT && m_blockPaste) return;
    }
    CRichEditCtrl::OnKeyDown(key, repeat, flags);
}

void CChatEditCtrl::OnLink(NMHDR* header, LRESULT* result)
{
    const auto* link = reinterpret_cast<const ENLINK*>(header);
    // EN_LINK reports other mouse messages over a link too; acting on the button's release alone
    // opens the address once per click.
    if (link->msg != WM_LBUTTONUP) return;
    // The link stays selected, as the member clicked it.
    SendMessage(EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&link->chrg));
    const LRESULT length = SendMessage(EM_GETSELTEXT, 0, 0);
    // The first call's result sizes the buffer, with one place more for the terminating null; the
    // second call's count cuts the string to the characters really copied.
    std::u16string address(static_cast<size_t>(length) + 1, u'\0');
    address.resize(static_cast<size_t>(SendMessage(EM_GETSELTEXT, 0, reinterpret_cast<LPARAM>(address.data()))));
    HCURSOR previous = ::SetCursor(LoadCursorW(nullptr, IDC_WAIT));
    if (IsWebAddress(address)) OpenUrlInBrowser(address);
    ::SetCursor(previous);
    *result = 1;
}

void CChatEditCtrl::InsertEmotion(int tableIndex)
{
    // The table index finds the entry, but the picture carries the loop's position. After a sort
    // the entry with table index 7 may stand at position 2: the picture then carries 2, which
    // ReplacePictures looks up directly.
    for (size_t i = 0; i < m_pictures.size(); ++i) {
        if (m_pictures[i].tableIndex != tableIndex) continue;
        HBITMAP bitmap = LoadPictureFirstFrame(m_pictures[i].path);
        if (!bitmap) return;
        InsertPicture(bitmap, static_cast<int>(i));
        // The control holds its own copy, so the loaded bitmap is freed here.
        DeleteObject(bitmap);
        return;
    }
}

void CChatEditCtrl::InsertPicture(HBITMAP bitmap, int position)
{
    if (!RichEditInsertPicture(m_hWnd, bitmap, static_cast<DWORD>(position))) return;
    m_contentChanged = 1;
    ::RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

template <typename TextFor>
int CChatEditCtrl::ReplacePictures(TextFor&& textFor)
{
    // Cleared even when there is nothing to replace, so that a later restore cannot act on the
    // notes of an earlier line.
    m_replaced.clear();
    if (m_pictures.empty()) return 0;
    const int count = RichEditObjectCount(m_hWnd);
    for (int n = 0; n < count; ++n) {
        // The picture replaced stops being one, so the first is always the next.
        RichEditObject object{};
        if (!RichEditGetObject(m_hWnd, 0, &object)) break;
        // A position beyond the table gives a null entry; textFor then returns an empty text, and
        // ReplaceSel simply deletes the picture.
        const EmotionPictureEntry* entry = object.user < m_pictures.size() ? &m_pictures[object.user] : nullptr;
        SetSel(object.cp, object.cp + 1);
        const std::u16string text = textFor(entry, static_cast<int>(object.user));
        ReplaceSel(text.c_str(), FALSE);
        m_contentChanged = 1;
        // The start is noted after the earlier pictures have become text, so it is a place in the
        // finished line. Two adjacent pictures at 0 and 1 with five-character keys are noted at 0
        // and 5. Deleted pictures are not noted, as there is no text to turn back.
        if (entry && !text.empty()) m_replaced.push_back(Replaced{object.cp, text, static_cast<int>(object.user)});
    }
    return count;
}

void CChatEditCtrl::RestoreReplacedPictures()
{
    // Last first, so that the places of the earlier ones stay where they were.
    for (auto it = m_replaced.rbegin(); it != m_replaced.rend(); ++it) {
        // The table may have shrunk since the replacement; a code whose entry is gone stays as
        // text.
        if (it->position < 0 || static_cast<size_t>(it->position) >= m_pictures.size()) continue;
        const LONG end = it->cp + static_cast<LONG>(it->text.size());
        SetSel(it->cp, end);
        std::u16string selected(it->text.size() + 1, u'\0');
        selected.resize(static_cast<size_t>(SendMessage(EM_GETSELTEXT, 0, reinterpret_cast<LPARAM>(selected.data()))));
        // The places are trusted only while the same text still stands there; otherwise an edit
        // made in between would be overwritten.
        if (selected != it->text) continue;
        HBITMAP bitmap = LoadPictureFirstFrame(m_pictures[static_cast<size_t>(it->position)].path);
        if (!bitmap) continue;
        InsertPicture(bitmap, it->position);
        DeleteObject(bitmap);
    }
    m_replaced.clear();
    // The caret where the member left it: at the end of the line.
    constexpr LONG kEnd = 0x7FFFFFFF;
    // A place far beyond the text is brought back to its end by the control.
    SetSel(kEnd, kEnd);
}

int CChatEditCtrl::ReplaceEmotionsWithCodes(const std::u16string& messageNumber)
{
    return ReplacePictures([&](const EmotionPictureEntry* entry, int) {
        return entry ? EmotionCode(entry->emotionId, messageNumber) : std::u16string();
    });
}

int CChatEditCtrl::GetTextWithEmotionCodes(std::u16string& keyText, std::u16string& codeText,
                                           const std::u16string& messageNumber)
{
    // The same emoticon used twice has one key and one code, so one map item serves both places.
    std::map<std::u16string, std::u16string> codes;
    const int count = ReplacePictures([&](const EmotionPictureEntry* entry, int position) {
        if (!entry) return std::u16string();
        const std::u16string key = ShortKey(position);
        codes[key] = EmotionCode(entry->emotionId, messageNumber);
        return key;
    });
    // Read after the pictures have become keys, so the text holds the keys; the extra place takes
    // the terminating null.
    const int length = ::GetWindowTextLengthW(m_hWnd);
    std::u16string text(static_cast<size_t>(length) + 1, u'\0');
    text.resize(static_cast<size_t>(::GetWindowTextW(m_hWnd, text.data(), length + 1)));
    keyText = text;
    for (const auto& [key, code] : codes) ReplaceAll(text, key, code);
    codeText = text;
    return count;
}

void CChatEditCtrl::ClearAll()
{
    // Selects everything, since WM_CLEAR deletes just the selection; the clipboard is not touched.
    // The picture table stays.
    SetSel(0, -1);
    SendMessage(WM_CLEAR);
}

void CChatEditCtrl::ClearPictureTable()
{
    // Pictures still in the text lose their entries by this: with an empty table ReplacePictures
    // returns 0 and leaves them as they are.
    m_pictures.clear();
    m_pictures.shrink_to_fit();
}

bool RichEditHasObjects(CRichEditCtrl* edit)
{
    if (!edit || !edit->GetSafeHwnd()) return false;
    CHARRANGE saved{};
    edit->SendMessage(EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&saved));
    // The selection type can only be asked of a real selection, so everything is selected for a
    // moment; hiding the selection keeps that from flashing on the screen.
    edit->SendMessage(EM_HIDESELECTION, TRUE);
    edit->SetSel(0, -1);
    const LRESULT type = edit->SendMessage(EM_SELECTIONTYPE);
    edit->SendMessage(EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&saved));
    edit->SendMessage(EM_HIDESELECTION, FALSE);
    return (type & (SEL_OBJECT | SEL_MULTIOBJECT)) != 0;
}
