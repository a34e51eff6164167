// The panes demo: its parts, their layout, the bar's drop, and the small animation it shows.
#include "skinui/panes_demo.h"

#include "skinui/demo_build.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Equal to CSkinSplitBar::kThinBar and so not thinner than it: the drag tracker keeps the bar's
// own 4-pixel rectangle.
constexpr int kBarThickness = 4;
constexpr int kMargin = 8;
constexpr int kCaptionHeight = 24;
constexpr int kPictureSize = 56;

// ---- the animation: a ring of eight dots, one lit, going round ------------------------------
constexpr int kSide = 48;
// Also the number of frames, as each frame lights the next dot: 8 frames of 10 hundredths make a
// round of 0.8 seconds.
constexpr int kDots = 8;
constexpr int kDelay = 10;  // hundredths of a second

// One frame's pixels (0 the field, 1 a dot, 2 the lit dot), rows top-down.
std::vector<std::uint8_t> SpinnerFrame(int lit)
{
    std::vector<std::uint8_t> pixels(kSide * kSide, 0);
    const double pi = std::acos(-1.0);
    for (int d = 0; d < kDots; ++d) {
        // Centres lie 16 pixels from the middle (24, 24): d = 0 gives (40, 24) and d = 2 gives
        // (24, 40). Rows run downwards, so the light goes clockwise. With a radius of 4 the dots
        // span 4 to 44 and none is cut by the edge.
        const double a = 2 * pi * d / kDots;
        const double cx = kSide / 2.0 + 16 * std::cos(a);
        const double cy = kSide / 2.0 + 16 * std::sin(a);
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x)
                if ((x + 0.5 - cx) * (x + 0.5 - cx) + (y + 0.5 - cy) * (y + 0.5 - cy) <= 16)
                    pixels[y * kSide + x] = d == lit ? 2 : 1;
    }
    return pixels;
}

void PutLe16(std::string& out, int v)
{
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>((v >> 8) & 0xFF));
}

// The image data of a frame: LZW with 9-bit codes throughout (a clear code comes before the
// decoder's table could widen them), cut into sub-blocks.
std::string FrameData(const std::vector<std::uint8_t>& pixels)
{
    // A least code size of 8 fixes these two codes and the 9-bit start, though pixels are only 0
    // to 2. After a clear the decoder adds an entry for each code but the first, so 200 pixels
    // fill 258 to 456, short of the 512 entries that would widen the codes.
    constexpr unsigned kClear = 256;
    constexpr unsigned kEnd = 257;
    constexpr std::size_t kRun = 200;
    std::string codes;
    std::uint32_t bits = 0;
    int count = 0;
    // Packs codes lowest bit first. At most 7 bits wait between calls, so 32 bits are ample. Clear
    // (256) emits 0x00 and leaves a single 1 bit; a pixel 0 after it then emits 0x01 and leaves 2
    // bits.
    auto put = [&](unsigned code) {
        bits |= code << count;
        count += 9;
        while (count >= 8) {
            codes.push_back(static_cast<char>(bits & 0xFF));
            bits >>= 8;
            count -= 8;
        }
    };
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        if (i % kRun == 0) put(kClear);
        put(pixels[i]);
    }
    put(kEnd);
    if (count > 0) codes.push_back(static_cast<char>(bits & 0xFF));
    std::string out(1, '\x08');  // the least code size
    // A sub-block's length is one byte, hence 255 at most. A frame has 2304 pixels, 12 clears and
    // an end code: 2317 codes, or 2607 bytes, cut into ten full blocks and one of 57.
    for (std::size_t at = 0; at < codes.size(); at += 255) {
        const std::size_t n = std::min<std::size_t>(255, codes.size() - at);
        out.push_back(static_cast<char>(n));
        out.append(codes, at, n);
    }
    // A sub-block of length zero ends the image data.
    out.push_back('\0');
    return out;
}

// The whole animated GIF, looping for ever.
std::string SpinnerGif()
{
    std::string gif = "GIF89a";
    PutLe16(gif, kSide);
    PutLe16(gif, kSide);
    // The explicit lengths here and below keep the zero bytes, at which a bare literal would stop.
    gif += std::string("\x91\x00\x00", 3);  // a global table of 4 colours
    gif += std::string("\xFF\xFF\xFF\xB4\xB4\xC8\x1E\x5A\xD2", 9);
    gif += std::string("\x00\x00\x00", 3);
    gif += std::string("\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00", 19);
    for (int f = 0; f < kDots; ++f) {
        // Each frame covers the full picture, so nothing of the one before shows through.
        gif += std::string("\x21\xF9\x04\x04", 4);  // disposal 1: the frame stays
        PutLe16(gif, kDelay);
        gif += std::string("\x00\x00", 2);
        gif += std::string("\x2C\x00\x00\x00\x00", 5);
        PutLe16(gif, kSide);
        PutLe16(gif, kSide);
        gif.push_back('\0');
        gif += FrameData(SpinnerFrame(f));
    }
    gif.push_back(';');
    return gif;
}

}  // namespace

BEGIN_MESSAGE_MAP(CPanesDemo, CSkinWnd)
ON_MESSAGE(WM_SPLITBAR_MOVED, OnSplitBarMoved)
END_MESSAGE_MAP()

