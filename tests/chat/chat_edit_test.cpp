// The rich chat edit on a real control: emoticon pictures become codes in the order of the text,
// the key and code texts agree, no undo key brings a picture back, the clipboard keys follow the
// block flags, pasted and dropped data enters as plain text only, and the pictures show their
// first frame. The GIF files are written by giflib (the independent encoder).
#include "chat/chat_edit_ctrl.h"
#include "chat/emotion_picture.h"
#include "gif_reference.h"
#include "platform/ui/menu.h"
#include "ui_test_util.h"

#include <QAbstractScrollArea>
#include <QClipboard>
#include <QDropEvent>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QMimeData>
#include <QTest>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }

namespace {

namespace fs = std::filesystem;

constexpr UINT kEditId = 1000;
constexpr int kPictureSize = 16;

// A picture of one colour; with `second`, a second frame of another colour follows.
std::string SolidGif(gifref::Rgb first, std::optional<gifref::Rgb> second = std::nullopt)
{
    gifref::GifSpec spec;
    spec.width = spec.height = kPictureSize;
    spec.globalMap = {first, second.value_or(first), {0, 0, 0}, {255, 255, 255}};
    gifref::FrameSpec frame;
    frame.width = frame.height = kPictureSize;
    frame.pixels.assign(kPictureSize * kPictureSize, 0);
    spec.frames.push_back(frame);
    if (second) {
        frame.pixels.assign(kPictureSize * kPictureSize, 1);
        frame.gce = gifref::Gce{0, 10, -1, -1};
        spec.frames.push_back(frame);
    }
    return gifref::EncodeWithGiflib(spec);
}

std::u16string U16(const std::string& s) { return std::u16string(s.begin(), s.end()); }

class ChatEditTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        dir_ = fs::temp_directory_path() / ("chat_edit_test_" + std::to_string(::getpid()));
        fs::create_directories(dir_);
        Write("red.gif", SolidGif({255, 0, 0}, gifref::Rgb{0, 0, 255}));
        Write("green.gif", SolidGif({0, 255, 0}));
        Write("yellow.gif", SolidGif({255, 255, 0}));
        Write("notgif.gif", "GIF? this is text");
    }
    static void TearDownTestSuite() { fs::remove_all(dir_); }
    static void Write(const std::string& name, const std::string& bytes)
    {
        std::ofstream(dir_ / name, std::ios::binary) << bytes;
    }
    static std::u16string PathOf(const std::string& name) { return U16((dir_ / name).string()); }

    void SetUp() override
    {
        parent_ = BeginWindowTest(40, 40, 420, 200);
        ASSERT_NE(parent_, nullptr);
    }
    void TearDown() override
    {
        edit_.reset();
        DestroyAndExpectNothingLeft(parent_);
    }
    // The control as the chat bar makes it, with a picture table in the catalogue's manner: sorted
    // by sort text, so a table index is not the entry's position.
    CChatEditCtrl& Make(BYTE rejectData = 0, CWnd* parent = nullptr)
    {
        edit_ = std::make_unique<CChatEditCtrl>(rejectData);
        const RECT r{10, 10, 400, 150};
        EXPECT_TRUE(edit_->Create(WS_CHILD | WS_VISIBLE | WS_VSCROLL | ES_WANTRETURN | ES_MULTILINE, r,
                                  parent ? parent : CWnd::FromHandle(parent_), kEditId));
        auto& table = edit_->PictureTable();
        table.push_back({PathOf("yellow.gif"), u"a", 2, 303});
        table.push_back({PathOf("red.gif"), u"b", 0, 101});
        table.push_back({PathOf("green.gif"), u"c", 1, 202});
        table.push_back({PathOf("missing.gif"), u"d", 3, 404});
        table.push_back({PathOf("notgif.gif"), u"e", 4, 505});
        SetFocus(edit_->GetSafeHwnd());
        return *edit_;
    }
    QWidget* Widget() const { return plat::ui::WidgetForWindow(edit_->GetSafeHwnd()); }
    void Type(const char* text) { QTest::keyClicks(Widget(), text); }
    std::u16string Text() const { return WindowTextOf(edit_->GetSafeHwnd()); }
    int Objects() const { return RichEditObjectCount(edit_->GetSafeHwnd()); }

    static inline fs::path dir_;
    HWND parent_ = nullptr;
    std::unique_ptr<CChatEditCtrl> edit_;
};

