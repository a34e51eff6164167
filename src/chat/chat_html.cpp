/*
 * Builds the fixed pieces of HTML and text that the chat views need. Both head functions run one
 * template through BuildHead and differ in the margin rule they pass; the colours are read from
 * g_skinColors at each call, so a head built earlier keeps its old ones.
 */
#include "chat/chat_html.h"

#include "app/config_values.h"
#include "app/skin_colors.h"
#include "foundation/util/text_utils.h"
#include "platform/base/files.h"
#include "platform/base/text.h"
#include "platform/respack/token_fill.h"

namespace {

// "%s" marks the eight colours, "%m" the body's margin rule.
constexpr std::u16string_view kHeadTemplate =
    u"<html><head>\r\n"
    u"<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">\r\n"
    u"<style type=\"text/css\">\r\n"
    u"#popups { position:absolute; visibility:hidden; width:110px; height:90px; z-index:100; }\r\n"
    u"BODY { scrollbar-face-color:%s; scrollbar-highlight-color:%s; scrollbar-shadow-color:%s; "
    u"scrollbar-3dlight-color:%s; scrollbar-darkshadow-color:%s; scrollbar-arrow-color:%s; "
    u"scrollbar-track-color:%s; background-color:%s; font-size:14px; line-height:20px; "
    u"font-family:\"Arial\", \"Verdana\", \"Helvetica\", sans-serif; %m }\r\n"
    u"A:link { color:#0066CC; text-decoration:none; }\r\n"
    u"A:visited { color:#0066CC; text-decoration:none; }\r\n"
    u"</style>\r\n"
    u"</head>\r\n";

// The order is that of the "%s" marks in the template: the first mark takes the first entry, the
// last the background. Moving either side alone gives the wrong parts the wrong colours.
constexpr SkinColor kHeadColours[8] = {SCROLLBAR_FACE,    SCROLLBAR_HIGHTLIGHT, SCROLLBAR_SHADOW,
                                       SCROLLBAR_3DLIGHT, SCROLLBAR_DARKSHADOW, SCROLLBAR_ARROW,
                                       SCROLLBAR_TRACK,   SCROLLBAR_BACKGRROUND};

// Copies the template in a single pass and does not scan what it inserts, so a percent sign in
// `margin` would come out unchanged.
std::u16string BuildHead(std::u16string_view margin)
{
    std::u16string out;
    int colour = 0;
    for (std::size_t i = 0; i < kHeadTemplate.size(); ++i) {
        if (kHeadTemplate[i] == u'%' && i + 1 < kHeadTemplate.size()) {
            const char16_t c = kHeadTemplate[i + 1];
            // The bound keeps the index inside kHeadColours; a ninth mark would be copied as plain
            // text.
            if (c == u's' && colour < 8) {
                out += ColorToHtmlString(g_skinColors[kHeadColours[colour++]]);
                ++i;
                continue;
            }
            if (c == u'm') {
                out += margin;
                ++i;
                continue;
            }
        }
        out.push_back(kHeadTemplate[i]);
    }
    return out;
}

}  // namespace

std::u16string GetChatHtmlHead() { return BuildHead(u"MARGIN: 8px 8px 8px 8px;"); }

std::u16string GetChatHtmlHeadNoScroll() { return BuildHead(u"MARGIN: 0px; overflow:hidden;"); }

std::u16string GetBalanceTooLowText()
{
    return u"您的" + std::u16string(FieldText(g_clientSettings.currencyName)) + u"币余额不够，请充值！";
}

const std::u16string& GetGoodImageTag()
{
    // The path is resolved at the first call and kept, so the returned reference stays valid while
    // the program runs.
    static const std::u16string tag =
        u"  <img src=\"" +
        FileUrlOfPath(plat::Utf8ToUtf16(plat::ResolvePath(std::u16string_view(u"\\skins\\ui\\good.gif")))) + u"\"  />";
    return tag;
}
