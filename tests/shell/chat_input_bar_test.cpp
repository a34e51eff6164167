// The chat input bar in the real room window, against the fake servers (a separate process) and
// the chat test pack: typed lines as the room server receives them byte for byte, the refusals
// (their exact line in the private pane, whether the edit was emptied, nothing at the server),
// the menus and the room font. The frame's answers that come with its room logic (the coin
// sound, the phrase list, the custom reply) are given through the recording frame.
#include "room_test_fixture.h"

#include "chat_test_pack.h"
#include "chat_test_support.h"
#include "chat_view_probe.h"

#include "chat/chat_edit_ctrl.h"
#include "chat/chat_input_text.h"
#include "chat/chat_send_rules.h"
#include "chat/chat_window.h"
#include "chat/wnd_chat_input.h"
#include "platform/base/ini.h"
#include "platform/base/random.h"
#include "platform/gdi/gdi_objects.h"
#include "platform/ui/choose_font.h"
#include "platform/ui/framework_controls.h"
#include "platform/ui/menu.h"
#include "room/wnd_main_room.h"
#include "session/client_room_manager.h"
#include "session/room_object.h"
#include "session/user_object.h"

#include <QCoreApplication>
#include <QInputMethodEvent>
#include <QTest>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }

using namespace roomtest;

constexpr std::uint32_t kBob = 1002;
// The room font the pack's block starts with, as the wire carries it.
constexpr char kDefaultFontHeader[] = "{宋体,200,0,-402653169,0}";

// A 0x102E body as the room server logged it: the words and the text field.
struct ChatBody {
    std::uint32_t room = 0, type = 0, sender = 0, receiver = 0, zero = 0, number = 0;
    std::string text;      // up to the first zero of the field
    bool fieldZeroPadded;  // every byte after the text up to 1416 is 0
};

std::uint32_t WordAt(const std::string& s, std::size_t at)
{
    std::uint32_t w = 0;
    for (int i = 3; i >= 0; --i) w = (w << 8) | static_cast<unsigned char>(s[at + static_cast<std::size_t>(i)]);
    return w;
}

ChatBody Parse(const std::string& body)
{
    ChatBody b{};
    if (body.size() != 1424) return b;
    b.room = WordAt(body, 0);
    b.type = WordAt(body, 4);
    b.sender = WordAt(body, 8);
    b.receiver = WordAt(body, 12);
    const std::string field = body.substr(16, 1400);
    b.text = field.substr(0, field.find('\0'));
    b.fieldZeroPadded = field.find_first_not_of('\0', b.text.size()) == std::string::npos;
    b.zero = WordAt(body, 1416);
    b.number = WordAt(body, 1420);
    return b;
}

std::string Utf8(const std::u16string& s) { return plat::Utf16ToUtf8(s); }

class ChatBarTest : public RoomEntryTest {
public:  // the row tables' actions use the helpers
    void SetUp() override
    {
        RoomEntryTest::SetUp();
        ASSERT_TRUE(m_folder.Load());
        // Each test's clock starts anew: no line of an earlier test counts for the flood rule.
        chatsend::ForgetLastAccepted();
        // The room font as the login reads it (nothing saved yet: the defaults).
        chatinput::ReadRoomFont(plat::Utf8ToUtf16(m_folder.IniFile()), g_clientSettings.roomFont);
    }
    void TearDown() override
    {
        plat::ui::SetChooseFontHook({});
        RoomEntryTest::TearDown();
        m_folder.Unload();
    }

    // Enters room 3001; `level` (when not 0) is the own level the room window is made with.
    void EnterTheRoom(int level = 0)
    {
        Start(level ? std::vector<std::string>{"account alice/level=" + std::to_string(level)}
                    : std::vector<std::string>{});
        Enter();
        ASSERT_TRUE(Entered()) << m_server->Log();
        ASSERT_NE(Bar(), nullptr);
        ASSERT_TRUE(chattest::WaitIdle(*Chat()->GetPrivatePane()));
        // Bob is in the room for the lines to him.
        CRefPtr<CUserObject> bob(new CUserObject(kBob));
        bob->nickname = u"Bob";
        bob->level = 2;
        ASSERT_EQ(Room()->AddUser(0, bob), 0);
        // Public chat allowed unless a row says otherwise.
        Room()->flags = 0x2000;
    }

    CWndMainRoom* RoomWindow() { return Inside(*m_frame).RoomWindow(); }
    CWndChatWindow* Chat() { return RoomWindow() ? RoomWindow()->ChatWindow() : nullptr; }
    CWndChatInput* Bar() { return Chat() ? Chat()->GetChatInput() : nullptr; }
    CUserObject* Own() { return CClientApplication::GetInstance()->OwnUser(); }
    CClientRoomObject* Room() { return CClientApplication::GetInstance()->RoomManager()->Room(); }
    QWidget* EditWidget() { return plat::ui::WidgetForWindow(Bar()->Edit()->GetSafeHwnd()); }
    std::u16string EditText() { return Bar()->Edit()->GetWindowText(); }

    // Keys into the edit control, as the member types them: ASCII as key presses, other text as
    // an input method commits it.
    void Type(const std::u16string& text)
    {
        QWidget* edit = EditWidget();
        ASSERT_NE(edit, nullptr);
        ::SetFocus(Bar()->Edit()->GetSafeHwnd());
        std::size_t i = 0;
        while (i < text.size()) {
            std::size_t j = i;
            const bool ascii = text[i] < 0x80;
            while (j < text.size() && (text[j] < 0x80) == ascii) ++j;
            const QString run = QString::fromStdU16String(text.substr(i, j - i));
            if (ascii) {
                QTest::keyClicks(edit, run);
            } else {
                QInputMethodEvent commit;
                commit.setCommitString(run);
                QCoreApplication::sendEvent(edit, &commit);
            }
            i = j;
        }
        plat::ui::PumpMessages();
    }
    void Click(UINT id)
    {
        QWidget* w = plat::ui::WidgetForWindow(::GetDlgItem(Bar()->GetSafeHwnd(), static_cast<int>(id)));
        ASSERT_NE(w, nullptr) << id;
        QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
        plat::ui::PumpMessages();
    }
    // Opens the menu of `button` and chooses `item` in it: its position among the shown items in
    // the menu's order.
    void ChooseFromMenu(UINT button, HMENU menu, UINT item)
    {
        static const std::vector<UINT> orders[] = {
            {1001, 1002, 1004, 1005, 1006, 1007, 1008, 1009, 2000, 2001, 2002, 2003},
            {1011, 1012, 1013},
            {2011, 2012},
            {2005, 2006, 2007, 2008, 2009, 2010},
        };
        int position = -1;
        for (const auto& order : orders)
            for (std::size_t i = 0; i < order.size(); ++i)
                if (order[i] == item) position = static_cast<int>(i);
        ASSERT_GE(position, 0) << item;
        ASSERT_NE(GetMenuState(menu, item, MF_BYCOMMAND), static_cast<UINT>(-1)) << item;
        chattest::WhenMenuOpens act([&] {
            QWidget* w = plat::ui::WidgetForWindow(plat::ui::OpenMenuWindows().front());
            for (int i = 0; i <= position; ++i) QTest::keyClick(w, Qt::Key_Down);
            QTest::keyClick(w, Qt::Key_Return);
        });
        Click(button);
        plat::ui::PumpMessages();
        ASSERT_TRUE(act.Ran()) << item;
    }
    bool Ticked(HMENU menu, UINT item) { return (GetMenuState(menu, item, MF_BYCOMMAND) & MF_CHECKED) != 0; }

