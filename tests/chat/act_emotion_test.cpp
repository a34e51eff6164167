// The action emoticons: the catalogue's loader over real ini files, the picker (skin window 1193)
// and the add dialog (1198) as real windows of the generated skin, offscreen, driven by real mouse
// and key events, on a manual clock. Each test has a program folder of its own whose
// "skins\ui\ActEmotions" holds the generated pictures and a catalogue the test writes; every step
// that changes the catalogue is read back by an independent Python reader (act_ini_reader.py).
#include "chat/act_emotion_catalog.h"
#include "chat/act_emotion_viewer.h"
#include "chat/add_action.h"
#include "chat/emotion_loader.h"

#include "act_emotion_folder.h"
#include "client_start.h"
#include "gif_reference.h"
#include "modal_runs.h"

#include "gifimage/czfile.h"
#include "gifimage/czimage_gif.h"
#include "platform/base/clock.h"
#include "platform/base/files.h"
#include "platform/base/text.h"
#include "platform/respack/resource_mrg.h"
#include "platform/ui/controls/tooltip.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/screenshot.h"
#include "platform/ui/ui_loop.h"
#include "platform/ui/window_internal.h"

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <unistd.h>

#include <climits>
#include <cstdio>
#include <ostream>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

// Rectangles compare and print in the expectations.
inline bool operator==(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
inline std::ostream& operator<<(std::ostream& o, const RECT& r)
{
    return o << "(" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << ")";
}

extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }

namespace {

using acttest::FindTopLevel;
using acttest::TextOf;

namespace fs = std::filesystem;

const std::string kSourceDir = ORMA_SOURCE_DIR;

std::string ReadBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

using acttest::Catalogue;
using acttest::FixedFirst;
using acttest::OwnFirst;

// What the reader prints for sections 1..count of Catalogue(count) with "emotion_num" `num`.
std::string ReaderLines(int num, int count)
{
    std::string out = "emotion_num=" + std::to_string(num) + "\n";
    for (int n = 1; n <= count; ++n) {
        const bool fixed = n < kFirstOwnActSection;
        out += std::to_string(n) + "|" + (fixed ? std::to_string(n) + ".gif" : std::string("default.gif")) + "|" +
               plat::Utf16ToUtf8(fixed ? FixedFirst(n) : OwnFirst(n)) + "|一下\n";
    }
    return out;
}

std::string RunCommand(const std::string& command, int* status = nullptr)
{
    std::string out;
    if (FILE* p = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        std::size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
        const int rc = ::pclose(p);
        if (status) *status = rc;
    }
    return out;
}

// The independent reader's view of a catalogue.
std::string ReadBack(const fs::path& ini)
{
    int status = -1;
    const std::string out =
        RunCommand("python3 '" + kSourceDir + "/tests/chat/act_ini_reader.py' '" + ini.string() + "'", &status);
    EXPECT_EQ(status, 0) << out;
    return out;
}

// ---- real input -------------------------------------------------------------------------------

void MoveTo(HWND hwnd, POINT client)
{
    QWidget* widget = plat::ui::WidgetForWindow(hwnd);
    const QPoint local(client.x, client.y);
    QMouseEvent e(QEvent::MouseMove, QPointF(local), QPointF(widget->mapToGlobal(local)), Qt::NoButton, Qt::NoButton,
                  Qt::NoModifier);
    QApplication::sendEvent(widget, &e);
    plat::ui::PumpMessages();
}

void ClickAt(HWND hwnd, POINT client)
{
    MoveTo(hwnd, client);
    QTest::mouseClick(plat::ui::WidgetForWindow(hwnd), Qt::LeftButton, {}, QPoint(client.x, client.y));
    plat::ui::PumpMessages();
}

void ClickControl(HWND parent, int id)
{
    const HWND control = GetDlgItem(parent, id);
    ASSERT_NE(control, nullptr) << id;
    QWidget* w = plat::ui::WidgetForWindow(control);
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
    plat::ui::PumpMessages();
}

POINT Centre(const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

HWND TooltipOf(HWND owner)
{
    for (HWND h : plat::ui::detail::TopLevelWindows()) {
        char16_t name[64] = {};
        GetClassNameW(h, name, 64);
        if (std::u16string_view(name) == TOOLTIPS_CLASSW && GetParent(h) == owner) return h;
    }
    return nullptr;
}

// The bounding box of the pixels of one colour in a window's picture.
RECT BoxOf(HWND hwnd, QRgb colour)
{
    const QImage image = plat::ui::GrabClient(hwnd).convertToFormat(QImage::Format_RGB32);
    RECT box{INT_MAX, INT_MAX, -1, -1};
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if ((image.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF)) {
                box.left = std::min<LONG>(box.left, x);
                box.top = std::min<LONG>(box.top, y);
                box.right = std::max<LONG>(box.right, x + 1);
                box.bottom = std::max<LONG>(box.bottom, y + 1);
            }
    return box;
}

// How many pixels of a rectangle differ from the cell colour (a drawn picture or name).
int InkIn(HWND hwnd, const RECT& r)
{
    const QImage image = plat::ui::GrabClient(hwnd).convertToFormat(QImage::Format_RGB32);
    int ink = 0;
    for (int y = r.top + 1; y < r.bottom - 1; ++y)
        for (int x = r.left + 1; x < r.right - 1; ++x) ink += (image.pixel(x, y) & 0xFFFFFF) != 0xFFF4FF;
    return ink;
}

// The owner of a picker: a window that keeps what each WM_ACT_EMOTION_PICKED carried.
class PickOwner : public CWnd {
public:
    std::vector<CActEmotionViewer::PickedRecord> picks;

protected:
    LRESULT OnPicked(WPARAM wParam, LPARAM)
    {
        picks.push_back(*reinterpret_cast<const CActEmotionViewer::PickedRecord*>(wParam));
        return 0;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(PickOwner, CWnd)
ON_MESSAGE(WM_ACT_EMOTION_PICKED, OnPicked)
END_MESSAGE_MAP()

// ---- the fixture --------------------------------------------------------------------------------

class ActEmotionTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(testsupport::StartSkinnedQt("act-emotion-test")); }

    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(m_pack.Make("orma-act"));
        plat::ui::SetMessageBoxHook([this](const plat::ui::MessageBoxCall& call) {
            m_boxes.push_back(call);
            return IDOK;
        });
        m_owner.CreateEx(0, nullptr, u"owner", WS_POPUP | WS_VISIBLE, 0, 0, 100, 40, nullptr, 0);
    }

    void TearDown() override
    {
        m_picker.reset();
        if (m_owner.GetSafeHwnd()) m_owner.DestroyWindow();
        plat::ui::PumpMessages();
        plat::ui::FlushDestroyedWidgets();
        plat::ui::SetMessageBoxHook(nullptr);
        m_pack.Remove();
    }

    fs::path Pictures() const { return m_pack.Pictures(); }
    fs::path Ini() const { return Pictures() / "actemotions.ini"; }
    void WriteIni(const std::string& bytes) const { std::ofstream(Ini(), std::ios::binary) << bytes; }

    // The picker as the input bar makes and fills it: the loader over the catalogue, every entry
    // handed over in order, the first 20 with their tooltips; then placed and shown.
    void OpenPicker(const std::vector<CEmotionLoader::ACTEMOTION_INFO>& ahead = {})
    {
        m_picker = std::make_unique<CActEmotionViewer>(&m_owner);
        ASSERT_TRUE(m_picker->CreatePicker(&m_owner));
        CEmotionLoader loader;
        ASSERT_TRUE(loader.SetIniPath(kActEmotionIniPath));
        ASSERT_TRUE(loader.LoadActEmotions());
        std::vector<CEmotionLoader::ACTEMOTION_INFO> all = ahead;
        all.insert(all.end(), loader.ActEmotions().begin(), loader.ActEmotions().end());
        for (std::size_t i = 0; i < all.size(); ++i) m_picker->AddItem(all[i], i < 20);
        m_picker->SetWindowPos(nullptr, 100, 100, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOREDRAW);
        m_picker->ShowWindow(SW_SHOW);
        plat::ui::PumpMessages();
    }
    HWND Picker() const { return m_picker->GetSafeHwnd(); }
    std::u16string Label() const { return TextOf(GetDlgItem(Picker(), kActPageLabel)); }
    HWND DeleteButton() const { return GetDlgItem(Picker(), kActDeleteButton); }
    // The pointer goes from the hovered cell onto its delete button and clicks it.
    void ClickDelete()
    {
        const HWND button = DeleteButton();
        ASSERT_NE(button, nullptr);
        QWidget* w = plat::ui::WidgetForWindow(button);
        const QPoint centre = w->rect().center();
        QMouseEvent move(QEvent::MouseMove, QPointF(centre), QPointF(w->mapToGlobal(centre)), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(w, &move);
        plat::ui::PumpMessages();
        QTest::mouseClick(w, Qt::LeftButton, {}, centre);
        plat::ui::PumpMessages();
    }

    // Runs the add dialog from the picker's add button; `inside` drives the shown dialog.
    void RunAddDialog(const std::function<void(HWND dialog)>& inside)
    {
        const auto isSkinDialog = [](HWND h) {
            char16_t name[64] = {};
            GetClassNameW(h, name, 64);
            return std::u16string_view(name) == u"SKINDIALOG";
        };
        EXPECT_TRUE(testsupport::PressIntoDialog([&] { ClickControl(Picker(), kActAddButton); }, isSkinDialog, inside))
            << "the add button ran no dialog";
        plat::ui::PumpMessages();
    }
    static void Type(HWND dialog, int id, const QString& text)
    {
        QWidget* edit = plat::ui::WidgetForWindow(GetDlgItem(dialog, id));
        ASSERT_NE(edit, nullptr);
        QTest::mouseClick(edit, Qt::LeftButton, {}, edit->rect().center());
        // One key event per character, carrying its text (the test library spells only ASCII).
        for (const QChar c : text) {
            QKeyEvent press(QEvent::KeyPress, c.isLetterOrNumber() && c.unicode() < 128 ? c.toUpper().unicode() : 0,
                            Qt::NoModifier, QString(c));
            QApplication::sendEvent(edit, &press);
            QKeyEvent release(QEvent::KeyRelease, press.key(), Qt::NoModifier, QString(c));
            QApplication::sendEvent(edit, &release);
        }
        plat::ui::PumpMessages();
    }

    plat::ManualClock m_clock;
    plat::ScopedClock m_scoped{m_clock};
    acttest::ActEmotionFolder m_pack;
    PickOwner m_owner;
    std::unique_ptr<CActEmotionViewer> m_picker;
    std::vector<plat::ui::MessageBoxCall> m_boxes;
};

// ---- the loader ---------------------------------------------------------------------------------

TEST_F(ActEmotionTest, IniPathsThatLeaveTheProgramFolderAreRefused)
{
    struct Row {
        std::u16string path;
        bool accepted;
        std::u16string folder;
    };
    const Row rows[] = {
        {u"", false, u""},
        {u"actemotions.ini", false, u""},
        {u"/etc/actemotions.ini", false, u""},
        {u"..\\ActEmotions\\actemotions.ini", false, u""},
        {u"\\skins\\..\\..\\actemotions.ini", false, u""},
        {u"skins/ui/../../../actemotions.ini", false, u""},
        {u"C:\\skins\\actemotions.ini", false, u""},
        {u"\\\\server\\share\\actemotions.ini", false, u""},
        {u"\\skins\\ui\\ActEmotions\\actemotions.ini", true, u"\\skins\\ui\\ActEmotions\\"},
        {u"skins/ui/ActEmotions/actemotions.ini", true, u"skins/ui/ActEmotions/"},
        {u"\\skins\\ui/x/actemotions.ini", true, u"\\skins\\"},
        {u"\\skins\\a..b\\actemotions.ini", true, u"\\skins\\a..b\\"},
    };
    for (const Row& row : rows) {
        CEmotionLoader loader;
        EXPECT_EQ(loader.SetIniPath(row.path), row.accepted) << plat::Utf16ToUtf8(row.path);
        EXPECT_EQ(loader.IniFolder(), row.folder) << plat::Utf16ToUtf8(row.path);
        if (!row.accepted) {
            EXPECT_TRUE(loader.IniPath().empty()) << plat::Utf16ToUtf8(row.path);
        }
    }
}

TEST_F(ActEmotionTest, TheGeneratedCatalogueHoldsThePacksSixteenActions)
{
    const fs::path out = m_pack.Path() / "generated";
    int status = -1;
    const std::string log =
        RunCommand("python3 '" + kSourceDir + "/tools/gen_act_emotions.py' --out '" + out.string() + "' 2>&1", &status);
    ASSERT_EQ(status, 0) << log;
    const fs::path ini = out / "skins" / "ui" / "ActEmotions" / "actemotions.ini";
    fs::copy_file(ini, Ini());
    CEmotionLoader loader;
    ASSERT_TRUE(loader.SetIniPath(kActEmotionIniPath));
    ASSERT_TRUE(loader.LoadActEmotions());
    ASSERT_EQ(loader.ActEmotions().size(), 16u);
    // The halves agree with the pack's fixed action emoticons, the reader sees the same file.
    std::string expected = "emotion_num=16\n";
    for (int n = 1; n <= 16; ++n) {
        const auto& e = loader.ActEmotions()[static_cast<std::size_t>(n - 1)];
        ActEmoticonRecord record;
        ASSERT_TRUE(g_pResourceMrg.load()->GetActEmoticon(record, n));
        EXPECT_EQ(e.id, n);
        EXPECT_EQ(e.section, n);
        EXPECT_EQ(e.tooltip1, record.tooltip1) << n;
        EXPECT_EQ(e.tooltip2, record.tooltip2) << n;
        EXPECT_TRUE(e.text.empty());
        EXPECT_EQ(fs::path(plat::Utf16ToUtf8(e.path)), Pictures() / (std::to_string(n) + ".gif"));
        expected += std::to_string(n) + "|" + std::to_string(n) + ".gif|" + plat::Utf16ToUtf8(record.tooltip1) + "|" +
                    plat::Utf16ToUtf8(record.tooltip2) + "\n";
    }
    EXPECT_EQ(ReadBack(ini), expected + "other=\n");
    // Written once: a second run keeps a member's own entries.
    std::ofstream(ini, std::ios::binary | std::ios::app) << std::string("\x00\x00", 2);
    const std::string changed = ReadBytes(ini);
    ASSERT_EQ(
        RunCommand("python3 '" + kSourceDir + "/tools/gen_act_emotions.py' --out '" + out.string() + "'", &status), "");
    EXPECT_EQ(ReadBytes(ini), changed);

    // bg2.gif: giflib reads it, and our reader sees the same pixels.
    const std::string gif = ReadBytes(out / "skins" / "ui" / "ActEmotions" / "bg2.gif");
    const gifref::Reference ref = gifref::DecodeReference(gif);
    ASSERT_TRUE(ref.ok);
    ASSERT_EQ(ref.screenWidth, 550);
    ASSERT_EQ(ref.screenHeight, 51);
    ASSERT_EQ(ref.frames.size(), 1u);
    std::string copy = gif;
    CzMemFile file(reinterpret_cast<unsigned char*>(copy.data()), static_cast<long>(copy.size()));
    CzImageGIF ours;
    ASSERT_TRUE(ours.Decode(&file, CZIMAGE_FORMAT_GIF));
    ASSERT_EQ(ours.GetWidth(), 550u);
    ASSERT_EQ(ours.GetHeight(), 51u);
    const gifref::ComposedFrame& f = ref.frames[0];
    for (const auto& [x, y] : {std::pair{0, 0}, {10, 10}, {275, 25}, {549, 50}, {300, 40}}) {
        const gifref::Rgb want = f.palette[static_cast<std::size_t>(f.index[static_cast<std::size_t>(y * 550 + x)])];
        // Our reader keeps rows bottom-up.
        const RGBQUAD got = ours.GetPixelColor(x, 50 - y);
        EXPECT_EQ((std::tuple{got.rgbRed, got.rgbGreen, got.rgbBlue}), (std::tuple{want.r, want.g, want.b}))
            << x << "," << y;
    }
}

TEST_F(ActEmotionTest, LoaderCountsValuesAndDamage)
{
    CEmotionLoader loader;
    ASSERT_TRUE(loader.SetIniPath(kActEmotionIniPath));

    // "emotion_num" 0: success without entries, no box.
    WriteIni(Catalogue(3, "emotion_num=0"));
    EXPECT_TRUE(loader.LoadActEmotions());
    EXPECT_TRUE(loader.ActEmotions().empty());
    EXPECT_TRUE(m_boxes.empty());

    // No "emotion_num": the damaged-file box, owned by the main window, and false.
    CWnd main;
    main.CreateEx(0, nullptr, u"main", WS_POPUP, 0, 0, 10, 10, nullptr, 0);
    plat::ui::SetMainWindow(main.GetSafeHwnd());
    WriteIni(Catalogue(3, ""));
    CEmotionLoader damaged;
    ASSERT_TRUE(damaged.SetIniPath(kActEmotionIniPath));
    EXPECT_FALSE(damaged.LoadActEmotions());
    plat::ui::SetMainWindow(nullptr);
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].text, u"表情配置文件被修改，已损坏!");
    EXPECT_EQ(m_boxes[0].caption, u"MSG");
    EXPECT_EQ(m_boxes[0].type, MB_ICONSTOP);
    EXPECT_EQ(m_boxes[0].owner, main.GetSafeHwnd());
    main.DestroyWindow();