// ---- pictures and codes ------------------------------------------------------------------------

struct CodeCase {
    const char* name;
    std::vector<std::string> steps;  // "+N": InsertEmotion(N); anything else is typed
    int objects;                     // pictures in the control before the codes
    std::u16string before;           // WM_GETTEXT with the pictures in
    std::u16string after;            // and once they are codes
    int count;
};

TEST_F(ChatEditTest, PicturesBecomeCodesInTheOrderOfTheText)
{
    const std::vector<CodeCase> cases = {
        {"text and three pictures",
         {"ab", "+0", "c", "+2", "+1"},
         3,
         u"abc",
         u"ab{!2-101-77!}c{!2-303-77!}{!2-202-77!}",
         3},
        {"no pictures", {"hello"}, 0, u"hello", u"hello", 0},
        {"an index no entry holds", {"x", "+9", "+-1"}, 0, u"x", u"x", 0},
        {"a missing file and a file that is no picture", {"x", "+3", "+4"}, 0, u"x", u"x", 0},
        {"only pictures", {"+1", "+1"}, 2, u"", u"{!2-202-77!}{!2-202-77!}", 2},
    };
    for (const CodeCase& c : cases) {
        SCOPED_TRACE(c.name);
        CChatEditCtrl& edit = Make();
        for (const std::string& step : c.steps) {
            if (step[0] == '+')
                edit.InsertEmotion(std::stoi(step.substr(1)));
            else
                Type(step.c_str());
        }
        EXPECT_EQ(Objects(), c.objects);
        // The object mark never reaches the text a caller reads (and sends).
        EXPECT_EQ(Text(), c.before);
        EXPECT_EQ(RichEditHasObjects(&edit), c.objects > 0);
        EXPECT_EQ(edit.ReplaceEmotionsWithCodes(u"77"), c.count);
        EXPECT_EQ(Text(), c.after);
        EXPECT_EQ(Objects(), 0);
        EXPECT_FALSE(RichEditHasObjects(&edit));
        edit.DestroyWindow();
    }
}

TEST_F(ChatEditTest, KeyAndCodeTextsAgree)
{
    CChatEditCtrl& edit = Make();
    // Positions 1 and 2 of the table: the keys "{!1!}" and "{!2!}".
    Type("hi ");
    edit.InsertEmotion(0);
    Type(" and ");
    edit.InsertEmotion(2);
    edit.InsertEmotion(0);
    std::u16string keys, codes;
    EXPECT_EQ(edit.GetTextWithEmotionCodes(keys, codes, u"5"), 3);
    EXPECT_EQ(keys, u"hi {!1!} and {!0!}{!1!}");
    EXPECT_EQ(codes, u"hi {!2-101-5!} and {!2-303-5!}{!2-101-5!}");
    EXPECT_EQ(Text(), keys);
    EXPECT_EQ(Objects(), 0);
}

// A picture whose position no entry holds (the table emptied or shortened under it) is dropped
// from the text, never read past the table's end, and still counted.
TEST_F(ChatEditTest, APictureNoEntryHoldsIsRemovedAndCounted)
{
    CChatEditCtrl& edit = Make();
    Type("a");
    edit.InsertEmotion(0);  // position 1
    Type("b");
    edit.InsertEmotion(1);  // position 2
    edit.PictureTable().resize(2);
    EXPECT_EQ(edit.ReplaceEmotionsWithCodes(u"9"), 2);
    EXPECT_EQ(Text(), u"a{!2-101-9!}b");
    EXPECT_EQ(Objects(), 0);

    std::u16string keys, codes;
    edit.InsertEmotion(1);  // its entry is gone from the table: nothing
    EXPECT_EQ(Objects(), 0);
    HBITMAP bitmap = LoadPictureFirstFrame(PathOf("green.gif"));
    ASSERT_NE(bitmap, nullptr);
    edit.InsertPicture(bitmap, 40);
    DeleteObject(bitmap);
    EXPECT_EQ(Objects(), 1);
    EXPECT_EQ(edit.GetTextWithEmotionCodes(keys, codes, u"9"), 1);
    EXPECT_EQ(keys, u"a{!2-101-9!}b");
    EXPECT_EQ(codes, keys);
}