    std::string PrivateText() { return chattest::PaneBody(*Chat()->GetPrivatePane()).text; }
    std::string PublicText() { return chattest::PaneBody(*Chat()->GetPublicPane()).text; }
    void ResetPrivate() { ASSERT_TRUE(chattest::ResetPane(*Chat()->GetPrivatePane())); }
    // Lines the flood rule would refuse are kept apart by the manual clock.
    void LetFloodPass() { m_clock.Advance(5000); }
    std::vector<ChatBody> Sent()
    {
        std::vector<ChatBody> out;
        for (const std::string& b : Bodies(0x102E)) out.push_back(Parse(b));
        return out;
    }
    // A plain line to everyone as level 4; the server receives it after anything sent before.
    void SendMarker(const std::size_t before)
    {
        const int level = Own()->level;
        Own()->level = 4;
        Chat()->SetChatTarget(kBob, u"Bob");
        LetFloodPass();
        Type(u"marker");
        Click(CWndChatInput::kSendButton);
        Own()->level = level;
        ASSERT_TRUE(WaitBodies(0x102E, before + 1)) << m_server->Log();
        plat::ui::PumpUntil([] { return false; }, 200);
        const std::vector<ChatBody> sent = Sent();
        ASSERT_EQ(sent.size(), before + 1);
        EXPECT_NE(sent.back().text.find("marker"), std::string::npos);
    }
    // Gives the edit's picture table one entry per picture (the emoticon box fills it so).
    void GivePictures(int count)
    {
        std::vector<EmotionPictureEntry>& table = Bar()->Edit()->PictureTable();
        table.clear();
        for (int i = 0; i < count; ++i)
            table.push_back(
                {plat::Utf8ToUtf16(chattest::kRunDir + "/skins/ui/ActEmotions/" + std::to_string(i + 1) + ".gif"),
                 u"p" + plat::Utf8ToUtf16(std::to_string(i)), i, 11 + i});
    }
    void InsertPictures(int count)
    {
        for (int i = 0; i < count; ++i) Bar()->Edit()->InsertEmotion(i % 6);
        plat::ui::PumpMessages();
    }

    chattest::ProgramFolder m_folder;
};

// ---- lines as the server receives them ---------------------------------------------------------------