    // Values stop at 260 characters; a picture named outside the folder is not taken; a count far
    // beyond the file's sections stops at its last section.
    std::u16string text = u"[common]\r\nemotion_num=2000000000\r\n[1]\r\npath=1.gif\r\ntooltip1=" +
                          std::u16string(300, u'长') + u"\r\ntooltip2=b\r\n[2]\r\npath=..\\..\\secret.gif\r\n";
    std::string bytes = "\xFF\xFE";
    for (char16_t c : text) bytes += std::string{static_cast<char>(c & 0xFF), static_cast<char>(c >> 8)};
    WriteIni(bytes);
    CEmotionLoader hostile;
    ASSERT_TRUE(hostile.SetIniPath(kActEmotionIniPath));
    EXPECT_TRUE(hostile.LoadActEmotions());
    ASSERT_EQ(hostile.ActEmotions().size(), 2u);
    EXPECT_EQ(hostile.ActEmotions()[0].tooltip1, std::u16string(260, u'长'));
    EXPECT_EQ(hostile.ActEmotions()[0].tooltip2, u"b");
    EXPECT_TRUE(hostile.ActEmotions()[1].path.empty());
    EXPECT_EQ(hostile.ActEmotions()[1].section, 2);

    // A catalogue whose section names alone take more than 4096 characters is read whole.
    WriteIni(Catalogue(3000, "emotion_num=3000"));
    CEmotionLoader large;
    ASSERT_TRUE(large.SetIniPath(kActEmotionIniPath));
    EXPECT_TRUE(large.LoadActEmotions());
    ASSERT_EQ(large.ActEmotions().size(), 3000u);
    EXPECT_EQ(large.ActEmotions().back().section, 3000);
    EXPECT_EQ(large.ActEmotions().back().tooltip2, u"一下");
}

