// The "ormap:" links the room's web panels produce when a member clicks a gift or a prop, read
// without a window. Every number is the leading decimal digits of its part, read with a bound:
// a number past the bound reads as 0, never wraps.
#pragma once

#include <cstdint>
#include <string_view>

namespace roomlinks {

// Largest value a link's number or a typed number can have; anything longer reads as 0.
constexpr std::uint32_t kNumberBound = 0x7FFFFFFF;

// The leading decimal digits of `text` (no sign, no blanks), 0 when there are none or when they
// pass kNumberBound.
std::uint32_t LeadingDecimal(std::u16string_view text);

// True when `url` holds "ormap:" anywhere: the link is the panel's, not a page to go to.
bool IsProgramLink(std::u16string_view url);

// The gift panel's link: the gift id is the leading number after the first "//" (0 when there is
// no "//" or no number). Only meaningful when IsProgramLink(url).
std::uint32_t GiftIdOfLink(std::u16string_view url);

// The props window's link "ormap://<prop>/<owned>".
enum class PropsLinkKind {
    NotOurs,   // no "ormap:": the browser goes on
    NoSlash,   // after the "//" there is no "/": the page's data is wrong
    Read,      // prop id and owned count read
};
struct PropsLink {
    std::uint32_t propId = 0;
    std::uint32_t owned = 0;
};
// The part after the "/" loses its last character when it still holds a "/" (a trailing slash).
PropsLinkKind ReadPropsLink(std::u16string_view url, PropsLink* out);

}  // namespace roomlinks
