// The reply editor as alice uses it: the frame runs it modally (from the chat input's own-reply
// item or its command), the test types, pastes, picks emoticons from the editor's box and clicks
// save with real input events, and reads her settings file with a reader of its own (the bytes
// as UTF-16LE, no ini code of the product), the box log and what the editor shows when it opens
// again.
#include "room_panes_fixture.h"
#include "room_dialog_input.h"

#include "chat_test_pack.h"
#include "chat_test_support.h"

#include "app/frame_messages.h"
#include "chat/chat_window.h"
#include "chat/wnd_chat_input.h"
#include "platform/base/random.h"
#include "platform/base/text.h"
#include "platform/ui/controls/edit.h"
#include "platform/ui/controls/richedit.h"
#include "platform/ui/screen_grab.h"
#include "platform/ui/ui_loop.h"
#include "platform/ui/window_internal.h"
#include "room/wnd_main_room.h"
#include "skinui/skinkit/skin_base_wnd.h"

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QInputMethodEvent>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

namespace {

using namespace roomtest;

constexpr int kSkin = 1216;
constexpr UINT kEdit = 329, kEmotion = 1217, kSave = 1218, kCancel = 1219;
constexpr char kSection[] = "AUTOCHAT-1001";
constexpr char kTooMuch[] = "CWndMessageBox\t您发送的文字或表情太多!\t";
constexpr char kEmpty[] = "CWndMessageBox\t请输入“自定义回复”内容。\t";
constexpr char kMarker[] = "*#$bo@&*";

// A click at the end of the edit's text, then the text as the member enters it: ASCII as key
// presses, other text as an input method commits it.
void Type(HWND dialog, const std::string& utf8)
{
    QWidget* w = Widget(dialog, kEdit);
    ASSERT_NE(w, nullptr);
    QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(w->width() - 4, w->height() - 4));
    QTest::keyClick(w, Qt::Key_End, Qt::ControlModifier);
    const QString text = QString::fromUtf8(utf8.c_str());
    for (const QChar ch : text) {
        if (ch.unicode() < 0x7F && ch.unicode() >= 0x20) {
            QTest::keyClick(w, ch.toLatin1());
        } else {
            QInputMethodEvent commit;
            commit.setCommitString(QString(ch));
            QCoreApplication::sendEvent(w, &commit);
        }
    }
    plat::ui::PumpMessages();
}

// The text put on the clipboard, then Ctrl+V in the edit.
void Paste(HWND dialog, const QString& text)
{
    QWidget* w = Widget(dialog, kEdit);
    ASSERT_NE(w, nullptr);
    QApplication::clipboard()->setText(text);
    QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(w->width() - 4, w->height() - 4));
    QTest::keyClick(w, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(w, Qt::Key_V, Qt::ControlModifier);
    plat::ui::PumpMessages();
}

// With ORMA_REPLY_SHOT naming a folder (and an X display), the whole screen saved there as
// <name>.png.
void ScreenShot(const std::string& name)
{
    const char* dir = std::getenv("ORMA_REPLY_SHOT");
    if (!dir || !*dir) return;
    // The windows painted and stacked (only for the picture: nothing is checked on it).
    plat::ui::PumpUntil([] { return false; }, 500);
    const RECT all{0, 0, 0, 0};
    int width = 0, height = 0;
    ASSERT_TRUE(plat::ui::GrabAreaSize(nullptr, all, width, height));
    std::vector<std::uint8_t> dib;
    ASSERT_TRUE(plat::ui::GrabScreenArea(nullptr, all, width, height, dib));
    ASSERT_GE(dib.size(), static_cast<std::size_t>(width) * height * 4);
    // Bottom-up rows of B, G, R, X bytes.
    const QImage image = QImage(dib.data(), width, height, width * 4, QImage::Format_RGB32).mirrored();
    EXPECT_TRUE(image.save(QString::fromUtf8(dir) + "/" + QString::fromStdString(name) + ".png"));
}