TEST_F(ChatEditTest, HasObjectsLeavesTheSelectionAsItWas)
{
    CChatEditCtrl& edit = Make();
    Type("abcdef");
    edit.SetSel(4, 4);
    edit.InsertEmotion(1);
    edit.SetSel(1, 3);
    EXPECT_TRUE(RichEditHasObjects(&edit));
    CHARRANGE r{};
    edit.SendMessage(EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&r));
    EXPECT_EQ(r.cpMin, 1);
    EXPECT_EQ(r.cpMax, 3);
    // The picture alone selected is one object; with text around it, text and an object.
    edit.SetSel(4, 5);
    EXPECT_EQ(edit.SendMessage(EM_SELECTIONTYPE), SEL_OBJECT);
    edit.SetSel(3, 6);
    EXPECT_EQ(edit.SendMessage(EM_SELECTIONTYPE), SEL_TEXT | SEL_MULTICHAR | SEL_OBJECT);
    edit.ClearAll();
    EXPECT_EQ(Text(), u"");
    EXPECT_FALSE(RichEditHasObjects(&edit));
}

// No undo key of the editor brings back a picture turned into its code, nor typed text.
TEST_F(ChatEditTest, NoUndoKeyEverActs)
{
    CChatEditCtrl& edit = Make();
    Type("ab");
    edit.InsertEmotion(0);
    ASSERT_EQ(edit.ReplaceEmotionsWithCodes(u"1"), 1);
    Type("c");
    const std::u16string text = Text();
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
    } undoKeys[] = {{Qt::Key_Z, Qt::ControlModifier},
                    {Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier},
                    {Qt::Key_Y, Qt::ControlModifier},
                    {Qt::Key_Backspace, Qt::AltModifier},
                    {Qt::Key_F12, Qt::ControlModifier}};
    for (const auto& k : undoKeys) {
        QTest::keyClick(Widget(), k.key, k.mods);
        EXPECT_EQ(Text(), text) << k.key << " " << k.mods;
        EXPECT_EQ(Objects(), 0);
    }
    // No history is kept at all, so no way to the editor's undo can bring anything back.
    EXPECT_FALSE(static_cast<QTextEdit*>(Widget())->document()->isUndoAvailable());
}

// ---- the clipboard -----------------------------------------------------------------------------

struct KeyCase {
    const char* name;
    Qt::Key key;
    Qt::KeyboardModifiers mods;
    bool copies;  // a copy key (else a paste key)
    bool cuts;
};

TEST_F(ChatEditTest, ClipboardKeysFollowTheBlockFlags)
{
    const KeyCase keys[] = {
        {"Ctrl+C", Qt::Key_C, Qt::ControlModifier, true, false},
        {"Ctrl+Insert", Qt::Key_Insert, Qt::ControlModifier, true, false},
        {"Ctrl+X", Qt::Key_X, Qt::ControlModifier, true, true},
        {"Shift+Delete", Qt::Key_Delete, Qt::ShiftModifier, true, true},
        {"Ctrl+V", Qt::Key_V, Qt::ControlModifier, false, false},
        {"Shift+Insert", Qt::Key_Insert, Qt::ShiftModifier, false, false},
    };
    QClipboard* clip = QGuiApplication::clipboard();
    for (const KeyCase& k : keys) {
        for (const bool blocked : {false, true}) {
            SCOPED_TRACE(std::string(k.name) + (blocked ? " blocked" : " allowed"));
            CChatEditCtrl& edit = Make();
            edit.SetBlockFlags(blocked && k.copies, blocked && !k.copies);
            Type("hello");
            edit.InsertEmotion(0);
            edit.SetSel(1, 6);  // "ello" and the picture
            clip->setText(QStringLiteral("board"));
            QTest::keyClick(Widget(), k.key, k.mods);
            if (k.copies) {
                // Copied text is the text alone: no object mark stands for the picture.
                EXPECT_EQ(clip->text(), blocked ? QStringLiteral("board") : QStringLiteral("ello"));
                EXPECT_EQ(Text(), k.cuts && !blocked ? u"h" : u"hello");
            } else {
                EXPECT_EQ(Text(), blocked ? u"hello" : u"hboard");
                EXPECT_EQ(Objects(), blocked ? 1 : 0);
            }
            edit.DestroyWindow();
        }
    }
}