// ---- pages and cells ----------------------------------------------------------------------------

TEST_F(ActEmotionTest, PageTable)
{
    struct Row {
        int count, pages, onLast;
    };
    for (const Row& row : {Row{0, 1, 0}, Row{1, 1, 1}, Row{20, 1, 20}, Row{21, 2, 1}, Row{32, 2, 12}, Row{33, 3, 1},
                           Row{44, 3, 12}, Row{45, 4, 1}}) {
        EXPECT_EQ(actpages::PageCount(row.count), row.pages) << row.count;
        EXPECT_EQ(actpages::EntriesOnPage(row.count, row.pages), row.onLast) << row.count;
    }
    EXPECT_EQ(actpages::FirstIndex(2), 20);
    EXPECT_EQ(actpages::FirstIndex(3), 32);
    EXPECT_EQ(actpages::EntriesOnPage(33, 2), 12);

    // What the member sees with 21: "1/2", the next page holds one entry, the label says so, and
    // a further "next" does nothing; "previous" returns.
    WriteIni(Catalogue(21, "emotion_num=21"));
    OpenPicker();
    // The picker is a captionless tool window of its own class, as large as its skin window.
    char16_t cls[64] = {};
    GetClassNameW(Picker(), cls, 64);
    EXPECT_EQ(std::u16string(cls), u"OVActEmotionViewer 1.x");
    EXPECT_TRUE(GetWindowLongW(Picker(), GWL_EXSTYLE) & WS_EX_TOOLWINDOW);
    EXPECT_FALSE(GetWindowLongW(Picker(), GWL_STYLE) & WS_CAPTION);
    RECT client{};
    GetClientRect(Picker(), &client);
    EXPECT_GE(client.right, 446);
    EXPECT_GE(client.bottom, 210);
    EXPECT_EQ(Label(), u"1/2");
    ClickControl(Picker(), kActNextButton);
    EXPECT_EQ(Label(), u"2/2");
    EXPECT_GT(InkIn(Picker(), actpages::SlotRect(2, 0)), 20);
    EXPECT_EQ(InkIn(Picker(), actpages::SlotRect(2, 1)), 0);
    ClickControl(Picker(), kActNextButton);
    EXPECT_EQ(Label(), u"2/2");
    ClickControl(Picker(), kActPrevButton);
    ClickControl(Picker(), kActPrevButton);
    EXPECT_EQ(Label(), u"1/2");
    for (int slot = 0; slot < 20; ++slot) EXPECT_GT(InkIn(Picker(), actpages::SlotRect(1, slot)), 20) << slot;
}

