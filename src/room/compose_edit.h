// The edit a room dialog composes a text with emoticons in (the horn, the reply editor): a rich
// chat edit at (12, 55, 287, 193) of its dialog, in Arial 10 pt, with URL detection and no text
// limit, and the emoticon box's picks going into it.
//
// Which thread calls: the UI thread.
#pragma once

#include "platform/ui/cwnd.h"

#include <memory>

class CChatEditCtrl;
class CEmotionGatherBox;

// Makes the edit as child `id` of `parent`; `font` is made on the first call and kept by the
// caller, who deletes it. Null when the window cannot be made.
std::unique_ptr<CChatEditCtrl> CreateComposeEdit(CWnd* parent, UINT id, HFONT& font);

// An emoticon picked in `box` goes into `edit`; without a box the pick's record is freed.
LRESULT TakeEmotionPicked(CEmotionGatherBox* box, CChatEditCtrl* edit, WPARAM wParam);
