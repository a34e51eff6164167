// The personal settings dialog as alice uses it in room 3001: the room window's button 1015 runs
// it, the test types into its edits, walks its combo boxes with the keys and clicks its buttons
// with real input events, and reads what left her session at the fake room server (a separate
// process) byte for byte, the boxes she was shown (the box log), her private pane and what the
// server's answers changed in her client. The time between two saves runs on the manual clock.
#include "room_panes_fixture.h"
#include "room_dialog_input.h"

#include "chat_test_pack.h"

#include "app/config_values.h"
#include "platform/base/text.h"
#include "platform/ui/controls/button.h"
#include "platform/ui/ui_loop.h"
#include "platform/ui/window_internal.h"
#include "room/wnd_main_room.h"
#include "room/wnd_set_my_info.h"
#include "session/user_object.h"
#include "skinui/skinkit/skin_base_wnd.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QTest>
#include <QWidget>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace roomtest;

constexpr int kSkinId = 1094;
constexpr UINT kSave = 1095, kNickname = 1096, kColours = 1097, kSignature = 1098, kClose = 1099, kGiftFlag = 1100,
               kIdentity = 1101;

constexpr char kLengthBox[] = "昵称不能 超过10个字,少于2个字!";
constexpr char kForbiddenBox[] = "昵称中含有非法字符!";
constexpr char kSignatureBox[] = "个性签名不能超过40个字!";

// The seventeen schemes as the member reads them, in their order, with the colour each sends.
struct Scheme {
    const char* name;
    std::uint32_t rgb;
};
constexpr Scheme kSchemes[] = {
    {"黑色沉静", 0x000000}, {"红色热情", 0xFF0000}, {"蓝色开朗", 0x0000FF}, {"桃色浪漫", 0xFF00FF},
    {"绿色青春", 0x009900}, {"青色清爽", 0x009999}, {"紫色拘谨", 0x990099}, {"暗夜兴奋", 0x990000},
    {"深蓝忧郁", 0x000099}, {"卡其制服", 0x999900}, {"镏金岁月", 0xFF9900}, {"湖波荡漾", 0x0099FF},
    {"发亮蓝紫", 0x9900FF}, {"爱的暗示", 0xFF0099}, {"墨绿深沉", 0x006600}, {"灰色轨迹", 0x333333},
    {"伦敦灰雾", 0x999999},
};

std::uint32_t WordAt(const std::string& bytes, std::size_t at)
{
    std::uint32_t w = 0;
    for (int i = 3; i >= 0; --i) w = (w << 8) | static_cast<unsigned char>(bytes.at(at + i));
    return w;
}

std::string FieldAt(const std::string& bytes, std::size_t at, std::size_t size)
{
    const std::string field = bytes.substr(at, size);
    return field.substr(0, field.find('\0'));
}

// The personal data request (0x101F) as the server read it: room 0, member 4, nickname 8 (32
// bytes), 132 zero bytes, colour 172, signature 176 (128 bytes).
struct PersonalData {
    std::uint32_t room = 0, user = 0, colour = 0;
    std::string nickname, signature;
    bool zeroGap = false;
};
PersonalData ReadPersonal(const std::string& body)
{
    PersonalData d;
    d.room = WordAt(body, 0);
    d.user = WordAt(body, 4);
    d.nickname = FieldAt(body, 8, 32);
    d.colour = WordAt(body, 172);
    d.signature = FieldAt(body, 176, 128);
    d.zeroGap = body.substr(40, 132) == std::string(132, '\0');
    return d;
}

// The pack's further forbidden nickname pieces, read from the file the pack generator writes.
std::vector<std::string> PackTerms()
{
    std::vector<std::string> terms;
    std::ifstream in(std::string(ORMA_RUN_DIR) + "/resource/nickname_terms.txt");
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) terms.push_back(line);
    return terms;
}

