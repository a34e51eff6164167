/*
 * Reads numbers out of panel links by plain searching: the text after the first "//" is cut out
 * and LeadingDecimal takes the digits at its front, without checking the rest of the link.
 */
#include "room/room_links.h"

namespace roomlinks {

namespace {

constexpr std::u16string_view kScheme = u"ormap:";

// The text after the first "//", or empty when there is none.
std::u16string_view AfterDoubleSlash(std::u16string_view url)
{
    const std::size_t at = url.find(u"//");
    return at == std::u16string_view::npos ? std::u16string_view() : url.substr(at + 2);
}

}  // namespace

std::uint32_t LeadingDecimal(std::u16string_view text)
{
    std::uint64_t value = 0;
    for (char16_t c : text) {
        if (c < u'0' || c > u'9') break;
        value = value * 10 + static_cast<std::uint64_t>(c - u'0');
        // Testing after each digit keeps the 64-bit value far from overflow; 2147483647 is still
        // returned, 2147483648 gives 0.
        if (value > kNumberBound) return 0;
    }
    return static_cast<std::uint32_t>(value);
}

bool IsProgramLink(std::u16string_view url) { return url.find(kScheme) != std::u16string_view::npos; }

std::uint32_t GiftIdOfLink(std::u16string_view url) { return LeadingDecimal(AfterDoubleSlash(url)); }

PropsLinkKind ReadPropsLink(std::u16string_view url, PropsLink* out)
{
    if (!IsProgramLink(url)) return PropsLinkKind::NotOurs;
    const std::u16string_view rest = AfterDoubleSlash(url);
    const std::size_t slash = rest.find(u'/');
    if (slash == std::u16string_view::npos) return PropsLinkKind::NoSlash;
    std::u16string_view owned = rest.substr(slash + 1);
    if (owned.find(u'/') != std::u16string_view::npos) owned.remove_suffix(1);
    PropsLink link;
    link.propId = LeadingDecimal(rest.substr(0, slash));
    link.owned = LeadingDecimal(owned);
    // A null `out` is allowed when just the kind is wanted.
    if (out) *out = link;
    return PropsLinkKind::Read;
}

}  // namespace roomlinks
