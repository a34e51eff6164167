// Arbitrary link text (the input's bytes taken two by two as UTF-16 units) through both panels'
// link readers. Every number they give must be the whole leading run of digits of its part,
// within the bound: checked here against the digits as text, not against the same arithmetic.
#include "room/room_links.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// `value` is what a bounded reader must give for the leading digits of `part`.
void CheckLeading(std::u16string_view part, std::uint32_t value)
{
    std::size_t end = 0;
    while (end < part.size() && IsDigit(part[end])) ++end;
    std::u16string_view digits = part.substr(0, end);
    while (!digits.empty() && digits.front() == u'0') digits.remove_prefix(1);
    const std::string bound = std::to_string(roomlinks::kNumberBound);
    const bool fits = digits.size() < bound.size() ||
                      (digits.size() == bound.size() && std::string(digits.begin(), digits.end()) <= bound);
    if (value > roomlinks::kNumberBound) std::abort();
    if (!fits) {
        if (value != 0) std::abort();
        return;
    }
    const std::string text = value == 0 ? std::string() : std::to_string(value);
    if (std::string(digits.begin(), digits.end()) != text) std::abort();
}

std::u16string_view AfterDoubleSlash(std::u16string_view url)
{
    const std::size_t at = url.find(u"//");
    return at == std::u16string_view::npos ? std::u16string_view() : url.substr(at + 2);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::u16string url;
    for (std::size_t i = 0; i + 1 < size; i += 2) url.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));

    const bool ours = roomlinks::IsProgramLink(url);
    if (ours != (url.find(u"ormap:") != std::u16string::npos)) std::abort();

    const std::u16string_view rest = AfterDoubleSlash(url);
    CheckLeading(rest, roomlinks::GiftIdOfLink(url));

    roomlinks::PropsLink link{12345, 67890};
    const roomlinks::PropsLinkKind kind = roomlinks::ReadPropsLink(url, &link);
    if (!ours) {
        if (kind != roomlinks::PropsLinkKind::NotOurs) std::abort();
        return 0;
    }
    const std::size_t slash = rest.find(u'/');
    if (slash == std::u16string_view::npos) {
        if (kind != roomlinks::PropsLinkKind::NoSlash || link.propId != 12345 || link.owned != 67890) std::abort();
        return 0;
    }
    if (kind != roomlinks::PropsLinkKind::Read) std::abort();
    CheckLeading(rest.substr(0, slash), link.propId);
    // The count part may lose its last character (a trailing slash), never more.
    std::u16string_view owned = rest.substr(slash + 1);
    if (owned.find(u'/') != std::u16string_view::npos) owned.remove_suffix(1);
    CheckLeading(owned, link.owned);
    return 0;
}
