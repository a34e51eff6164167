// The room management dialog's declaration and property pages as alice uses them in room 3001:
// the dialog opened with the control bar's button, real clicks and keys in its pages, the boxes
// answered by the script and read back from the box log, and every room-properties request read
// field by field from the fake room server's note of it. The property page's web pane loads the
// community web fixture's page, whose request log shows the query the pane was addressed with.
//
// alice (level 4 of the generated pack, loaded from a program folder of the test's own) holds
// rights 29 to 32, so the dialog opens on the automatic-chat page; the tests reach the other
// pages with the radios.
#include "room_test_fixture.h"
#include "room_dialog_input.h"

#include "chat_test_pack.h"
#include "community_web_client.h"

#include "app/config_values.h"
#include "platform/respack/client_settings.h"
#include "platform/ui/msgbox.h"
#include "room/wnd_main_room.h"
#include "room/wnd_room_control.h"
#include "room/wnd_room_manager.h"
#include "session/client_room_manager.h"
#include "session/room_object.h"

#include <QTest>
#include <QWidget>

#include <openssl/evp.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }

using namespace roomtest;

constexpr int kDialogRadioUsers = 1130;
constexpr int kRadioDeclare = 1131;
constexpr int kRadioProperty = 1132;
constexpr int kRadioAutoChat = 1133;
constexpr int kSave = 1128;
constexpr int kCancel = 1129;
constexpr int kPropertyPage = 10007;
constexpr int kDeclarePage = 10008;
constexpr int kNotice = 1143;
constexpr int kWelcome = 1144;
constexpr int kName = 1146;
constexpr int kPassword = 1147;
constexpr int kPasswordAgain = 1148;

const std::string kSaveQuestion = "您当前页面的设置已经更改,是否保存设置?";
const std::string kNoticeTooLong = "您的公告消息太长啦,200字符就够了!";
const std::string kWelcomeTooLong = "您的欢迎消息太长啦,42字符就够了!";
const std::string kNameTooLong = "您的房间名称太长啦,15字符就够了!";
const std::string kPasswordsDiffer = "两次密码不一致,请重新输入!";

// The room's flags in these tests: the five bits of the check boxes mixed, and high bits the page
// never shows, which every save must keep.
constexpr std::uint32_t kRoomFlags = 0xA5002800;

CommunityWeb* g_web = nullptr;

std::string Repeat(const std::string& piece, int times)
{
    std::string out;
    for (int i = 0; i < times; ++i) out += piece;
    return out;
}

// Room 3001's owner as community.conf (the fake server's copy beside the tests) gives it.
std::uint32_t ConfiguredOwner()
{
    std::ifstream in(std::string(ORMA_RUN_DIR) + "/fake_community.conf");
    std::string line;
    bool inRoom = false;
    std::map<std::string, std::string> keys;
    while (std::getline(in, line)) {
        if (!line.empty() && line[0] == '[') {
            inRoom = line.rfind("[room 3001]", 0) == 0;
            continue;
        }
        const auto eq = line.find('=');
        if (!inRoom || eq == std::string::npos) continue;
        keys[plat::Trim(line.substr(0, eq))] = plat::Trim(line.substr(eq + 1));
    }
    const std::string owner = keys.count("owner") ? keys["owner"] : keys["word2"];
    return static_cast<std::uint32_t>(std::strtoul(owner.c_str(), nullptr, 0));
}

// The fields of one "admin props" note of the server: name=value, a text's value in double
// quotes with \" \\ and \xNN escapes.
using Fields = std::map<std::string, std::string>;
Fields ParseNote(const std::string& line)
{
    Fields out;
    const std::string head = "note admin props ";
    std::size_t i = line.find(head);
    if (i == std::string::npos) return out;
    i += head.size();
    while (i < line.size()) {
        const auto eq = line.find('=', i);
        if (eq == std::string::npos) break;
        const std::string key = line.substr(i, eq - i);
        std::string value;
        i = eq + 1;
        if (i < line.size() && line[i] == '"') {
            for (++i; i < line.size() && line[i] != '"'; ++i) {
                if (line[i] == '\\' && i + 1 < line.size()) {
                    if (line[i + 1] == 'x' && i + 3 < line.size()) {
                        value += static_cast<char>(std::stoi(line.substr(i + 2, 2), nullptr, 16));
                        i += 3;
                    } else {
                        value += line[++i];
                    }
                } else {
                    value += line[i];
                }
            }
            ++i;  // the closing quote
        } else {
            const auto space = line.find(' ', i);
            value = line.substr(i, space == std::string::npos ? std::string::npos : space - i);
            i = space == std::string::npos ? line.size() : space;
        }
        out[key] = value;
        while (i < line.size() && line[i] == ' ') ++i;
    }
    return out;
}