struct OfferCase {
    const char* name;
    std::function<QMimeData*()> data;
    std::u16string entered;  // what enters an empty control ("" nothing)
};

QMimeData* Mime(const char* text, const char* html, bool image)
{
    auto* m = new QMimeData();
    if (text) m->setText(QString::fromUtf8(text));
    if (html) m->setHtml(QString::fromUtf8(html));
    if (image) {
        QImage picture(8, 8, QImage::Format_RGB32);
        picture.fill(Qt::red);
        m->setImageData(picture);
    }
    return m;
}

// Pasted (Ctrl+V, WM_PASTE) and dropped data: plain text only, never a picture, never markup;
// the reject-data flag refuses everything.
TEST_F(ChatEditTest, PastedAndDroppedDataEntersAsPlainTextOnly)
{
    const char* html = "<b>bold</b><img src=\"file:///etc/hostname\"><img src=\"http://127.0.0.1:1/x.png\">";
    const std::vector<OfferCase> offers = {
        {"text", [] { return Mime("plain <b>x</b>", nullptr, false); }, u"plain <b>x</b>"},
        {"html with its text", [&] { return Mime("bold", html, false); }, u"bold"},
        {"html alone", [&] { return Mime(nullptr, html, false); }, u"bold"},
        {"a picture", [] { return Mime(nullptr, nullptr, true); }, u""},
        {"a picture with text", [] { return Mime("caption", nullptr, true); }, u""},
    };
    enum Way { kCtrlV, kPasteMessage, kDrop };
    for (const OfferCase& o : offers) {
        for (const Way way : {kCtrlV, kPasteMessage, kDrop}) {
            for (const BYTE reject : {BYTE{0}, BYTE{1}}) {
                SCOPED_TRACE(std::string(o.name) + " way " + std::to_string(way) + " reject " + std::to_string(reject));
                CChatEditCtrl& edit = Make(reject);
                if (way == kDrop) {
                    std::unique_ptr<QMimeData> data(o.data());
                    QWidget* port = static_cast<QAbstractScrollArea*>(Widget())->viewport();
                    const QPointF at(20, 10);
                    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
                    QApplication::sendEvent(port, &enter);
                    QDragMoveEvent move(at.toPoint(), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
                    QApplication::sendEvent(port, &move);
                    QDropEvent drop(at, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
                    QApplication::sendEvent(port, &drop);
                } else {
                    QGuiApplication::clipboard()->setMimeData(o.data());
                    if (way == kCtrlV)
                        QTest::keyClick(Widget(), Qt::Key_V, Qt::ControlModifier);
                    else
                        edit.SendMessage(WM_PASTE);
                }
                EXPECT_EQ(Text(), reject ? u"" : o.entered);
                EXPECT_EQ(Objects(), 0);
                edit.DestroyWindow();
            }
        }
    }
}

// ---- the owner's menu ------------------------------------------------------------------------

// A right click shows the first submenu of the owner's menu, its command reaches the command
// window, and the menu goes with the control.
TEST_F(ChatEditTest, ARightClickShowsTheOwnersMenu)
{
    CChatEditCtrl& edit = Make();
    HMENU bar = CreatePopupMenu();
    HMENU items = CreatePopupMenu();
    AppendMenuW(items, MF_STRING, 1014, u"剪切");
    AppendMenuW(items, MF_STRING, 1015, u"复制");
    AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(items), u"11");
    edit.SetContextMenu(bar, parent_);
    const auto chooseSecond = [](HWND popup) {
        ASSERT_EQ(plat::ui::OpenMenuWindows().size(), 1u);
        QWidget* w = plat::ui::WidgetForWindow(popup);
        QTest::keyClick(w, Qt::Key_Down);
        QTest::keyClick(w, Qt::Key_Down);
        QTest::keyClick(w, Qt::Key_Return);
    };
    Log().clear();
    EXPECT_TRUE(testsupport::PressIntoMenu(
        [&] {
            QTest::mouseClick(static_cast<QAbstractScrollArea*>(Widget())->viewport(), Qt::RightButton, {},
                              QPoint(30, 10));
        },
        chooseSecond))
        << "the right click opened no menu";
    int commands = 0;
    for (const LoggedMsg& m : Log()) {
        if (m.hwnd == parent_ && m.msg == WM_COMMAND && m.lp == 0) {  // a menu's, not the edit's own
            ++commands;
            EXPECT_EQ(LOWORD(m.wp), 1015);
        }
    }
    EXPECT_EQ(commands, 1);
    edit.DestroyWindow();
    EXPECT_FALSE(IsMenu(bar));
    EXPECT_FALSE(IsMenu(items));
}

// ---- links ---------------------------------------------------------------------------------

// Clicking a link: the link is selected, and only an http or https address reaches the browser
// opener (a logging "xdg-open" first on PATH); "file:", "ftp:", "www." and paths never do.
TEST_F(ChatEditTest, OnlyWebLinksReachTheBrowser)
{
    const fs::path opened = dir_ / "opened.txt";
    const fs::path opener = dir_ / "xdg-open";
    std::ofstream(opener) << "#!/bin/sh\nprintf '%s\\n' \"$*\" >> '" << opened.string() << "'\n";
    fs::permissions(opener, fs::perms::owner_all);
    const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
    ::setenv("PATH", (dir_.string() + ":" + path).c_str(), 1);
    auto openedLines = [&] {
        std::ifstream in(opened);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };

    // The bar's parent is a framework window: it hands the link notification back to the control.
    CWnd host;
    ASSERT_TRUE(
        host.CreateEx(0, nullptr, u"host", WS_CHILD | WS_VISIBLE, RECT{0, 0, 420, 200}, CWnd::FromHandle(parent_), 1));
    CChatEditCtrl& edit = Make(0, &host);
    edit.SendMessage(EM_AUTOURLDETECT, 1);
    const QString text =
        QStringLiteral("a file:///bin/sh b ftp://h/x c www.x.cn d /usr/bin/xterm e HTTP://127.0.0.1:1/a?b=1 f");
    Type(text.toUtf8().constData());
    ASSERT_EQ(Text(), text.toStdU16String());

    auto* editor = static_cast<QTextEdit*>(Widget());
    // The middle of a character's box, where the control lays it out.
    auto clickOn = [&](const QString& word) {
        const int at = static_cast<int>(text.indexOf(word)) + 2;
        QTextCursor c(editor->document());
        c.setPosition(at);
        const QRect left = editor->cursorRect(c);
        c.setPosition(at + 1);
        const QRect right = editor->cursorRect(c);
        const QPoint point((left.left() + right.left()) / 2, left.center().y());
        QTest::mouseClick(editor->viewport(), Qt::LeftButton, {}, point);
        plat::ui::PumpMessages();
        CHARRANGE r{};
        edit.SendMessage(EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&r));
        return std::pair<int, int>{r.cpMin, r.cpMax};
    };
    auto rangeOf = [&](const QString& word) {
        const int at = static_cast<int>(text.indexOf(word));
        return std::pair<int, int>{at, at + static_cast<int>(word.size())};
    };
    for (const QString& link :
         {QStringLiteral("file:///bin/sh"), QStringLiteral("ftp://h/x"), QStringLiteral("www.x.cn")}) {
        EXPECT_EQ(clickOn(link), rangeOf(link)) << link.toStdString();
    }
    const auto plain = clickOn(QStringLiteral("/usr/bin/xterm"));
    EXPECT_EQ(plain.first, plain.second);  // no link: a caret
    const QString web = QStringLiteral("HTTP://127.0.0.1:1/a?b=1");
    EXPECT_EQ(clickOn(web), rangeOf(web));
    plat::ui::PumpUntil([&] { return !openedLines().empty(); }, 10000);
    EXPECT_EQ(openedLines(), "HTTP://127.0.0.1:1/a?b=1\n");
    ::setenv("PATH", path.c_str(), 1);
    edit.DestroyWindow();
    host.DestroyWindow();
}