TEST_F(ChatBarTest, TypedLinesReachTheServerByteForByte)
{
    EnterTheRoom();
    struct Row {
        const char* what;
        int level;
        std::uint32_t target;  // 0 everyone
        bool whisper;          // the private box ticked
        std::u16string typed;
        std::uint32_t type;   // 1 public, 2 private
        std::string wire;     // the text field
        const char* ownLine;  // what the member's own pane shows of it
    };
    const Row rows[] = {
        {"markup characters, as level 2 (no room font)", 2, 0, false, u"a & < > \" ' b", 1,
         "a &amp; &lt; &gt; &quot; ' b", "a & < > \" ' b"},
        {"a whisper to bob in the room font", 4, kBob, true, u"悄悄话", 2, std::string(kDefaultFontHeader) + "悄悄话",
         "悄悄话"},
        {"to everyone with the private box ticked: public", 4, 0, true, u"大家好", 1,
         std::string(kDefaultFontHeader) + "大家好", "大家好"},
        {"a level-1000 member's 20 characters: 15 go, in the room font", 1000, 0, false,
         u"一二三四五六七八九十abcdefghij", 1, std::string(kDefaultFontHeader) + "一二三四五六七八九十abcde",
         "一二三四五六七八九十abcde"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Own()->level = row.level;
        auto* box = dynamic_cast<CButton*>(Bar()->GetDlgItem(CWndChatInput::kPrivateCheck));
        ASSERT_NE(box, nullptr);
        if ((box->GetCheck() == BST_CHECKED) != row.whisper) Click(CWndChatInput::kPrivateCheck);
        if (row.target)
            Chat()->SetChatTarget(static_cast<std::int32_t>(row.target), u"Bob");
        else
            Bar()->ResetChatTargets();
        ResetPrivate();
        LetFloodPass();
        const std::size_t before = Bodies(0x102E).size();
        plat::SRand(4242);
        const std::uint32_t number = static_cast<std::uint32_t>(plat::Rand());
        plat::SRand(4242);
        Type(row.typed);
        EXPECT_EQ(EditText(), row.typed);
        Click(CWndChatInput::kSendButton);
        ASSERT_TRUE(WaitBodies(0x102E, before + 1)) << Utf8(EditText()) << "\n" << PrivateText();
        const ChatBody b = Sent().back();
        EXPECT_EQ(b.room, kRoom);
        EXPECT_EQ(b.type, row.type);
        EXPECT_EQ(b.sender, kOwnId);
        EXPECT_EQ(b.receiver, row.target);
        EXPECT_EQ(b.text, row.wire);
        EXPECT_TRUE(b.fieldZeroPadded);
        EXPECT_EQ(b.zero, 0u);
        EXPECT_EQ(b.number, number);
        EXPECT_TRUE(EditText().empty());
        EXPECT_TRUE(Wait([&] { return PrivateText().find(row.ownLine) != std::string::npos; })) << PrivateText();
    }
}

// The levels that send short lines start without the private box; the others with it, and with
// the auto-scroll box.
TEST_F(ChatBarTest, TheShortLevelsStartWithoutTheWhisperBox)
{
    EnterTheRoom(2000);
    auto checked = [&](UINT id) { return Bar()->GetDlgItem(id)->SendMessage(BM_GETCHECK) == BST_CHECKED; };
    EXPECT_FALSE(checked(CWndChatInput::kPrivateCheck));
    EXPECT_TRUE(checked(CWndChatInput::kAutoScrollCheck));
    EXPECT_TRUE(Bar()->IsAutoScrollChecked());
}

TEST_F(ChatBarTest, OtherLevelsStartWithTheWhisperBox)
{
    EnterTheRoom(4);
    EXPECT_EQ(Bar()->GetDlgItem(CWndChatInput::kPrivateCheck)->SendMessage(BM_GETCHECK), BST_CHECKED);
    // The target list starts with "所有人".
    auto* targets = dynamic_cast<CComboBox*>(Bar()->GetDlgItem(CWndChatInput::kTargetCombo));
    ASSERT_NE(targets, nullptr);
    ASSERT_EQ(targets->GetCount(), 1);
    std::u16string text;
    targets->GetLBText(0, text);
    EXPECT_EQ(text, u"所有人");
    EXPECT_EQ(targets->GetItemData(0), 0u);
    // More than ten members: the list starts again.
    for (int id = 2001; id <= 2010; ++id) Chat()->SetChatTarget(id, u"");
    EXPECT_EQ(targets->GetCount(), 11);
    Chat()->SetChatTarget(3000, u"");
    EXPECT_EQ(targets->GetCount(), 2);
    targets->GetLBText(targets->GetCurSel(), text);
    EXPECT_EQ(text, u"3000");
}

// Enter in the edit control sends the line and never breaks it; Escape does nothing.
TEST_F(ChatBarTest, EnterSendsAndEscapeIsSwallowed)
{
    EnterTheRoom();
    Own()->level = 2;
    Chat()->SetChatTarget(kBob, u"Bob");
    LetFloodPass();
    const std::size_t before = Bodies(0x102E).size();
    Type(u"first");
    QTest::keyClick(EditWidget(), Qt::Key_Escape);
    EXPECT_EQ(EditText(), u"first");
    QTest::keyClick(EditWidget(), Qt::Key_Return);
    plat::ui::PumpMessages();
    ASSERT_TRUE(WaitBodies(0x102E, before + 1)) << m_server->Log();
    EXPECT_EQ(Sent().back().text, "first");
    EXPECT_TRUE(EditText().empty());
}

// A code cut in half by the level's limit goes whole; the markup stays whole on the wire.
TEST_F(ChatBarTest, TheLevelCutNeverSplitsACodeOrTheMarkup)
{
    EnterTheRoom();
    Own()->level = 1000;
    Bar()->ResetChatTargets();
    GivePictures(1);
    plat::SRand(99);
    const std::string number = std::to_string(plat::Rand());
    plat::SRand(99);
    Type(u"一二三四五六七八九十<<");
    InsertPictures(1);
    Type(u"尾巴");
    LetFloodPass();
    const std::size_t before = Bodies(0x102E).size();
    Click(CWndChatInput::kSendButton);
    ASSERT_TRUE(WaitBodies(0x102E, before + 1)) << m_server->Log();
    // 12 characters and the code would pass 15: the code goes, the two "<" stay escaped.
    EXPECT_EQ(Sent().back().text, std::string(kDefaultFontHeader) + "一二三四五六七八九十&lt;&lt;");
    (void)number;
}

// The flood rule counts the clock's whole seconds: two lines typed 0.3 s apart on either side of
// a second's end both go; a third, later in that same second, is refused with its line.
TEST_F(ChatBarTest, TheFloodRuleCountsWholeSecondsOfTheClock)
{
    EnterTheRoom();
    Own()->level = 2;
    Chat()->SetChatTarget(kBob, u"Bob");
    LetFloodPass();
    const std::size_t before = Bodies(0x102E).size();
    // 0.9 s into a second; nothing moves the clock between the clicks but the test.
    m_clock.Advance(1900 - m_clock.WallMs() % 1000);
    Type(u"one");
    Click(CWndChatInput::kSendButton);
    m_clock.Advance(300);
    Type(u"two");
    Click(CWndChatInput::kSendButton);
    EXPECT_TRUE(EditText().empty()) << Utf8(EditText());
    m_clock.Advance(500);
    ResetPrivate();
    Type(u"three");
    Click(CWndChatInput::kSendButton);
    ASSERT_TRUE(WaitBodies(0x102E, before + 2)) << PrivateText();
    EXPECT_TRUE(Wait([&] { return PrivateText().find("请不要刷屏!") != std::string::npos; })) << PrivateText();
    const std::vector<ChatBody> sent = Sent();
    ASSERT_EQ(sent.size(), before + 2);
    EXPECT_EQ(sent[before].text, "one");
    EXPECT_EQ(sent[before + 1].text, "two");
    Bar()->Edit()->ClearAll();
    SendMarker(before + 2);
}

// ---- refusals ---------------------------------------------------------------------------------------------

TEST_F(ChatBarTest, RefusalsShowTheirLineAndSendNothing)
{
    EnterTheRoom();
    struct Row {
        const char* what;
        int level;
        bool target;  // bob selected (else no selection at all)
        std::function<void(ChatBarTest&)> act;
        const char* line;  // exact text in the private pane (null: none)
        bool editCleared;
    };
    const char* tooMuch = "您发送的文字或表情太多!";
    const Row rows[] = {
        {"six pictures", 4, true,
         [](ChatBarTest& t) {
             t.GivePictures(6);
             t.InsertPictures(6);
             t.Click(CWndChatInput::kSendButton);
         },
         tooMuch, true},
        {"weighted length 451", 4, true,
         [](ChatBarTest& t) {
             t.Type(std::u16string(451, u'a'));
             t.Click(CWndChatInput::kSendButton);
         },
         tooMuch, true},
        {"a wire text over the field", 4, true,
         [](ChatBarTest& t) {
             t.Type(std::u16string(400, u'<'));
             t.Click(CWndChatInput::kSendButton);
         },
         tooMuch, false},
        {"no target: a line", 4, false,
         [](ChatBarTest& t) {
             t.Type(u"你好");
             t.Click(CWndChatInput::kSendButton);
         },
         "请先选择您要聊天的用户!", true},
        {"no target: a mood", 4, false, [](ChatBarTest& t) { t.Click(CWndChatInput::kMoodButton); },
         "请先选择您要送出心情的用户!", true},
        {"no target: an action emoticon", 4, false,
         [](ChatBarTest& t) {
             ActEmotionChoice choice{3, 0, 2, u"/x/3.bmp", u"拍拍", u"的头"};
             t.Bar()->SendMessage(CWndChatInput::kActEmotionPicked, reinterpret_cast<WPARAM>(&choice));
         },
         "请先选择您要送出动一下表情的用户!", true},
        {"an action emoticon to everyone", 4, true,
         [](ChatBarTest& t) {
             t.Bar()->ResetChatTargets();
             ActEmotionChoice choice{3, 0, 2, u"/x/3.bmp", u"拍拍", u"的头"};
             t.Bar()->SendMessage(CWndChatInput::kActEmotionPicked, reinterpret_cast<WPARAM>(&choice));
         },
         "请先选择您要送出动一下表情的用户!", true},
        {"codes without right 7: silent, the codes stay", 107, true,
         [](ChatBarTest& t) {
             t.GivePictures(1);
             t.Type(u"看");
             t.InsertPictures(1);
             t.Click(CWndChatInput::kSendButton);
             EXPECT_NE(t.EditText().find(u"看{!2-11-"), std::u16string::npos) << Utf8(t.EditText());
         },
         nullptr, false},
        {"emoticons without right 7", 107, true, [](ChatBarTest& t) { t.Click(CWndChatInput::kEmotionButton); },
         "【系统】对不起,只有VIP会员才有此功能.", false},
        {"moods without right 8", 108, true, [](ChatBarTest& t) { t.Click(CWndChatInput::kMoodButton); },
         "【系统】对不起,只有VIP会员才有此功能.", false},
        {"fonts without right 5", 105, true, [](ChatBarTest& t) { t.Click(CWndChatInput::kFontButton); },
         "【系统】对不起,只有VIP会员才可使用字体！！", false},
        {"action emoticons without right 9", 109, true,
         [](ChatBarTest& t) {
             ActEmotionChoice choice{3, 0, 2, u"/x/3.bmp", u"拍拍", u"的头"};
             t.Bar()->SendMessage(CWndChatInput::kActEmotionPicked, reinterpret_cast<WPARAM>(&choice));
         },
         "【系统】对不起,只有蓝色超级至尊以上才有此功能.", false},
        {"dice without right 4", 104, true, [](ChatBarTest& t) { t.Click(CWndChatInput::kDiceButton); },
         "您没有权力使用掷色子功能!", false},
        {"an empty box without right 32", 132, true,
         [](ChatBarTest& t) {
             t.Bar()->Edit()->ClearAll();
             t.Click(CWndChatInput::kSendButton);
         },
         nullptr, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Own()->level = row.level;
        Bar()->Edit()->ClearAll();
        if (row.target) {
            Chat()->SetChatTarget(kBob, u"Bob");
        } else {
            Chat()->SetChatTarget(kBob, u"Bob");
            Bar()->RemoveChatTarget(kBob);  // the room window's call when bob leaves
        }
        ResetPrivate();
        LetFloodPass();
        const std::size_t before = Bodies(0x102E).size();
        const std::size_t replies = m_frame->received.size();
        Type(u"留");
        row.act(*this);
        if (row.line) {
            EXPECT_TRUE(Wait([&] { return PrivateText().find(row.line) != std::string::npos; })) << PrivateText();
        }
        EXPECT_EQ(EditText().empty(), row.editCleared) << Utf8(EditText());
        if (row.level == 132) {
            for (std::size_t i = replies; i < m_frame->received.size(); ++i)
                EXPECT_NE(m_frame->received[i].message, WM_AUTO_REPLY);
        }
        Bar()->Edit()->ClearAll();
        SendMarker(before);
    }
    EXPECT_TRUE(Bodies(0x1092).empty());
}

TEST_F(ChatBarTest, ActionEmoticonsAndDiceKeepTheirRate)
{
    EnterTheRoom();
    Own()->level = 4;
    Chat()->SetChatTarget(kBob, u"Bob");
    ActEmotionChoice choice{3, 0, 2, u"/x/3.bmp", u"拍拍<", u"的头"};
    auto pick = [&] { Bar()->SendMessage(CWndChatInput::kActEmotionPicked, reinterpret_cast<WPARAM>(&choice)); };
    const std::size_t before = Bodies(0x102E).size();
    // Three pass within ten seconds (the flood rule kept apart), the fourth is refused.
    for (int i = 0; i < 3; ++i) {
        m_clock.Advance(2000);
        pick();
        ASSERT_TRUE(WaitBodies(0x102E, before + static_cast<std::size_t>(i) + 1)) << m_server->Log();
    }
    const ChatBody first = Parse(Bodies(0x102E)[before]);
    EXPECT_EQ(first.receiver, kBob);
    EXPECT_EQ(first.text.rfind("{!9-3-" + std::to_string(first.number) + "-拍拍<-的头-", 0), 0u) << first.text;
    EXPECT_NE(first.text.find("-1001!}"), std::string::npos);
    ResetPrivate();
    m_clock.Advance(2000);
    pick();
    EXPECT_TRUE(Wait([&] { return PrivateText().find("您发送动一下表情过于频繁，请稍后再发!") != std::string::npos; }));
    // 11 s after the first a new window starts.
    m_clock.Advance(5000);
    pick();
    ASSERT_TRUE(WaitBodies(0x102E, before + 4)) << m_server->Log();
    EXPECT_TRUE(Wait([&] { return PrivateText().find("拍拍<你Bob的头") != std::string::npos; })) << PrivateText();

    // Dice: one roll, a second within ten seconds is silent, one after passes. Waiting for the
    // server moves the clock too, so the rolls are timed from the first.
    const std::uint64_t rolled = m_clock.MonotonicMs();
    Click(CWndChatInput::kDiceButton);
    ASSERT_TRUE(WaitBodies(0x1092, 1)) << m_server->Log();
    ASSERT_TRUE(MoveClockTo(rolled + 9999));
    Click(CWndChatInput::kDiceButton);
    // A roll sent in error would reach the server while the sockets are given time.
    EXPECT_FALSE(Wait([&] { return Bodies(0x1092).size() > 1; }, 300)) << m_server->Log();
    m_clock.Advance(2);
    Click(CWndChatInput::kDiceButton);
    ASSERT_TRUE(WaitBodies(0x1092, 2)) << m_server->Log();
    plat::ui::PumpUntil([] { return false; }, 200);
    EXPECT_EQ(Bodies(0x1092).size(), 2u);
    EXPECT_EQ(Bodies(0x1092)[0], Words({kRoom, kOwnId}));
}

TEST_F(ChatBarTest, RoomFlagsAndTheEmptyBox)
{
    EnterTheRoom();
    Own()->level = 4;
    Chat()->SetChatTarget(kBob, u"Bob");
    auto* box = dynamic_cast<CButton*>(Bar()->GetDlgItem(CWndChatInput::kPrivateCheck));
    ASSERT_NE(box, nullptr);
    if (box->GetCheck() != BST_CHECKED) Click(CWndChatInput::kPrivateCheck);
    // A room without private chat unticks the box: the line goes public.
    Room()->flags |= 0x4000;
    LetFloodPass();
    const std::size_t before = Bodies(0x102E).size();
    Type(u"公开");
    Click(CWndChatInput::kSendButton);
    ASSERT_TRUE(WaitBodies(0x102E, before + 1)) << m_server->Log();
    EXPECT_EQ(Sent().back().type, 1u);
    EXPECT_EQ(box->GetCheck(), BST_UNCHECKED);
    Room()->flags &= ~0x4000u;

    // An empty box with right 32 asks the frame for the phrases; its answer opens the menu
    // (closed here with Escape).
    m_frame->received.clear();
    chattest::WhenMenuOpens close(
        [] { QTest::keyClick(plat::ui::WidgetForWindow(plat::ui::OpenMenuWindows().front()), Qt::Key_Escape); });
    Click(CWndChatInput::kSendButton);
    EXPECT_TRUE(close.Ran());
    bool asked = false;
    for (const auto& r : m_frame->received)
        asked = asked || (r.message == WM_AUTO_REPLY && r.wParam == reinterpret_cast<WPARAM>(Bar()->GetSafeHwnd()) &&
                          r.lParam == 1);
    EXPECT_TRUE(asked);
}

// The frame answers the chat window's question on the room's chat bans (0x7447).
TEST_F(ChatBarTest, TheFrameAnswersTheRoomsChatBans)
{
    EnterTheRoom();
    struct Row {
        std::uint32_t flags;
        int level;
        const char* line;  // null: the line is sent
    };
    const Row rows[] = {
        {0x0800, 2, "【系统】对不起,当前房间禁止公聊,请勾选上悄悄话,与对方私聊!。"},
        {0x0800, 4, nullptr},  // right 56
        {0x1000, 2, "【系统】对不起,只有注册会员才可\"对大家\"公聊！！您可以选定对方昵称与对方说悄悄话。"},
        {0x1000, 4, nullptr},  // right 66
        {0x0000, 2, nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.flags) + " " + std::to_string(row.level));
        Room()->flags = row.flags;
        Own()->level = row.level;
        Bar()->ResetChatTargets();
        ResetPrivate();
        LetFloodPass();
        const std::size_t before = Bodies(0x102E).size();
        Type(u"hello");
        Click(CWndChatInput::kSendButton);
        if (row.line) {
            EXPECT_TRUE(Wait([&] { return PrivateText().find(row.line) != std::string::npos; })) << PrivateText();
            Room()->flags = 0;
            SendMarker(before);
        } else {
            ASSERT_TRUE(WaitBodies(0x102E, before + 1)) << PrivateText();
            EXPECT_EQ(Sent().back().type, 1u);
        }
    }
}

// ---- menus ----------------------------------------------------------------------------------------------------

TEST_F(ChatBarTest, BlockItemsSwitchTheirFlagTickAndSay)
{
    EnterTheRoom();
    Own()->level = 4;
    Bar()->ResetChatTargets();
    CWndChatInput& bar = *Bar();
    const HMENU menu = bar.BlockMenu().GetSafeHmenu();
    // 1003 and 1010 are not shown.
    EXPECT_EQ(GetMenuItemCount(menu), 12);
    EXPECT_EQ(GetMenuState(menu, CWndChatInput::kBlockBroadcasts, MF_BYCOMMAND), static_cast<UINT>(-1));
    EXPECT_EQ(GetMenuState(menu, CWndChatInput::kBlockFireworks, MF_BYCOMMAND), static_cast<UINT>(-1));
    ClientSettings& s = g_clientSettings;
    struct Row {
        UINT id;
        std::function<unsigned()> flag;
        const char* on;
        const char* off;
        UINT frameMessage;  // sent after the line (0: none)
    };
    const Row rows[] = {
        {1001, [&] { return unsigned(s.blockPublicChat); }, "您已经屏蔽了公聊消息,您将收不到所有公聊消息!",
         "您已经取消了屏蔽公聊消息!", 0},
        {1002, [&] { return unsigned(s.blockPrivateChat); }, "您已经屏蔽了私聊消息,您将收不到所有私聊消息!",
         "您已经取消了屏蔽私聊消息", 0},
        {1003, [&] { return unsigned(s.blockBroadcasts); }, "您已经屏蔽了房间广播!", "您已经取消了屏蔽房间广播!", 0},
        {1004, [&] { return unsigned(s.pref17658); }, "您已经屏蔽了房间进出信息!", "您已经取消了屏蔽房间进出信息!", 0},
        {1005, [&] { return unsigned(g_blockGifts); }, "您已经屏蔽了礼物显示!", "您已经取消了屏蔽礼物显示!", 0},
        {1006, [&] { return unsigned(s.dropIncomingVideo); }, "您已经屏蔽了房间里所有视频!",
         "您已经取消了屏蔽房间里视频!", WM_CHAT_INPUT_7458},
        {1007, [&] { return unsigned(s.muteIncomingAudio); }, "您已经屏蔽了房间里所有声音!",
         "您已经取消了屏蔽房间里声音!", WM_CHAT_INPUT_7457},
        {1009, [&] { return unsigned(s.pref17661); }, "您已经屏蔽了房间里所有震动!", "您已经取消了屏蔽房间里震动!", 0},
        {1010, [&] { return unsigned(g_blockFireworks); }, "您已经屏蔽了房间里所有烟花!", "您已经取消了屏蔽房间里烟花!",
         0},
        {2000, [&] { return unsigned(Chat()->m_blockGuestChat); }, "您已经屏蔽了所有游客的聊天消息!",
         "您已经取消了屏蔽所有游客的聊天消息!", 0},
        {2001, [&] { return unsigned(Chat()->m_blockDice); }, "您已经屏蔽了骰子消息!", "您已经取消了屏蔽骰子消息!", 0},
        {2003, [&] { return unsigned(s.blockMoodBars); }, "您已经屏蔽了房间里所有心情彩条!",
         "您已经取消了屏蔽房间里心情彩条!", 0},
    };
    // Shown items are chosen from the opened menu; the two hidden ones arrive as their commands.
    auto choose = [&](UINT id) {
        if (id == CWndChatInput::kBlockBroadcasts || id == CWndChatInput::kBlockFireworks) {
            bar.SendMessage(WM_COMMAND, id);
        } else {
            ChooseFromMenu(CWndChatInput::kBlockButton, menu, id);
        }
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.id);
        const unsigned start = row.flag();
        ASSERT_EQ(start, 0u);
        for (const bool blocking : {true, false}) {
            ResetPrivate();
            m_frame->received.clear();
            choose(row.id);
            EXPECT_EQ(row.flag(), blocking ? 1u : 0u);
            const bool hidden = row.id == CWndChatInput::kBlockBroadcasts || row.id == CWndChatInput::kBlockFireworks;
            if (!hidden) {
                EXPECT_EQ(Ticked(menu, row.id), blocking);
            }
            const std::string line = std::string("<font color=\"green\">") + (blocking ? row.on : row.off);
            EXPECT_TRUE(Wait([&] { return PrivateText().find(blocking ? row.on : row.off) != std::string::npos; }))
                << PrivateText();
            bool sent = false;
            for (const auto& r : m_frame->received) sent = sent || r.message == row.frameMessage;
            EXPECT_EQ(sent, row.frameMessage != 0);
        }
    }

    // Guests' chat needs right 54: unticked, the refusal line, the byte unchanged.
    Own()->level = 154;
    ResetPrivate();
    ChooseFromMenu(CWndChatInput::kBlockButton, menu, CWndChatInput::kBlockGuests);
    EXPECT_FALSE(Ticked(menu, CWndChatInput::kBlockGuests));
    EXPECT_EQ(Chat()->m_blockGuestChat, 0);
    EXPECT_TRUE(Wait([&] { return PrivateText().find("您没有权力屏蔽所有游客的聊天消息!") != std::string::npos; }));
    Own()->level = 4;

    // The coin sound is the frame's: its answer 1 blocks, 2 unblocks, anything else does nothing.
    struct Coin {
        LRESULT answer;
        const char* line;
        bool ticked;
    };
    for (const Coin& c :
         {Coin{1, "您已经屏蔽了K币声音!", true}, Coin{2, "您已经取消了屏蔽K币声音!", false}, Coin{7, nullptr, false}}) {
        SCOPED_TRACE(c.answer);
        ResetPrivate();
        m_frame->results[WM_AUTO_REPLY] = c.answer;
        m_frame->received.clear();
        ChooseFromMenu(CWndChatInput::kBlockButton, menu, CWndChatInput::kBlockCoinSound);
        bool asked = false;
        for (const auto& r : m_frame->received) asked = asked || (r.message == WM_AUTO_REPLY && r.lParam == 3);
        EXPECT_TRUE(asked);
        EXPECT_EQ(Ticked(menu, CWndChatInput::kBlockCoinSound), c.ticked);
        if (c.line) {
            EXPECT_TRUE(Wait([&] { return PrivateText().find(c.line) != std::string::npos; })) << PrivateText();
        } else {
            plat::ui::PumpUntil([] { return false; }, 200);
            EXPECT_EQ(PrivateText().find("K币声音"), std::string::npos);
        }
    }
    m_frame->results.erase(WM_AUTO_REPLY);
}