// The edit's text replaced as a member does it: a click into it, all selected and deleted, the
// new text typed a key a character.
void Type(HWND parent, UINT id, const std::string& utf8)
{
    QWidget* w = Widget(parent, id);
    ASSERT_NE(w, nullptr) << id;
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
    QTest::keyClick(w, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(w, Qt::Key_Delete);
    for (const QChar c : QString::fromUtf8(utf8.c_str())) {
        if (c.unicode() < 0x80 && c.isLetterOrNumber())
            QTest::keyClick(w, static_cast<char>(c.unicode()));
        else
            QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
    plat::ui::PumpMessages();
}

std::string TextOf(HWND parent, UINT id)
{
    char16_t text[256] = {};
    ::GetWindowTextW(::GetDlgItem(parent, static_cast<int>(id)), text, 256);
    return plat::Utf16ToUtf8(text);
}

// The combo's entries as the member reads them.
std::vector<std::string> Entries(HWND parent, UINT id)
{
    const HWND combo = ::GetDlgItem(parent, static_cast<int>(id));
    std::vector<std::string> out;
    const auto count = static_cast<int>(::SendMessageW(combo, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        char16_t text[128] = {};
        ::SendMessageW(combo, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
        out.push_back(plat::Utf16ToUtf8(text));
    }
    return out;
}

int Selected(HWND parent, UINT id)
{
    return static_cast<int>(::SendMessageW(::GetDlgItem(parent, static_cast<int>(id)), CB_GETCURSEL, 0, 0));
}

// Entry `index` chosen as a member does: a click drops the list, the keys walk to the entry and
// Enter takes it.
void Choose(HWND parent, UINT id, int index)
{
    QWidget* w = Widget(parent, id);
    ASSERT_NE(w, nullptr) << id;
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
    QTest::keyClick(w, Qt::Key_Home);
    for (int i = 0; i < index; ++i) QTest::keyClick(w, Qt::Key_Down);
    QTest::keyClick(w, Qt::Key_Return);
    plat::ui::PumpMessages();
    ASSERT_EQ(Selected(parent, id), index);
}

// With ORMA_MYINFO_SHOT naming a folder (a run under a real X server), the whole screen is saved
// there with the dialog as it opened ("myinfo-dialog.png") and with its colour list dropped
// ("myinfo-colours.png").
void ShotWithTheColoursOpen(HWND dialog)
{
    const char* path = std::getenv("ORMA_MYINFO_SHOT");
    if (!path || !*path) return;
    // The run shows its window once the loop is idle.
    ASSERT_TRUE(plat::ui::PumpUntil([dialog] { return ::IsWindowVisible(dialog) != FALSE; }, 5000));
    const auto grab = [folder = std::string(path)](const char* name) {
        // Painted and flushed to the X server first.
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->isVisible()) top->repaint();
        QApplication::sync();
        plat::ui::PumpMessages();
        QScreen* screen = QGuiApplication::primaryScreen();
        ASSERT_NE(screen, nullptr);
        EXPECT_TRUE(screen->grabWindow(0).save(QString::fromStdString(folder + "/" + name)));
    };
    grab("myinfo-dialog.png");
    QWidget* w = Widget(dialog, kColours);
    ASSERT_NE(w, nullptr);
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
    const HWND combo = ::GetDlgItem(dialog, static_cast<int>(kColours));
    ASSERT_TRUE(plat::ui::PumpUntil([combo] { return ::SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0) != 0; }, 5000));
    grab("myinfo-colours.png");
    QTest::keyClick(w, Qt::Key_Escape);
    plat::ui::PumpMessages();
    ASSERT_EQ(::SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0), 0);
}

bool Ticked(HWND parent, UINT id)
{
    return ::SendMessageW(::GetDlgItem(parent, static_cast<int>(id)), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

class SetMyInfoTest : public RoomPanesTest {
protected:
    void SetUp() override
    {
        RoomPanesTest::SetUp();
        ASSERT_TRUE(m_folder.Load());
    }
    void TearDown() override
    {
        RoomPanesTest::TearDown();
        m_folder.Unload();
    }

    // alice in room 3001 with the server's configuration changed by `overrides`; both panes
    // ready and empty.
    void EnterRoom(std::vector<std::string> overrides = {})
    {
        Start(overrides);
        Enter();
        ASSERT_TRUE(Entered()) << m_server->Log();
        ASSERT_TRUE(Wait([&] { return chattest::PaneReady(Pane(1)) && chattest::PaneReady(Pane(2)); }, 30000));
        ASSERT_TRUE(WaitBodies(0x102B, 1)) << m_server->Log();
        ASSERT_TRUE(Wait([&] { return MicNews() >= 1; })) << m_server->Log();
        Fence();
        ClearPanes();
    }
    CWndMainRoom* RoomWindow() { return Inside(*m_frame).RoomWindow(); }

    // Clicks the room window's 1015; `inside` acts on the dialog while its run is up. A run that
    // goes on after it is closed with 1099 a few turns of its loop later. Whether the dialog ran and
    // whether its run went on after `inside`.
    struct Run {
        bool ran = false;
        bool wentOn = false;
    };
    Run RunDialog(const std::function<void(HWND)>& inside)
    {
        Run run;
        int after = 0;
        const int watch = plat::ui::WhenModal(
            [](HWND h) {
                auto* w = dynamic_cast<SkinKit::CSkinBaseWnd*>(CWnd::FromHandle(h));
                return w && w->GetSkinWindowID() == kSkinId;
            },
            [&](HWND h) {
                run.ran = true;
                inside(h);
                // A run that was ended returns within a turn of its loop; one still up after three
                // turns went on.
                after = plat::ui::WhenModal([h, turns = 0](HWND w) mutable { return w == h && ++turns > 3; },
                                            [&](HWND w) {
                                                run.wentOn = true;
                                                Click(w, kClose);
                                            });
            });
        Click(RoomWindow()->GetSafeHwnd(), 1015);
        plat::ui::CancelWhenModal(watch);
        if (after) plat::ui::CancelWhenModal(after);
        return run;
    }

    // Types the nickname and signature and saves. The box the save showed ("" none) and whether
    // the run went on after it.
    struct Saved {
        std::string box;
        bool stillOpen = false;
    };
    Saved Save(const std::string& nickname, const std::string& signature)
    {
        Saved out;
        const std::size_t boxes = BoxLines().size();
        const Run run = RunDialog([&](HWND h) {
            Type(h, kNickname, nickname);
            Type(h, kSignature, signature);
            Click(h, kSave);
        });
        EXPECT_TRUE(run.ran);
        out.stillOpen = run.wentOn;
        const auto lines = BoxLines();
        if (lines.size() > boxes) out.box = lines.back();
        EXPECT_LE(lines.size(), boxes + 1);
        return out;
    }
    // The line a standard box of the dialog leaves in the box log, up to its buttons.
    static std::string BoxOf(const std::string& text) { return plat::Utf16ToUtf8(g_szAppName) + "\t" + text + "\t"; }

    // The next save is at least 30 s after the last one.
    void LetTheIntervalPass() { m_clock.Advance(31000); }

    // The private pane holds the green line once the browser has it.
    bool PrivateShows(const std::string& text)
    {
        return Wait([&] { return Contains(Text(2), text); });
    }

    chattest::ProgramFolder m_folder{{}};
};

// ---- the nickname and the signature --------------------------------------------------------------

// Each nickname and signature as typed: refused with its box and the dialog left open, or saved
// with the nickname's blanks gone and the signature trimmed; every line of the pack's
// forbidden-terms file is refused anywhere in a nickname.
TEST_F(SetMyInfoTest, NicknamesAndSignaturesAreCheckedBeforeAnythingIsSent)
{
    EnterRoom();
    struct Row {
        std::string nickname, signature;
        std::string box;                        // the refusal, or
        std::string savedNick, savedSignature;  // what the request carries
    };
    const std::string forty = "签名" + std::string(38, 's');
    std::vector<Row> rows = {
        {"a", "", kLengthBox, "", ""},
        {" a  ", "", kLengthBox, "", ""},
        {"a　　　", "", kLengthBox, "", ""},
        {"   ", "", kLengthBox, "", ""},
        {"abcdefghijk", "", kLengthBox, "", ""},
        {"甲乙丙丁戊己庚辛壬癸子", "", kLengthBox, "", ""},
        {"awwwb", "", kForbiddenBox, "", ""},
        {"我是客服", "", kForbiddenBox, "", ""},
        {"客服x", "", kForbiddenBox, "", ""},
        {"a.b", "", kForbiddenBox, "", ""},
        {"ab;", "", kForbiddenBox, "", ""},
        {"'ab", "", kForbiddenBox, "", ""},
        {"ab<c", "", kForbiddenBox, "", ""},
        {"a\\b", "", kForbiddenBox, "", ""},
        {"ab管理员", "", kForbiddenBox, "", ""},
        {"ab", forty + "s", kSignatureBox, "", ""},
        {"a b", "", "", "ab", ""},
        {"甲　乙 丙", "  " + forty + "  ", "", "甲乙丙", forty},
        {"abcdefghij", " hello ", "", "abcdefghij", "hello"},
    };
    const std::vector<std::string> terms = PackTerms();
    ASSERT_EQ(terms.size(), 11u);
    for (const std::string& term : terms) {
        rows.push_back({term, "", kForbiddenBox, "", ""});
        const QString around = "a" + QString::fromUtf8(term.c_str()) + "b";
        if (around.size() <= 10) rows.push_back({around.toStdString(), "", kForbiddenBox, "", ""});
    }

    std::size_t sent = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.nickname + " / " + row.signature);
        const std::size_t before = Bodies(0x101F).size();
        const Saved saved = Save(row.nickname, row.signature);
        if (!row.box.empty()) {
            EXPECT_EQ(saved.box.substr(0, BoxOf(row.box).size()), BoxOf(row.box));
            EXPECT_TRUE(saved.stillOpen);
            continue;
        }
        EXPECT_EQ(saved.box, "");
        EXPECT_FALSE(saved.stillOpen);
        ASSERT_TRUE(WaitBodies(0x101F, before + 1)) << m_server->Log();
        ++sent;
        const PersonalData d = ReadPersonal(Bodies(0x101F).back());
        EXPECT_EQ(d.room, kRoom);
        EXPECT_EQ(d.user, kOwnId);
        EXPECT_EQ(d.nickname, row.savedNick);
        EXPECT_EQ(d.signature, row.savedSignature);
        EXPECT_TRUE(d.zeroGap);
        LetTheIntervalPass();
    }
    Fence();
    EXPECT_EQ(Bodies(0x101F).size(), sent);
    // Each went out as one frame of 312 bytes.
    for (const std::string& line : FrameLines(0x101F)) EXPECT_TRUE(Contains(line, " len=312 ")) << line;
}

// ---- thirty seconds between saves ------------------------------------------------------------------

// A second save 12 s after the first ends the dialog with the wait line and sends nothing; 30 s
// after the first the next one goes.
TEST_F(SetMyInfoTest, ASecondSaveWithinThirtySecondsOnlyShowsTheWait)
{
    EnterRoom();
    EXPECT_EQ(Save("第一次", "").box, "");
    // Waiting for the server moves the clock too; the second save comes 12 s after the first.
    const std::uint64_t first = m_clock.MonotonicMs();
    ASSERT_TRUE(WaitBodies(0x101F, 1)) << m_server->Log();
    ASSERT_TRUE(MoveClockTo(first + 12000));
    const Saved second = Save("第二次", "");
    EXPECT_EQ(second.box, "");
    EXPECT_FALSE(second.stillOpen);
    EXPECT_TRUE(PrivateShows("请再过 18秒后设置昵称!")) << Text(2);
    Fence();
    EXPECT_EQ(Bodies(0x101F).size(), 1u);

    m_clock.Advance(18000);
    EXPECT_EQ(Save("第三次", "").box, "");
    ASSERT_TRUE(WaitBodies(0x101F, 2)) << m_server->Log();
    EXPECT_EQ(ReadPersonal(Bodies(0x101F).back()).nickname, "第三次");
}

// ---- colours and identities ------------------------------------------------------------------------

// The colour combo holds the seventeen schemes with alice's colour chosen; the identity combo her
// four levels by their pack names, her current level's chosen. A save with them unchanged sends
// the personal data alone; a save after another scheme and identity were picked sends the
// scheme's colour and the identity request, and the server's answers reach her client.
TEST_F(SetMyInfoTest, TheColourAndTheIdentityGoOutAndTheServersAnswersComeBack)
{
    // Her levels: 3 the current one and her user level, temporary 2, further 1 and 9.
    EnterRoom({"account alice/level=3"});
    std::vector<std::string> names;
    for (const Scheme& scheme : kSchemes) names.push_back(scheme.name);
    const std::vector<std::string> identities = {"VIP", "会员", "游客", "巡管"};
    ASSERT_TRUE(RunDialog([&](HWND h) {
                    EXPECT_EQ(Entries(h, kColours), names);
                    EXPECT_EQ(Selected(h, kColours), 2);  // 0x0000FF
                    EXPECT_TRUE(::IsWindowEnabled(::GetDlgItem(h, kColours)));
                    EXPECT_EQ(Entries(h, kIdentity), identities);
                    EXPECT_EQ(Selected(h, kIdentity), 0);
                    EXPECT_EQ(TextOf(h, kNickname), "爱丽丝");
                    EXPECT_EQ(TextOf(h, kSignature), "你好 & welcome");
                    ShotWithTheColoursOpen(h);
                    Type(h, kNickname, "新爱丽丝");
                    Click(h, kSave);
                }).ran);
    ASSERT_TRUE(WaitBodies(0x101F, 1)) << m_server->Log();
    EXPECT_EQ(ReadPersonal(Bodies(0x101F).back()).colour, 0x0000FFu);
    Fence();
    EXPECT_TRUE(Bodies(0x108C).empty());
    // The room heard the change (0x1021): her own client now shows the new nickname.
    CUserObject* own = CClientApplication::GetInstance()->OwnUser();
    ASSERT_TRUE(Wait([&] { return own->nickname == u"新爱丽丝"; })) << m_server->Log();

    // Each scheme sends its own colour; the last save also picks another identity.
    for (std::size_t i = 0; i < std::size(kSchemes); ++i) {
        SCOPED_TRACE(kSchemes[i].name);
        LetTheIntervalPass();
        const bool last = i + 1 == std::size(kSchemes);
        ASSERT_TRUE(RunDialog([&](HWND h) {
                        EXPECT_EQ(TextOf(h, kNickname), "新爱丽丝");
                        Choose(h, kColours, static_cast<int>(i));
                        if (last) Choose(h, kIdentity, 3);
                        Click(h, kSave);
                    }).ran);
        ASSERT_TRUE(WaitBodies(0x101F, i + 2)) << m_server->Log();
        EXPECT_EQ(ReadPersonal(Bodies(0x101F).back()).colour, kSchemes[i].rgb);
        ASSERT_TRUE(Wait([&] { return own->decocolor == static_cast<std::int32_t>(kSchemes[i].rgb); }));
    }
    ASSERT_TRUE(WaitBodies(0x108C, 1)) << m_server->Log();
    ASSERT_EQ(Bodies(0x108C).size(), 1u);
    EXPECT_EQ(Hex(Bodies(0x108C).back()), Hex(Words({kRoom, kOwnId, 9})));
    // The server's 0x1057 made 9 her level: the dialog opens on that identity and on her colour.
    ASSERT_TRUE(Wait([&] { return own->level == 9; })) << m_server->Log();
    ASSERT_TRUE(RunDialog([&](HWND h) {
                    EXPECT_EQ(Selected(h, kIdentity), 3);
                    EXPECT_EQ(Selected(h, kColours), static_cast<int>(std::size(kSchemes)) - 1);
                }).ran);
}

// A current level she holds under none of her identities (the level a room gives its owner) shows
// the first identity; a save that leaves it as shown keeps her level: no identity request.
TEST_F(SetMyInfoTest, ASaveWithTheShownIdentityKeepsALevelNoIdentityNames)
{
    EnterRoom({"account alice/level=6"});
    ASSERT_TRUE(RunDialog([&](HWND h) {
                    EXPECT_EQ(Selected(h, kIdentity), 0);
                    Type(h, kNickname, "房主爱丽丝");
                    Click(h, kSave);
                }).ran);
    ASSERT_TRUE(WaitBodies(0x101F, 1)) << m_server->Log();
    Fence();
    EXPECT_TRUE(Bodies(0x108C).empty()) << "saving the nickname set her level to the first identity";
    // Choosing another identity still sends it.
    LetTheIntervalPass();
    ASSERT_TRUE(RunDialog([&](HWND h) {
                    Choose(h, kIdentity, 1);
                    Click(h, kSave);
                }).ran);
    ASSERT_TRUE(WaitBodies(0x108C, 1)) << m_server->Log();
    EXPECT_EQ(Hex(Bodies(0x108C).back()), Hex(Words({kRoom, kOwnId, 2})));
}

// Without right 20 and without an end time of her colour the combo cannot be changed; right 20
// (level 4) or an end time make it free.
TEST_F(SetMyInfoTest, TheColourComboFollowsRightTwentyOrTheColoursEndTime)
{
    EnterRoom({"account alice/decocolorendtime="});
    ASSERT_TRUE(RunDialog([&](HWND h) { EXPECT_TRUE(::IsWindowEnabled(::GetDlgItem(h, kColours))); }).ran);
    SetOwnLevel(2);
    ASSERT_TRUE(RunDialog([&](HWND h) { EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(h, kColours))); }).ran);
}