// ---- what shows ------------------------------------------------------------------------------

// The first frame of a picture file, drawn at its size or scaled, against the frames giflib wrote;
// files that are missing, too large or no picture give nothing.
TEST_F(ChatEditTest, PictureFilesGiveTheirFirstFrame)
{
    for (const auto& [w, h] : std::vector<std::pair<int, int>>{{0, 0}, {32, 8}}) {
        HBITMAP bitmap = LoadPictureFirstFrame(PathOf("red.gif"), w, h);
        ASSERT_NE(bitmap, nullptr);
        HDC dc = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(dc, bitmap);
        const int cw = w ? w : kPictureSize, ch = h ? h : kPictureSize;
        EXPECT_EQ(GetPixel(dc, 0, 0), RGB(255, 0, 0));
        EXPECT_EQ(GetPixel(dc, cw - 1, ch - 1), RGB(255, 0, 0));
        EXPECT_EQ(GetPixel(dc, cw, ch), CLR_INVALID);
        SelectObject(dc, old);
        DeleteDC(dc);
        DeleteObject(bitmap);
    }
    Write("big.gif", SolidGif({1, 2, 3}) + std::string(kMaxPictureFileBytes, '\0'));
    for (const char* name : {"missing.gif", "notgif.gif", "big.gif"}) {
        EXPECT_EQ(LoadPictureFirstFrame(PathOf(name)), nullptr) << name;
    }
    EXPECT_EQ(LoadPictureFirstFrame(u""), nullptr);
}

