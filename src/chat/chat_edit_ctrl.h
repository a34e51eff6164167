// The rich edit in which a member composes a chat line: chosen emoticons show as pictures in the
// text and become emoticon codes ("{!2-<id>-<message number>!}") just before the line is sent.
// Members without the right to the clipboard get the reject-data flag (nothing may be pasted or
// dropped) and the block flags (the copy and paste keys do nothing).
//
// Pasted or dropped data enters only as plain text, and only when it offers text and no picture.
// A clicked web link (http or https) opens in the member's browser; no other link ever opens.
// The control keeps no undo history: a picture turned into its code can never come back.
//
// Which thread calls: the UI thread.
#pragma once

#include "platform/ui/rich_edit_ctrl.h"

#include <string>
#include <vector>

// One emoticon of the picture table, which the catalogue fills and keeps sorted by sort text.
struct EmotionPictureEntry {
    std::u16string path;      // the picture file
    std::u16string sortText;  // what the table is sorted by
    int tableIndex = 0;       // the table's size when the entry was added; kept through re-sorts
    int emotionId = 0;        // the id written into the emoticon code
};

class CChatEditCtrl : public CRichEditCtrl {
public:
    CChatEditCtrl();
    explicit CChatEditCtrl(BYTE rejectData);
    ~CChatEditCtrl() override;

    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) override;

    // The picture table; picture characters carry a position in it.
    std::vector<EmotionPictureEntry>& PictureTable() { return m_pictures; }
    // Inserts at the caret the picture of the first entry whose table index is `tableIndex`;
    // nothing when no entry has it or its picture does not load.
    void InsertEmotion(int tableIndex);
    // Inserts a copy of `bitmap` at the caret as a picture carrying `position` (a position in the
    // picture table) and redraws at once.
    void InsertPicture(HBITMAP bitmap, int position);
    // Replaces every picture by its emoticon code with `messageNumber`; returns how many pictures
    // the text held (0 with an empty table). A picture whose position no entry holds is removed
    // and still counted.
    int ReplaceEmotionsWithCodes(const std::u16string& messageNumber);
    // Turns the codes the last replacement wrote back into their pictures, for a line that was
    // refused after its pictures had become codes: the member finds the line as he typed it. A
    // code whose text has changed since stays as it is.
    void RestoreReplacedPictures();
    // As ReplaceEmotionsWithCodes, but each picture becomes the short key "{!<position>!}":
    // `keyText` is the control's text with the keys, `codeText` the same text with each key
    // replaced by its full code.
    int GetTextWithEmotionCodes(std::u16string& keyText, std::u16string& codeText, const std::u16string& messageNumber);
    // Empties the control.
    void ClearAll();
    void ClearPictureTable();

    // The copy keys (Ctrl+C, Ctrl+Insert, Ctrl+X, Shift+Delete) and the paste keys (Ctrl+V,
    // Shift+Insert) do nothing while their flag is set.
    void SetBlockFlags(BYTE blockCopy, BYTE blockPaste)
    {
        m_blockCopy = blockCopy;
        m_blockPaste = blockPaste;
    }
    // A menu whose first submenu a right click shows, its commands going to `commandWindow`. The
    // control owns the menu (a menu set before is destroyed).
    void SetContextMenu(HMENU menu, HWND commandWindow);

protected:
    int OnCreate(CREATESTRUCTW* cs);
    void OnDestroy();
    void OnRButtonUp(UINT flags, CPoint point);
    void OnKeyDown(UINT key, UINT repeat, UINT flags);
    // A link clicked: an http or https address opens in the member's browser, nothing else opens.
    void OnLink(NMHDR* header, LRESULT* result);
    DECLARE_MESSAGE_MAP()

private:
    // Replaces each picture, first to last, by the text `textFor` gives for its entry (null: no
    // entry holds its position) and returns how many there were.
    template <typename TextFor>
    int ReplacePictures(TextFor&& textFor);

    // What the last replacement wrote: where each picture's text starts, that text and the
    // picture's position in the table, first to last.
    struct Replaced {
        LONG cp;
        std::u16string text;
        int position;
    };
    std::vector<Replaced> m_replaced;
    HMENU m_menu = nullptr;
    HWND m_commandWindow = nullptr;
    std::vector<EmotionPictureEntry> m_pictures;
    BYTE m_blockCopy = 0;
    BYTE m_blockPaste = 0;
    BYTE m_rejectData = 0;
    // Set whenever a picture is inserted or replaced by its code.
    DWORD m_contentChanged = 0;
};

// Whether the rich edit holds any picture; the selection is left as it was.
bool RichEditHasObjects(CRichEditCtrl* edit);