TEST_F(ActEmotionTest, HoveredCellsAreFramedAtTheirRectangles)
{
    struct Row {
        int page, slot;
        RECT rect;
    };
    const Row rows[] = {
        {1, 0, {6, 30, 115, 59}},      {1, 1, {116, 30, 225, 59}},    {1, 3, {336, 30, 445, 59}},
        {1, 4, {6, 60, 115, 89}},      {1, 15, {336, 120, 445, 149}}, {1, 16, {6, 150, 225, 179}},
        {1, 17, {226, 150, 445, 179}}, {1, 19, {226, 180, 445, 209}}, {2, 0, {6, 30, 225, 59}},
        {2, 1, {226, 30, 445, 59}},    {2, 11, {226, 180, 445, 209}},
    };
    WriteIni(Catalogue(32, "emotion_num=32"));
    OpenPicker();
    const QRgb selectedFrame = qRgb(58, 118, 204);
    for (const Row& row : rows) {
        EXPECT_EQ(actpages::SlotRect(row.page, row.slot), row.rect) << row.page << "/" << row.slot;
        if (m_picker->CurrentPage() != row.page) ClickControl(Picker(), kActNextButton);
        ASSERT_EQ(m_picker->CurrentPage(), row.page);
        MoveTo(Picker(), Centre(row.rect));
        EXPECT_EQ(BoxOf(Picker(), selectedFrame), row.rect) << row.page << "/" << row.slot;
    }
    // Between cells (on a grid line) nothing is hovered.
    MoveTo(Picker(), POINT{225, 40});
    EXPECT_EQ(BoxOf(Picker(), selectedFrame).right, -1);
}

TEST_F(ActEmotionTest, OnlyTheMembersOwnEntriesShowTheDeleteButton)
{
    // Two entries of the resource manager ahead of the file's: slots 16 and 17 hold the fixed
    // sections 15 and 16, slots 18 and 19 the member's sections 17 and 18.
    CEmotionLoader::ACTEMOTION_INFO managed;
    managed.id = 901;
    managed.path = plat::Utf8ToUtf16((Pictures() / "3.gif").string());
    managed.text = u"现成的动作";
    std::vector<CEmotionLoader::ACTEMOTION_INFO> ahead{managed, managed};
    WriteIni(Catalogue(18, "emotion_num=18"));
    OpenPicker(ahead);
    ASSERT_EQ(m_picker->Count(), 20);
    for (int slot = 0; slot < 20; ++slot) {
        const RECT cell = actpages::SlotRect(1, slot);
        MoveTo(Picker(), Centre(cell));
        const HWND button = DeleteButton();
        if (slot < 18) {
            EXPECT_TRUE(button == nullptr || !IsWindowVisible(button)) << slot;
            continue;
        }
        ASSERT_NE(button, nullptr) << slot;
        EXPECT_TRUE(IsWindowVisible(button));
        RECT r{};
        GetWindowRect(button, &r);
        POINT at{r.left, r.top};
        ScreenToClient(Picker(), &at);
        EXPECT_EQ(at.x, cell.right - 14) << slot;
        EXPECT_EQ(at.y, cell.top + 7) << slot;
        EXPECT_EQ(r.right - r.left, 7);
        EXPECT_EQ(r.bottom - r.top, 7);
    }
    // Leaving the cells takes the button away.
    MoveTo(Picker(), POINT{5, 220});
    EXPECT_TRUE(DeleteButton() == nullptr || !IsWindowVisible(DeleteButton()));
}

TEST_F(ActEmotionTest, TooltipsNameTheActionAndTheDeleteButton)
{
    WriteIni(Catalogue(17, "emotion_num=17"));
    OpenPicker();
    const HWND tip = TooltipOf(Picker());
    ASSERT_NE(tip, nullptr);
    MoveTo(Picker(), Centre(actpages::SlotRect(1, 2)));
    m_clock.Advance(600);
    plat::ui::PumpMessages();
    EXPECT_TRUE(IsWindowVisible(tip));
    EXPECT_EQ(TextOf(tip), FixedFirst(3) + u"对方一下");
    // The delete button over the member's own entry has its own tip.
    MoveTo(Picker(), Centre(actpages::SlotRect(1, 16)));
    const HWND button = DeleteButton();
    ASSERT_NE(button, nullptr);
    RECT r{};
    GetWindowRect(button, &r);
    QWidget* w = plat::ui::WidgetForWindow(button);
    QMouseEvent move(QEvent::MouseMove, QPointF(3, 3), QPointF(w->mapToGlobal(QPoint(3, 3))), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &move);
    plat::ui::PumpMessages();
    m_clock.Advance(1000);
    plat::ui::PumpMessages();
    const HWND buttonTip = TooltipOf(button);
    ASSERT_NE(buttonTip, nullptr);
    EXPECT_EQ(TextOf(buttonTip), u"删除");
    // Still over the hovered cell: the button stays.
    EXPECT_TRUE(IsWindowVisible(button));
}

TEST_F(ActEmotionTest, ThePickerGivesBackEveryWindowAndGdiObject)
{
    WriteIni(Catalogue(21, "emotion_num=21"));
    // A picker shown, hovered over an own entry and paged, then gone; the first round leaves what
    // the process keeps for good (the skin's fonts and brushes), every later one nothing.
    auto round = [&] {
        OpenPicker();
        MoveTo(Picker(), Centre(actpages::SlotRect(1, 17)));
        ASSERT_NE(DeleteButton(), nullptr);
        ClickControl(Picker(), kActNextButton);
        MoveTo(Picker(), Centre(actpages::SlotRect(2, 0)));
        m_picker.reset();
        plat::ui::PumpMessages();
        plat::ui::FlushDestroyedWidgets();
    };
    round();
    const int windows = plat::ui::LiveWindowCount();
    long gdi[static_cast<int>(plat::GdiObjectType::Count)] = {};
    for (int t = 0; t < static_cast<int>(plat::GdiObjectType::Count); ++t)
        gdi[t] = plat::GdiLiveObjects(static_cast<plat::GdiObjectType>(t));
    round();
    round();
    EXPECT_EQ(plat::ui::LiveWindowCount(), windows);
    for (int t = 0; t < static_cast<int>(plat::GdiObjectType::Count); ++t)
        EXPECT_EQ(plat::GdiLiveObjects(static_cast<plat::GdiObjectType>(t)), gdi[t]) << "GDI object kind " << t;
}

