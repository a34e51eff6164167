// The arithmetic by which the skinned controls turn numbers from skin files and callers (ranges,
// pages, positions, sizes, resolutions, pointer travel) into pixels and back. The first byte of an
// input picks a case; the case reads its numbers from the rest: small ones mostly, the ends of
// the int range and huge sizes sometimes. Each case checks what must hold whatever the numbers
// (no overflow, parts inside the bar, nothing sent where nothing moved) and, where it can, the
// result against the same formula taken in 128 bits.
//
// Cases: 0 the self-drawn scroll bar's parts and drag step. Another control's arithmetic is one
// more function in kCases.
#include "skinui/skinkit/skin_scroll_bar_ex.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

class Input {
public:
    Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) { }
    bool Empty() const { return pos_ >= size_; }
    std::uint8_t Byte() { return pos_ < size_ ? data_[pos_++] : 0; }
    int Small(int lo, int hi) { return lo + Byte() % (hi - lo + 1); }
    // Mostly a small number (-40..215), sometimes an end of the range or a huge size.
    int Number()
    {
        const std::uint8_t kind = Byte();
        if (kind < 200) return static_cast<int>(Byte()) - 40;
        if (kind < 216) return static_cast<int>(static_cast<unsigned>(Byte()) << 8 | Byte()) - 1000;
        constexpr int kExtremes[] = {INT_MIN, INT_MAX, INT_MAX - 1, INT_MIN + 1, 1000000000, -1000000000, 8192, -1};
        return kExtremes[kind % 8];
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
};

// Names the failed check's line before stopping.
#define Check(ok) CheckAt((ok), __LINE__)
void CheckAt(bool ok, int line)
{
    if (ok) return;
    std::fprintf(stderr, "check failed at line %d\n", line);
    std::abort();
}

using Wide = __int128;

long long Held(Wide v)
{
    return static_cast<long long>(
        std::clamp<Wide>(v, -SkinKit::kScrollBarCoordinateLimit, SkinKit::kScrollBarCoordinateLimit));
}

// ---- case 0: the scroll bar ------------------------------------------------------------------

SCROLLINFO ScrollInfoFrom(Input& in)
{
    SCROLLINFO si{sizeof(SCROLLINFO), 0x17, 0, 0, 0, 0, 0};
    si.nMin = in.Number();
    si.nMax = in.Number();
    si.nPage = static_cast<UINT>(in.Number());
    si.nPos = in.Number();
    return si;
}

void ScrollBarGeometry(Input& in)
{
    SkinKit::ScrollBarMetrics m;
    m.length = in.Byte() < 240 ? in.Small(0, 255) * 2 : in.Number();
    m.arrow1 = in.Byte() < 200 ? in.Small(0, 40) : in.Number();
    m.arrow2 = in.Byte() < 200 ? in.Small(0, 40) : in.Number();
    const int dpis[] = {96, 120, 144, -1, 0};
    m.screenDpi = in.Byte() < 230 ? dpis[in.Byte() % 5] : in.Number();
    m.skinDpi = in.Byte() < 230 ? dpis[in.Byte() % 5] : in.Number();
    const SCROLLINFO atPress = ScrollInfoFrom(in);

    // The arrows as the screen shows them: never negative.
    const int a1 = SkinKit::ScaleScrollArrow(m.arrow1, m.screenDpi, m.skinDpi);
    const int a2 = SkinKit::ScaleScrollArrow(m.arrow2, m.screenDpi, m.skinDpi);
    Check(a1 >= 0 && a2 >= 0);
    for (const auto& [given, shown] : {std::pair{m.arrow1, a1}, std::pair{m.arrow2, a2}}) {
        const Wide l = std::max(0, given);
        if (m.screenDpi <= 0 || m.skinDpi <= 0) {
            Check(shown == Held(l));
        } else {
            const Wide scaled = l * m.screenDpi;
            Check(shown == Held(scaled / m.skinDpi + (2 * (scaled % m.skinDpi) >= m.skinDpi ? 1 : 0)));
        }
    }

    while (!in.Empty()) {
        const int offset = in.Byte() < 128 ? in.Small(0, 255) - 128 : in.Number();
        const SkinKit::ScrollBarLayout l = SkinKit::ComputeScrollBarLayout(atPress, m, offset);
        const Wide length = std::clamp(m.length, 0, SkinKit::kScrollBarCoordinateLimit);
        const Wide track = length - a1 - a2;
        Check(l.arrow1End == a1);
        Check(l.arrow2Start == Held(length - a2));
        Check(l.track == Held(track));
        // A thumb only in a track, shorter than it, as the formula gives it.
        Check(l.ThumbLength() >= 0);
        if (track <= 0) {
            Check(l.ThumbLength() == 0);
        } else {
            const Wide positions = static_cast<Wide>(atPress.nMax) + 1;
            Wide thumb = positions > 0 ? static_cast<Wide>(atPress.nPage) * track / positions : 0;
            if (thumb >= track) thumb = 0;
            const Wide start =
                (atPress.nMax == 0 ? 0 : a1 + static_cast<Wide>(atPress.nPos) * track / atPress.nMax) + offset;
            Check(l.thumbStart == Held(start));
            Check(l.thumbEnd == Held(start + thumb));
            if (l.ThumbLength() > 0) Check(l.ThumbLength() < l.track);
        }

        // The drag step against the position the owner may have moved to meanwhile.
        SCROLLINFO live = atPress;
        if (in.Byte() & 1) live.nPos = in.Number();
        int position = 0;
        const bool sent = SkinKit::ComputeScrollBarDrag(live, atPress, m, offset, &position);
        if (track <= 0) Check(!sent);
        // Where nothing moved, nothing is sent.
        if (offset == 0 && live.nPos == atPress.nPos) Check(!sent);
        if (sent) {
            const Wide last = live.nPage == 0 ? static_cast<Wide>(live.nMax) + 1
                                              : static_cast<Wide>(live.nMax) - (static_cast<Wide>(live.nPage) - 1);
            const Wide lo = std::min<Wide>({0, live.nPos, last});
            const Wide hi = std::max<Wide>({0, live.nPos, last});
            Check(position >= std::clamp<Wide>(lo, INT_MIN, INT_MAX) &&
                  position <= std::clamp<Wide>(hi, INT_MIN, INT_MAX));
        }
    }
}

using Case = void (*)(Input&);
constexpr Case kCases[] = {&ScrollBarGeometry};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) return 0;
    Input in(data + 1, size - 1);
    kCases[data[0] % (sizeof kCases / sizeof kCases[0])](in);
    return 0;
}