// Text between two pictures, on the control's own pixels: both pictures show (the animated one
// with its first frame), the text between them.
TEST_F(ChatEditTest, TextBetweenTwoPicturesShows)
{
    CChatEditCtrl& edit = Make();
    edit.InsertEmotion(0);
    Type(" hello ");
    edit.InsertEmotion(1);
    plat::ui::PumpMessages();
    const QImage shot = Widget()->grab().toImage();
    if (const char* dir = std::getenv("ORMA_SHOT_DIR")) {
        // The control as the screen shows it (under Xvfb), and as it paints itself.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(Widget()->window()));
        Widget()->window()->repaint();
        plat::ui::PumpMessages();
        QGuiApplication::sync();
        const QPoint at = Widget()->mapToGlobal(QPoint(0, 0));
        QGuiApplication::primaryScreen()
            ->grabWindow(0, at.x(), at.y(), Widget()->width(), Widget()->height())
            .save(QString::fromUtf8(dir) + "/chat_edit_screen.png");
        shot.save(QString::fromUtf8(dir) + "/chat_edit_pictures.png");
    }
    // Where each colour stands, read from the pixels.
    auto columnsOf = [&](QColor c) {
        int first = -1, last = -1, count = 0;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                if (shot.pixelColor(x, y) == c) {
                    ++count;
                    first = first < 0 ? x : std::min(first, x);
                    last = std::max(last, x);
                }
        return std::tuple{first, last, count};
    };
    const auto [redFirst, redLast, red] = columnsOf(QColor(255, 0, 0));
    const auto [greenFirst, greenLast, green] = columnsOf(QColor(0, 255, 0));
    const auto [blueFirst, blueLast, blue] = columnsOf(QColor(0, 0, 255));
    EXPECT_EQ(red, kPictureSize * kPictureSize);
    EXPECT_EQ(green, kPictureSize * kPictureSize);
    EXPECT_EQ(blue, 0);  // the second frame never shows
    // Dark text pixels stand between the two pictures.
    int ink = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = redLast + 1; x < greenFirst; ++x) ink += qGray(shot.pixel(x, y)) < 128 ? 1 : 0;
    EXPECT_LT(redLast, greenFirst);
    EXPECT_GT(ink, 10);
    EXPECT_EQ(Text(), u" hello ");
}

}  // namespace