std::uint32_t Number(const Fields& f, const std::string& key)
{
    const auto it = f.find(key);
    return it == f.end() ? 0xDEADBEEF : static_cast<std::uint32_t>(std::strtoul(it->second.c_str(), nullptr, 0));
}

// A box's text replaced as a member does it: a click into it, all selected, the new text typed
// (or the old one deleted).
void Type(HWND edit, const std::string& text)
{
    QWidget* w = plat::ui::WidgetForWindow(edit);
    ASSERT_NE(w, nullptr);
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
    QTest::keyClick(w, Qt::Key_A, Qt::ControlModifier);
    if (text.empty()) QTest::keyClick(w, Qt::Key_Delete);
    for (const QChar c : QString::fromStdString(text)) {
        // Letters and digits as their keys; every other character as a key that only carries it.
        if (c.unicode() < 0x80 && c.isLetterOrNumber())
            QTest::keyClick(w, static_cast<char>(c.unicode()));
        else
            QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
    plat::ui::PumpMessages();
}

bool Checked(HWND button) { return SendMessageW(button, BM_GETCHECK, 0, 0) != 0; }

class RoomManagePagesTest : public RoomEntryTest {
protected:
    static void SetUpTestSuite()
    {
        RoomEntryTest::SetUpTestSuite();
        g_web = new CommunityWeb();
        ASSERT_TRUE(g_web->Ready());
    }
    static void TearDownTestSuite()
    {
        delete g_web;
        g_web = nullptr;
        RoomEntryTest::TearDownTestSuite();
    }

    void SetUp() override
    {
        RoomEntryTest::SetUp();
        ASSERT_TRUE(m_folder.Load());
    }
    void TearDown() override
    {
        RoomEntryTest::TearDown();
        m_folder.Unload();
    }

    // alice in room 3001, whose flags are kRoomFlags unless `overrides` say otherwise.
    void EnterRoom(std::vector<std::string> overrides = {})
    {
        overrides.insert(overrides.begin(), "room 3001/flags=" + std::to_string(kRoomFlags));
        Start(overrides);
        const std::u16string page = g_web->Url("/room/property.php?");
        std::fill(std::begin(g_clientSettings.roomPropertyPage), std::end(g_clientSettings.roomPropertyPage), u'\0');
        std::copy(page.begin(), page.end(), g_clientSettings.roomPropertyPage);
        Enter();
        ASSERT_TRUE(Entered()) << m_server->Log();
        ASSERT_TRUE(Wait([&] { return Room() && Room()->flags == kRoomFlags; })) << m_server->Log();
    }
    static CClientRoomObject* Room()
    {
        CClientRoomManager* manager = CClientApplication::GetInstance()->RoomManager();
        return manager ? manager->Room() : nullptr;
    }
    CWndRoomControl& Bar() { return Inside(*m_frame).RoomWindow()->RoomControl(); }

    // Every box is answered `answer` (a button the box lacks answers with its default).
    void Answer(const std::string& answer)
    {
        std::string script;
        for (int i = 0; i < 200; ++i) script += answer + ",";
        // A changed script starts from its first answer; empty items count for nothing.
        script += std::string(static_cast<std::size_t>(++m_scripts), ',');
        ::setenv("ORMA_MSGBOX_SCRIPT", script.c_str(), 1);
    }
    // The box log's texts from line `from` on.
    std::vector<std::string> BoxTexts(std::size_t from = 0) const
    {
        std::vector<std::string> out;
        const auto lines = BoxLines();
        for (std::size_t i = from; i < lines.size(); ++i) {
            const auto tab = lines[i].find('\t');
            const auto tab2 = lines[i].find('\t', tab + 1);
            out.push_back(lines[i].substr(tab + 1, tab2 - tab - 1));
        }
        return out;
    }
    std::vector<Fields> Notes() const
    {
        std::vector<Fields> out;
        for (const auto& line : m_server->LogLines("note admin props ")) out.push_back(ParseNote(line));
        return out;
    }
    bool WaitNotes(std::size_t count)
    {
        return Wait([&] { return Notes().size() >= count; });
    }

    // Opens the dialog with the bar's button and runs `body` inside its modal run; the dialog is
    // closed with 1129 afterwards when `body` left it open.
    void RunDialog(const std::function<void(HWND)>& body)
    {
        bool ran = false;
        const int watch = plat::ui::WhenModal([](HWND w) { return ::GetDlgItem(w, kDialogRadioUsers) != nullptr; },
                                              [&](HWND dialog) {
                                                  ran = true;
                                                  body(dialog);
                                                  const auto modal = plat::ui::ModalWindows();
                                                  if (std::find(modal.begin(), modal.end(), dialog) != modal.end())
                                                      ClickWindow(::GetDlgItem(dialog, kCancel));
                                              });
        ClickWindow(::GetDlgItem(Bar().GetSafeHwnd(), CWndRoomControl::kManageButton));
        plat::ui::CancelWhenModal(watch);
        EXPECT_TRUE(ran);
    }
    static HWND Page(HWND dialog, int page) { return ::GetDlgItem(dialog, page); }
    static HWND Item(HWND dialog, int page, int id) { return ::GetDlgItem(Page(dialog, page), id); }
    static void Radio(HWND dialog, int radio) { ClickWindow(::GetDlgItem(dialog, radio)); }

    // The box is focused with its whole text selected.
    static void ExpectSelected(HWND box)
    {
        EXPECT_EQ(::GetFocus(), box);
        DWORD start = 1, end = 0;
        SendMessageW(box, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
        EXPECT_EQ(start, 0u);
        EXPECT_EQ(end, static_cast<DWORD>(GetWindowTextLengthW(box)));
    }

    int m_scripts = 0;
    // The module folder with the generated pack as it is (its rights table).
    chattest::ProgramFolder m_folder{std::vector<std::string>{}};
};

// Each row types the notice and welcome text and switches pages, answering Yes to the save
// question: either the request goes with both texts escaped once, or the row's message shows,
// the box is focused and selected, nothing is sent and the declaration page stays.
TEST_F(RoomManagePagesTest, NoticeAndWelcomeAreMeasuredEscapedAndSentOnce)
{
    EnterRoom();
    struct Row {
        const char* what;
        std::string notice, welcome;
        std::string message;  // "" sent
        std::string sentNotice, sentWelcome;
    };
    const std::string chinese200 = Repeat("公", 200);
    const Row rows[] = {
        {"notice of 200", std::string(200, 'n'), "w", "", std::string(200, 'n'), "w"},
        {"notice of 201", std::string(201, 'n'), "w", kNoticeTooLong, "", ""},
        {"notice of 197 and '<', 201 escaped", std::string(197, 'n') + "<", "w", kNoticeTooLong, "", ""},
        {"notice of 196 and '<', 200 escaped", std::string(196, 'n') + "<", "w", "", std::string(196, 'n') + "&lt;",
         "w"},
        {"notice with an emoticon, 200", "@@1" + std::string(147, 'n'), "w", "", "@@1" + std::string(147, 'n'), "w"},
        {"notice with an emoticon, 201", "@@1" + std::string(148, 'n'), "w", kNoticeTooLong, "", ""},
        {"notice of 200 three-byte characters", chinese200, "w", "", chinese200, "w"},
        {"welcome of 42", "a&b", std::string(42, 'w'), "", "a&amp;b", std::string(42, 'w')},
        {"welcome of 43 keeps the new notice", "new notice", std::string(43, 'w'), kWelcomeTooLong, "", ""},
        {"welcome with an emoticon, 42", "new notice", "@@12" + std::string(18, 'w'), "", "new notice",
         "@@12" + std::string(18, 'w')},
        {"welcome with an emoticon, 43", "x", "@@12" + std::string(19, 'w'), kWelcomeTooLong, "", ""},
        {"welcome of 40 and '&', 45 escaped", "x", std::string(40, 'w') + "&", kWelcomeTooLong, "", ""},
    };
    Answer("yes");
    RunDialog([&](HWND dialog) {
        for (const Row& row : rows) {
            SCOPED_TRACE(row.what);
            Radio(dialog, kRadioDeclare);
            ASSERT_TRUE(::IsWindowVisible(Page(dialog, kDeclarePage)));
            const std::size_t boxes = BoxLines().size();
            const std::size_t sent = Notes().size();
            Type(Item(dialog, kDeclarePage, kNotice), row.notice);
            Type(Item(dialog, kDeclarePage, kWelcome), row.welcome);
            Radio(dialog, kRadioAutoChat);
            const std::vector<std::string> told = BoxTexts(boxes);
            if (!row.message.empty()) {
                EXPECT_EQ(told, (std::vector<std::string>{kSaveQuestion, row.message}));
                EXPECT_TRUE(::IsWindowVisible(Page(dialog, kDeclarePage)));
                EXPECT_TRUE(Checked(::GetDlgItem(dialog, kRadioDeclare)));
                ExpectSelected(Item(dialog, kDeclarePage, row.message == kNoticeTooLong ? kNotice : kWelcome));
                if (row.message == kWelcomeTooLong && row.notice == "new notice") {
                    // The notice passed before the welcome text was refused: the record keeps it.
                    EXPECT_EQ(Bar().Properties().text3, u"new notice");
                }
                continue;
            }
            EXPECT_EQ(told, (std::vector<std::string>{kSaveQuestion}));
            ASSERT_TRUE(WaitNotes(sent + 1)) << m_server->Log();
            const Fields f = Notes().back();
            EXPECT_EQ(f.at("notice"), row.sentNotice);
            EXPECT_EQ(f.at("welcome"), row.sentWelcome);
            EXPECT_EQ(f.count("unterminated"), 0u);
            EXPECT_EQ(Number(f, "sender"), kOwnId);
            EXPECT_EQ(Number(f, "room"), kRoom);
        }
    });
    // Nothing but the accepted rows went out.
    EXPECT_EQ(Bodies(0x1022).size(), 6u);
}

// "a<b" saved goes out as "a&lt;b"; the server's echo reaches the room record; opened again the
// box shows "a<b", switching pages asks nothing, and saving a changed welcome text sends the
// notice still as "a&lt;b". Markup put into the notice by another client is escaped then too.
TEST_F(RoomManagePagesTest, TheNoticeKeepsOneLevelOfEscapingAcrossTheServersEcho)
{
    EnterRoom();
    Answer("yes");
    RunDialog([&](HWND dialog) {
        Radio(dialog, kRadioDeclare);
        Type(Item(dialog, kDeclarePage, kNotice), "a<b");
        ClickWindow(::GetDlgItem(dialog, kSave));
    });
    ASSERT_TRUE(WaitNotes(1)) << m_server->Log();
    EXPECT_EQ(Notes()[0].at("notice"), "a&lt;b");
    ASSERT_TRUE(Wait([&] { return Room()->notice == u"a&lt;b"; })) << m_server->Log();

    const std::size_t boxes = BoxLines().size();
    RunDialog([&](HWND dialog) {
        Radio(dialog, kRadioDeclare);
        EXPECT_EQ(WindowText(Item(dialog, kDeclarePage, kNotice)), "a<b");
        Radio(dialog, kRadioProperty);
        Radio(dialog, kRadioDeclare);
        EXPECT_EQ(BoxTexts(boxes), std::vector<std::string>{}) << "nothing changed, nothing asked";
        Type(Item(dialog, kDeclarePage, kWelcome), "hello");
        ClickWindow(::GetDlgItem(dialog, kSave));
    });
    ASSERT_TRUE(WaitNotes(2)) << m_server->Log();
    EXPECT_EQ(Notes()[1].at("notice"), "a&lt;b");
    EXPECT_EQ(Notes()[1].at("welcome"), "hello");
    // The server notes the request before it echoes it: the echo reaches the room before another
    // client's change goes out, or the echo would overwrite that change.
    ASSERT_TRUE(Wait([&] { return Room()->text4 == u"hello"; })) << m_server->Log();

    // Another client's raw markup is shown as it stands and escaped at the next save.
    ASSERT_TRUE(m_server->Control("event room props w0=3001 word2=" + std::to_string(Room()->OwnerId()) +
                                  " flags=" + std::to_string(kRoomFlags) + " notice=<b>hi</b> text4=hello"));
    ASSERT_TRUE(Wait([&] { return Room()->notice == u"<b>hi</b>"; })) << m_server->Log();
    RunDialog([&](HWND dialog) {
        Radio(dialog, kRadioDeclare);
        EXPECT_EQ(WindowText(Item(dialog, kDeclarePage, kNotice)), "<b>hi</b>");
        Type(Item(dialog, kDeclarePage, kWelcome), "hello again");
        ClickWindow(::GetDlgItem(dialog, kSave));
    });
    ASSERT_TRUE(WaitNotes(3)) << m_server->Log();
    EXPECT_EQ(Notes()[2].at("notice"), "&lt;b&gt;hi&lt;/b&gt;");
}

// The property page: its web pane's address, the name and password checks, and a bit table over
// the five check boxes, each request read field by field at the server.
TEST_F(RoomManagePagesTest, PropertiesAreCheckedAndSentFieldByField)
{
    EnterRoom();
    const std::uint32_t owner = ConfiguredOwner();
    ASSERT_NE(owner, 0u);
    ASSERT_TRUE(Wait([&] { return Room()->OwnerId() == owner; })) << m_server->Log();
    const std::string text2 = plat::Utf16ToUtf8(Room()->text2);
    const std::string name = plat::Utf16ToUtf8(Room()->name);
    Answer("yes");
    RunDialog([&](HWND dialog) {
        Radio(dialog, kRadioProperty);
        ASSERT_TRUE(::IsWindowVisible(Page(dialog, kPropertyPage)));
        const auto item = [&](int id) { return Item(dialog, kPropertyPage, id); };
        EXPECT_EQ(WindowText(item(1149)), std::to_string(owner));
        EXPECT_EQ(WindowText(item(kName)), name);

        // The web pane below the fields asks for the member's page.
        ASSERT_TRUE(Wait([&] { return g_web->Count("/room/property.php") >= 1; }, 30000));
        const auto requests = g_web->Requests();
        const auto request = std::find_if(requests.begin(), requests.end(),
                                          [](const auto& r) { return r.path == "/room/property.php"; });
        ASSERT_NE(request, requests.end());
        EXPECT_EQ(request->query.toStdString(), "&userid=1001&password=" + Md5Hex("secret") + "&roomid=3001");
        // The pane is the page's one child without a skin control's id.
        HWND paneWindow = nullptr;
        for (HWND child = ::GetWindow(Page(dialog, kPropertyPage), GW_CHILD); child;
             child = ::GetWindow(child, GW_HWNDNEXT))
            if (::GetDlgCtrlID(child) < 1146 || ::GetDlgCtrlID(child) > 1155) paneWindow = child;
        ASSERT_NE(paneWindow, nullptr);
        RECT pane{};
        ::GetWindowRect(paneWindow, &pane);
        POINT at{pane.left, pane.top};
        ::ScreenToClient(Page(dialog, kPropertyPage), &at);
        EXPECT_EQ((std::vector<long>{at.x, at.y, pane.right - pane.left, pane.bottom - pane.top}),
                  (std::vector<long>{30, 204, 280, 45}));

        // Name and passwords: refused with the page's messages, nothing sent.
        struct Refusal {
            const char* what;
            std::string name, password, again;
            std::string message;
            int selected;  // the box focused and selected, 0 none
        };
        const Refusal refusals[] = {
            {"name of 16", Repeat("名", 16), "", "", kNameTooLong, kName},
            {"passwords differ", Repeat("名", 15), "abc", "abd", kPasswordsDiffer, 0},
            {"password of 18 bytes", Repeat("名", 15), "密码密码密码", "密码密码密码",
             plat::Utf16ToUtf8(u"您的房间密码太长啦,15个字节就够了!"), kPassword},
        };
        for (const Refusal& r : refusals) {
            SCOPED_TRACE(r.what);
            const std::size_t boxes = BoxLines().size();
            Type(item(kName), r.name);
            Type(item(kPassword), r.password);
            Type(item(kPasswordAgain), r.again);
            Radio(dialog, kRadioDeclare);
            EXPECT_EQ(BoxTexts(boxes), (std::vector<std::string>{kSaveQuestion, r.message}));
            const auto line = BoxLines().back();
            EXPECT_EQ(line.substr(0, line.find('\t')), plat::Utf16ToUtf8(g_szAppName));
            EXPECT_TRUE(::IsWindowVisible(Page(dialog, kPropertyPage)));
            EXPECT_TRUE(Checked(::GetDlgItem(dialog, kRadioProperty)));
            if (r.selected) ExpectSelected(item(r.selected));
        }
        EXPECT_EQ(Notes().size(), 0u);
        // Both password boxes take no more than 15 characters.
        for (int box : {kPassword, kPasswordAgain}) {
            Type(item(box), std::string(20, 'p'));
            EXPECT_EQ(WindowText(item(box)), std::string(15, 'p'));
        }

        // 15 characters of name and a 15-byte password pass.
        const std::string name15 = Repeat("名", 15), password15 = "密码密码" + std::string(3, 'p');
        Type(item(kName), name15);
        Type(item(kPassword), password15);
        Type(item(kPasswordAgain), password15);
        Radio(dialog, kRadioDeclare);
        ASSERT_TRUE(WaitNotes(1)) << m_server->Log();
        Fields f = Notes().back();
        EXPECT_EQ(f.at("name"), name15);
        EXPECT_EQ(f.at("password"), password15);
        EXPECT_EQ(Number(f, "flags"), kRoomFlags);

        // One check box at a time: its bit alone changes, everything else goes as received.
        struct Bit {
            int box;
            std::uint32_t bit;
        };
        const Bit bits[] = {{1151, 0x4000}, {1152, 0x800}, {1153, 0x1000}, {1154, 0x2000}, {1155, 0x400}};
        std::uint32_t flags = kRoomFlags;
        for (const Bit& b : bits) {
            SCOPED_TRACE(b.box);
            Radio(dialog, kRadioProperty);
            const std::size_t sent = Notes().size();
            const bool was = Checked(item(b.box));
            // 1154 is checked exactly when bit 0x2000 is clear; the others when their bit is set.
            EXPECT_EQ(was, b.box == 1154 ? (flags & b.bit) == 0 : (flags & b.bit) != 0);
            ClickWindow(item(b.box));
            flags ^= b.bit;
            Radio(dialog, kRadioDeclare);
            ASSERT_TRUE(WaitNotes(sent + 1)) << m_server->Log();
            f = Notes().back();
            EXPECT_EQ(Number(f, "flags"), flags);
            EXPECT_EQ(Number(f, "owner"), owner);
            EXPECT_EQ(Number(f, "room"), kRoom);
            EXPECT_EQ(Number(f, "sender"), kOwnId);
            EXPECT_EQ(f.at("text2"), text2);
            EXPECT_EQ(f.at("name"), name15);
            EXPECT_EQ(f.count("unterminated"), 0u);
        }
        // The flags as the server echoed them reach the room record.
        EXPECT_TRUE(Wait([&] { return Room()->flags == flags; })) << m_server->Log();

        // A check box changed alone is a change: answered No, the page takes the record back.
        Radio(dialog, kRadioProperty);
        const std::size_t boxes = BoxLines().size();
        const bool before = Checked(item(1152));
        ClickWindow(item(1152));
        Answer("no");
        Radio(dialog, kRadioDeclare);
        EXPECT_EQ(BoxTexts(boxes), std::vector<std::string>{kSaveQuestion});
        EXPECT_EQ(Checked(item(1152)), before);
        // Nothing went: the next save is the next request, with 1152 as the record has it.
        Answer("yes");
        Radio(dialog, kRadioProperty);
        ClickWindow(item(1155));
        Radio(dialog, kRadioDeclare);
        ASSERT_TRUE(WaitNotes(7)) << m_server->Log();
        EXPECT_EQ(Number(Notes().back(), "flags"), flags ^ 0x400);
    });
    EXPECT_EQ(Bodies(0x1022).size(), 7u);
}

// The dialog's saving and closing as it reaches the server: a refused name keeps the property
// page; both pages changed send two requests, the property page's first; nothing changed sends
// nothing, and one check box sends the rest as the room had it.
TEST_F(RoomManagePagesTest, SavingSendsEachChangedPageOnceInOrder)
{
    EnterRoom();
    const std::string oldNotice = plat::Utf16ToUtf8(Room()->notice);
    Answer("yes");
    RunDialog([&](HWND dialog) {
        Radio(dialog, kRadioProperty);
        Type(Item(dialog, kPropertyPage, kName), std::string(16, 'r'));
        const std::size_t boxes = BoxLines().size();
        Radio(dialog, kRadioDeclare);
        EXPECT_EQ(BoxTexts(boxes), (std::vector<std::string>{kSaveQuestion, kNameTooLong}));
        EXPECT_TRUE(::IsWindowVisible(Page(dialog, kPropertyPage)));
        EXPECT_FALSE(::IsWindowVisible(Page(dialog, kDeclarePage)));
        EXPECT_TRUE(Checked(::GetDlgItem(dialog, kRadioProperty)));
        EXPECT_FALSE(Checked(::GetDlgItem(dialog, kRadioDeclare)));
        EXPECT_EQ(Notes().size(), 0u);

        // Both pages changed: a switch would save one of them, so the hidden declaration page's
        // notice is changed through its window while the property page shows.
        Type(Item(dialog, kPropertyPage, kName), "new name");
        ::SetWindowTextW(Item(dialog, kDeclarePage, kNotice), u"new notice");
        ClickWindow(::GetDlgItem(dialog, kSave));
    });
    ASSERT_TRUE(WaitNotes(2)) << m_server->Log();
    std::vector<Fields> notes = Notes();
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[0].at("name"), "new name");
    EXPECT_EQ(notes[0].at("notice"), oldNotice);
    EXPECT_EQ(notes[1].at("name"), "new name");
    EXPECT_EQ(notes[1].at("notice"), "new notice");
    // The server's news reaches the room record.
    ASSERT_TRUE(Wait([&] { return Room()->name == u"new name" && Room()->notice == u"new notice"; }))
        << m_server->Log();

    // Nothing changed: 1128 sends nothing (the next request is the one after it).
    RunDialog([&](HWND dialog) { ClickWindow(::GetDlgItem(dialog, kSave)); });
    const std::string text2 = plat::Utf16ToUtf8(Room()->text2);
    const std::uint32_t owner = Room()->OwnerId();
    EXPECT_EQ(owner, ConfiguredOwner());
    RunDialog([&](HWND dialog) {
        Radio(dialog, kRadioProperty);
        ClickWindow(Item(dialog, kPropertyPage, 1155));
        ClickWindow(::GetDlgItem(dialog, kSave));
    });
    ASSERT_TRUE(WaitNotes(3)) << m_server->Log();
    EXPECT_EQ(Bodies(0x1022).size(), 3u);
    const Fields f = Notes().back();
    EXPECT_EQ(Number(f, "flags"), kRoomFlags ^ 0x400);
    EXPECT_EQ(Number(f, "owner"), owner);
    EXPECT_EQ(f.at("text2"), text2);
    EXPECT_EQ(f.at("name"), "new name");
    EXPECT_EQ(f.at("notice"), "new notice");
    ASSERT_TRUE(Wait([&] { return Room()->flags == (kRoomFlags ^ 0x400); })) << m_server->Log();
}

// The server sent a text that fills its request field to the last byte (no room for the
// terminating zero): any save of the properties would have to cut it. Each row edits another
// text or a check box and saves with 1128 (or with a switch of pages): the skinned box names the
// text that is too long and what to do, the dialog's run goes on with the edits, nothing reaches
// the server; once the member shortens the text, one request carries everything he changed and
// 1128 ends the run.
TEST_F(RoomManagePagesTest, AServerTextThatFillsItsFieldKeepsTheSaveBackAndSaysSo)
{
    EnterRoom();
    const std::uint32_t owner = ConfiguredOwner();
    struct Row {
        const char* what;
        const char* field;  // the server's field that is filled: name, text2, notice, text4
        std::size_t size;   // its bytes
        bool editWelcome;   // the member's edit: the welcome text, else check box 1155
        bool bySwitch;      // saved by a switch to the member lists, else by 1128
        std::string told;   // the skinned box
        int fixRadio;       // the page where he shortens it (0: nowhere in the dialog)
        int fixPage, fixBox;
    };
    const Row rows[] = {
        {"a name of 64 bytes", "name", 64, true, false, "房间名称太长啦,请在房间属性页改到15字符以内再保存!",
         kRadioProperty, kPropertyPage, kName},
        {"a second text of 128 bytes", "text2", 128, false, false, "房间的附加文字太长啦,本窗口无法修改它,请联系客服!",
         0, 0, 0},
        {"a notice of 680 bytes", "notice", 680, false, false, "房间公告太长啦,请在公告欢迎页改到200字符以内再保存!",
         kRadioDeclare, kDeclarePage, kNotice},
        {"a welcome text of 128 bytes", "text4", 128, false, false,
         "欢迎消息太长啦,请在公告欢迎页改到42字符以内再保存!", kRadioDeclare, kDeclarePage, kWelcome},
        {"a notice of 680 bytes, saved by a switch", "notice", 680, false, true,
         "房间公告太长啦,请在公告欢迎页改到200字符以内再保存!", kRadioDeclare, kDeclarePage, kNotice},
    };
    Answer("yes");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // The room's texts as the server sends them: short ones, and the row's field filled.
        std::map<std::string, std::string> texts = {
            {"name", "大厅"}, {"text2", "t2"}, {"notice", "公告"}, {"text4", "欢迎"}};
        texts[row.field] = std::string(row.size, 'x');
        std::string event =
            "event room props w0=3001 word2=" + std::to_string(owner) + " flags=" + std::to_string(kRoomFlags);
        for (const auto& [key, text] : texts) event += " " + key + "=hex:" + Hex(text);
        ASSERT_TRUE(m_server->Control(event));
        const auto is = [](const std::u16string& have, const std::string& want) {
            return have == plat::Utf8ToUtf16(want);
        };
        ASSERT_TRUE(Wait([&] {
            return is(Room()->name, texts["name"]) && is(Room()->text2, texts["text2"]) &&
                   is(Room()->notice, texts["notice"]) && is(Room()->text4, texts["text4"]) &&
                   Room()->flags == kRoomFlags;
        })) << m_server->Log();
        const std::size_t sent = Notes().size();

        // Three turns of the dialog's run: the edit and the refused save; then, on the run's next
        // turn (there is none when the save ended it), the fix and 1128; then a turn that must
        // not come, since that 1128 ends the run.
        HWND dialog = nullptr;
        bool secondTurn = false, thirdTurn = false;
        int second = 0, third = 0;
        const auto sameDialog = [&](HWND h) { return h == dialog; };
        const int first = plat::ui::WhenModal(
            [](HWND w) { return ::GetDlgItem(w, kDialogRadioUsers) != nullptr; },
            [&](HWND d) {
                dialog = d;
                if (row.editWelcome) {
                    Radio(dialog, kRadioDeclare);
                    Type(Item(dialog, kDeclarePage, kWelcome), "hello");
                } else {
                    Radio(dialog, kRadioProperty);
                    ClickWindow(Item(dialog, kPropertyPage, 1155));
                }
                const std::size_t boxes = BoxLines().size();
                if (row.bySwitch) {
                    Radio(dialog, kDialogRadioUsers);
                    EXPECT_EQ(BoxTexts(boxes), (std::vector<std::string>{kSaveQuestion, row.told}));
                } else {
                    ClickWindow(::GetDlgItem(dialog, kSave));
                    EXPECT_EQ(BoxTexts(boxes), std::vector<std::string>{row.told});
                }
                // Told in the skinned box.
                const auto lines = BoxLines();
                if (!lines.empty()) {
                    EXPECT_EQ(lines.back().substr(0, lines.back().find('\t')), "CWndMessageBox");
                }
                second = plat::ui::WhenModal(sameDialog, [&](HWND) {
                    secondTurn = true;
                    // The page and the member's edit stay; a second 1128 is refused the same way.
                    const int page = row.editWelcome ? kDeclarePage : kPropertyPage;
                    EXPECT_TRUE(::IsWindowVisible(Page(dialog, page)));
                    EXPECT_TRUE(Checked(::GetDlgItem(dialog, row.editWelcome ? kRadioDeclare : kRadioProperty)));
                    if (row.editWelcome)
                        EXPECT_EQ(WindowText(Item(dialog, kDeclarePage, kWelcome)), "hello");
                    else
                        EXPECT_EQ(Checked(Item(dialog, kPropertyPage, 1155)), (kRoomFlags & 0x400) == 0);
                    const std::size_t again = BoxLines().size();
                    ClickWindow(::GetDlgItem(dialog, kSave));
                    EXPECT_EQ(BoxTexts(again), std::vector<std::string>{row.told});
                    EXPECT_EQ(Notes().size(), sent);
                    if (row.fixRadio != 0) {
                        // Shortened on its page (no question on the way: the edit is stored),
                        // then saved.
                        const std::size_t before = BoxLines().size();
                        Radio(dialog, row.fixRadio);
                        EXPECT_TRUE(::IsWindowVisible(Page(dialog, row.fixPage)));
                        EXPECT_EQ(WindowText(Item(dialog, row.fixPage, row.fixBox)), std::string(row.size, 'x'));
                        Type(Item(dialog, row.fixPage, row.fixBox), "short");
                        ClickWindow(::GetDlgItem(dialog, kSave));
                        EXPECT_EQ(BoxTexts(before), std::vector<std::string>{});
                    } else {
                        // Nothing in the dialog shortens it: the member leaves without saving.
                        ClickWindow(::GetDlgItem(dialog, kCancel));
                    }
                    third = plat::ui::WhenModal(sameDialog, [&](HWND) {
                        thirdTurn = true;
                        ClickWindow(::GetDlgItem(dialog, kCancel));
                    });
                });
            });
        ClickWindow(::GetDlgItem(Bar().GetSafeHwnd(), CWndRoomControl::kManageButton));
        for (int id : {first, second, third}) plat::ui::CancelWhenModal(id);
        ASSERT_NE(dialog, nullptr);
        EXPECT_TRUE(secondTurn) << "the refused save ended the dialog's run as if it had saved";
        EXPECT_FALSE(thirdTurn) << "the save that went out left the dialog open";

        // Nothing went while a text was too long; after the fix, one request with every change.
        if (row.fixRadio == 0) {
            EXPECT_EQ(Notes().size(), sent);
            EXPECT_EQ(Bodies(0x1022).size(), sent);
            continue;
        }
        ASSERT_TRUE(WaitNotes(sent + 1)) << m_server->Log();
        const Fields f = Notes().back();
        EXPECT_EQ(Bodies(0x1022).size(), sent + 1);
        EXPECT_EQ(f.count("unterminated"), 0u);
        std::map<std::string, std::string> expected = texts;
        expected[row.field] = "short";
        if (row.editWelcome) expected["text4"] = "hello";
        EXPECT_EQ(f.at("name"), expected["name"]);
        EXPECT_EQ(f.at("text2"), expected["text2"]);
        EXPECT_EQ(f.at("notice"), expected["notice"]);
        EXPECT_EQ(f.at("welcome"), expected["text4"]);
        EXPECT_EQ(Number(f, "flags"), row.editWelcome ? kRoomFlags : (kRoomFlags ^ 0x400));
        // The echo reaches the room before the next row changes it again.
        ASSERT_TRUE(Wait([&] {
            return is(Room()->text4, expected["text4"]) && is(Room()->notice, expected["notice"]);
        })) << m_server->Log();
    }
}