TEST_F(SetMyInfoTest, AColourWithAnEndTimeLeavesTheComboFreeWithoutTheRight)
{
    EnterRoom({"account alice/level=2"});
    ASSERT_TRUE(RunDialog([&](HWND h) { EXPECT_TRUE(::IsWindowEnabled(::GetDlgItem(h, kColours))); }).ran);
}

// A colour outside the schemes selects none; saving then only shows the line.
TEST_F(SetMyInfoTest, AColourOutsideTheSchemesIsNotSaved)
{
    EnterRoom({"account alice/decocolor=1193046"});  // 0x123456
    ASSERT_TRUE(RunDialog([&](HWND h) { EXPECT_EQ(Selected(h, kColours), -1); }).ran);
    const Saved saved = Save("新名字", "");
    EXPECT_EQ(saved.box, "");
    EXPECT_FALSE(saved.stillOpen);
    EXPECT_TRUE(PrivateShows("请勿修改系统默认颜色!")) << Text(2);
    Fence();
    EXPECT_TRUE(Bodies(0x101F).empty());
}

// Another member's nickname: the server refuses it (0x1020) and the frame says so; the room hears
// nothing and her nickname stays.
TEST_F(SetMyInfoTest, AnotherMembersNicknameIsRefusedByTheServer)
{
    EnterRoom();
    const std::size_t boxes = BoxLines().size();
    EXPECT_EQ(Save("Bob", "").box, "");
    ASSERT_TRUE(WaitBodies(0x101F, 1)) << m_server->Log();
    ASSERT_TRUE(Wait([&] { return BoxLines().size() > boxes; })) << m_server->Log();
    EXPECT_EQ(BoxLines().back().substr(0, BoxOf("对不起这个昵称已经存在!").size()), BoxOf("对不起这个昵称已经存在!"));
    Fence();
    EXPECT_EQ(CClientApplication::GetInstance()->OwnUser()->nickname, u"爱丽丝");
    EXPECT_TRUE(m_server->LogLines("send type=0x1021 ").empty());
}