// Button 1217, then a click on cell `cell` of the first row of the box's page (6 pixels of
// margin, 30 a cell), as a member picks it.
void PickEmoticon(HWND dialog, int cell, const std::string& shot = "")
{
    Click(dialog, kEmotion);
    ASSERT_TRUE(plat::ui::PumpUntil([] { return ShownPopup("OVEmotionViewer") != nullptr; }, 5000));
    const HWND page = ShownPopup("OVEmotionViewer");
    if (!shot.empty()) ScreenShot(shot);
    QWidget* widget = plat::ui::WidgetForWindow(page);
    const QPoint at(6 + cell * 30 + 15, 6 + 15);
    for (const QPoint p : {QPoint(at.x() - 1, at.y()), at}) {
        QMouseEvent move(QEvent::MouseMove, QPointF(p), QPointF(widget->mapToGlobal(p)), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(widget, &move);
        plat::ui::PumpMessages();
    }
    QTest::mouseClick(widget, Qt::LeftButton, {}, at);
    EXPECT_TRUE(plat::ui::PumpUntil([page] { return !::IsWindowVisible(page); }, 5000));
}

// What the editor shows: its text and how many pictures it holds.
struct Shown {
    std::string text;
    int pictures = 0;
};
Shown EditorShows(HWND dialog)
{
    const HWND edit = ::GetDlgItem(dialog, static_cast<int>(kEdit));
    if (!edit) return {};
    char16_t text[2048] = {};
    ::GetWindowTextW(edit, text, 2048);
    return {plat::Utf16ToUtf8(text), RichEditObjectCount(edit)};
}

// Whether a window whose modal run is up is the reply editor.
bool IsEditor(HWND h)
{
    auto* w = dynamic_cast<SkinKit::CSkinBaseWnd*>(CWnd::FromHandle(h));
    return w && w->GetSkinWindowID() == kSkin;
}

// A save ends the run and takes the edit away; a refusal leaves both.
bool StillOpen(HWND dialog) { return ::IsWindow(dialog) && ::GetDlgItem(dialog, static_cast<int>(kEdit)) != nullptr; }

// The lines of one section of a UTF-16LE settings file, read from its bytes: the mark, then
// lines ended by CR, LF or both.
std::vector<std::string> SectionLines(const std::string& path, const std::string& section)
{
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.size() < 2 || bytes[0] != '\xFF' || bytes[1] != '\xFE') return {};
    std::u16string text;
    for (std::size_t i = 2; i + 1 < bytes.size(); i += 2)
        text.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                             static_cast<unsigned char>(bytes[i + 1]) << 8));
    std::vector<std::string> lines, out;
    std::u16string line;
    for (char16_t c : text) {
        if (c == u'\r' || c == u'\n') {
            if (!line.empty()) lines.push_back(QString::fromStdU16String(line).toStdString());
            line.clear();
        } else {
            line.push_back(c);
        }
    }
    if (!line.empty()) lines.push_back(QString::fromStdU16String(line).toStdString());
    bool inside = false;
    for (const std::string& l : lines) {
        if (!l.empty() && l.front() == '[') {
            inside = l == "[" + section + "]";
            continue;
        }
        if (inside) out.push_back(l);
    }
    return out;
}

// A settings file as the member may leave it, UTF-16LE with its mark.
void WriteSettings(const std::string& path, const std::u16string& text)
{
    std::ofstream out(path, std::ios::binary);
    out.write("\xFF\xFE", 2);
    out.write(reinterpret_cast<const char*>(text.data()), static_cast<std::streamsize>(text.size() * 2));
}

std::vector<std::string> AllMatches(const std::string& text, const std::string& pattern)
{
    std::vector<std::string> out;
    const std::regex re(pattern);
    for (auto it = std::sregex_iterator(text.begin(), text.end(), re); it != std::sregex_iterator(); ++it)
        out.push_back((*it)[1].str());
    return out;
}

// A seed after which the process-wide generator's next number is `value`.
std::uint32_t SeedGiving(int value)
{
    for (std::uint32_t seed = 1;; ++seed)
        if (plat::MsvcRand(seed).Next() == value) return seed;
}

class ReplyEditorTest : public RoomPanesTest {
protected:
    void SetUp() override
    {
        RoomPanesTest::SetUp();
        ASSERT_TRUE(m_folder.Load());
        // The settings file as start-up leaves it: UTF-16LE, only its mark.
        WriteSettings(m_folder.IniFile(), u"");
    }
    void TearDown() override
    {
        RoomPanesTest::TearDown();
        m_folder.Unload();
    }
    void EnterRoom(std::vector<std::string> overrides = {})
    {
        Start(overrides);
        Enter();
        ASSERT_TRUE(Entered()) << m_server->Log();
        ASSERT_TRUE(Wait([&] { return chattest::PaneReady(Pane(2)); }, 30000));
    }
    CWndChatInput* Bar() { return Chat() ? Chat()->GetChatInput() : nullptr; }

