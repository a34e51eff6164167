// The receive-side sanitizer of chat lines. A line carries what other members typed and chose
// (texts, nicknames, call fields) relayed unchanged, and a modified client can send anything, so
// every line passes through here on its way into a chat view (CHTMLWnd::AppendLine does it).
//
// API (stable):
//   enum class ChatLineKind { Member, System };
//   struct ChatSanitizerContext { programFolder, uploadHost, diceMoviePath };
//   std::u16string SanitizeChatHtml(std::u16string_view html, ChatLineKind kind,
//                                   const ChatSanitizerContext& context);
//   bool IsAllowedChatImageRequest(std::u16string_view absoluteUrl, const ChatSanitizerContext& context);
//   bool IsAllowedChatElement(std::u16string_view name, ChatLineKind kind);
//   bool IsAllowedChatAttribute(std::u16string_view element, std::u16string_view attribute, ChatLineKind kind);
//
// Member lines are built from a received record (the chat window's received lines, its
// automatic reply); system lines are the program's own (the frame's and the room window's
// lines, notices, the call invitation). One linear pass; the output is a well-formed fragment:
// - elements: only the allow-list below, names in lower case; every other element loses its tag
//   and keeps its text; script, style, iframe, frame, object, embed, applet, svg, math, template,
//   noscript, noembed, textarea, title, xmp, head, meta, link and base go with their content;
//   comments, CDATA, doctypes and processing instructions go; open elements are closed at the
//   end, stray end tags dropped, nesting deeper than kMaxChatNesting loses the deeper tags;
// - attributes: only those of the allow-list, the first of a name, values double-quoted; text
//   and values are decoded (character references) and escaped again; NUL and lone surrogates
//   become U+FFFD;
// - URLs are checked after decoding, with white space and control characters removed, schemes
//   without case. img src and table/td background: a file URL or a path inside the program
//   folder's "skins" or "resource" tree (written back as that tree's relative path,
//   "skins/ui/x.gif", resolved against the chat view's base, the program folder), or http/https
//   on the image-upload host. a href: "ormaid://" and digits; in system lines also http/https
//   and well-formed "vcx://" links (vcx_link.h). Any other URL attribute is removed;
// - event attributes go, except the exact forms the program writes: oncontextmenu=
//   "getMousePoint('N')" on the "ormaid://N" link of the same digits; in system lines
//   onclick="Click(this)" on a vcx link and onmouseover="this.stop()" / onmouseout="this.start()"
//   on a marquee. None of them runs (the view's page script is off); the view gives their effect;
// - style keeps color, background-color, font-size, font-family, font-weight, font-style,
//   text-decoration, vertical-align, width, height, line-height and word-wrap, with values of
//   letters, digits, blanks and "#%.,-" only;
// - the dice animation (an object whose movie, or an embed whose src, ends in "dice.swf" or is the
//   dice path of the context, or ends in it after a "/") becomes the dice pictures "skins/ui/dice/V1.gif" and "V2.gif" for
//   its "value1" and "value2" (digits 1 to 6), or the plain die "skins/ui/dice/0.gif".
//
// Allowed elements and attributes:
//   font (face, color, size, style), span (style), b, strong, i, em, u, s, strike, br, code,
//   img (src, alt, title, border, width, height, align, id), table (background, width, height,
//   border, align, cellspacing, cellpadding, style), tbody, tr, td (background, width, height,
//   align, valign, style), a (href, style); system lines also div (style, align) and marquee
//   (width, height, scrollamount, scrolldelay, align, direction).
//
// Sanitizing the output again changes nothing, and the output is at most
// kChatSanitizerGrowth times the input's length plus kChatSanitizerSlack.
//
// Which thread calls: any (no state).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

enum class ChatLineKind { Member, System };

inline constexpr std::size_t kMaxChatNesting = 40;
inline constexpr std::size_t kChatSanitizerGrowth = 8;
inline constexpr std::size_t kChatSanitizerSlack = 128;

struct ChatSanitizerContext {
    // The program folder, an absolute path without a trailing separator; empty: no local picture
    // passes.
    std::u16string programFolder;
    // The image-upload host; empty: no remote picture passes.
    std::u16string uploadHost;
    // The resource manager's path of the dice animation (may be empty).
    std::u16string diceMoviePath;
};

std::u16string SanitizeChatHtml(std::u16string_view html, ChatLineKind kind, const ChatSanitizerContext& context);

// The picture rule as the view's request filter asks it, for an absolute URL as the engine
// requests it: a file URL inside the program folder's "skins" or "resource" tree, or an
// http/https URL on the upload host.
bool IsAllowedChatImageRequest(std::u16string_view absoluteUrl, const ChatSanitizerContext& context);

// The allow-list, for the tests' and fuzzers' own scanners (names in lower case).
bool IsAllowedChatElement(std::u16string_view name, ChatLineKind kind);
bool IsAllowedChatAttribute(std::u16string_view element, std::u16string_view attribute, ChatLineKind kind);