// Taking her off a level's list removes that identity while the dialog is up; adding her to one
// changes nothing.
TEST_F(SetMyInfoTest, TakingHerOffALevelsListTakesTheIdentityOut)
{
    EnterRoom();
    ASSERT_TRUE(RunDialog([&](HWND h) {
                    ASSERT_EQ(Entries(h, kIdentity), (std::vector<std::string>{"VIP", "会员", "游客", "巡管"}));
                    Choose(h, kIdentity, 3);
                    ASSERT_TRUE(m_server->Control("event room listchange op=1 room=3001 by=2001 user=1001 level=2"));
                    ASSERT_TRUE(Wait([&] { return Contains(Text(1), "添加到会员列表中"); })) << Text(1);
                    EXPECT_EQ(Entries(h, kIdentity), (std::vector<std::string>{"VIP", "会员", "游客", "巡管"}));
                    ASSERT_TRUE(m_server->Control("event room listchange op=0 room=3001 by=2001 user=1001 level=2"));
                    ASSERT_TRUE(Wait([&] { return Entries(h, kIdentity).size() == 3; })) << Text(1);
                    EXPECT_EQ(Entries(h, kIdentity), (std::vector<std::string>{"VIP", "游客", "巡管"}));
                    EXPECT_EQ(Selected(h, kIdentity), 0);
                }).ran);
}