// The block flags live as long as the program, not the room: mood bars blocked in one room, the
// item is ticked in the menu of the room entered next, and choosing it there unblocks them.
TEST_F(ChatBarTest, TheNextRoomsMenuTicksTheMoodBarsItemByItsFlag)
{
    EnterTheRoom();
    Own()->level = 4;
    ChooseFromMenu(CWndChatInput::kBlockButton, Bar()->BlockMenu().GetSafeHmenu(), CWndChatInput::kBlockMoodBars);
    EXPECT_TRUE(Wait([&] { return PrivateText().find("您已经屏蔽了房间里所有心情彩条!") != std::string::npos; }));
    LetSleepsPass();
    Inside(*m_frame).LeaveRoom(1);
    ASSERT_EQ(RoomWindow(), nullptr);
    Enter();
    ASSERT_TRUE(Entered()) << m_server->Log();
    ASSERT_NE(Bar(), nullptr);
    ASSERT_TRUE(chattest::WaitIdle(*Chat()->GetPrivatePane()));
    Own()->level = 4;
    const HMENU menu = Bar()->BlockMenu().GetSafeHmenu();
    EXPECT_TRUE(Ticked(menu, CWndChatInput::kBlockMoodBars));
    ResetPrivate();
    ChooseFromMenu(CWndChatInput::kBlockButton, menu, CWndChatInput::kBlockMoodBars);
    EXPECT_TRUE(Wait([&] { return PrivateText().find("您已经取消了屏蔽房间里心情彩条!") != std::string::npos; }))
        << PrivateText();
    EXPECT_FALSE(Ticked(menu, CWndChatInput::kBlockMoodBars));
    // The next test's rooms start unblocked, whatever happened here.
    g_clientSettings.blockMoodBars = 0;
}