    // `start` brings the editor up; `inside` acts on it while its run is up, which is then
    // cancelled unless a save ended it. Whether it ran.
    bool Run(const std::function<void()>& start, const std::function<void(HWND)>& inside)
    {
        bool ran = false;
        const int watch = plat::ui::WhenModal(IsEditor, [&](HWND h) {
            ran = true;
            inside(h);
            if (plat::ui::IsWindowModal(h) && StillOpen(h)) Click(h, kCancel);
        });
        start();
        plat::ui::CancelWhenModal(watch);
        return ran;
    }
    // The frame's command, as the chat input sends it for the own-reply item.
    bool RunReply(const std::function<void(HWND)>& inside)
    {
        return Run([&] { Command(WM_CHAT_WINDOW_CMD, 0, 0); }, inside);
    }
    // Save, with the generator seeded so the reply's message number is `number` (-1: unseeded).
    void Save(HWND dialog, int number = -1)
    {
        if (number >= 0) plat::SRand(SeedGiving(number));
        Click(dialog, kSave);
    }

    std::vector<std::string> Stored() const { return SectionLines(m_folder.IniFile(), kSection); }
    std::string Key(const std::string& key) const
    {
        for (const std::string& line : Stored())
            if (line.rfind(key + "=", 0) == 0) return line.substr(key.size() + 1);
        return "";
    }
    std::size_t Boxes(const std::string& start) const
    {
        std::size_t n = 0;
        for (const std::string& line : BoxLines()) n += line.rfind(start, 0) == 0 ? 1 : 0;
        return n;
    }
    // The ids of a stored reply's emoticons: from the full codes of "Content" (each with the
    // placeholder for its number) and from the short codes of "IndexData".
    std::vector<std::string> ContentIds() const { return AllMatches(Key("Content"), R"(\{!2-(\d+)-\*#\$bo@&\*!\})"); }
    std::vector<std::string> IndexIds() const { return AllMatches(Key("IndexData"), R"(\{!(\d+)!\})"); }

    chattest::ProgramFolder m_folder;
};

// Typed text with blanks and a digit that is also the message number, and two emoticons: both
// forms one line without blanks, the number replaced only inside the codes; opened again the
// editor shows the text and both pictures, and saving that again stores the same short form.
TEST_F(ReplyEditorTest, TheReplyIsStoredInBothFormsAndComesBackWithItsPictures)
{
    EnterRoom();
    ASSERT_TRUE(RunReply([&](HWND h) {
        Type(h, "call 5 now ");
        PickEmoticon(h, 1);
        Type(h, "好的");
        PickEmoticon(h, 2, "reply-box-open");
        ScreenShot("reply-editor");
        Save(h, 5);
        EXPECT_FALSE(StillOpen(h));
    }));
    const std::vector<std::string> stored = Stored();
    ASSERT_EQ(stored.size(), 2u) << m_folder.IniFile();
    const std::vector<std::string> ids = IndexIds();
    ASSERT_EQ(ids.size(), 2u) << Key("IndexData");
    EXPECT_NE(ids[0], ids[1]);
    EXPECT_EQ(stored[0],
              "Content=call5now{!2-" + ids[0] + "-" + kMarker + "!}好的{!2-" + ids[1] + "-" + kMarker + "!}");
    EXPECT_EQ(stored[1], "IndexData=call5now{!" + ids[0] + "!}好的{!" + ids[1] + "!}");
    EXPECT_EQ(ContentIds(), ids);
    EXPECT_EQ(BoxLines().size(), 0u);

    const std::string index = Key("IndexData");
    ASSERT_TRUE(RunReply([&](HWND h) {
        const Shown shown = EditorShows(h);
        EXPECT_EQ(shown.text, "call5now好的");
        EXPECT_EQ(shown.pictures, 2);
        Save(h);
    }));
    EXPECT_EQ(Key("IndexData"), index);
    EXPECT_EQ(ContentIds(), ids);
}

