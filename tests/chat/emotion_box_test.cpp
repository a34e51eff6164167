// The emoticon catalogue, the picker page and the emoticon box as real windows (offscreen), driven
// by mouse events through the window layer:
// - the catalogue and the sorted picture table over the chat test pack (categories 1, 2, 3 and 5,
//   so category 5, the box's last tab, is not the second smallest id);
// - a page's pixels (background, grid, frame, pictures, the inverted frame of the hovered cell),
//   the preview on the side away from the pointer, what a click posts and when nothing is posted;
// - the box: tab slots and the first index of a page, tabs and page bar by clicks, a press just
//   below it, and the first and last cell of every tab inserting exactly that emoticon into a
//   real chat edit through the owner's WM_EMOTION_PICKED handler.
// The page's pictures are GIFs written by giflib (the independent encoder).
#include "chat/chat_edit_ctrl.h"
#include "chat/emotion_gather_box.h"
#include "chat/emotion_loader.h"
#include "chat/emotion_picture.h"
#include "chat/emotion_picker.h"
#include "chat/emotion_viewer.h"
#include "chat_test_pack.h"
#include "gif_reference.h"
#include "platform/base/clock.h"
#include "platform/msg/msg.h"
#include "ui_test_util.h"

#include <QImage>
#include <QMouseEvent>
#include <QTest>

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

// fontconfig keeps a one-time cache for the life of the process; it is not ours to free.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }

namespace {

namespace fs = std::filesystem;

// ---- input through the window layer ----------------------------------------------------------

// The Qt widget under a screen point (the one a real pointer would reach) and the point in it.
QWidget* WidgetAt(POINT screen, QPoint& local)
{
    HWND hwnd = WindowFromPoint(screen);
    if (!hwnd) return nullptr;
    RECT r{};
    GetWindowRect(hwnd, &r);
    local = QPoint(screen.x - r.left, screen.y - r.top);
    return plat::ui::WidgetForWindow(hwnd);
}

void MoveTo(POINT screen)
{
    QPoint local;
    QWidget* widget = WidgetAt(screen, local);
    ASSERT_NE(widget, nullptr);
    QMouseEvent e(QEvent::MouseMove, QPointF(local), QPointF(widget->mapToGlobal(local)), Qt::NoButton, Qt::NoButton,
                  Qt::NoModifier);
    QApplication::sendEvent(widget, &e);
    plat::ui::PumpMessages();
}

void Press(POINT screen)
{
    QPoint local;
    QWidget* widget = WidgetAt(screen, local);
    ASSERT_NE(widget, nullptr);
    QTest::mousePress(widget, Qt::LeftButton, {}, local);
    plat::ui::PumpMessages();
}

void Release(POINT screen)
{
    QPoint local;
    QWidget* widget = WidgetAt(screen, local);
    ASSERT_NE(widget, nullptr);
    QTest::mouseRelease(widget, Qt::LeftButton, {}, local);
    plat::ui::PumpMessages();
}

void Click(POINT screen)
{
    Press(screen);
    Release(screen);
}

POINT ScreenOf(const CWnd& wnd, POINT client)
{
    wnd.ClientToScreen(&client);
    return client;
}

POINT CellCentre(const CEmotionViewer& page, int index)
{
    const CRect cell = page.CellRect(index / 11, index % 11);
    return ScreenOf(page, cell.CenterPoint());
}

QRgb Rgb(COLORREF c) { return qRgb(GetRValue(c), GetGValue(c), GetBValue(c)) & 0xFFFFFF; }
QRgb Pixel(const QImage& image, int x, int y) { return image.pixel(x, y) & 0xFFFFFF; }
QRgb Inverted(QRgb c) { return (~c) & 0xFFFFFF; }

// ---- the owner: the window that gets the picks -------------------------------------------------

// Stands where the chat input bar stands: it owns the box and the edit and either keeps each
// picked record (to look at it) or hands it to the picker's handler, as the bar does.
class PickOwner : public CWnd {
public:
    std::unique_ptr<CEmotionGatherBox> box = std::make_unique<CEmotionGatherBox>();
    std::unique_ptr<CChatEditCtrl> edit;
    bool handOn = false;
    std::vector<EmotionPickedRecord> picked;

protected:
    LRESULT OnEmotionPicked(WPARAM wParam, LPARAM)
    {
        if (handOn) return HandleEmotionPicked(*box, edit.get(), wParam);
        std::unique_ptr<EmotionPickedRecord> record(reinterpret_cast<EmotionPickedRecord*>(wParam));
        if (record) picked.push_back(*record);
        return 0;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(PickOwner, CWnd)
ON_MESSAGE(WM_EMOTION_PICKED, OnEmotionPicked)
END_MESSAGE_MAP()

// ---- the catalogue ---------------------------------------------------------------------------

class EmotionCatalogueTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestApp();
        ASSERT_TRUE(folder_.Load());
    }
    chattest::ProgramFolder folder_;
};

TEST_F(EmotionCatalogueTest, CategoriesAscendEmoticonsCarryTheirPictures)
{
    CEmotionLoader loader;
    ASSERT_TRUE(loader.LoadCategories());
    std::vector<std::pair<int, size_t>> categories;
    for (const auto& c : loader.Categories()) categories.emplace_back(c.id, c.ids.size());
    EXPECT_EQ(categories, (std::vector<std::pair<int, size_t>>{{1, 67}, {2, 60}, {3, 58}, {5, 70}}));
    EXPECT_EQ(loader.Categories()[3].name, u"收藏");
    ASSERT_EQ(loader.Emotions().size(), 185u + 70u);
    for (size_t i = 1; i < loader.Emotions().size(); ++i)
        EXPECT_LT(loader.Emotions()[i - 1].id, loader.Emotions()[i].id);
    const CEmotionLoader::EMOTION_INFO& first = loader.Emotions().front();
    EXPECT_EQ(first.id, 1);
    EXPECT_TRUE(first.code.empty());
    EXPECT_EQ(first.tooltip, u"默认 1");
    EXPECT_TRUE(fs::exists(fs::path(first.path))) << plat::Utf16ToUtf8(first.path);
    // Emoticon 401 of category 5 shows the first picture.
    EXPECT_EQ(loader.Emotions()[185].id, 401);
    EXPECT_EQ(loader.Emotions()[185].path, first.path);

    IResourceMrg* manager = g_pResourceMrg.exchange(nullptr);
    CEmotionLoader none;
    EXPECT_FALSE(none.LoadCategories());
    g_pResourceMrg.store(manager);
}

TEST_F(EmotionCatalogueTest, SortedTableKeepsEachEntrysIndex)
{
    CChatEditCtrl edit;
    const std::u16string path = u"/a.gif";
    const std::u16string c = u"c", a = u"a", b = u"b", empty;
    struct Step {
        int id;
        const std::u16string* text;
        const std::u16string* path;
        int answer;
    };
    const std::vector<Step> steps = {
        {10, &c, &path, 0},   {11, &a, &path, 1}, {12, &b, &path, 2},  {13, &empty, &path, 3}, {14, nullptr, &path, 4},
        {15, &a, nullptr, 4}, {-1, &a, &path, 4}, {16, &a, &empty, 4}, {17, &a, &path, 4},
    };
    for (const Step& s : steps) EXPECT_EQ(AddSortedTextEntry(s.id, s.text, &edit, s.path), s.answer) << s.id;
    std::vector<std::pair<int, int>> order;  // (table index, id) in table order
    for (const auto& e : edit.PictureTable()) order.emplace_back(e.tableIndex, e.emotionId);
    // Sorted by text (ordinal): "", "a", "a", "b", "c"; equal texts in either order.
    ASSERT_EQ(order.size(), 5u);
    EXPECT_EQ(order[0], (std::pair<int, int>{3, 13}));
    EXPECT_EQ((std::set<std::pair<int, int>>{order[1], order[2]}), (std::set<std::pair<int, int>>{{1, 11}, {4, 17}}));
    EXPECT_EQ(order[3], (std::pair<int, int>{2, 12}));
    EXPECT_EQ(order[4], (std::pair<int, int>{0, 10}));
}

// ---- the box's slots and page arithmetic, without a window ------------------------------------

TEST(EmotionBoxSlots, CategoriesTakeSlotsAndPagesCountSixtySix)
{
    struct Case {
        const char* name;
        std::vector<std::pair<int, int>> added;  // (id, count)
        std::vector<bool> accepted;
        std::map<int, int> slotOf;               // id -> slot
        std::map<int, int> pages;                // id -> page count
        std::vector<std::pair<int, int>> first;  // (slot, first index of its page 1)
    };
    // Twelve categories without 5 fill every slot, the last included: 5 finds none.
    std::vector<std::pair<int, int>> thirteen;
    for (int id : {1, 2, 3, 4, 6, 7, 8, 9, 10, 11, 12, 13, 5}) thirteen.emplace_back(id, 1);
    const std::vector<Case> cases = {
        {"the pack's order",
         {{1, 67}, {2, 60}, {3, 58}, {5, 70}},
         {true, true, true, true},
         {{1, 0}, {2, 1}, {3, 2}, {5, 11}},
         {{1, 2}, {2, 1}, {3, 1}, {5, 2}},
         {{0, 0}, {11, 67}, {1, 137}, {2, 197}}},
        {"5 first still takes the last slot",
         {{5, 66}, {9, 1}, {4, 0}, {7, 132}},
         {true, true, false, true},
         {{5, 11}, {9, 0}, {7, 1}},
         {{5, 1}, {9, 1}, {7, 2}},
         {{0, 0}, {11, 1}, {1, 67}}},
        {"thirteen categories: the twelfth takes the last slot",
         thirteen,
         {true, true, true, true, true, true, true, true, true, true, true, true, false},
         {{1, 0}, {4, 3}, {6, 4}, {12, 10}, {13, 11}, {5, -1}},
         {{1, 1}},
         {{0, 0}, {11, 1}, {1, 2}, {10, 11}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CEmotionGatherBox box;
        for (size_t i = 0; i < c.added.size(); ++i)
            EXPECT_EQ(box.AddCategory(c.added[i].first, u"x", c.added[i].second), c.accepted[i]) << i;
        for (const auto& [id, slot] : c.slotOf) EXPECT_EQ(box.SlotOfCategory(id), slot) << id;
        for (const auto& [id, pages] : c.pages) EXPECT_EQ(box.PageCount(box.SlotOfCategory(id)), pages) << id;
        for (const auto& [slot, index] : c.first) EXPECT_EQ(box.FirstIndexOfPage(slot), index) << slot;
    }
    // The global order: slot 0, the last slot, then 1 to 10.
    CEmotionGatherBox box;
    for (int id : {1, 2, 5, 3}) box.AddCategory(id, u"x", 1);
    EXPECT_EQ(box.SlotsInEmotionOrder(), (std::vector<int>{0, 11, 1, 2}));
}

// ---- pictures written by giflib --------------------------------------------------------------

class GifFolder {
public:
    GifFolder() : m_dir(fs::temp_directory_path() / ("orma-emotion-box-" + std::to_string(::getpid())))
    {
        fs::create_directories(m_dir);
    }
    ~GifFolder() { fs::remove_all(m_dir); }
    // A 16 x 16 picture of one colour, followed by `padding` zero bytes.
    std::u16string Solid(const std::string& name, gifref::Rgb colour, std::size_t padding = 0)
    {
        gifref::GifSpec spec;
        spec.width = spec.height = 16;
        spec.globalMap = {colour, {0, 0, 0}};
        gifref::FrameSpec frame;
        frame.width = frame.height = 16;
        frame.pixels.assign(16 * 16, 0);
        spec.frames.push_back(frame);
        const fs::path p = m_dir / name;
        std::ofstream(p, std::ios::binary) << gifref::EncodeWithGiflib(spec) + std::string(padding, '\0');
        return p.u16string();
    }

private:
    fs::path m_dir;
};

// Cell i's colour: distinct for every cell, never white or a grid colour.
gifref::Rgb CellColour(int i)
{
    return {static_cast<std::uint8_t>(20 + (i * 37) % 200), static_cast<std::uint8_t>(10 + (i * 11) % 120),
            static_cast<std::uint8_t>(30 + (i * 53) % 180)};
}

// ---- one page --------------------------------------------------------------------------------

class EmotionPageTest : public ::testing::Test {
protected:
    static constexpr int kFilled = 60;

    void SetUp() override
    {
        parent_ = BeginWindowTest(0, 0, 10, 10);
        owner_ = std::make_unique<PickOwner>();
        ASSERT_TRUE(owner_->CreateEx(0, nullptr, u"owner", WS_POPUP | WS_VISIBLE, 20, 400, 400, 100, nullptr, 0));
        page_ = std::make_unique<CEmotionViewer>(29, 29, owner_.get());
        ASSERT_TRUE(page_->Create(CWnd::FromHandle(parent_)));
        for (int i = 0; i < kFilled; ++i) {
            const gifref::Rgb c = CellColour(i);
            paths_.push_back(gifs_.Solid("cell" + std::to_string(i) + ".gif", c));
            ASSERT_TRUE(
                page_->AddEmotion({1000 + i, u"code" + plat::Utf8ToUtf16(std::to_string(i)), paths_.back(), u"tip"}));
        }
        // A missing file, and a picture in a file larger than any emoticon: no cell.
        EXPECT_FALSE(page_->AddEmotion({1, u"", u"/nonexistent/x.gif", u""}));
        EXPECT_FALSE(page_->AddEmotion({2, u"", gifs_.Solid("big.gif", {1, 2, 3}, kMaxPictureFileBytes), u""}));
        EXPECT_EQ(page_->EmotionCount(), kFilled);
        page_->SetWindowPos(nullptr, 100, 100, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
        plat::ui::PumpMessages();
    }
    void TearDown() override
    {
        page_.reset();
        if (owner_->GetSafeHwnd()) owner_->DestroyWindow();
        owner_.reset();
        DestroyAndExpectNothingLeft(parent_);
    }
    QImage Grab() const { return plat::ui::GrabClient(page_->GetSafeHwnd()).convertToFormat(QImage::Format_RGB32); }
    // Where the centre of the preview stands when shown on the right or on the left.
    static QPoint PreviewCentre(bool right) { return right ? QPoint(336 - 45, 6 + 45) : QPoint(6 + 45, 6 + 45); }

    HWND parent_ = nullptr;
    GifFolder gifs_;
    std::vector<std::u16string> paths_;
    std::unique_ptr<PickOwner> owner_;
    std::unique_ptr<CEmotionViewer> page_;
};

TEST_F(EmotionPageTest, PaintsGridFramePicturesAndInvertsTheHoveredFrame)
{
    CRect client;
    page_->GetClientRect(&client);
    EXPECT_EQ(client.Width(), 342);
    EXPECT_EQ(client.Height(), 192);
    const QImage plain = Grab();
    ASSERT_EQ(plain.size(), QSize(342, 192));
    const QRgb frame = Rgb(0x00A06B4F), grid = Rgb(0x00F2E0C8), white = qRgb(255, 255, 255) & 0xFFFFFF;
    for (const QPoint& p : {QPoint(0, 0), QPoint(341, 100), QPoint(170, 191), QPoint(0, 191)})
        EXPECT_EQ(Pixel(plain, p.x(), p.y()), frame) << p.x() << "," << p.y();
    EXPECT_EQ(Pixel(plain, 3, 3), white);
    EXPECT_EQ(Pixel(plain, 338, 188), white);
    // Shared grid lines: the first cell's edges at 6 and 35, the next cell's at 65; the last row
    // and column close at 185 and 335. Empty cells (60 and on) are drawn too.
    for (const QPoint& p : {QPoint(6, 20), QPoint(35, 20), QPoint(65, 20), QPoint(20, 6), QPoint(20, 35),
                            QPoint(335, 170), QPoint(320, 185), QPoint(305, 170)})
        EXPECT_EQ(Pixel(plain, p.x(), p.y()), grid) << p.x() << "," << p.y();
    // Pictures fill their cell inset by 3 (cell 0: 9..32); an empty cell stays white inside.
    const gifref::Rgb c0 = CellColour(0), c12 = CellColour(12);
    for (const QPoint& p : {QPoint(9, 9), QPoint(32, 32), QPoint(20, 20)})
        EXPECT_EQ(Pixel(plain, p.x(), p.y()), qRgb(c0.r, c0.g, c0.b) & 0xFFFFFF) << p.x() << "," << p.y();
    EXPECT_EQ(Pixel(plain, 8, 20), white);
    const CRect cell12 = page_->CellRect(1, 1);
    EXPECT_EQ(Pixel(plain, cell12.left + 12, cell12.top + 12), qRgb(c12.r, c12.g, c12.b) & 0xFFFFFF);
    const CRect empty = page_->CellRect(5, 10);
    EXPECT_EQ(Pixel(plain, empty.left + 12, empty.top + 12), white);

    // Hovering cell 45 (row 4, column 1) inverts exactly the one-pixel frame around it; the
    // preview shows on the right, away from the pointer, and covers nothing of rows 4 and 5.
    const int hovered = 45;
    MoveTo(CellCentre(*page_, hovered));
    const QImage framed = Grab();
    CRect ring = page_->CellRect(4, 1);
    ring.InflateRect(1, 1);
    const QRect preview(336 - 90, 6, 90, 90);
    int differing = 0;
    for (int y = 0; y < 192; ++y) {
        for (int x = 0; x < 342; ++x) {
            if (preview.contains(x, y)) continue;
            const bool onRing = ring.PtInRect({x, y}) &&
                                (x == ring.left || x == ring.right - 1 || y == ring.top || y == ring.bottom - 1);
            const QRgb want = onRing ? Inverted(Pixel(plain, x, y)) : Pixel(plain, x, y);
            if (Pixel(framed, x, y) != want && ++differing < 5) ADD_FAILURE() << "at " << x << "," << y;
        }
    }
    EXPECT_EQ(differing, 0);
    const gifref::Rgb ch = CellColour(hovered);
    const QPoint right = PreviewCentre(true);
    EXPECT_EQ(Pixel(framed, right.x(), right.y()), qRgb(ch.r, ch.g, ch.b) & 0xFFFFFF);

    // Leaving the cell for an empty spot takes the frame off again.
    MoveTo(ScreenOf(*page_, {3, 170}));
    const QImage after = Grab();
    for (int x = ring.left; x < ring.right; ++x) EXPECT_EQ(Pixel(after, x, ring.top), Pixel(plain, x, ring.top)) << x;
}

TEST_F(EmotionPageTest, PreviewStandsAwayFromThePointer)
{
    struct Case {
        int cell;
        bool previewRight;
    };
    // Columns 0-5 put the preview on the right, 6-10 on the left (rows below the preview).
    for (const Case& c : {Case{33, true}, Case{38, true}, Case{39, false}, Case{43, false}, Case{44, true}}) {
        SCOPED_TRACE(c.cell);
        MoveTo(CellCentre(*page_, c.cell));
        const QImage image = Grab();
        const gifref::Rgb colour = CellColour(c.cell);
        const QPoint near = PreviewCentre(c.previewRight), far = PreviewCentre(!c.previewRight);
        EXPECT_EQ(Pixel(image, near.x(), near.y()), qRgb(colour.r, colour.g, colour.b) & 0xFFFFFF);
        EXPECT_NE(Pixel(image, far.x(), far.y()), qRgb(colour.r, colour.g, colour.b) & 0xFFFFFF);
    }
}

TEST_F(EmotionPageTest, AClickPostsTheHoveredCellAndNothingWithoutOne)
{
    // No move first: nothing hovered, nothing posted.
    Click(CellCentre(*page_, 7));
    // Over an empty cell: nothing either.
    MoveTo(CellCentre(*page_, 62));
    Click(CellCentre(*page_, 62));
    EXPECT_TRUE(owner_->picked.empty());

    MoveTo(CellCentre(*page_, 7));
    Click(CellCentre(*page_, 7));
    ASSERT_EQ(owner_->picked.size(), 1u);
    const EmotionPickedRecord& r = owner_->picked[0];
    EXPECT_EQ(r.first, 0);
    EXPECT_EQ(r.cell, 7);
    EXPECT_EQ(r.path, paths_[7]);
    EXPECT_EQ(r.code, u"code7");
    // The click cleared the hover: a second click without a move posts nothing.
    Click(CellCentre(*page_, 7));
    EXPECT_EQ(owner_->picked.size(), 1u);

    // An owner gone before the post is handled: the window layer frees the record.
    const std::size_t freed = plat::FreedOwnedRecords();
    MoveTo(CellCentre(*page_, 8));
    Press(CellCentre(*page_, 8));
    QPoint local;
    QWidget* widget = WidgetAt(CellCentre(*page_, 8), local);
    QTest::mouseRelease(widget, Qt::LeftButton, {}, local);  // posted, not yet handled
    owner_->DestroyWindow();
    plat::ui::PumpMessages();
    EXPECT_EQ(plat::FreedOwnedRecords(), freed + 1);
    EXPECT_EQ(owner_->picked.size(), 1u);
}

TEST_F(EmotionPageTest, EachCellsTipIsItsTooltipABlankAndItsCode)
{
    plat::ManualClock clock;
    plat::ScopedClock scoped(clock);
    auto shownTip = []() -> std::u16string {
        for (HWND h : plat::ui::detail::TopLevelWindows()) {
            char16_t name[64] = {};
            GetClassNameW(h, name, 64);
            if (std::u16string(name) == TOOLTIPS_CLASSW && IsWindowVisible(h)) return WindowTextOf(h);
        }
        return u"";
    };
    for (int cell : {7, 59}) {
        SCOPED_TRACE(cell);
        MoveTo(CellCentre(*page_, cell));
        EXPECT_EQ(shownTip(), u"");
        clock.Advance(2 * GetDoubleClickTime());
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
            plat::ui::PumpMessages();
        }
        EXPECT_EQ(shownTip(), u"tip code" + plat::Utf8ToUtf16(std::to_string(cell)));
    }
}

// ---- the box over the chat test pack ------------------------------------------------------------

class EmotionBoxTest : public ::testing::Test {
protected:
    // The box stands at (40, 100); the owner, with its edit, right below it.
    static constexpr int kBoxX = 40;
    static constexpr int kBoxY = 100;

    void SetUp() override
    {
        parent_ = BeginWindowTest(0, 0, 10, 10);
        ASSERT_TRUE(folder_.Load());
        owner_ = std::make_unique<PickOwner>();
        ASSERT_TRUE(
            owner_->CreateEx(0, nullptr, u"owner", WS_POPUP | WS_VISIBLE, 20, kBoxY + 252, 420, 120, nullptr, 0));
        owner_->edit = std::make_unique<CChatEditCtrl>();
        ASSERT_TRUE(
            owner_->edit->Create(WS_CHILD | WS_VISIBLE | ES_MULTILINE, CRect(10, 40, 400, 110), owner_.get(), 1000));
        owner_->handOn = true;
        ASSERT_EQ(BuildEmotionPicker(Box(), owner_.get(), owner_->edit.get()), EmotionPickerBuild::Built);
        Show();
    }
    void TearDown() override
    {
        if (owner_) {
            owner_->box.reset();
            owner_->DestroyWindow();
            owner_.reset();
        }
        DestroyAndExpectNothingLeft(parent_);
    }
    CEmotionGatherBox& Box() { return *owner_->box; }
    // As the bar shows it: placed, shown and given the mouse capture.
    void Show()
    {
        Box().SetWindowPos(nullptr, kBoxX, kBoxY, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
        Box().SetCapture();
        Box().UpdateWindow();
        plat::ui::PumpMessages();
    }
    POINT At(int x, int y) const { return POINT{kBoxX + x, kBoxY + y}; }
    // The page of the selected tab that shows now.
    CEmotionViewer* Shown()
    {
        const int slot = Box().SelectedSlot();
        for (int p = 1; p <= Box().PageCount(slot); ++p) {
            CEmotionViewer* page = Box().Page(slot, p);
            if (page && page->IsWindowVisible()) return page;
        }
        return nullptr;
    }
    // Clicks a cell of the page shown, as a member would: onto the page, then the click.
    void PickCell(int index)
    {
        CEmotionViewer* page = Shown();
        ASSERT_NE(page, nullptr);
        MoveTo(At(170, 100));  // the box hands the capture to the page
        MoveTo(CellCentre(*page, index));
        Click(CellCentre(*page, index));
    }
    // The emoticon ids the edit holds, in order, read from its codes.
    std::vector<int> Inserted()
    {
        owner_->edit->ReplaceEmotionsWithCodes(u"9");
        const std::u16string text = WindowTextOf(owner_->edit->GetSafeHwnd());
        owner_->edit->ClearAll();
        std::vector<int> ids;
        for (size_t at = text.find(u"{!2-"); at != std::u16string::npos; at = text.find(u"{!2-", at + 1))
            ids.push_back(std::stoi(plat::Utf16ToUtf8(text.substr(at + 4))));
        return ids;
    }
    QImage Grab() { return plat::ui::GrabClient(Box().GetSafeHwnd()).convertToFormat(QImage::Format_RGB32); }

    HWND parent_ = nullptr;
    chattest::ProgramFolder folder_;
    std::unique_ptr<PickOwner> owner_;
};

TEST_F(EmotionBoxTest, TabsStandSixtyApartWithCategoryFiveLast)
{
    CRect client;
    Box().GetClientRect(&client);
    EXPECT_EQ(client.Width(), 346);
    EXPECT_EQ(client.Height(), 252);
    EXPECT_EQ(Box().CategoryCount(), 4);
    // The page stands at (2, 30) of the box.
    CEmotionViewer* page = Shown();
    ASSERT_NE(page, nullptr);
    RECT pr{};
    page->GetWindowRect(&pr);
    EXPECT_EQ(pr.left, kBoxX + 2);
    EXPECT_EQ(pr.top, kBoxY + 30);

    const QRgb tabFrame = qRgb(152, 152, 152) & 0xFFFFFF;
    const std::vector<int> categories = {1, 2, 3, 5};
    for (int n = 0; n < 4; ++n) {
        SCOPED_TRACE(n);
        const int left = 2 + 60 * n;
        Click(At(left + 30, 15));
        EXPECT_EQ(Box().SelectedSlot(), Box().SlotOfCategory(categories[static_cast<size_t>(n)]));
        const QImage image = Grab();
        for (int m = 0; m < 4; ++m) {
            const int x = 2 + 60 * m;
            EXPECT_EQ(Pixel(image, x, 18) == tabFrame, m == n) << "tab at " << x;
            EXPECT_EQ(Pixel(image, x + 57, 18) == tabFrame, m == n) << "tab at " << x;
        }
    }
    // Past the last tab, and on the row's edges, nothing changes.
    for (const POINT& p : {At(2 + 60 * 4 + 30, 15), At(30, 5), At(30, 25), At(2, 15)}) {
        Click(p);
        EXPECT_EQ(Box().SelectedSlot(), 11);
    }
}

TEST_F(EmotionBoxTest, PageBarTurnsOnlyWhereThereIsAPage)
{
    // Category 1: 67 emoticons, two pages, 66 and 1.
    const int slot = Box().SelectedSlot();
    ASSERT_EQ(Box().PageCount(slot), 2);
    EXPECT_EQ(Box().Page(slot, 1)->EmotionCount(), 66);
    EXPECT_EQ(Box().Page(slot, 2)->EmotionCount(), 1);
    struct Case {
        const char* name;
        int x, y;
        int page;  // the current page after the click
    };
    const int B = 252;
    const std::vector<Case> cases = {
        {"上一页 on page 1", 240, B - 10, 1},        {"下一页", 290, B - 10, 2},
        {"下一页 on the last page", 300, B - 10, 2}, {"between the two", 280, B - 10, 2},
        {"on the bar's top line", 210, B - 20, 2},   {"上一页 at its left end", 206, B - 10, 1},
        {"下一页 at its left end", 286, B - 1, 2},   {"上一页 at its right end", 274, B - 19, 1},
        {"left of 上一页", 205, B - 10, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Click(At(c.x, c.y));
        EXPECT_EQ(Box().FirstIndexOfPage(slot), (c.page - 1) * 66);
        EXPECT_EQ(Shown(), Box().Page(slot, c.page));
        EXPECT_FALSE(Box().Page(slot, 3 - c.page)->IsWindowVisible());
    }
}

TEST_F(EmotionBoxTest, APressJustBelowHidesIt)
{
    CEmotionViewer* page = Shown();
    ASSERT_NE(page, nullptr);
    // Onto the page (which takes the capture) and off it again, below the box, onto the owner.
    MoveTo(At(170, 100));
    MoveTo(CellCentre(*page, 3));
    EXPECT_EQ(GetCapture(), page->GetSafeHwnd());
    MoveTo(At(170, 253));
    EXPECT_EQ(GetCapture(), Box().GetSafeHwnd());
    Press(At(170, 253));
    EXPECT_FALSE(Box().IsWindowVisible());
    EXPECT_FALSE(page->IsWindowVisible());
    EXPECT_EQ(GetCapture(), nullptr);
    Release(At(170, 253));
    EXPECT_TRUE(Inserted().empty());

    // Shown again, the page has forgotten the pointer: no frame round cell 3, no preview.
    Show();
    ASSERT_TRUE(page->IsWindowVisible());
    const QImage image = plat::ui::GrabClient(page->GetSafeHwnd()).convertToFormat(QImage::Format_RGB32);
    const CRect cell = page->CellRect(0, 3);
    EXPECT_EQ(Pixel(image, cell.left - 1, cell.top + 10), Rgb(0x00F2E0C8));
    EXPECT_EQ(Pixel(image, cell.right, cell.top + 10), qRgb(255, 255, 255) & 0xFFFFFF);
    EXPECT_EQ(Pixel(image, 246, 50), qRgb(255, 255, 255) & 0xFFFFFF) << "the preview's frame";
}

TEST_F(EmotionBoxTest, FirstAndLastCellOfEveryTabInsertThatEmoticon)
{
    struct Tab {
        int category;
        int firstId, lastId, count;
    };
    const std::vector<Tab> tabs = {{1, 1, 67, 67}, {2, 68, 127, 60}, {3, 128, 185, 58}, {5, 401, 470, 70}};
    for (size_t n = 0; n < tabs.size(); ++n) {
        const Tab& tab = tabs[n];
        SCOPED_TRACE(tab.category);
        Click(At(2 + 60 * static_cast<int>(n) + 30, 15));
        const int slot = Box().SlotOfCategory(tab.category);
        ASSERT_EQ(Box().SelectedSlot(), slot);
        EXPECT_EQ(Box().EmotionCount(slot), tab.count);
        PickCell(0);
        EXPECT_FALSE(Box().IsWindowVisible());
        EXPECT_EQ(Inserted(), std::vector<int>{tab.firstId});

        Show();
        const int pages = Box().PageCount(slot);
        for (int p = 1; p < pages; ++p) Click(At(290, 242));
        PickCell(tab.count - (pages - 1) * 66 - 1);
        EXPECT_EQ(Inserted(), std::vector<int>{tab.lastId});
        Show();
        // Back to page 1 for the next tab's sake.
        for (int p = 1; p < pages; ++p) Click(At(240, 242));
    }
}

TEST_F(EmotionBoxTest, MissingEmoticonsLeaveTheirTabEmptyAndTheOthersInStep)
{
    // Category 4 (between 3 and 5): two emoticons whose pictures the pack does not know.
    ASSERT_TRUE(chattest::ExecSql(folder_ / "resource/config.db",
                                  "INSERT INTO emoticon_categories VALUES(4, '无图', 4);"
                                  "INSERT INTO emoticons VALUES(601, 4, 'a', 99001), (602, 4, 'b', 99002);"));
    ASSERT_TRUE(g_pResourceMrg.load()->Refresh(0));
    owner_->box = std::make_unique<CEmotionGatherBox>();
    ASSERT_EQ(BuildEmotionPicker(Box(), owner_.get(), owner_->edit.get()), EmotionPickerBuild::Built);
    Show();
    const int slot4 = Box().SlotOfCategory(4);
    ASSERT_EQ(slot4, 3);
    EXPECT_EQ(Box().EmotionCount(slot4), 0);
    ASSERT_NE(Box().Page(slot4, 1), nullptr);
    EXPECT_EQ(Box().Page(slot4, 1)->EmotionCount(), 0);
    EXPECT_EQ(owner_->edit->PictureTable().size(), 255u);
    // The tab after it (category 5, the last) still inserts its own emoticons.
    Click(At(2 + 60 * 4 + 30, 15));
    ASSERT_EQ(Box().SelectedSlot(), 11);
    PickCell(5);
    EXPECT_EQ(Inserted(), std::vector<int>{406});
}

}  // namespace