TEST_F(ChatBarTest, BlockingAMemberFromTheMenuAndFromTheUserMenus)
{
    EnterTheRoom();
    Own()->level = 4;
    const HMENU menu = Bar()->BlockMenu().GetSafeHmenu();
    // "所有人" selected: item 1008 asks for a member.
    Bar()->ResetChatTargets();
    ResetPrivate();
    ChooseFromMenu(CWndChatInput::kBlockButton, menu, CWndChatInput::kBlockUser);
    EXPECT_TRUE(Wait([&] { return PrivateText().find("请先选择您要屏蔽的用户!") != std::string::npos; }));

    // Bob selected: blocked, ticked when the menu opens again, then unblocked.
    Chat()->SetChatTarget(kBob, u"Bob");
    ResetPrivate();
    ChooseFromMenu(CWndChatInput::kBlockButton, menu, CWndChatInput::kBlockUser);
    EXPECT_TRUE(Room()->IsUserChatBlocked(kBob));
    EXPECT_TRUE(Wait([&] { return PrivateText().find("您已经屏蔽了用户(1002)!") != std::string::npos; }))
        << PrivateText();
    bool tickedWhenOpen = false;
    chattest::WhenMenuOpens look([&] {
        tickedWhenOpen = Ticked(menu, CWndChatInput::kBlockUser);
        QTest::keyClick(plat::ui::WidgetForWindow(plat::ui::OpenMenuWindows().front()), Qt::Key_Escape);
    });
    Click(CWndChatInput::kBlockButton);
    EXPECT_TRUE(tickedWhenOpen);

    // The user menus reach it through the frame.
    ResetPrivate();
    Inside(*m_frame).RoomHost().UserCommand(WM_UI_TOGGLE_BLOCK_USER, 0, kBob);
    EXPECT_FALSE(Room()->IsUserChatBlocked(kBob));
    EXPECT_TRUE(Wait([&] { return PrivateText().find("您已经取消了对用户(1002)的屏蔽!") != std::string::npos; }));
    ResetPrivate();
    Inside(*m_frame).RoomHost().UserCommand(WM_UI_TOGGLE_BLOCK_USER, 0, 0);
    EXPECT_TRUE(Wait([&] { return PrivateText().find("请先选择您要屏蔽的用户!") != std::string::npos; }));
}

