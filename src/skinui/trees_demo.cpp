// The trees demo: its tree, tree list and thumbnail view, the pictures it draws, and their layout.
#include "skinui/trees_demo.h"

#include "skinui/demo_build.h"

#include "platform/base/text.h"
#include "platform/ui/imagelist.h"
#include "skinui/skinkit/skin_draw.h"
#include "skinui/skinkit/skin_factory.h"

#include <algorithm>
#include <cstdlib>
#include <string>

namespace {

// The gap around the three parts and between them; OnLayout counts it four times across and twice
// down.
constexpr int kMargin = 10;
constexpr int kIconSize = 16;
constexpr COLORREF kWash = RGB(226, 236, 248);
// IconStrip leaves this colour wherever no shape is drawn, and Build names it to
// ImageList_AddMasked as the transparent one. An icon colour equal to it would turn into holes.
constexpr COLORREF kIconKey = RGB(255, 0, 255);
// Where the bars' down arrow starts in the skin's groove pictures.
constexpr POINT kArrow2Source{0, 75};

// The lobby's room groups and how many rooms each holds.
struct Group {
    const char16_t* name;
    int rooms;
};
constexpr Group kGroups[] = {{u"音乐天地", 8}, {u"聊天交友", 9}, {u"游戏竞技", 6}, {u"视频表演", 7}};
// BuildTree picks from these with i % 9, so the divisor has to follow the number of names.
constexpr const char16_t* kRoomNames[] = {u"星光", u"海风", u"月亮湾", u"青松", u"白云",
                                          u"彩虹", u"晨曦", u"远山",   u"小溪"};

// The members of the tree list by rank, with their numbers and states.
struct Rank {
    const char16_t* name;
    int members;
};
constexpr Rank kRanks[] = {{u"管理员", 3}, {u"主播", 6}, {u"会员", 24}};
// BuildTreeList indexes these with number % 8 and the states below with % 4; a change in either
// count needs the matching divisor changed.
constexpr const char16_t* kNicknames[] = {u"小明", u"阿花", u"大熊", u"星星", u"月亮", u"海风", u"白云", u"青松"};
constexpr const char16_t* kStates[] = {u"在线", u"离开", u"忙碌", u"视频中"};

// Two round icons side by side (a group and a room), magenta around them.
HBITMAP IconStrip()
{
    const COLORREF colours[2] = {RGB(230, 160, 30), RGB(40, 110, 220)};
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP strip = CreateCompatibleBitmap(nullptr, kIconSize * 2, kIconSize);
    HGDIOBJ old = SelectObject(dc, strip);
    for (int i = 0; i < 2; ++i)
        for (int y = 0; y < kIconSize; ++y)
            for (int x = 0; x < kIconSize; ++x) {
                // Twice the distance from the cell's centre, which lies between pixels 7 and 8.
                // Doubling keeps it in whole numbers: x = 0 gives -15, x = 7 gives -1, x = 15
                // gives 15.
                const int dx = 2 * x - 15, dy = 2 * y - 15;
                const int d = dx * dx + dy * dy;
                COLORREF c = kIconKey;
                // In doubled units this is a block 12 pixels wide (x 2 to 13) and 10 high (y 3 to
                // 12).
                if (i == 0 && std::abs(dx) <= 12 && std::abs(dy) <= 10) c = colours[0];
                // Both sides are squared and doubled, so 13 stands for a radius of 6.5 pixels.
                if (i == 1 && d <= 13 * 13) c = colours[1];
                // A highlight up and left of the centre: dx and dy of -3 or -1 pass, which is the
                // 2 by 2 pixels at 6 and 7. It is drawn only over a shape, so the key colour
                // around it stays whole.
                if (c != kIconKey && d <= 5 * 5 && dx < 0 && dy < 0) c = RGB(250, 250, 250);
                SetPixel(dc, i * kIconSize + x, y, c);
            }
    // The bitmap has to leave the DC before the DC goes, because the caller hands it on to the
    // image list.
    SelectObject(dc, old);
    DeleteDC(dc);
    return strip;
}

// The picture's colour: around the colour wheel in kPictures steps, bright and not too pale.
COLORREF Hue(int index)
{
    // With 40 pictures each step is 9 degrees, so index 10 gives h = 90.
    const int h = (index * 360 / CTreesDemo::kPictures) % 360;
    // How far h lies within its sixth of the wheel, scaled to 0 .. 255. One channel climbs or
    // falls by it while another stays full and the third stays 0.
    const int f = (h % 60) * 255 / 60;
    int r = 0, g = 0, b = 0;
    switch (h / 60) {
    case 0: r = 255, g = f; break;
    case 1: r = 255 - f, g = 255; break;
    case 2: g = 255, b = f; break;
    case 3: g = 255 - f, b = 255; break;
    case 4: r = f, b = 255; break;
    default: r = 255, b = 255 - f; break;
    }
    // Squeezes each channel into 40 .. 220. Index 0 comes out as (220, 40, 40); index 10, with f =
    // 127 and r = 128, as (130, 220, 40).
    return RGB(40 + r * 180 / 255, 40 + g * 180 / 255, 40 + b * 180 / 255);
}

HBITMAP SkinFile(const char16_t* name) { return SkinKit::LoadSkinImage(name); }

// The skin's bar pictures for a skinned vertical bar.
void SkinTheBar(SkinKit::CScrollBarEx& bar)
{
    bar.SetThumbBitmaps(SkinFile(u"ctl_sb_thumb_n.bmp"), SkinFile(u"ctl_sb_thumb_h.bmp"),
                        SkinFile(u"ctl_sb_thumb_s.bmp"), SkinFile(u"ctl_sb_thumb_d.bmp"));
    bar.SetBkBitmaps(SkinFile(u"ctl_sb_groove_n.bmp"), SkinFile(u"ctl_sb_groove_h.bmp"),
                     SkinFile(u"ctl_sb_groove_s.bmp"), SkinFile(u"ctl_sb_groove_d.bmp"));
    bar.m_arrow2Source = kArrow2Source;
}

}  // namespace