// ---- choosing -------------------------------------------------------------------------------------

TEST_F(ActEmotionTest, AClickHandsTheEntryToTheOwner)
{
    WriteIni(Catalogue(21, "emotion_num=21"));
    OpenPicker();
    // A click without a hovered cell hands nothing over.
    ClickAt(Picker(), POINT{3, 215});
    EXPECT_TRUE(m_owner.picks.empty());
    ClickAt(Picker(), Centre(actpages::SlotRect(1, 4)));
    ClickControl(Picker(), kActNextButton);
    ClickAt(Picker(), Centre(actpages::SlotRect(2, 0)));
    ASSERT_EQ(m_owner.picks.size(), 2u);
    EXPECT_EQ(m_owner.picks[0].id, 5);
    EXPECT_EQ(fs::path(plat::Utf16ToUtf8(m_owner.picks[0].path)), Pictures() / "5.gif");
    EXPECT_EQ(m_owner.picks[0].tooltip1, FixedFirst(5));
    EXPECT_EQ(m_owner.picks[0].tooltip2, u"一下");
    EXPECT_EQ(m_owner.picks[1].id, 21);
    EXPECT_EQ(m_owner.picks[1].tooltip1, OwnFirst(21));
    EXPECT_EQ(fs::path(plat::Utf16ToUtf8(m_owner.picks[1].path)), Pictures() / "default.gif");
}

// ---- delete and add -------------------------------------------------------------------------------

TEST_F(ActEmotionTest, DeletingSection18Of20MovesTheLaterOnesDown)
{
    WriteIni(Catalogue(20, "emotion_num=20"));
    EXPECT_EQ(ReadBack(Ini()), ReaderLines(20, 20) + "other=\n");
    OpenPicker();
    const RECT cell = actpages::SlotRect(1, 17);
    MoveTo(Picker(), Centre(cell));
    ASSERT_NE(DeleteButton(), nullptr);
    ClickDelete();
    // The click went to the button, not to the cell under it.
    EXPECT_TRUE(m_owner.picks.empty());
    std::string expected = ReaderLines(19, 17);
    expected += "18|default.gif|" + plat::Utf16ToUtf8(OwnFirst(19)) + "|一下\n";
    expected += "19|default.gif|" + plat::Utf16ToUtf8(OwnFirst(20)) + "|一下\nother=\n";
    EXPECT_EQ(ReadBack(Ini()), expected);
    EXPECT_EQ(m_picker->Count(), 19);
    EXPECT_TRUE(DeleteButton() == nullptr || !IsWindowVisible(DeleteButton()));

    // The entry now in slot 17 is the old section 19 and deletes as section 18.
    MoveTo(Picker(), POINT{2, 2});
    MoveTo(Picker(), Centre(cell));
    ClickDelete();
    expected = ReaderLines(18, 17) + "18|default.gif|" + plat::Utf16ToUtf8(OwnFirst(20)) + "|一下\nother=\n";
    EXPECT_EQ(ReadBack(Ini()), expected);

    // A choice after the deletions names the entry's new section.
    MoveTo(Picker(), Centre(cell));
    ClickAt(Picker(), Centre(cell));
    ASSERT_EQ(m_owner.picks.size(), 1u);
    EXPECT_EQ(m_owner.picks[0].id, 18);
    EXPECT_EQ(m_owner.picks[0].tooltip1, OwnFirst(20));
    EXPECT_TRUE(m_boxes.empty());
}

TEST_F(ActEmotionTest, DeletingBehindTheManagersEntriesRemovesTheHoveredSection)
{
    CEmotionLoader::ACTEMOTION_INFO managed;
    managed.id = 901;
    managed.path = plat::Utf8ToUtf16((Pictures() / "3.gif").string());
    managed.text = u"现成的动作";
    WriteIni(Catalogue(19, "emotion_num=19"));
    OpenPicker({managed});
    // Slot 18 shows section 18 (index 18 would be section 19 without the manager's entry).
    const RECT cell = actpages::SlotRect(1, 18);
    MoveTo(Picker(), Centre(cell));
    ClickDelete();
    EXPECT_EQ(ReadBack(Ini()),
              ReaderLines(18, 17) + "18|default.gif|" + plat::Utf16ToUtf8(OwnFirst(19)) + "|一下\nother=\n");
}