TEST_F(ChatBarTest, ClearItemsAndAnnouncements)
{
    EnterTheRoom();
    Own()->level = 4;
    Chat()->AppendChatLine(u"公屏旧行", nullptr, 0, 1);
    Chat()->AppendChatLine(u"私屏旧行", nullptr, 0, 2);
    ASSERT_TRUE(Wait([&] { return PublicText().find("公屏旧行") != std::string::npos; }));
    const HMENU clear = Bar()->ClearMenu().GetSafeHmenu();
    ChooseFromMenu(CWndChatInput::kClearButton, clear, CWndChatInput::kClearBoth);
    EXPECT_TRUE(Wait([&] { return PublicText().find("公屏旧行") == std::string::npos; }));
    EXPECT_TRUE(Wait([&] { return PrivateText().find("私屏旧行") == std::string::npos; }));
    // The welcome line comes back in the public pane only.
    EXPECT_NE(PublicText().find("欢迎"), std::string::npos) << PublicText();
    EXPECT_EQ(PrivateText().find("欢迎"), std::string::npos) << PrivateText();

    const HMENU notices = Bar()->NoticeMenu().GetSafeHmenu();
    for (const UINT item : {CWndChatInput::kRoomNotice, CWndChatInput::kSystemNotice}) {
        m_frame->received.clear();
        m_frame->results[WM_UI_ROOM_BROADCAST] = 0;  // the frame's horn composer is not run here
        ChooseFromMenu(CWndChatInput::kNoticeButton, notices, item);
        bool sent = false;
        for (const auto& r : m_frame->received)
            sent =
                sent || (r.message == WM_UI_ROOM_BROADCAST && r.lParam == (item == CWndChatInput::kRoomNotice ? 1 : 2));
        EXPECT_TRUE(sent) << item;
    }
}