// ---- the gift flag ------------------------------------------------------------------------------------

// Box 1100 writes the gift flag at once, without a save: the next gift request carries it.
TEST_F(SetMyInfoTest, TheGiftFlagBoxChangesTheNextGiftAtOnce)
{
    EnterRoom({"account alice/props=401:100"});
    const auto giftFlag = [&](bool untick) {
        bool ticked = false;
        EXPECT_TRUE(RunDialog([&](HWND h) {
                        ticked = Ticked(h, kGiftFlag);
                        Click(h, kGiftFlag);
                        EXPECT_NE(Ticked(h, kGiftFlag), ticked);
                    }).ran);
        EXPECT_EQ(ticked, untick);
        const std::size_t before = Bodies(0x1032).size();
        Inside(*m_frame).RoomHost().SendGift(2001, 401, 1, static_cast<int>(kRoom), 4);
        EXPECT_TRUE(WaitBodies(0x1032, before + 1)) << m_server->Log();
        return WordAt(Bodies(0x1032).back(), 24);
    };
    EXPECT_EQ(giftFlag(true), 0u);
    EXPECT_EQ(giftFlag(false), 1u);
    Fence();
    EXPECT_TRUE(Bodies(0x101F).empty());
}

// ---- keys ---------------------------------------------------------------------------------------------