TEST_F(ActEmotionTest, AddingWritesTheNextSectionAndShowsTheLastPage)
{
    WriteIni(Catalogue(20, "emotion_num=20"));
    OpenPicker();
    ASSERT_EQ(Label(), u"1/1");
    RunAddDialog([&](HWND dialog) {
        Type(dialog, kAddActionFirstEdit, QString::fromUtf8("轻轻地"));
        Type(dialog, kAddActionSecondEdit, QString::fromUtf8("挥手"));
        ClickControl(dialog, kAddActionAdd);
    });
    EXPECT_EQ(Label(), u"2/2");
    EXPECT_EQ(m_picker->Count(), 21);
    EXPECT_EQ(ReadBack(Ini()), ReaderLines(21, 20) + "21|default.gif|轻轻地|挥手\nother=\n");
    // The new entry is the page's one cell, and it can be chosen and deleted at once.
    EXPECT_GT(InkIn(Picker(), actpages::SlotRect(2, 0)), 20);
    const RECT cell = actpages::SlotRect(2, 0);
    MoveTo(Picker(), Centre(cell));
    ClickAt(Picker(), Centre(cell));
    ASSERT_EQ(m_owner.picks.size(), 1u);
    EXPECT_EQ(m_owner.picks[0].id, 21);
    EXPECT_EQ(plat::Utf16ToUtf8(m_owner.picks[0].path), (Pictures() / "default.gif").string());
    EXPECT_EQ(m_owner.picks[0].tooltip1, u"轻轻地");
    EXPECT_EQ(m_owner.picks[0].tooltip2, u"挥手");

    // The same name again: nothing written, the dialog ends and the picker keeps its page.
    const std::string before = ReadBytes(Ini());
    ClickControl(Picker(), kActPrevButton);
    RunAddDialog([&](HWND dialog) {
        Type(dialog, kAddActionFirstEdit, QString::fromUtf8("轻轻地"));
        Type(dialog, kAddActionSecondEdit, QString::fromUtf8("挥手"));
        ClickControl(dialog, kAddActionAdd);
    });
    EXPECT_EQ(ReadBytes(Ini()), before);
    EXPECT_EQ(Label(), u"1/2");
    EXPECT_EQ(m_picker->Count(), 21);
    EXPECT_EQ(FindTopLevel(u"SKINDIALOG"), nullptr);
    // A name listed from the file is a duplicate too.
    CAddAction direct(m_picker.get());
    EXPECT_FALSE(direct.Save(OwnFirst(18), u"一下"));
    EXPECT_EQ(ReadBytes(Ini()), before);
    EXPECT_TRUE(m_boxes.empty());
}

TEST_F(ActEmotionTest, ADamagedCatalogueStopsAddAndDeleteWithItsBox)
{
    WriteIni(Catalogue(18, "emotion_num=18"));
    OpenPicker();
    const std::string damaged = Catalogue(18, "");
    WriteIni(damaged);
    RunAddDialog([&](HWND dialog) {
        Type(dialog, kAddActionFirstEdit, QString::fromUtf8("抱"));
        ClickControl(dialog, kAddActionAdd);
    });
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].caption, u"Msg");
    EXPECT_EQ(m_boxes[0].text, u"表情配置文件被修改，已损坏!");
    EXPECT_EQ(m_boxes[0].type, MB_ICONERROR);
    EXPECT_EQ(m_picker->Count(), 18);

    const RECT cell = actpages::SlotRect(1, 17);
    MoveTo(Picker(), Centre(cell));
    ClickDelete();
    ASSERT_EQ(m_boxes.size(), 2u);
    EXPECT_EQ(m_boxes[1].caption, u"Msg");
    EXPECT_EQ(m_boxes[1].type, MB_ICONERROR);
    EXPECT_EQ(m_boxes[1].owner, Picker());
    EXPECT_EQ(ReadBytes(Ini()), damaged);
    EXPECT_EQ(m_picker->Count(), 18);

    // A count beyond the file's sections is damage too: a delete would walk sections that are not
    // there, an add would leave a gap.
    const std::string beyond = Catalogue(18, "emotion_num=2000000000");
    WriteIni(beyond);
    MoveTo(Picker(), POINT{2, 2});
    MoveTo(Picker(), Centre(cell));
    ClickDelete();
    RunAddDialog([&](HWND dialog) {
        Type(dialog, kAddActionFirstEdit, QString::fromUtf8("抱"));
        ClickControl(dialog, kAddActionAdd);
    });
    ASSERT_EQ(m_boxes.size(), 4u);
    EXPECT_EQ(m_boxes[2].caption, u"Msg");
    EXPECT_EQ(m_boxes[3].caption, u"Msg");
    EXPECT_EQ(ReadBytes(Ini()), beyond);
    EXPECT_EQ(m_picker->Count(), 18);
}

TEST_F(ActEmotionTest, HalvesStopAtTenCharactersAndTheHintGoesAfterTwoSeconds)
{
    WriteIni(Catalogue(16, "emotion_num=16"));
    OpenPicker();
    RunAddDialog([&](HWND dialog) {
        const HWND hint = GetDlgItem(dialog, kAddActionHint);
        ASSERT_NE(hint, nullptr);
        EXPECT_FALSE(IsWindowVisible(hint));
        // Both empty: the hint shows for 2 s of the clock, the dialog stays.
        ClickControl(dialog, kAddActionAdd);
        EXPECT_TRUE(IsWindowVisible(hint));
        m_clock.Advance(1999);
        plat::ui::PumpMessages();
        EXPECT_TRUE(IsWindowVisible(hint));
        m_clock.Advance(1);
        plat::ui::PumpMessages();
        EXPECT_FALSE(IsWindowVisible(hint));
        EXPECT_TRUE(IsWindowVisible(dialog));

        Type(dialog, kAddActionFirstEdit, QString::fromUtf8("一二三四五六七八九十十一"));
        Type(dialog, kAddActionSecondEdit, QString::fromUtf8("abcdefghijkl"));
        EXPECT_EQ(TextOf(GetDlgItem(dialog, kAddActionFirstEdit)), u"一二三四五六七八九十");
        EXPECT_EQ(TextOf(GetDlgItem(dialog, kAddActionSecondEdit)), u"abcdefghij");
        ClickControl(dialog, kAddActionAdd);
    });
    EXPECT_EQ(ReadBack(Ini()), ReaderLines(17, 16) + "17|default.gif|一二三四五六七八九十|abcdefghij\nother=\n");
}