CTreesDemo::CTreesDemo() = default;

// Frees the font and the icons that the child controls share. It runs from PostNcDestroy's delete,
// or on an object whose window was never made, hence the null checks.
CTreesDemo::~CTreesDemo()
{
    // The windows are gone by now: what they used can go.
    if (m_icons) ImageList_Destroy(m_icons);
    if (m_font) DeleteObject(m_font);
}

HBITMAP CTreesDemo::DrawPicture(int index)
{
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP picture = CreateCompatibleBitmap(nullptr, kPictureWidth, kPictureHeight);
    HGDIOBJ old = SelectObject(dc, picture);
    const COLORREF colour = Hue(index);
    // A sky fading down into the picture's colour, hills in a darker shade, and a sun whose place
    // tells the picture's number (its column the number mod 8, its height the number / 8).
    for (int y = 0; y < kPictureHeight; ++y) {
        // Runs from 0 in the top row to 255 in the last (y = 78), so the top is the pale sky and
        // the bottom exactly the picture's colour.
        const int t = y * 255 / (kPictureHeight - 1);
        RECT line{0, y, kPictureWidth, y + 1};
        FillSolidRect(dc, &line,
                      RGB((250 * (255 - t) + GetRValue(colour) * t) / 255,
                          (250 * (255 - t) + GetGValue(colour) * t) / 255,
                          (255 * (255 - t) + GetBValue(colour) * t) / 255));
    }
    // Keeps the sun's disc of radius 8 inside the picture: columns 0 to 7 put its centre at 12 to
    // 80 of 92 pixels, and rows 0 to 4 at 12 to 40. Picture 39 has column 7 and row 4, so its sun
    // is at (80, 40).
    const int sunX = 12 + (index % 8) * (kPictureWidth - 24) / 7;
    const int sunY = 12 + (index / 8) * 7;
    for (int y = -8; y <= 8; ++y)
        for (int x = -8; x <= 8; ++x)
            if (x * x + y * y <= 64) SetPixel(dc, sunX + x, sunY + y, RGB(255, 214, 40));
    const COLORREF hill = RGB(GetRValue(colour) / 2, GetGValue(colour) / 2, GetBValue(colour) / 2);
    // The hills are painted one pixel column at a time after the sky and the sun, so they cover
    // whatever lies behind them.
    for (int x = 0; x < kPictureWidth; ++x) {
        // Two hills, the second one's top further right for each picture.
        const int a = x - kPictureWidth / 4, b = x - (kPictureWidth / 2 + index % 5 * 6);
        // Each hill is a parabola, and the smaller y is the higher one, so min gives the outline
        // of both. The tops are at y = 47 and y = 52; the second moves from x = 46 to x = 70 and
        // starts over every five pictures.
        const int top = std::min(kPictureHeight * 3 / 5 + a * a / 40, kPictureHeight * 2 / 3 + b * b / 30);
        RECT line{x, std::max(0, top), x + 1, kPictureHeight};
        FillSolidRect(dc, &line, hill);
    }
    SelectObject(dc, old);
    DeleteDC(dc);
    return picture;
}

