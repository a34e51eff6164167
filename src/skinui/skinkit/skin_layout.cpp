/*
 * Works out where a skinned control goes when its window changes size, and keeps each control's
 * window together with the GDI objects it uses. A keyword picks the layout kind, and
 * LayoutControlRect then places the two dimensions independently, starting from the design
 * rectangle and not from the last position, so repeated resizes cannot drift. The destructor and
 * the move assignment of the record both go through Release, which fixes the order of destruction.
 */
#include "skinui/skinkit/skin_layout.h"

#include "platform/ui/cwnd.h"

#include <algorithm>
#include <climits>
#include <utility>

namespace SkinKit {

namespace {

bool SameKeyword(std::u16string_view a, std::u16string_view b)
{
    auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c; };
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [&](char16_t x, char16_t y) { return lower(x) == lower(y); });
}

LONG ClampToLong(long long v) { return static_cast<LONG>(std::clamp<long long>(v, INT_MIN, INT_MAX)); }

// One dimension: [start, end) of the design against the point and the design length, for the
// current length (already raised to the design length). Returns the new start and end.
std::pair<long long, long long> Anchor(long long start, long long end, long long point, long long designLength,
                                       long long length)
{
    // With a design length of 400, a length of 500 and the point at 200, grown is 100: [250, 300)
    // moves to [350, 400), [150, 300) stretches to [150, 400), and [50, 200) stays, since an end
    // on the point is not past it.
    const long long grown = length - designLength;
    if (end > point && start > point) return {start + grown, start + grown + (end - start)};  // after: moves
    if (end > point) return {start, end + grown};                                             // across: stretches
    return {start, end};                                                                      // before: stays
}

}  // namespace

LayoutKind LayoutKindOf(std::u16string_view keyword)
{
    if (SameKeyword(keyword, u"COMBOBOX")) return LayoutKind::ComboBox;
    if (SameKeyword(keyword, u"SPIN") || SameKeyword(keyword, u"IPADDRESS")) return LayoutKind::FixedSize;
    return LayoutKind::Anchored;
}

RECT LayoutControlRect(const RECT& design, LayoutKind kind, const LayoutFrame& frame, int clientWidth, int clientHeight,
                       int currentHeight)
{
    // Raising to the design size keeps the growth at zero or more, so a smaller window leaves
    // controls at their design places.
    const long long width = std::max(clientWidth, frame.designWidth);
    const long long height = std::max(clientHeight, frame.designHeight);
    auto [left, right] = Anchor(design.left, design.right, frame.pointX, frame.designWidth, width);
    auto [top, bottom] = Anchor(design.top, design.bottom, frame.pointY, frame.designHeight, height);
    if (kind == LayoutKind::ComboBox) bottom = top + currentHeight;
    if (kind == LayoutKind::FixedSize) {
        // Undoes a stretch in either dimension; the anchored left and top are kept.
        right = left + (static_cast<long long>(design.right) - design.left);
        bottom = top + (static_cast<long long>(design.bottom) - design.top);
    }
    return RECT{ClampToLong(left), ClampToLong(top), ClampToLong(right), ClampToLong(bottom)};
}

// The cut cannot change the kind, because the keywords LayoutKindOf knows are all far shorter than
// the limit.
SkinLayoutRecord::SkinLayoutRecord(std::unique_ptr<CWnd> control, const RECT& design, std::u16string_view keyword)
    : control_(std::move(control)), design_(design), keyword_(keyword.substr(0, kKeywordCapacity))
{ }

SkinLayoutRecord::~SkinLayoutRecord() { Release(); }

SkinLayoutRecord::SkinLayoutRecord(SkinLayoutRecord&& other) noexcept
    : control_(std::move(other.control_)), design_(other.design_), keyword_(std::move(other.keyword_)),
      owned_(std::exchange(other.owned_, {}))
{ }

SkinLayoutRecord& SkinLayoutRecord::operator=(SkinLayoutRecord&& other) noexcept
{
    if (this != &other) {
        Release();
        control_ = std::move(other.control_);
        design_ = other.design_;
        keyword_ = std::move(other.keyword_);
        // The source is left with an empty list, so its own Release does not delete the same
        // handles again.
        owned_ = std::exchange(other.owned_, {});
    }
    return *this;
}

HWND SkinLayoutRecord::Window() const { return control_ ? control_->GetSafeHwnd() : nullptr; }

void SkinLayoutRecord::Own(HGDIOBJ object)
{
    if (object) owned_.push_back(object);
}

void SkinLayoutRecord::Release()
{
    if (control_) {
        // A window that is already gone is skipped, but the control object is still deleted.
        if (control_->GetSafeHwnd() && IsWindow(control_->GetSafeHwnd())) control_->DestroyWindow();
        control_.reset();
    }
    for (HGDIOBJ object : owned_) DeleteObject(object);
    owned_.clear();
}

}  // namespace SkinKit
