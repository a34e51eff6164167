// The HTML heads of the chat views and the small text builders around them.
#pragma once

#include <string>

// The head with the scroll bar colours of g_skinColors as they are at the call; the two differ
// only in the body's margin (8px, or 0px with overflow hidden). Which thread calls: the UI thread.
std::u16string GetChatHtmlHead();
std::u16string GetChatHtmlHeadNoScroll();

// "您的%s币余额不够，请充值！" with the settings block's currency name.
std::u16string GetBalanceTooLowText();

// The image tag of "skins\ui\good.gif" beside the executable (a file URL), built once and kept.
const std::u16string& GetGoodImageTag();