TEST_F(ChatBarTest, AutomaticRepliesAndTheCustomHandshake)
{
    EnterTheRoom();
    CWndChatInput& bar = *Bar();
    const HMENU menu = bar.AutoReplyMenu().GetSafeHmenu();
    // Without right 6 the menu stays closed.
    Own()->level = 106;
    ResetPrivate();
    Click(CWndChatInput::kAutoReplyButton);
    EXPECT_TRUE(Wait([&] { return PrivateText().find("您没有权限使用自动回复功能!") != std::string::npos; }));
    EXPECT_TRUE(plat::ui::OpenMenuWindows().empty());

    Own()->level = 4;
    // "睡觉中……" twice: no reply, nothing ticked.
    ChooseFromMenu(CWndChatInput::kAutoReplyButton, menu, 2007);
    ASSERT_NE(bar.GetReplyText(), nullptr);
    EXPECT_EQ(*bar.GetReplyText(), u"睡觉中……");
    EXPECT_TRUE(Ticked(menu, 2007));
    ChooseFromMenu(CWndChatInput::kAutoReplyButton, menu, 2007);
    EXPECT_EQ(bar.GetReplyText(), nullptr);
    for (UINT item = 2005; item <= 2010; ++item) EXPECT_FALSE(Ticked(menu, item)) << item;

    // The custom reply: the text of "AUTOCHAT-1001", and the frame told which item came before.
    WritePrivateProfileStringW(u"AUTOCHAT-1001", u"Content", u"稍后回复 *#$bo@&*",
                               plat::Utf8ToUtf16(m_folder.IniFile()).c_str());
    ChooseFromMenu(CWndChatInput::kAutoReplyButton, menu, 2006);
    m_frame->received.clear();
    // The frame's own answer (its reply dialog) is the user-event tests'; here it only listens.
    m_frame->results[WM_CHAT_WINDOW_CMD] = 1;
    ChooseFromMenu(CWndChatInput::kAutoReplyButton, menu, 2010);
    m_frame->results.erase(WM_CHAT_WINDOW_CMD);
    EXPECT_TRUE(bar.IsCustomReply());
    ASSERT_NE(bar.GetReplyText(), nullptr);
    EXPECT_EQ(*bar.GetReplyText(), u"稍后回复 *#$bo@&*");
    EXPECT_TRUE(Ticked(menu, 2010));
    EXPECT_FALSE(Ticked(menu, 2006));
    bool told = false;
    for (const auto& r : m_frame->received) told = told || (r.message == WM_CHAT_WINDOW_CMD && r.wParam == 2006);
    EXPECT_TRUE(told);
    // The frame hands 2006 back (no replies of the member's own): the earlier choice returns.
    Chat()->SendMessage(WM_CHAT_WINDOW_CMD, 2006);
    EXPECT_FALSE(bar.IsCustomReply());
    ASSERT_NE(bar.GetReplyText(), nullptr);
    EXPECT_EQ(*bar.GetReplyText(), u"离开一下，有事情Q或者电话我。");
    EXPECT_TRUE(Ticked(menu, 2006));
    EXPECT_FALSE(Ticked(menu, 2010));
    // 0 unticks all and keeps the reply.
    Chat()->SendMessage(WM_CHAT_WINDOW_CMD, 0);
    for (UINT item = 2005; item <= 2010; ++item) EXPECT_FALSE(Ticked(menu, item)) << item;
    EXPECT_NE(bar.GetReplyText(), nullptr);
}

