// Chat text markup: the conventions every producer and reader of chat text follows. Free
// functions on UTF-16 strings, no windows.
//
// API (stable):
//   void EscapeHtmlSpecialChars(std::u16string& text);
//   std::u16string EscapeChatHtmlKeepSignedImages(std::u16string_view text);
//   std::u16string EscapeChatHtmlKeepMatchingImages(std::u16string_view text, std::u16string_view key);
//   void ReplaceEmoticonCodesWithImages(std::u16string& text);
//   int GetTextLengthWithEmoticons(std::u16string_view text, const char16_t* marker, int weight);
//   void ExpandMessageCodes(std::u16string& text, int messageNumber, const NicknameLookup& lookup);
//   std::u16string MakeMoodGreeting(int mood);
//   void ExpandMoodMarkers(std::u16string& html);
//   void ParseFirstUserLink(std::u16string_view line, int& userId, int& nameStart);
//   void ParseSecondUserLink(std::u16string_view line, int& userId, int& nameStart);
//   std::u16string ReplaceMessageNumberPlaceholder(std::u16string_view text, int messageNumber);
//
// Pictures are written as file URLs (percent-encoded, "file:///..."), never as raw paths: a
// path with a quote or a space cannot break out of its attribute. The catalogue lookups go to
// g_pResourceMrg (platform/respack); without it, emoticon and action codes stay as they are.
// None of these makes a line safe to show: a kept image tag passes with whatever it holds (the
// signature's salt is public). Every line passes the sanitizer (chat_sanitizer.h) on its way
// into a view.
//
// Which thread calls: any (the functions keep no state; the resource manager answers from any
// thread).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

// The marker and weight of emoticon number codes, and the longest line the chat input sends.
inline constexpr char16_t kEmoticonCodeMarker[] = u"@@";
inline constexpr int kEmoticonCodeWeight = 80;
inline constexpr int kMaxChatTextLength = 450;
inline constexpr int kMaxEmoticonNumber = 185;

// The salt of signed image tags.
inline constexpr char kImageSignatureSalt[] = "mintcanvas";

// Stands for the message number in stored reply texts.
inline constexpr char16_t kMessageNumberPlaceholder[] = u"*#$bo@&*";

// The mood marker "[<SOOTE-FLOWERS:" index "-->]" and the picture folder's placeholder.
inline constexpr char16_t kMoodMarkerStart[] = u"[<SOOTE-FLOWERS:";
inline constexpr char16_t kMoodMarkerEnd[] = u"-->]";
inline constexpr char16_t kMoodPathPlaceholder[] = u"[<-MOOD_PATH->]";

// Replaces, in this order, "&" by "&amp;", '"' by "&quot;", "<" by "&lt;", ">" by "&gt;". The
// apostrophe stays.
void EscapeHtmlSpecialChars(std::u16string& text);
std::u16string EscapeHtmlSpecialCharsCopy(std::u16string_view text);
// A member as the chat's link to him (a click opens his card, a right click his menu): his
// nickname, escaped as his own text, then `tail`, inside the link.
std::u16string UserLinkHtml(std::int32_t id, std::u16string_view nickname, std::u16string_view tail = {});

// Escapes the text but keeps the image tags "<img id='ID' ... src="SRC" ...></img>" whose ID is
// the lower-case hexadecimal MD5 of SRC's UTF-8 bytes followed by the salt.
std::u16string EscapeChatHtmlKeepSignedImages(std::u16string_view text);
// The same walk; a tag is kept when its ID equals `key` exactly.
std::u16string EscapeChatHtmlKeepMatchingImages(std::u16string_view text, std::u16string_view key);
// The signature of a picture address: 32 lower-case hexadecimal digits.
std::u16string SignImageSource(std::u16string_view src);

// Each "@@" followed by the number of a catalogue emoticon becomes
// <img align="absmiddle" src="FILE-URL">.
void ReplaceEmoticonCodesWithImages(std::u16string& text);

// The text's length in UTF-16 units plus `weight` for each emoticon code numbered 1 to 185.
int GetTextLengthWithEmoticons(std::u16string_view text, const char16_t* marker, int weight);

// Finds a member of the room that shows a line: true with the nickname (as typed; the caller
// of the lookup escapes it).
using NicknameLookup = std::function<bool(std::int32_t userId, std::u16string& nickname)>;

// Expands the message codes "{!type-id-number[-fields]!}" whose number equals `messageNumber`:
// type 2 an emoticon picture, type 9 an action line (the sender's nickname from `lookup`,
// escaped; the sender's id when the lookup is empty or does not know him), type 10 a mood
// greeting. Every other code stays as typed.
void ExpandMessageCodes(std::u16string& text, int messageNumber, const NicknameLookup& lookup = {});

// The HTML of mood greeting 1 to 10 with its pictures' folder filled in; the bare marker for 0;
// empty for any other mood, and when the program folder is unknown.
std::u16string MakeMoodGreeting(int mood);
// Replaces each marker of a mood 1 to 10 by its greeting and every picture-folder placeholder by
// the mood folder's file URL. Nothing changes when the program folder is unknown.
void ExpandMoodMarkers(std::u16string& html);

// The user id of the first (second) "getMousePoint('" of a line and the index where the link's
// visible name begins (just after the "')>" that follows it, at most the line's length); -1 and
// -1 without such a link, or when its quote is not closed.
void ParseFirstUserLink(std::u16string_view line, int& userId, int& nameStart);
void ParseSecondUserLink(std::u16string_view line, int& userId, int& nameStart);

// Every "*#$bo@&*" replaced by the decimal text of the number.
std::u16string ReplaceMessageNumberPlaceholder(std::u16string_view text, int messageNumber);

// The mood greeting snippets (index 1 to 10) with the picture-folder placeholder still in them;
// empty for any other index. Defined in mood_greetings.cpp.
std::u16string_view MoodGreetingSnippet(int mood);
