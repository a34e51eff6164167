// The chat views' two HTML heads (the skin's eight scroll-bar colours in order, read at each call,
// and the body's margin and overflow as their only difference) and the small text builders.
#include "chat/chat_html.h"

#include "app/config_values.h"
#include "app/skin_colors.h"
#include "platform/base/files.h"
#include "platform/base/text.h"
#include "platform/respack/token_fill.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

namespace {

// Checks the HTML heads that GetChatHtmlHead and GetChatHtmlHeadNoScroll build from the global
// g_skinColors, and two small builders of balance text and image tag. The head test writes known
// colours into the global array, finds them again in the HTML, then compares both heads with their
// body margins masked. The tests leave g_skinColors and g_clientSettings changed, so a test added
// here must first set what it reads.
std::u16string W(const std::string& s) { return plat::Utf8ToUtf16(s); }
std::string U(std::u16string_view s) { return plat::Utf16ToUtf8(s); }

TEST(ChatHeads, EightColoursInOrderAndOnlyTheBodyDiffers)
{
    const SkinColor order[8] = {SCROLLBAR_FACE,       SCROLLBAR_HIGHTLIGHT, SCROLLBAR_SHADOW, SCROLLBAR_3DLIGHT,
                                SCROLLBAR_DARKSHADOW, SCROLLBAR_ARROW,      SCROLLBAR_TRACK,  SCROLLBAR_BACKGRROUND};
    for (int i = 0; i < kSkinColorCount; ++i) g_skinColors[i] = 0x00EEEEEE;
    // Each of the eight gets its own red byte, 0x10 to 0x17, so two swapped colours show; the grey
    // from the loop before shows when another slot is read.
    for (int i = 0; i < 8; ++i) g_skinColors[order[i]] = RGB(static_cast<BYTE>(0x10 + i), 0x20, 0x30);
    const std::string head = U(GetChatHtmlHead());
    const std::string flat = U(GetChatHtmlHeadNoScroll());
    std::vector<std::string> found;
    // Only lower-case digits match, so the fixed #0066CC looked for below is not collected.
    const std::regex colour("#[0-9a-f]{6}");
    for (auto it = std::sregex_iterator(head.begin(), head.end(), colour); it != std::sregex_iterator(); ++it)
        found.push_back(it->str());
    ASSERT_GE(found.size(), 8u);
    // For i = 7 the red byte is 0x17: the high digit is 1 and the low one 7, which gives #172030.
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(found[i], "#" + std::string(1, "0123456789abcdef"[(0x10 + i) >> 4]) +
                                std::string(1, "0123456789abcdef"[(0x10 + i) & 15]) + "2030");
    EXPECT_NE(head.find("background-color:#172030"), std::string::npos);
    EXPECT_NE(head.find("charset=utf-8"), std::string::npos);
    EXPECT_NE(head.find("width:110px; height:90px"), std::string::npos);
    EXPECT_NE(head.find("#0066CC"), std::string::npos);
    // The only difference: the body's margin, and overflow in the second.
    const std::string a = std::regex_replace(head, std::regex("MARGIN: 8px 8px 8px 8px;"), "@");
    const std::string b = std::regex_replace(flat, std::regex("MARGIN: 0px; overflow:hidden;"), "@");
    // A pattern that matched nothing would leave its head as it was, so these two prove that both
    // body styles were found and masked.
    EXPECT_NE(a, head);
    EXPECT_NE(b, flat);
    EXPECT_EQ(a, b);
    // The colours are taken at each call.
    g_skinColors[SCROLLBAR_FACE] = RGB(1, 2, 3);
    EXPECT_NE(U(GetChatHtmlHead()).find("scrollbar-face-color:#010203"), std::string::npos);
}

TEST(TextBuilders, BalanceTextAndGoodImageTag)
{
    InitClientSettings();
    CopyTextField(g_clientSettings.currencyName, u"金");
    EXPECT_EQ(GetBalanceTooLowText(), u"您的金币余额不够，请充值！");
    CopyTextField(g_clientSettings.currencyName, u"");
    EXPECT_EQ(GetBalanceTooLowText(), u"您的币余额不够，请充值！");

    const std::u16string expected =
        u"  <img src=\"" + FileUrlOfPath(W(plat::ResolvePath(std::string_view("skins/ui/good.gif")))) + u"\"  />";
    EXPECT_EQ(GetGoodImageTag(), expected);
    EXPECT_EQ(&GetGoodImageTag(), &GetGoodImageTag());  // built once
}

}  // namespace
