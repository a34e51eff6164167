// The arithmetic by which the skinned controls turn numbers from skin files and callers (ranges,
// pages, positions, sizes, resolutions, pointer travel) into pixels and back. The first byte of an
// input picks a case; the case reads its numbers from the rest: small ones mostly, the ends of
// the int range and huge sizes sometimes. Each case checks what must hold whatever the numbers
// (no overflow, parts inside the bar, nothing sent where nothing moved) and, where it can, the
// result against the same formula taken in 128 bits.
//
// Cases: 0 the self-drawn scroll bar's parts and drag step; 1 the skinned list's header height
// scaled from the skin's resolution to the screen's; 2 the tooltip text of the skinned list cut to
// the tip's buffer; 3 the self-drawn slider's thumb, click and drag. Another control's arithmetic
// is one more function in kCases.
#include "platform/base/text.h"
#include "skinui/skinkit/skin_list_ctrl.h"
#include "skinui/skinkit/skin_scroll_bar_ex.h"
#include "skinui/skinkit/skin_slider_ctrl_ex.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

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

// ---- case 1: the header's height -----------------------------------------------------------------

void HeaderHeight(Input& in)
{
    const int dpis[] = {96, 120, 144, -1, 0, -5};
    while (!in.Empty()) {
        const int height = in.Byte() < 200 ? in.Small(0, 60) : in.Number();
        const int screen = in.Byte() < 200 ? dpis[in.Byte() % 6] : in.Number();
        const int skin = in.Byte() < 200 ? dpis[in.Byte() % 6] : in.Number();
        const int shown = SkinKit::ScaleHeaderHeight(height, screen, skin);
        // Never negative, never past the coordinate range, and scaled only by real resolutions.
        Check(shown >= 0 && shown <= SkinKit::kMaxHeaderHeight);
        Wide expected = height;
        if (screen > 0 && skin > 0) expected = static_cast<Wide>(height) * screen / skin;
        Check(shown == std::clamp<Wide>(expected, 0, SkinKit::kMaxHeaderHeight));
        if (screen <= 0 || skin <= 0) Check(shown == std::clamp(height, 0, SkinKit::kMaxHeaderHeight));
    }
}

// ---- case 2: the tooltip text ------------------------------------------------------------------------

void ToolTipText(Input& in)
{
    // Units from the input: ASCII, Chinese, surrogate halves (paired or not), zeros.
    std::u16string text;
    while (!in.Empty() && text.size() < 400) {
        const std::uint8_t kind = in.Byte();
        const std::uint16_t low = static_cast<std::uint16_t>(in.Byte() | in.Byte() << 8);
        if (kind < 100) {
            text.push_back(static_cast<char16_t>(0x20 + low % 0x5F));
        } else if (kind < 170) {
            text.push_back(static_cast<char16_t>(0x4E00 + low % 0x5000));
        } else if (kind < 200) {
            text.push_back(static_cast<char16_t>(0xD800 + low % 0x400));
            text.push_back(static_cast<char16_t>(0xDC00 + (low >> 6) % 0x400));
        } else if (kind < 230) {
            text.push_back(static_cast<char16_t>(0xD800 + low % 0x800));
        } else {
            text.push_back(static_cast<char16_t>(low ? low : 1));  // no zero: the text has no end inside
        }
    }
    char16_t wide[80];
    std::fill(std::begin(wide), std::end(wide), u'#');
    SkinKit::CopyToolTipText(text, wide);
    // Terminated within the buffer, a prefix of the text, cut only where it had to be, and never
    // between the halves of a pair.
    std::size_t n = 0;
    while (n < 80 && wide[n]) ++n;
    Check(n < 80);
    Check(text.compare(0, n, wide, n) == 0);
    const std::size_t whole = std::min<std::size_t>(text.size(), 79);
    Check(n == whole || (n + 1 == whole && text[n] >= 0xD800 && text[n] <= 0xDBFF && n + 1 < text.size()));
    if (n > 0 && n < text.size()) {
        const bool splitPair = wide[n - 1] >= 0xD800 && wide[n - 1] <= 0xDBFF && text[n] >= 0xDC00 && text[n] <= 0xDFFF;
        Check(!splitPair);
    }

    char narrow[80];
    std::fill(std::begin(narrow), std::end(narrow), '#');
    SkinKit::CopyToolTipText(text, narrow);
    const std::size_t bytes = std::strlen(narrow);
    Check(bytes < 80);
    // A prefix of the whole conversion, ending on a character boundary.
    const std::string all = plat::WideToAnsi(text);
    Check(all.compare(0, bytes, narrow, bytes) == 0);
    if (bytes < all.size()) {
        std::size_t at = 0;
        while (at < bytes) at += static_cast<unsigned char>(all[at]) >= 0x81 && at + 1 < all.size() ? 2 : 1;
        Check(at == bytes);
    }
}

// ---- case 3: the self-drawn slider -------------------------------------------------------------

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
constexpr Case kCases[] = {&ScrollBarGeometry, &HeaderHeight, &ToolTipText, &SliderGeometry};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) return 0;
    Input in(data + 1, size - 1);
    kCases[data[0] % (sizeof kCases / sizeof kCases[0])](in);
    return 0;
}
