// Building an emoticon picker (the box, its pages and the edit's picture table) and choosing from
// it: what the chat input bar, and any other window with a chat edit and an emoticon box, calls.
//
// Use, in the owning window (the window that gets WM_EMOTION_PICKED):
//   at creation   BuildEmotionPicker(m_box, this, &m_edit);   // builds once; the box stays hidden
//   to show it    place m_box at its button, show it and give it the mouse capture
//   message map   ON_MESSAGE(WM_EMOTION_PICKED, OnEmotionPicked) whose body is
//                 return HandleEmotionPicked(m_box, &m_edit, wParam);
//   teardown      destroy the box (it destroys its pages) with the edit
//
// Which thread calls: the UI thread.
#pragma once

#include "chat/emotion_gather_box.h"

class CChatEditCtrl;

enum class EmotionPickerBuild {
    NoWindow,     // the box window could not be made: the caller deletes the box
    NoCatalogue,  // the box stands, empty: the catalogue could not be read
    Built,
};

// Builds `box` as a hidden popup owned by `owner`, with a tab per category that has emoticons
// and 6 x 11 pages whose picks go to `owner`, and fills `edit`'s picture table (emptied first) in
// the box's global order, so that a picked cell's global index is its table index. An emoticon
// whose record or picture is missing takes no cell and no table entry and lowers its tab's count.
EmotionPickerBuild BuildEmotionPicker(CEmotionGatherBox& box, CWnd* owner, CChatEditCtrl* edit);

// The owner's handler of WM_EMOTION_PICKED: takes over the record in wParam (freed on every
// path), inserts the picked emoticon into `edit`, gives the edit the focus, hides the box and
// releases the capture. A null edit or record, or a record whose two numbers are both -1, does
// nothing else. Answers 0.
LRESULT HandleEmotionPicked(CEmotionGatherBox& box, CChatEditCtrl* edit, WPARAM wParam);