// Order matters: the demo's own window first, then the font and icons that the three builders hand
// to their controls, then the controls. On FALSE the font and icons stay with the object until its
// destructor.
BOOL CTreesDemo::Build(CWnd* parent)
{
    if (!parent || !Create(parent, kDemoId)) return FALSE;
    LOGFONTW lf{};
    // Negative, so it asks for characters 12 pixels high rather than a line cell of 12.
    lf.lfHeight = -12;
    lf.lfCharSet = GB2312_CHARSET;
    // Seven units: the six letters and the terminating null.
    std::copy_n(u"SimSun", 7, lf.lfFaceName);
    m_font = CreateFontIndirectW(&lf);
    SetFont(m_font, FALSE);
    // Room for exactly the two icons of the strip, with no growth. The mask is what lets the key
    // colour become transparent.
    m_icons = ImageList_Create(kIconSize, kIconSize, ILC_COLOR24 | ILC_MASK, 2, 0);
    HBITMAP strip = IconStrip();
    ImageList_AddMasked(m_icons, strip, kIconKey);
    // The image list has copied the pixels, so the strip is no longer needed.
    DeleteObject(strip);
    if (!BuildTree() || !BuildTreeList() || !BuildThumbnails()) return FALSE;
    CRect area;
    parent->GetClientRect(&area);
    // Comes last because OnLayout returns early until the tree and the tree list have windows.
    // Until then the controls keep their provisional 100 by 100.
    MoveWindow(&area);
    return TRUE;
}

BOOL CTreesDemo::BuildTree()
{
    const DWORD style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT |
                        TVS_SHOWSELALWAYS | TVS_NOHSCROLL | TVS_NOTOOLTIPS;
    if (!m_tree.Create(style, CRect(0, 0, 100, 100), this, kTreeId)) return FALSE;
    // Its own bars give way to the skin's, beside it in the demo.
    if (!m_tree.CreateScrollBars()) return FALSE;
    SkinTheBar(m_tree.GetSkinnedScrollBar(SB_VERT));
    m_tree.SetFont(m_font, FALSE);
    m_tree.SetFonts(m_font, m_font);
    m_tree.SetImageList(m_icons, TVSIL_NORMAL);
    m_tree.SetHotTracking(true);
    HTREEITEM first = nullptr;
    for (const Group& g : kGroups) {
        // Image 0 of the strip is the group's and image 1 the room's, each given for the normal
        // and the selected state.
        HTREEITEM group = m_tree.InsertItem(g.name, 0, 0);
        if (!first) first = group;
        for (int i = 0; i < g.rooms; ++i) {
            const std::u16string room =
                std::u16string(kRoomNames[i % 9]) + u"厅" + plat::Utf8ToUtf16(std::to_string(i + 1));
            m_tree.InsertItem(room.c_str(), 1, 1, group);
        }
        // Expanding waits until the rooms are in, since an item without children has nothing to
        // expand.
        m_tree.Expand(group, TVE_EXPAND);
    }
    m_tree.SelectItem(first);
    return TRUE;
}

// Builds the columns first, then one parent row per rank with its members below. A rank row fills
// columns 0 and 2 (name and head count) and leaves the number column empty.
BOOL CTreesDemo::BuildTreeList()
{
    if (!m_treeList.Create(TRUE, WS_VISIBLE | WS_TABSTOP, CRect(0, 0, 100, 100), this, kTreeListId)) return FALSE;
    SkinKit::CSkinHeaderCtrl& header = m_treeList.GetHeader();
    header.SetBitmaps(SkinFile(u"ctl_header_n.bmp"), SkinFile(u"ctl_header_h.bmp"), SkinFile(u"ctl_header_s.bmp"),
                      SkinFile(u"ctl_header_d.bmp"), SkinFile(u"ctl_header_sep.bmp"));
    header.SetFont(m_font, FALSE);
    const char16_t* captions[3] = {u"昵称", u"号码", u"状态"};
    // Together 256, which leaves 24 of kTreeListWidth.
    const int widths[3] = {120, 76, 60};
    for (int c = 0; c < 3; ++c) {
        HDITEMW item{};
        item.mask = HDI_TEXT | HDI_WIDTH;
        item.cxy = widths[c];
        // The cast is needed because HDITEMW also serves for reading text back; inserting only
        // reads the string.
        item.pszText = const_cast<char16_t*>(captions[c]);
        header.InsertItem(c, &item);
    }
    if (m_treeList.HasSkinnedBar()) SkinTheBar(m_treeList.GetScrollBar());
    SkinKit::CTreeList& tree = m_treeList.GetTreeList();
    tree.SetFont(m_font, FALSE);
    tree.SetFonts(m_font, m_font);
    // Counts on across the ranks, so names and numbers do not start over with each one. The first
    // member of the second rank has number 3: nickname 3 with the suffix 4, number 100111, and
    // state (21 + 1) % 4 = 2.
    int number = 0;
    for (const Rank& rank : kRanks) {
        HTREEITEM parent = tree.InsertItem(rank.name);
        tree.SetItemText(parent, 2, (plat::Utf8ToUtf16(std::to_string(rank.members)) + u" 人").c_str());
        for (int i = 0; i < rank.members; ++i, ++number) {
            const std::u16string name = kNicknames[number % 8] + plat::Utf8ToUtf16(std::to_string(number + 1));
            HTREEITEM member = tree.InsertItem(name.c_str(), parent);
            tree.SetItemText(member, 1, plat::Utf8ToUtf16(std::to_string(100000 + number * 37)).c_str());
            tree.SetItemText(member, 2, kStates[(number * 7 + number / 3) % 4]);
        }
        tree.Expand(parent, TVE_EXPAND);
    }
    return TRUE;
}