// Texts the server sent with markup, and name, notice and welcome fields filled to their last
// byte without a terminating zero, show as they are in the boxes.
TEST_F(RoomManagePagesTest, BrokenServerTextsShowLiterally)
{
    EnterRoom();
    const std::string name = "<b>" + std::string(61, 'n');           // 64 bytes, no zero
    const std::string notice = "<img src=x>" + Repeat("公", 223);    // 11 + 669 = 680 bytes
    const std::string welcome = "<i>w</i>" + std::string(120, 'w');  // 128 bytes
    ASSERT_EQ(notice.size(), 680u);
    ASSERT_TRUE(m_server->Control("event room props w0=3001 word2=" + std::to_string(Room()->OwnerId()) +
                                  " flags=" + std::to_string(kRoomFlags) + " name=hex:" + Hex(name) +
                                  " notice=hex:" + Hex(notice) + " text4=hex:" + Hex(welcome)));
    ASSERT_TRUE(Wait([&] { return Room()->text4 == plat::Utf8ToUtf16(welcome); })) << m_server->Log();
    Answer("no");
    RunDialog([&](HWND dialog) {
        Radio(dialog, kRadioDeclare);
        EXPECT_EQ(WindowText(Item(dialog, kDeclarePage, kNotice)), notice);
        EXPECT_EQ(WindowText(Item(dialog, kDeclarePage, kWelcome)), welcome);
        Radio(dialog, kRadioProperty);
        EXPECT_EQ(WindowText(Item(dialog, kPropertyPage, kName)), name);
    });
}

}  // namespace