CPanesDemo::CPanesDemo()
    : m_upper(RGB(232, 240, 250), u"上面的面板：拖动下面的分隔条"),
      m_lower(RGB(250, 244, 228), u"下面的面板：在这里输入中文")
{ }

CPanesDemo::~CPanesDemo()
{
    if (m_font) DeleteObject(m_font);
    if (!m_animation.empty()) {
        // With an error_code a failed removal is ignored; the throwing overload would end the
        // program from a destructor.
        std::error_code ignored;
        std::filesystem::remove(m_animation, ignored);
    }
}

// Fills the whole client area itself, because CSkinWnd answers WM_ERASEBKGND without painting.
void CPanesDemo::ColourPane::OnDraw(CDC* dc, const CRect&)
{
    CRect client;
    GetClientRect(&client);
    dc->FillSolidRect(&client, m_colour);
    CRect caption(kMargin, 4, client.right - kMargin, kCaptionHeight);
    dc->SetBkMode(TRANSPARENT);
    dc->SetTextColor(RGB(40, 40, 40));
    const auto font = reinterpret_cast<HGDIOBJ>(SendMessage(WM_GETFONT));
    HGDIOBJ old = font ? dc->SelectObject(font) : nullptr;
    dc->DrawText(m_caption, &caption, DT_LEFT | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    if (old) dc->SelectObject(old);
}

BOOL CPanesDemo::Build(CWnd* parent)
{
    if (!parent || !Create(parent, kDemoId)) return FALSE;
    LOGFONTW lf{};
    lf.lfHeight = -14;
    lf.lfCharSet = GB2312_CHARSET;
    // Six letters and the terminating null.
    std::copy_n(u"SimSun", 7, lf.lfFaceName);
    m_font = CreateFontIndirectW(&lf);
    // Replaces the main window's font that CreatePane may have set.
    SetFont(m_font, FALSE);

    if (!m_upper.Create(this, 1) || !m_lower.Create(this, 2)) return FALSE;
    m_upper.SetFont(m_font, FALSE);
    m_lower.SetFont(m_font, FALSE);
    if (!m_bar.CreateEx(0, PaneClassName(), u"", WS_CHILD | WS_VISIBLE, CRect(), this, kBarId)) return FALSE;
    m_bar.SetHorizontal(TRUE);

    const DWORD editStyle = WS_CHILD | WS_VISIBLE | WS_VSCROLL | ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN;
    if (!m_editor.CreateEx(WS_EX_TRANSPARENT, MSFTEDIT_CLASS, u"", editStyle, CRect(), &m_lower, kEditId)) return FALSE;
    m_editor.SetFont(m_font, FALSE);
    m_editor.SetWindowText(u"你好！这是一个多格式编辑框，可以输入中文。");

    m_animation = std::filesystem::temp_directory_path() / ("orma-panes-demo-" + std::to_string(::getpid()) + ".gif");
    // The temporary stream closes at the end of this statement, so the file is complete before its
    // path goes to ShowImage.
    std::ofstream(m_animation, std::ios::binary) << SpinnerGif();
    m_picture.ShowImage(kMargin, kCaptionHeight + 4, kMargin + kPictureSize, kCaptionHeight + 4 + kPictureSize,
                        &m_upper, m_animation.u16string().c_str());

    CRect area;
    parent->GetClientRect(&area);
    // Must precede MoveWindow: the resulting WM_SIZE runs OnLayout, which places the panes from
    // m_split.
    m_split = area.Height() / 2;
    MoveWindow(&area);
    return TRUE;
}

// Works from m_split alone. With a height of 400 and a split of 200 the range is 60 to 340, the
// bar covers 198 to 202 and the lower pane gets the remaining 198 pixels.
void CPanesDemo::OnLayout()
{
    // A size message can arrive while Build is still creating the children.
    if (!m_bar.GetSafeHwnd() || !m_editor.GetSafeHwnd()) return;
    CRect client;
    GetClientRect(&client);
    // Below 120 pixels half the height takes over, which keeps the range ordered as std::clamp
    // requires: a height of 100 pins the split at 50.
    const int least = std::min(kLeastPane, client.Height() / 2);
    m_bar.SetRange(least, std::max(least, client.Height() - least));
    m_split = std::clamp(m_split, m_bar.GetMinimum(), m_bar.GetMaximum());
    const int barTop = m_split - kBarThickness / 2;
    m_upper.MoveWindow(0, 0, client.Width(), barTop);
    m_bar.MoveWindow(0, barTop, client.Width(), kBarThickness);
    const int lowerTop = barTop + kBarThickness;
    m_lower.MoveWindow(0, lowerTop, client.Width(), std::max(0, client.Height() - lowerTop));
    // Relative to the lower pane, the editor's parent, not to the demo.
    m_editor.MoveWindow(kMargin, kCaptionHeight, std::max(0, client.Width() - 2 * kMargin),
                        std::max(0, client.Height() - lowerTop - kCaptionHeight - kMargin));
}

LRESULT CPanesDemo::OnSplitBarMoved(WPARAM, LPARAM lParam)
{
    // The high word is y, the bar's moving axis. The bar stays put after a drop until OnLayout
    // moves it.
    m_split = HIWORD(lParam);
    OnLayout();
    return 0;
}

// Nothing may touch the demo after this call.
void CPanesDemo::PostNcDestroy() { delete this; }

CPanesDemo* BuildPanesDemo(HWND parent) { return BuildDemoWindow<CPanesDemo>(parent); }