TEST_F(ActEmotionTest, ClosingTheDialogChangesNothing)
{
    WriteIni(Catalogue(16, "emotion_num=16"));
    const std::string before = ReadBytes(Ini());
    OpenPicker();
    for (int id : {static_cast<int>(kAddActionCancel), static_cast<int>(kAddActionClose)}) {
        RunAddDialog([&](HWND dialog) {
            Type(dialog, kAddActionFirstEdit, QString::fromUtf8("抱"));
            ClickControl(dialog, id);
        });
        EXPECT_EQ(FindTopLevel(u"SKINDIALOG"), nullptr) << id;
        EXPECT_TRUE(IsWindowVisible(Picker())) << id;
    }
    EXPECT_EQ(ReadBytes(Ini()), before);
    EXPECT_EQ(m_picker->Count(), 16);
}

TEST_F(ActEmotionTest, TheDialogLosingTheFocusClosesItAndThePicker)
{
    WriteIni(Catalogue(16, "emotion_num=16"));
    const std::string before = ReadBytes(Ini());
    OpenPicker();
    RunAddDialog([&](HWND dialog) {
        Type(dialog, kAddActionFirstEdit, QString::fromUtf8("抱"));
        // Moving between its own controls keeps it.
        Type(dialog, kAddActionSecondEdit, QString::fromUtf8("抱"));
        EXPECT_TRUE(IsWindowVisible(dialog));
        // A click into another window takes the focus away.
        CWnd other;
        other.CreateEx(0, nullptr, u"other", WS_POPUP | WS_VISIBLE, 300, 300, 60, 40, nullptr, 0);
        ClickAt(other.GetSafeHwnd(), POINT{20, 20});
        other.DestroyWindow();
    });
    EXPECT_EQ(FindTopLevel(u"SKINDIALOG"), nullptr);
    plat::ui::PumpMessages();
    EXPECT_FALSE(IsWindowVisible(Picker()));
    EXPECT_EQ(ReadBytes(Ini()), before);
}

// The picker goes as soon as the member clicks outside it, also once its add dialog has run and
// whether or not he picked a cell meanwhile.
TEST_F(ActEmotionTest, AClickOutsideHidesThePickerAlsoAfterItsAddDialog)
{
    WriteIni(Catalogue(16, "emotion_num=16"));
    struct Case {
        const char* what;
        bool add;   // a new entry through the add dialog first
        bool pick;  // then a cell picked
    };
    const Case cases[] = {
        {"shown only", false, false},
        {"a cell picked", false, true},
        {"after adding", true, false},
        {"after adding and picking", true, true},
    };
    int added = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OpenPicker();
        ASSERT_TRUE(IsWindowVisible(Picker()));
        if (c.add) {
            const QString first = QString::fromUtf8("抱") + QString::number(++added);
            RunAddDialog([&](HWND dialog) {
                Type(dialog, kAddActionFirstEdit, first);
                Type(dialog, kAddActionSecondEdit, QString::fromUtf8("一下"));
                ClickControl(dialog, kAddActionAdd);
            });
            ASSERT_EQ(FindTopLevel(u"SKINDIALOG"), nullptr);
            ASSERT_TRUE(IsWindowVisible(Picker()));
        }
        if (c.pick) {
            const std::size_t picks = m_owner.picks.size();
            const POINT cell = Centre(actpages::SlotRect(m_picker->CurrentPage(), 0));
            MoveTo(Picker(), cell);
            ClickAt(Picker(), cell);
            ASSERT_EQ(m_owner.picks.size(), picks + 1);
            ASSERT_TRUE(IsWindowVisible(Picker()));
        }
        CWnd other;
        other.CreateEx(0, nullptr, u"other", WS_POPUP | WS_VISIBLE, 400, 400, 60, 40, nullptr, 0);
        ClickAt(other.GetSafeHwnd(), POINT{20, 20});
        plat::ui::PumpMessages();
        EXPECT_FALSE(IsWindowVisible(Picker()));
        other.DestroyWindow();
        m_picker.reset();
        plat::ui::PumpMessages();
    }
}

// The picker's first page as a member sees it (ORMA_ACT_SHOT names the PNG to write).
TEST_F(ActEmotionTest, FirstPageScreenshot)
{
    int status = -1;
    RunCommand("python3 '" + kSourceDir + "/tools/gen_act_emotions.py' --out '" + m_pack.Path().string() + "'", &status);
    ASSERT_EQ(status, 0);
    // Four own entries after the sixteen generated ones.
    for (int n = 17; n <= 20; ++n) {
        CAddAction add(nullptr);
        ASSERT_TRUE(add.Save(n % 2 ? u"偷偷看了看" : u"给", n % 2 ? u"的背影" : u"一个大大的拥抱"));
    }
    OpenPicker();
    MoveTo(Picker(), Centre(actpages::SlotRect(1, 17)));
    MoveTo(Picker(), Centre(actpages::SlotRect(1, 5)));
    MoveTo(Picker(), Centre(actpages::SlotRect(1, 17)));
    if (const char* shot = std::getenv("ORMA_ACT_SHOT")) {
        ASSERT_TRUE(plat::ui::SaveClientShot(Picker(), shot));
    }
    for (int slot = 0; slot < 20; ++slot) EXPECT_GT(InkIn(Picker(), actpages::SlotRect(1, slot)), 20) << slot;
    // The add dialog with its hint showing (ORMA_ADD_SHOT).
    RunAddDialog([&](HWND dialog) {
        ClickControl(dialog, kAddActionAdd);
        Type(dialog, kAddActionFirstEdit, QString::fromUtf8("偷偷看了看"));
        Type(dialog, kAddActionSecondEdit, QString::fromUtf8("的背影"));
        if (const char* shot = std::getenv("ORMA_ADD_SHOT")) {
            EXPECT_TRUE(plat::ui::SaveClientShot(dialog, shot));
        }
        ClickControl(dialog, kAddActionCancel);
    });
}

}  // namespace