TEST_F(ChatBarTest, PresetPhrasesAreFittedChosenAndSent)
{
    EnterTheRoom();
    Own()->level = 4;
    Chat()->SetChatTarget(kBob, u"Bob");
    std::vector<std::u16string> phrases;
    for (int i = 0; i < 21; ++i) phrases.push_back(u"短语" + plat::Utf8ToUtf16(std::to_string(i)));
    phrases[1] = std::u16string(200, u'长');
    HMENU shown = nullptr;
    std::vector<std::u16string> texts;
    std::vector<UINT> ids;
    chattest::WhenMenuOpens look([&] {
        shown = Bar()->PhraseMenu().GetSafeHmenu();
        const int count = GetMenuItemCount(shown);
        for (UINT id = 2013; id <= 2040; ++id) {
            tagMENUITEM info;
            if (GetMenuState(shown, id, MF_BYCOMMAND) == static_cast<UINT>(-1)) continue;
            if (!Bar()->PhraseMenu().GetItemInfo(id, info)) continue;
            ids.push_back(id);
            texts.push_back(info.text);
        }
        EXPECT_EQ(count, 22);
        QTest::keyClick(plat::ui::WidgetForWindow(plat::ui::OpenMenuWindows().front()), Qt::Key_Escape);
    });
    Bar()->SendMessage(WM_AUTO_REPLY, 1, reinterpret_cast<LPARAM>(&phrases));
    ASSERT_TRUE(look.Ran());
    ASSERT_EQ(ids.size(), 22u);
    EXPECT_EQ(ids.front(), 2013u);
    EXPECT_EQ(ids.back(), 2034u);
    EXPECT_EQ(texts.front(), u"编辑预存聊天内容");
    EXPECT_EQ(texts[1], u"短语0");
    // The long one ends in "..." after what fits in 300 pixels.
    ASSERT_GT(texts[2].size(), 3u);
    EXPECT_EQ(texts[2].substr(texts[2].size() - 3), u"...");
    EXPECT_LT(texts[2].size(), 200u);
    EXPECT_EQ(texts[2].substr(0, texts[2].size() - 3), std::u16string(texts[2].size() - 3, u'长'));

    // The 21st does nothing.
    const std::size_t before = Bodies(0x102E).size();
    Bar()->SendMessage(WM_COMMAND, 2034);
    plat::ui::PumpMessages();
    EXPECT_EQ(Bodies(0x102E).size(), before);
    // A chosen phrase is sent at once.
    LetFloodPass();
    chattest::WhenMenuOpens choose([&] {
        QWidget* w = plat::ui::WidgetForWindow(plat::ui::OpenMenuWindows().front());
        QTest::keyClick(w, Qt::Key_Down);
        QTest::keyClick(w, Qt::Key_Return);
    });
    Bar()->SendMessage(WM_AUTO_REPLY, 1, reinterpret_cast<LPARAM>(&phrases));
    plat::ui::PumpMessages();
    ASSERT_TRUE(WaitBodies(0x102E, before + 1)) << m_server->Log();
    EXPECT_EQ(Sent().back().text, std::string(kDefaultFontHeader) + "短语0");
    EXPECT_EQ(Bar()->PhraseMenu().GetSafeHmenu(), nullptr);
    // Choosing "编辑预存聊天内容" posts the frame's kind 2.
    m_frame->received.clear();
    // The room manager the frame opens on request 2 is the administration tests'; here it only
    // listens.
    m_frame->results[WM_AUTO_REPLY] = 0;
    chattest::WhenMenuOpens edit([&] {
        QWidget* w = plat::ui::WidgetForWindow(plat::ui::OpenMenuWindows().front());
        QTest::keyClick(w, Qt::Key_Up);
        QTest::keyClick(w, Qt::Key_Return);
    });
    Bar()->SendMessage(WM_AUTO_REPLY, 1, reinterpret_cast<LPARAM>(&phrases));
    EXPECT_TRUE(Wait([&] {
        for (const auto& r : m_frame->received)
            if (r.message == WM_AUTO_REPLY && r.lParam == 2 &&
                r.wParam == reinterpret_cast<WPARAM>(Bar()->GetSafeHwnd()))
                return true;
        return false;
    }));
    m_frame->results.erase(WM_AUTO_REPLY);
    EXPECT_EQ(Bar()->PhraseMenu().GetSafeHmenu(), nullptr);
    (void)shown;
}

// ---- the room font ------------------------------------------------------------------------------------------

TEST_F(ChatBarTest, TheChosenFontIsCappedSavedAndUsedForTheNextLine)
{
    EnterTheRoom();
    Own()->level = 4;
    CHOOSEFONTW asked{};
    LOGFONTW askedFont{};
    plat::ui::SetChooseFontHook([&](CHOOSEFONTW& cf) {
        asked = cf;
        if (cf.lpLogFont) askedFont = *cf.lpLogFont;
        // The member picks 20-point bold underlined 黑体 in red; the dialog's range keeps 16.
        LOGFONTW& lf = *cf.lpLogFont;
        lf = LOGFONTW{};
        lf.lfWeight = 700;
        lf.lfUnderline = 1;
        lf.lfCharSet = 0;
        lf.lfPitchAndFamily = 2;
        const std::u16string face = u"黑体";
        std::copy(face.begin(), face.end(), lf.lfFaceName);
        cf.iPointSize = 200;
        cf.rgbColors = 0x0000FF;
        return true;
    });
    Click(CWndChatInput::kFontButton);
    EXPECT_EQ(asked.Flags, 0x12101u);
    EXPECT_EQ(asked.nSizeMin, 0);
    EXPECT_EQ(asked.nSizeMax, 16);
    EXPECT_EQ(std::u16string(askedFont.lfFaceName), u"宋体");

    // The edit control took the format: the next dialog starts from it.
    plat::ui::SetChooseFontHook([&](CHOOSEFONTW& cf) {
        asked = cf;
        askedFont = *cf.lpLogFont;
        return false;
    });
    Click(CWndChatInput::kFontButton);
    EXPECT_EQ(std::u16string(askedFont.lfFaceName), u"黑体");
    EXPECT_EQ(asked.iPointSize, 160);
    EXPECT_EQ(askedFont.lfWeight, 700);
    EXPECT_EQ(asked.rgbColors, 0x0000FFu);

    // The ini's section, read back by Python.
    const std::string script = "PYTHONIOENCODING=utf-8 " + std::string(ORMA_PYTHON) +
                               " -c \"import sys,configparser\n"
                               "raw=open(sys.argv[1],'rb').read()\n"
                               "t=raw.decode('utf-16') if raw[:2] in (b'\\xff\\xfe',b'\\xfe\\xff') else "
                               "raw.decode('utf-8-sig') if raw[:3]==b'\\xef\\xbb\\xbf' else raw.decode('gbk')\n"
                               "c=configparser.ConfigParser();c.optionxform=str;c.read_string(t)\n"
                               "[print(k,v) for k,v in c['ROOMFONT'].items()]\" " +
                               m_folder.IniFile() + " > " + m_dir + "/font.txt";
    ASSERT_EQ(std::system(script.c_str()), 0);
    std::ifstream in(m_dir + "/font.txt");
    std::map<std::string, std::string> keys;
    for (std::string k, v; in >> k >> v;) keys[k] = v;
    const std::map<std::string, std::string> expected{
        {"CharSet", "134"},      {"Mask", std::to_string(static_cast<std::int32_t>(0xE800000F))},
        {"Effects", "5"},        {"Height", "320"},
        {"Offset", "0"},         {"Color", "255"},
        {"PitchAndFamily", "2"}, {"Size", "92"},
        {"FaceName", "黑体"},
    };
    EXPECT_EQ(keys, expected);
    EXPECT_EQ(g_clientSettings.roomFont.height, 320);
    EXPECT_EQ(std::u16string(g_clientSettings.roomFont.faceName), u"黑体");

    // The next line: the wire header and the own pane's font.
    Chat()->SetChatTarget(kBob, u"Bob");
    LetFloodPass();
    const std::size_t before = Bodies(0x102E).size();
    Type(u"红字");
    Click(CWndChatInput::kSendButton);
    ASSERT_TRUE(WaitBodies(0x102E, before + 1)) << m_server->Log();
    EXPECT_EQ(Sent().back().text, "{黑体,320,255," + std::to_string(static_cast<std::int32_t>(0xE800000F)) + ",5}红字");
    const std::string html = chattest::PaneBody(*Chat()->GetPrivatePane()).html;
    EXPECT_NE(html.find("黑体"), std::string::npos) << html;
    EXPECT_NE(html.find("<b><u>红字"), std::string::npos) << html;
    EXPECT_NE(html.find("font-size:21px"), std::string::npos) << html;
}

}  // namespace
