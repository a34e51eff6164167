// The arithmetic by which the skinned controls turn numbers from skin files and callers (ranges,
// pages, positions, sizes, resolutions, pointer travel) into pixels and back. The first byte of an
// input picks a case; the case reads its numbers from the rest: small ones mostly, the ends of
// the int range and huge sizes sometimes. Each case checks what must hold whatever the numbers
// (no overflow, parts inside the bar, nothing sent where nothing moved) and, where it can, the
// result against the same formula taken in 128 bits.
//
// Cases: 0 the self-drawn scroll bar's parts and drag step; 1 the self-drawn slider's thumb, click
// and drag. Another control's arithmetic is one more function in kCases.
#include "skinui/skinkit/skin_scroll_bar_ex.h"
#include "skinui/skinkit/skin_slider_ctrl_ex.h"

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

// ---- case 1: the self-drawn slider -------------------------------------------------------------

Wide SliderSize(int v) { return std::clamp(v, 0, SkinKit::kSliderCoordinateLimit); }
Wide SliderPoint(Wide v)
{
    return std::clamp<Wide>(v, -SkinKit::kSliderCoordinateLimit, SkinKit::kSliderCoordinateLimit);
}

void SliderGeometry(Input& in)
{
    SkinKit::SliderMetrics m;
    m.minimum = in.Number();
    m.maximum = in.Number();
    m.length = in.Byte() < 240 ? in.Small(0, 255) : in.Number();
    m.thumbLength = in.Byte() < 200 ? in.Small(0, 30) : in.Number();
    m.startMargin = in.Byte() < 200 ? in.Small(0, 20) : in.Number();
    m.endMargin = in.Byte() < 200 ? in.Small(0, 20) : in.Number();
    m.vertical = (in.Byte() & 1) != 0;
    const Wide first = SliderSize(m.startMargin);
    const Wide track = SliderSize(m.length) - SliderSize(m.thumbLength) - first - SliderSize(m.endMargin);
    Check(SkinKit::SliderTrackLength(m) == track);
    const Wide lo = std::min(m.minimum, m.maximum);
    const Wide hi = std::max(m.minimum, m.maximum);
    const Wide span = static_cast<Wide>(m.maximum) - m.minimum;

    while (!in.Empty()) {
        const int position = in.Number();
        // The thumb as the formula places it, taken in 128 bits.
        const int start = SkinKit::SliderThumbStart(m, position);
        Wide want = 0;
        if (span != 0) {
            const Wide from =
                m.vertical ? static_cast<Wide>(m.maximum) - position : static_cast<Wide>(position) - m.minimum;
            want = track <= 0 ? first : from * track / span + first;
        }
        Check(start == SliderPoint(want));
        // A position of the range keeps the thumb on the track.
        if (span != 0 && track > 0 && position >= lo && position <= hi) Check(start >= first && start <= first + track);

        // A press on the channel: inside the range, or nothing moved without a track.
        const int point = in.Byte() < 128 ? in.Small(0, 255) - 20 : in.Number();
        const int click = SkinKit::SliderClickPosition(m, position, point);
        if (track <= 0) {
            Check(click == position);
        } else {
            const Wide centre = static_cast<Wide>(start) + SliderSize(m.thumbLength) / 2;
            const Wide delta = (SliderPoint(point) - centre) * span / track;
            Check(click == std::clamp<Wide>(m.vertical ? position - delta : position + delta, lo, hi));
        }

        // A drag from that thumb: inside the range, the thumb between the margins.
        const int offset = in.Byte() < 128 ? in.Small(0, 255) - 128 : in.Number();
        int shown = 0;
        const int drag = SkinKit::SliderDragPosition(m, position, start, offset, &shown);
        if (track <= 0) {
            Check(drag == position);
            Check(shown == start);
        } else {
            Check(drag >= lo && drag <= hi);
            const Wide at = std::clamp<Wide>(SliderPoint(start) + offset, first, first + track);
            Check(shown == at);
            if (at > first && at < first + track) {
                const Wide delta = (at - SliderPoint(start)) * span / track;
                Check(drag == std::clamp<Wide>(m.vertical ? position - delta : position + delta, lo, hi));
                // Where nothing moved, the position stays.
                if (offset == 0 && position >= lo && position <= hi) Check(drag == position);
            }
        }

        // The scroll message's words.
        const WPARAM words = SkinKit::SliderScrollParam(drag, click);
        Check(words <= 0xFFFFFFFFu);
        Check(static_cast<short>(HIWORD(words)) == static_cast<short>(drag & 0xFFFF));
        Check(static_cast<short>(LOWORD(words)) == static_cast<short>(click & 0xFFFF));
    }
}

using Case = void (*)(Input&);
constexpr Case kCases[] = {&ScrollBarGeometry, &SliderGeometry};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) return 0;
    Input in(data + 1, size - 1);
    kCases[data[0] % (sizeof kCases / sizeof kCases[0])](in);
    return 0;
}