// Command 0 ends the run as cancel does, with nothing stored; a control's notice that carries id 0
// (a code other than a click's) does not. The run is the frame's, with no cancel after it: should
// command 0 leave it running, a bound of real time ends it with cancel and the case fails.
TEST_F(ReplyEditorTest, CommandZeroEndsTheRunWithNothingStoredButAControlsNoticeDoesNot)
{
    EnterRoom();
    bool sent = false;
    bool cancelled = false;
    HWND dialog = nullptr;
    QTimer bound;
    bound.setSingleShot(true);
    QObject::connect(&bound, &QTimer::timeout, [&] {
        if (!plat::ui::IsWindowModal(dialog)) return;
        cancelled = true;
        Click(dialog, kCancel);
    });
    const int watch = plat::ui::WhenModal(IsEditor, [&](HWND h) {
        Type(h, "brb");
        ::SendMessageW(h, WM_COMMAND, MAKEWPARAM(0, EN_CHANGE), 0);
        EXPECT_TRUE(StillOpen(h));
        ::SendMessageW(h, WM_COMMAND, 0, 0);
        sent = true;
        dialog = h;
        bound.start(10000);
    });
    Command(WM_CHAT_WINDOW_CMD, 0, 0);
    plat::ui::CancelWhenModal(watch);
    EXPECT_TRUE(sent);
    EXPECT_FALSE(cancelled) << "command 0 left the run going";
    EXPECT_TRUE(Stored().empty()) << Key("Content");
    EXPECT_EQ(BoxLines().size(), 0u);
}

// A pasted text's line breaks, CRs and LFs alone or in pairs: none of them reaches the file,
// where it would end the line and cut the reply.
TEST_F(ReplyEditorTest, EveryLineBreakOfAPastedTextIsRemoved)
{
    EnterRoom();
    ASSERT_TRUE(RunReply([&](HWND h) {
        Paste(h, QStringLiteral("one\ntwo\rthree\r\nfour\n\rfive"));
        Save(h);
        EXPECT_FALSE(StillOpen(h));
    }));
    const std::vector<std::string> stored = Stored();
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[0], "Content=onetwothreefourfive");
    EXPECT_EQ(stored[1], "IndexData=onetwothreefourfive");
}