// Escape, pressed as a member presses it, closes the dialog like its close button: the run ends at
// once and what was typed is not sent. Only in the signature edit is it swallowed: the dialog
// stays with the text typed there.
TEST_F(SetMyInfoTest, EscapeClosesTheDialogUnlessTheSignatureHasTheFocus)
{
    EnterRoom();
    struct Case {
        UINT focus;
        bool closes;
    };
    const Case cases[] = {{kNickname, true}, {kSignature, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.focus);
        std::string typed;
        const Run run = RunDialog([&](HWND h) {
            Type(h, c.focus, "xyz");
            QTest::keyClick(Widget(h, c.focus), Qt::Key_Escape);
            plat::ui::PumpMessages();
            typed = TextOf(h, c.focus);
        });
        EXPECT_TRUE(run.ran);
        // A run still up a few turns after the key was not closed by it.
        EXPECT_EQ(run.wentOn, !c.closes);
        EXPECT_EQ(typed, "xyz");
    }
    Fence();
    EXPECT_TRUE(Bodies(0x101F).empty());
}

// A dialog whose window goes while its run is up ends the run as closed (0), not as failed.
TEST_F(SetMyInfoTest, ItsWindowGoingEndsTheRunWithZero)
{
    EnterRoom();
    CWndSetMyInfo dialog(RoomWindow());
    bool ran = false;
    const int watch = plat::ui::WhenModal([&dialog](HWND h) { return h == dialog.GetSafeHwnd(); },
                                          [&](HWND h) {
                                              ran = true;
                                              ::DestroyWindow(h);
                                          });
    EXPECT_EQ(dialog.DoModal(), 0);
    plat::ui::CancelWhenModal(watch);
    EXPECT_TRUE(ran);
}

}  // namespace