BOOL CTreesDemo::BuildThumbnails()
{
    // The skin's cell images; a skin without them leaves the view its plain frames.
    m_thumbnails.SetImages(SkinFile(u"ctl_thm_n.bmp"), SkinFile(u"ctl_thm_h.bmp"), SkinFile(u"ctl_thm_s.bmp"),
                           SkinFile(u"ctl_thm_d.bmp"));
    m_thumbnails.SetCellSize(kCellWidth, kCellHeight);
    // Inside the 100 by 120 cell the picture covers x 4 to 96 and y 4 to 83; the caption starts 7
    // pixels below it and ends 4 above the cell's edge.
    const RECT picture{4, 4, 4 + kPictureWidth, 4 + kPictureHeight};
    const RECT caption{4, 90, 96, 116};
    m_thumbnails.SetItemRects(&picture, &caption, &picture, &caption);
    const DWORD style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
    if (!m_thumbnails.Create(style, CRect(0, 0, 100, 100), this, kThumbnailId)) return FALSE;
    m_thumbnails.SetFont(m_font, FALSE);
    m_thumbnails.SetBkColor(RGB(255, 255, 255));
    SkinTheBar(m_thumbnails.GetScrollBar());
    for (int i = 0; i < kPictures; ++i) {
        const std::u16string text = u"风景 " + plat::Utf8ToUtf16(std::to_string(i + 1));
        const int index = m_thumbnails.InsertItem(i, text.c_str(), i);
        if (index < 0) return FALSE;
        // Uses the index InsertItem returned, while the picture itself is chosen by i.
        m_thumbnails.SetItemPicture(index, DrawPicture(i));
    }
    // The selected pictures may be dragged to another place of the view.
    m_thumbnails.EnableDragging(true);
    return TRUE;
}

void CTreesDemo::OnDraw(CDC* dc, const CRect& clip) { FillSolidRect(dc->GetSafeHdc(), &clip, kWash); }

// The tree and the tree list keep fixed widths and the thumbnails take the rest. In a client area
// of 900 by 600 the tree starts at x = 10, the list at 220 and the thumbnails at 510 with a width
// of 380; all are 580 high. Below 520 wide the thumbnails shrink to 0 instead of going negative.
void CTreesDemo::OnLayout()
{
    if (!m_tree.GetSafeHwnd() || !m_treeList.GetSafeHwnd()) return;
    CRect client;
    GetClientRect(&client);
    const int height = std::max(0, client.Height() - 2 * kMargin);
    m_tree.MoveWindow(kMargin, kMargin, kTreeWidth, height);
    m_treeList.MoveWindow(kMargin + kTreeWidth + kMargin, kMargin, kTreeListWidth, height);
    const int left = kMargin + kTreeWidth + kMargin + kTreeListWidth + kMargin;
    m_thumbnails.MoveWindow(left, kMargin, std::max(0, static_cast<int>(client.right) - kMargin - left), height);
}

// The window's last call into the object: nothing may touch the demo afterwards, and a pointer
// kept from BuildTreesDemo is then dead.
void CTreesDemo::PostNcDestroy() { delete this; }

CTreesDemo* BuildTreesDemo(HWND parent) { return BuildDemoWindow<CTreesDemo>(parent); }