// The limits: more than five emoticons or a weighted length above 450 empty the editor with the
// box, keep it open and store nothing; five emoticons and 450 units are saved.
TEST_F(ReplyEditorTest, TooManyEmoticonsOrTooLongATextAreRefusedAndTheEditorEmptied)
{
    EnterRoom();
    struct Row {
        const char* what;
        int emoticons;
        std::string text;
        bool saved;
    };
    const Row rows[] = {
        {"six emoticons", 6, "", false},
        {"451 units", 0, std::string(451, 'a'), false},
        {"five emoticons", 5, "", true},
        {"450 units", 0, std::string(450, 'b'), true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const std::vector<std::string> before = Stored();
        const std::size_t tooMuch = Boxes(kTooMuch), all = BoxLines().size();
        ASSERT_TRUE(RunReply([&](HWND h) {
            // What an earlier save left is shown first: start from an empty edit.
            if (const HWND edit = ::GetDlgItem(h, static_cast<int>(kEdit))) {
                QWidget* w = plat::ui::WidgetForWindow(edit);
                QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
                QTest::keyClick(w, Qt::Key_A, Qt::ControlModifier);
                QTest::keyClick(w, Qt::Key_Delete);
            }
            if (!row.text.empty()) Paste(h, QString::fromStdString(row.text));
            for (int i = 0; i < row.emoticons; ++i) PickEmoticon(h, i);
            Save(h);
            EXPECT_EQ(StillOpen(h), !row.saved);
            if (!row.saved) {
                const Shown shown = EditorShows(h);
                EXPECT_EQ(shown.text, "");
                EXPECT_EQ(shown.pictures, 0);
            }
        }));
        if (row.saved) {
            // Emoticons alone also get the empty-text box; nothing else shows one.
            EXPECT_EQ(Boxes(kTooMuch), tooMuch);
            EXPECT_EQ(BoxLines().size(), all + (row.text.empty() ? 1 : 0));
            EXPECT_EQ(ContentIds().size(), static_cast<std::size_t>(row.emoticons));
            EXPECT_EQ(IndexIds().size(), static_cast<std::size_t>(row.emoticons));
            if (!row.text.empty()) {
                EXPECT_EQ(Key("Content"), row.text);
            }
        } else {
            EXPECT_EQ(Stored(), before);
            EXPECT_EQ(Boxes(kTooMuch), tooMuch + 1);
            EXPECT_EQ(BoxLines().size(), all + 1);
        }
    }
}

// Emoticons without text: the empty-text box once, then the reply is saved. An empty editor
// shows the same box and keeps the run going.
TEST_F(ReplyEditorTest, EmoticonsAloneShowTheEmptyTextBoxOnceAndAreSaved)
{
    EnterRoom();
    ASSERT_TRUE(RunReply([&](HWND h) {
        Save(h);
        EXPECT_TRUE(StillOpen(h));
    }));
    EXPECT_EQ(Boxes(kEmpty), 1u);
    EXPECT_EQ(BoxLines().size(), 1u);
    EXPECT_TRUE(Stored().empty());

    ASSERT_TRUE(RunReply([&](HWND h) {
        PickEmoticon(h, 0);
        PickEmoticon(h, 3);
        Save(h);
        EXPECT_FALSE(StillOpen(h));
    }));
    EXPECT_EQ(Boxes(kEmpty), 2u);
    EXPECT_EQ(BoxLines().size(), 2u);
    const std::vector<std::string> ids = IndexIds();
    ASSERT_EQ(ids.size(), 2u);
    EXPECT_EQ(Key("IndexData"), "{!" + ids[0] + "!}{!" + ids[1] + "!}");
    EXPECT_EQ(ContentIds(), ids);
}

// A file the member edited by hand: codes cut short stay text, ids the catalogue lacks (too
// long for an id, or simply unknown) are left out, a known one comes back as its picture, and
// no more than 519 units are read.
TEST_F(ReplyEditorTest, AnEditedFileGivesWhatItCanAndNothingElse)
{
    EnterRoom();
    // The id of a real emoticon, through a save.
    ASSERT_TRUE(RunReply([&](HWND h) {
        PickEmoticon(h, 0);
        Type(h, "x");
        Save(h);
    }));
    ASSERT_EQ(IndexIds().size(), 1u);
    const std::string id = IndexIds()[0];
    struct Row {
        const char* what;
        std::string stored;
        std::string text;
        int pictures;
    };
    const std::string long515 = std::string(515, 'c');
    const Row rows[] = {
        {"known, unknown and overlong ids, a code cut short",
         "ab{!" + id + "!}{!99999999999999999999!}{!2147483647!}{!77777!}{!-3!}cd{!" + id, "ab{!-3!}cd{!" + id, 1},
        {"a code without its closing", "{!" + id + "{!" + id + "!}z", "{!" + id + "z", 1},
        // Its closing lies past the 519th unit.
        {"a code past the units read", long515 + "{!" + id + "!}", (long515 + "{!" + id + "!}").substr(0, 519), 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        WriteSettings(m_folder.IniFile(),
                      u"[AUTOCHAT-1001]\r\nContent=x\r\nIndexData=" + plat::Utf8ToUtf16(row.stored) + u"\r\n");
        ASSERT_TRUE(RunReply([&](HWND h) {
            const Shown shown = EditorShows(h);
            EXPECT_EQ(shown.text, row.text.substr(0, 519));
            EXPECT_EQ(shown.pictures, row.pictures);
        }));
    }
}

// The member's way in: the chat input's own-reply item ("自定义回复") has the frame run the
// editor; after a save the chat input sends the reply just stored.
TEST_F(ReplyEditorTest, TheChatInputsOwnReplyItemRunsTheEditorAndTakesTheNewReply)
{
    // Level 4 may use automatic replies.
    EnterRoom({"account alice/level=4"});
    CWndChatInput* bar = Bar();
    ASSERT_NE(bar, nullptr);
    tagMENUITEM item;
    ASSERT_TRUE(bar->AutoReplyMenu().GetItemInfo(CWndChatInput::kReplyCustom, item));
    EXPECT_EQ(plat::Utf16ToUtf8(item.text), "自定义回复");
    const bool ran = Run(
        [&] {
            chattest::WhenMenuOpens choose([] {
                QWidget* w = plat::ui::WidgetForWindow(plat::ui::OpenMenuWindows().front());
                // The sixth item of the menu.
                for (int i = 0; i < 6; ++i) QTest::keyClick(w, Qt::Key_Down);
                QTest::keyClick(w, Qt::Key_Return);
            });
            QWidget* button =
                plat::ui::WidgetForWindow(::GetDlgItem(bar->GetSafeHwnd(), CWndChatInput::kAutoReplyButton));
            ASSERT_NE(button, nullptr);
            QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
            plat::ui::PumpMessages();
            EXPECT_TRUE(choose.Ran());
        },
        [&](HWND h) {
            Type(h, "brb");
            PickEmoticon(h, 0);
            Save(h);
        });
    ASSERT_TRUE(ran);
    ASSERT_EQ(ContentIds().size(), 1u);
    EXPECT_TRUE(bar->IsCustomReply());
    ASSERT_NE(bar->GetReplyText(), nullptr);
    EXPECT_EQ(plat::Utf16ToUtf8(*bar->GetReplyText()), Key("Content"));
    EXPECT_EQ(Key("Content").rfind("brb{!2-", 0), 0u) << Key("Content");
}

}  // namespace
