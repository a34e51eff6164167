// The horn composer and the fireworks dialog as alice uses them: the frame runs each modally (a
// room broadcast or horn on WM_UI_ROOM_BROADCAST, fireworks on the chat input's 7453), the test
// types, clicks and picks in the real windows with real input events, and reads what left her
// session at the fake room server (a separate process) byte for byte, what her panes show, the
// box log and her settings file (read by an independent reader of the UTF-16LE file).
#include "room_panes_fixture.h"
#include "room_dialog_input.h"

#include "chat_host_driver.h"
#include "chat_test_pack.h"
#include "chat_view_probe.h"

#include "app/config_values.h"
#include "app/frame_messages.h"
#include "chat/chat_panes.h"
#include "chat/chat_window.h"
#include "platform/base/clock.h"
#include "platform/base/random.h"
#include "platform/base/text.h"
#include "platform/respack/client_settings.h"
#include "platform/ui/choose_color.h"
#include "platform/ui/controls/button.h"
#include "platform/ui/screenshot.h"
#include "platform/ui/ui_loop.h"
#include "platform/ui/window_internal.h"
#include "room/wnd_main_room.h"
#include "session/user_object.h"
#include "skinui/skinkit/skin_base_wnd.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <QWidget>

#include <openssl/evp.h>

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <ostream>
#include <regex>
#include <string>
#include <vector>

namespace {

using namespace roomtest;
namespace fs = std::filesystem;

// The composer's controls.
constexpr UINT kHornEdit = 329, kHornEmotion = 1126, kHornColour = 1125, kHornSend = 1028, kHornCancel = 1066;
// The edit's rectangle in the composer.
constexpr RECT kHornEditRect{12, 55, 287, 193};
// The fireworks dialog's controls.
constexpr UINT kSmokeCount = 1114, kSmokeBlessing = 1115, kSmokeSiteWide = 1116, kSmokeFirstKind = 1117,
               kSmokeFire = 1028, kSmokeBuy = 1123, kSmokeClose = 1063;
constexpr char kHint[] = "请输入祝福语，限19个字，也可以不写。";

std::uint32_t WordAt(const std::string& bytes, std::size_t at)
{
    std::uint32_t w = 0;
    for (int i = 3; i >= 0; --i) w = (w << 8) | static_cast<unsigned char>(bytes.at(at + i));
    return w;
}

// A zero-ended text field of the request.
std::string FieldAt(const std::string& bytes, std::size_t at, std::size_t size)
{
    const std::string field = bytes.substr(at, size);
    return field.substr(0, field.find('\0'));
}

// The chat request (0x102E) as the server read it: room 0, type 4, sender 8, receiver 12, text
// 16 (1400 bytes), cost 1416, message number 1420.
struct ChatRequest {
    std::uint32_t room = 0, type = 0, sender = 0, receiver = 0;
    std::string text;
    std::uint32_t cost = 0, number = 0;
};
ChatRequest ReadChat(const std::string& body)
{
    return ChatRequest{WordAt(body, 0),         WordAt(body, 4),    WordAt(body, 8),   WordAt(body, 12),
                       FieldAt(body, 16, 1400), WordAt(body, 1416), WordAt(body, 1420)};
}

std::string TextOf(HWND window)
{
    char16_t text[512] = {};
    ::GetWindowTextW(window, text, 512);
    return plat::Utf16ToUtf8(text);
}

// A member's click into the edit, then one key event per character.
void Type(HWND parent, UINT id, const std::string& utf8)
{
    QWidget* w = Widget(parent, id);
    ASSERT_NE(w, nullptr) << id;
    QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(w->width() / 2, w->height() / 2));
    plat::ui::PumpMessages();
    const QString text = QString::fromUtf8(utf8.c_str());
    for (int i = 0; i < text.size(); ++i) {
        const QChar ch = text[i];
        if (ch.unicode() < 0x7F && ch.unicode() >= 0x20)
            QTest::keyClick(w, ch.toLatin1());
        else
            QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(ch), Qt::NoModifier);
    }
    plat::ui::PumpMessages();
}

// The composer's emoticon button, then a click on cell `cell` of the first row of the box's
// page (6 pixels of margin, 30 a cell), as a member picks it.
void PickEmoticon(HWND horn, int cell)
{
    Click(horn, kHornEmotion);
    ASSERT_TRUE(plat::ui::PumpUntil([] { return ShownPopup("OVEmotionViewer") != nullptr; }, 5000));
    const HWND page = ShownPopup("OVEmotionViewer");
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

std::vector<std::string> ReadLines(const std::string& path)
{
    std::vector<std::string> out;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// Whether the composer is still up after a send: a send ends its run and takes its edit away.
bool HornStillOpen(HWND horn) { return ::IsWindow(horn) && ::GetDlgItem(horn, kHornEdit) != nullptr; }

// With ORMA_HORN_SHOT naming a folder, the window as it shows now is saved there as NAME.png.
void Shot(HWND window, const std::string& name)
{
    const char* folder = std::getenv("ORMA_HORN_SHOT");
    if (!folder || !*folder) return;
    plat::ui::PumpMessages();
    EXPECT_TRUE(plat::ui::SaveClientShot(window, std::string(folder) + "/" + name + ".png"));
}

int CountOf(const std::string& text, const std::string& part)
{
    int n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
    return n;
}

class HornSmokeTest : public RoomPanesTest {
protected:
    void SetUp() override
    {
        RoomPanesTest::SetUp();
        ASSERT_TRUE(m_folder.Load());
        m_path = std::getenv("PATH") ? std::getenv("PATH") : "";
    }
    void TearDown() override
    {
        plat::ui::SetChooseColorHook({});
        ::setenv("PATH", m_path.c_str(), 1);
        RoomPanesTest::TearDown();
        m_folder.Unload();
    }

    // alice in `room` with the server's configuration changed by `overrides`; both panes ready
    // and empty.
    void EnterRoom(std::vector<std::string> overrides = {}, std::uint32_t room = kRoom)
    {
        Start(overrides);
        Enter(room);
        ASSERT_TRUE(Entered()) << m_server->Log();
        ASSERT_TRUE(Wait([&] { return chattest::PaneReady(Pane(1)) && chattest::PaneReady(Pane(2)); }, 30000));
        ASSERT_TRUE(Wait([&] { return Contains(Text(1), "进入房间"); }, 30000)) << m_server->Log();
        ASSERT_TRUE(WaitBodies(0x102B, 1)) << m_server->Log();
        ASSERT_TRUE(Wait([&] { return MicNews() >= 1; })) << m_server->Log();
        Fence();
        ClearPanes();
    }
    CWndMainRoom* RoomWindow() { return Inside(*m_frame).RoomWindow(); }

    // Runs the frame's command `message` with `lParam`; `inside` acts on the dialog of skin
    // `skinId` while its modal run is up, which is then closed with `closeId` unless `open` says
    // the action ended it. Whether the dialog ran.
    bool RunDialog(UINT message, LPARAM lParam, int skinId, UINT closeId, const std::function<void(HWND)>& inside,
                   const std::function<bool(HWND)>& open)
    {
        bool ran = false;
        const int watch = plat::ui::WhenModal(
            [skinId](HWND h) {
                auto* w = dynamic_cast<SkinKit::CSkinBaseWnd*>(CWnd::FromHandle(h));
                return w && w->GetSkinWindowID() == skinId;
            },
            [&](HWND h) {
                ran = true;
                inside(h);
                if (plat::ui::IsWindowModal(h) && open(h)) Click(h, closeId);
            });
        Command(message, 0, lParam);
        plat::ui::CancelWhenModal(watch);
        return ran;
    }
    bool RunHorn(int mode, const std::function<void(HWND)>& inside)
    {
        return RunDialog(WM_UI_ROOM_BROADCAST, mode, 1124, kHornCancel, inside, HornStillOpen);
    }
    bool RunSmoke(const std::function<void(HWND)>& inside)
    {
        // A fired show ends the run; closing it again changes nothing the frame reads.
        return RunDialog(WM_CHAT_INPUT_7453, 0, 1113, kSmokeClose, inside, [](HWND) { return true; });
    }

    // What the independent reader finds in the section of the settings file.
    std::string ReadIni(const std::string& section) const
    {
        const std::string command =
            std::string(ORMA_PYTHON) + " " + ORMA_INI_READER + " '" + m_folder.IniFile() + "' '" + section + "'";
        std::string out;
        if (FILE* p = ::popen(command.c_str(), "r")) {
            char buffer[256];
            while (std::fgets(buffer, sizeof buffer, p)) out += buffer;
            ::pclose(p);
        }
        return out;
    }
    // The member's settings file as the frame leaves it after a mute: UTF-16LE with its mark.
    void WriteIni(const std::u16string& text) const
    {
        std::ofstream out(m_folder.IniFile(), std::ios::binary);
        out.write("\xFF\xFE", 2);
        out.write(reinterpret_cast<const char*>(text.data()), static_cast<std::streamsize>(text.size() * 2));
    }

    // A browser opener that writes down what it is asked to open, first on PATH.
    std::string InstallOpener()
    {
        const std::string opened = m_dir + "/opened.txt";
        const std::string opener = m_dir + "/xdg-open";
        std::ofstream(opener) << "#!/bin/sh\nprintf '%s\\n' \"$*\" >> '" << opened << "'\n";
        fs::permissions(opener, fs::perms::owner_all);
        ::setenv("PATH", (m_dir + ":" + m_path).c_str(), 1);
        return opened;
    }

    chattest::ProgramFolder m_folder;
    std::string m_path;
};

// ---- the horn ----------------------------------------------------------------------------------

// Each kind of broadcast by the level's rights, the colour and the emoticons: the request as the
// server read it, or the line and nothing sent. The balance runs down along the rows (the
// server's answers tell the frame the new coins), so the last horn finds too few.
TEST_F(HornSmokeTest, EachBroadcastGoesOutWithItsKindTextAndCost)
{
    EnterRoom({"account alice/money=13500"});
    enum Colour { kNone, kCancelled, kRed };
    struct Row {
        const char* what;
        int level;
        int mode;
        Colour colour;
        bool emoticon;
        std::uint32_t type;  // 0: nothing sent
        std::string text;    // the request's text before the emoticon and time stamp
        bool stamped;
        std::uint32_t cost;
        std::string line;  // the private pane's line, "" none
        const char* typed = "hello";
    };
    const Row rows[] = {
        {"room broadcast without right 75", 175, 1, kNone, false, 3, "{1001,爱丽丝}hello", false, 0, ""},
        {"room broadcast with right 75", 4, 1, kNone, false, 3, "{1001,爱丽丝}hello", true, 0, ""},
        {"horn as a member", 2, 2, kNone, false, 4, "{1001,爱丽丝,0}hello", false, 2000, ""},
        {"horn with the colour dialog cancelled", 2, 2, kCancelled, false, 4, "{1001,爱丽丝,0}hello", false, 2000, ""},
        {"horn in a colour", 2, 2, kRed, false, 4, "{1001,爱丽丝,255}hello", false, 3000, ""},
        {"horn with an emoticon", 2, 2, kNone, true, 4, "{1001,爱丽丝,0}hello", false, 3000, ""},
        // An opening with a closing and a dash anywhere after it counts as emoticons, however
        // they lie.
        {"horn with a closing before the dash", 2, 2, kNone, false, 4, "{1001,爱丽丝,0}{!a!}x-y", false, 3000, "",
         "{!a!}x-y"},
        {"free horn with right 23, a colour and an emoticon", 4, 2, kRed, true, 4, "{1001,爱丽丝,255}hello", false, 0,
         ""},
        {"horn with 500 coins left", 2, 2, kNone, false, 0, "", false, 0, "【系统】您的金币余额不够，请充值！"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        SetOwnLevel(row.level);
        ClearPanes();
        plat::ui::SetChooseColorHook([&row](CHOOSECOLORW& cc) {
            EXPECT_EQ(cc.rgbResult, 0u);  // the dialog starts from black
            // A cancelled dialog's scribbles are not taken.
            cc.rgbResult = 0x123456;
            if (row.colour == kCancelled) return false;
            cc.rgbResult = 0x0000FF;
            return true;
        });
        const std::size_t before = Bodies(0x102E).size();
        const std::time_t sentAfter = static_cast<std::time_t>(plat_time(nullptr));
        ASSERT_TRUE(RunHorn(row.mode, [&](HWND h) {
            if (row.colour != kNone) Click(h, kHornColour);
            Type(h, kHornEdit, row.typed);
            if (row.emoticon) PickEmoticon(h, 0);
            Click(h, kHornSend);
            // Sent: the run is over; refused: the composer stays with the text.
            EXPECT_EQ(HornStillOpen(h), row.type == 0);
        }));
        const std::time_t sentBefore = static_cast<std::time_t>(plat_time(nullptr));
        Fence();
        if (!row.type) {
            EXPECT_EQ(Bodies(0x102E).size(), before);
        } else {
            ASSERT_EQ(Bodies(0x102E).size(), before + 1) << m_server->Log();
            const ChatRequest r = ReadChat(Bodies(0x102E).back());
            EXPECT_EQ(r.room, kRoom);
            EXPECT_EQ(r.type, row.type);
            EXPECT_EQ(r.sender, kOwnId);
            EXPECT_EQ(r.receiver, 0u);
            EXPECT_EQ(r.cost, row.cost);
            std::string rest = r.text;
            ASSERT_EQ(rest.rfind(row.text, 0), 0u) << rest;
            rest = rest.substr(row.text.size());
            if (row.emoticon) {
                // The picture became its code with the request's message number.
                std::smatch code;
                ASSERT_TRUE(std::regex_search(rest, code, std::regex(R"(^\{!2-\d+-(\d+)!\})"))) << r.text;
                EXPECT_EQ(code[1].str(), std::to_string(r.number));
                rest = code.suffix();
            }
            if (row.stamped) {
                std::smatch stamp;
                ASSERT_TRUE(
                    std::regex_match(rest, stamp, std::regex(R"( \((\d{4})-(\d\d)-(\d\d) (\d\d):(\d\d):(\d\d)\))")))
                    << r.text;
                std::tm local{};
                local.tm_year = std::stoi(stamp[1]) - 1900;
                local.tm_mon = std::stoi(stamp[2]) - 1;
                local.tm_mday = std::stoi(stamp[3]);
                local.tm_hour = std::stoi(stamp[4]);
                local.tm_min = std::stoi(stamp[5]);
                local.tm_sec = std::stoi(stamp[6]);
                local.tm_isdst = -1;
                const std::time_t when = std::mktime(&local);
                EXPECT_GE(when, sentAfter);
                EXPECT_LE(when, sentBefore);
            } else {
                EXPECT_EQ(rest, "");
            }
        }
        const auto lines = Lines(2);
        if (row.line.empty()) {
            // No refusal (a room broadcast comes back from the server as the room's line).
            for (const auto& l : lines) EXPECT_EQ(l.text.rfind("【系统】", 0), std::string::npos) << l.text;
        } else {
            ASSERT_EQ(lines.size(), 1u);
            EXPECT_EQ(lines[0].text, row.line);
        }
    }
}

// Five emoticons pass the limit; a sixth empties the edit and shows the skinned box, and nothing
// is sent. Neither counts an empty edit's click as a line.
TEST_F(HornSmokeTest, FiveEmoticonsPassASixthIsTooMany)
{
    EnterRoom();
    for (int count : {5, 6}) {
        SCOPED_TRACE(count);
        const std::size_t before = Bodies(0x102E).size();
        const std::size_t boxes = BoxLines().size();
        std::string left;
        ASSERT_TRUE(RunHorn(1, [&](HWND h) {
            for (int i = 0; i < count; ++i) PickEmoticon(h, i);
            Click(h, kHornSend);
            if (::IsWindow(h)) left = TextOf(::GetDlgItem(h, kHornEdit));
        }));
        Fence();
        if (count == 5) {
            ASSERT_EQ(Bodies(0x102E).size(), before + 1);
            const ChatRequest r = ReadChat(Bodies(0x102E).back());
            EXPECT_EQ(CountOf(r.text, "-" + std::to_string(r.number) + "!}"), 5) << r.text;
            EXPECT_EQ(BoxLines().size(), boxes);
        } else {
            EXPECT_EQ(Bodies(0x102E).size(), before);
            EXPECT_EQ(left, "");
            ASSERT_EQ(BoxLines().size(), boxes + 1);
            EXPECT_EQ(BoxLines().back().rfind("CWndMessageBox\t您发送的文字或表情太多!\t", 0), 0u) << BoxLines().back();
        }
    }
    // An empty edit sends nothing and keeps the composer open.
    const std::size_t before = Bodies(0x102E).size();
    ASSERT_TRUE(RunHorn(1, [&](HWND h) {
        Click(h, kHornSend);
        EXPECT_TRUE(HornStillOpen(h));
    }));
    Fence();
    EXPECT_EQ(Bodies(0x102E).size(), before);
}

// A mute a manager gave, as the settings file holds it for the open room and the member. In the
// room where it was given neither kind leaves; in another room a room broadcast does and a horn
// does not; 601 seconds on, the mute is over and "fbd" reads 0.
struct MuteCase {
    const char* what;
    std::uint32_t room;
    bool broadcastLeaves;
};
void PrintTo(const MuteCase& c, std::ostream* out) { *out << c.what; }

class HornMuteTest : public HornSmokeTest, public ::testing::WithParamInterface<MuteCase> { };

TEST_P(HornMuteTest, AMutedMemberSendsOnlyWhatTheMuteAllows)
{
    const MuteCase& c = GetParam();
    const std::string section = std::to_string(c.room) + "1001";
    // Room 3002 without its password: no prompt on the way in.
    EnterRoom({"room 3002/password="}, c.room);
    const std::int64_t now = plat_time(nullptr);
    WriteIni(u"[" + plat::Utf8ToUtf16(section) + u"]\r\nfbd=1\r\nfbtime=" + plat::Utf8ToUtf16(std::to_string(now)) +
             u"\r\nfbroom=3001\r\n");
    const std::string muted = "【系统】对不起，你还在被禁言中，现在不能发言，请稍后再试!";
    auto send = [&](int mode) {
        const std::size_t before = Bodies(0x102E).size();
        ClearPanes();
        EXPECT_TRUE(RunHorn(mode, [&](HWND h) {
            Type(h, kHornEdit, "hi");
            Click(h, kHornSend);
        }));
        Fence();
        return Bodies(0x102E).size() > before;
    };
    EXPECT_EQ(send(1), c.broadcastLeaves);
    if (!c.broadcastLeaves) {
        EXPECT_EQ(Lines(2).at(0).text, muted);
    }
    EXPECT_FALSE(send(2));
    ASSERT_EQ(Lines(2).size(), 1u);
    EXPECT_EQ(Lines(2)[0].text, muted);
    EXPECT_EQ(ReadIni(section), "fbd=1\nfbtime=" + std::to_string(now) + "\nfbroom=3001\n");

    m_clock.Advance(601 * 1000);
    EXPECT_TRUE(send(2));
    EXPECT_EQ(ReadIni(section), "fbd=0\nfbtime=" + std::to_string(now) + "\nfbroom=3001\n");
    EXPECT_EQ(ReadChat(Bodies(0x102E).back()).type, 4u);
}

INSTANTIATE_TEST_SUITE_P(Rooms, HornMuteTest,
                         ::testing::Values(MuteCase{"the room of the mute", 3001, false},
                                           MuteCase{"another room", 3002, true}),
                         [](const auto& info) { return info.param.room == 3001 ? "SameRoom" : "OtherRoom"; });

// The buttons lie below the edit and inside the window. A room broadcast hides and disables the
// colour button and moves the others 60, 40 and 20 px left of where a horn has them, once: a
// later size message leaves them, and the next opening starts from the skin again. (With
// ORMA_HORN_SHOT the composer is saved in both kinds, and the fireworks dialog below.)
TEST_F(HornSmokeTest, ARoomBroadcastClosesUpItsButtonsOnce)
{
    EnterRoom();
    const UINT buttons[] = {kHornEmotion, kHornColour, kHornSend, kHornCancel};
    auto places = [&](HWND h) {
        std::vector<RECT> out;
        for (UINT id : buttons) out.push_back(InClient(h, ::GetDlgItem(h, static_cast<int>(id))));
        return out;
    };
    std::vector<RECT> skin;
    ASSERT_TRUE(RunHorn(2, [&](HWND h) {
        skin = places(h);
        RECT client{};
        ::GetClientRect(h, &client);
        const RECT edit = InClient(h, ::GetDlgItem(h, kHornEdit));
        EXPECT_EQ(edit.left, kHornEditRect.left);
        EXPECT_EQ(edit.top, kHornEditRect.top);
        EXPECT_EQ(edit.right, kHornEditRect.right);
        EXPECT_EQ(edit.bottom, kHornEditRect.bottom);
        for (const RECT& r : skin) {
            EXPECT_GE(r.top, kHornEditRect.bottom);
            EXPECT_LE(r.bottom, client.bottom);
            EXPECT_GE(r.left - 60, 0);
        }
        EXPECT_TRUE(::IsWindowVisible(::GetDlgItem(h, kHornColour)));
        Type(h, kHornEdit, "全站喇叭 hello");
        PickEmoticon(h, 2);
        Shot(h, "horn_mode2");
    }));
    auto shifted = [&](HWND h) {
        const std::vector<RECT> now = places(h);
        EXPECT_EQ(now[0].left, skin[0].left - 60);
        EXPECT_EQ(now[2].left, skin[2].left - 40);
        EXPECT_EQ(now[3].left, skin[3].left - 20);
        for (int i : {0, 2, 3}) {
            EXPECT_EQ(now[i].top, skin[i].top);
            EXPECT_GE(now[i].left, 0);
        }
        EXPECT_FALSE(::IsWindowVisible(::GetDlgItem(h, kHornColour)));
        EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(h, kHornColour)));
    };
    for (int opening = 0; opening < 2; ++opening) {
        SCOPED_TRACE(opening);
        ASSERT_TRUE(RunHorn(1, [&](HWND h) {
            shifted(h);
            if (opening == 0) {
                Type(h, kHornEdit, "房间广播 hello");
                Shot(h, "horn_mode1");
            }
            RECT frame{};
            ::GetWindowRect(h, &frame);
            ::SetWindowPos(h, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top + 1,
                           SWP_NOMOVE | SWP_NOZORDER);
            plat::ui::PumpMessages();
            shifted(h);
        }));
    }
    ASSERT_TRUE(RunHorn(2, [&](HWND h) {
        const std::vector<RECT> now = places(h);
        for (std::size_t i = 0; i < now.size(); ++i) EXPECT_EQ(now[i].left, skin[i].left);
        EXPECT_TRUE(::IsWindowVisible(::GetDlgItem(h, kHornColour)));
    }));
}

// ---- fireworks ---------------------------------------------------------------------------------

// The 0x1044 request of a show, read by the one layout of effects.
struct EffectRequest {
    std::uint32_t room, sender;
    std::string nickname;
    std::uint32_t target;
    std::string shortText;
    std::uint32_t count, kind, siteWide;
    std::string blessing;
};
EffectRequest ReadEffect(const std::string& body)
{
    EXPECT_EQ(body.size(), 216u);
    return EffectRequest{WordAt(body, 0),  WordAt(body, 4),       FieldAt(body, 8, 32),
                         WordAt(body, 40), FieldAt(body, 44, 32), WordAt(body, 76),
                         WordAt(body, 80), WordAt(body, 84),      FieldAt(body, 88, 128)};
}

// alice owns 5 site-wide fireworks and no room ones: the dialog says so with the site-wide box
// ticked and the first kind chosen. Left with its hint, the fifth kind goes as kind 5 with an
// empty blessing; the server's answer gives the next opening 4. A typed blessing of 25
// characters goes as its first 19, and at a later opening the hint (shown again) goes at the
// first click too. Without room fireworks the box offers the shop; so does the buy button.
TEST_F(HornSmokeTest, FireworksShowTheCountsAndSendTheChosenShow)
{
    EnterRoom();
    const std::string opened = InstallOpener();
    const std::string link =
        std::string(plat::Utf16ToUtf8(g_clientSettings.shopPage)) + "&nuserid=1001&cpassword=" + Md5Hex("secret");
    std::vector<EffectRequest> sent;
    auto effects = [&] {
        std::vector<EffectRequest> out;
        for (const std::string& b : Bodies(0x1044)) out.push_back(ReadEffect(b));
        return out;
    };

    // The counts, the box ticked, the hint; the fifth kind fired as it stands.
    ASSERT_TRUE(RunSmoke([&](HWND h) {
        EXPECT_EQ(TextOf(::GetDlgItem(h, kSmokeCount)), "您有5个全站烟花，0个房间烟花。");
        EXPECT_EQ(::SendMessageW(::GetDlgItem(h, kSmokeSiteWide), BM_GETCHECK, 0, 0), BST_CHECKED);
        EXPECT_EQ(::SendMessageW(::GetDlgItem(h, kSmokeFirstKind), BM_GETCHECK, 0, 0), BST_CHECKED);
        EXPECT_EQ(TextOf(::GetDlgItem(h, kSmokeBlessing)), kHint);
        Shot(h, "fireworks");
        Click(h, 1121);
        Click(h, kSmokeFire);
    }));
    ASSERT_TRUE(WaitLog("fireworks from=1001 kind=5 scope=1")) << m_server->Log();
    Fence();
    ASSERT_EQ(effects().size(), 1u);
    const EffectRequest first = effects()[0];
    EXPECT_EQ(first.room, kRoom);
    EXPECT_EQ(first.sender, kOwnId);
    EXPECT_EQ(first.nickname, "爱丽丝");
    EXPECT_EQ(first.target, 0u);
    EXPECT_EQ(first.shortText, "");
    EXPECT_EQ(first.count, 1u);
    EXPECT_EQ(first.kind, 5u);
    EXPECT_EQ(first.siteWide, 1u);
    EXPECT_EQ(first.blessing, "");

    // The new count; 25 characters typed after the hint went, the first 19 sent.
    const std::string typed = "一二三四五六七八九十abcdefghijklmno";
    ASSERT_TRUE(RunSmoke([&](HWND h) {
        EXPECT_EQ(TextOf(::GetDlgItem(h, kSmokeCount)), "您有4个全站烟花，0个房间烟花。");
        Type(h, kSmokeBlessing, typed);
        EXPECT_EQ(TextOf(::GetDlgItem(h, kSmokeBlessing)), typed);
        Click(h, kSmokeFire);
    }));
    Fence();
    ASSERT_EQ(effects().size(), 2u);
    EXPECT_EQ(effects()[1].blessing, "一二三四五六七八九十abcdefghi");
    EXPECT_EQ(effects()[1].kind, 1u);

    // A later opening shows the hint again; the first click takes it away as well.
    ASSERT_TRUE(RunSmoke([&](HWND h) {
        EXPECT_EQ(TextOf(::GetDlgItem(h, kSmokeBlessing)), kHint);
        Type(h, kSmokeBlessing, "abc");
        EXPECT_EQ(TextOf(::GetDlgItem(h, kSmokeBlessing)), "abc");
        Click(h, kSmokeFire);
    }));
    Fence();
    ASSERT_EQ(effects().size(), 3u);
    EXPECT_EQ(effects()[2].blessing, "abc");

    // No room fireworks: the shop box, nothing sent; the buy button opens the same page.
    const std::size_t boxes = BoxLines().size();
    ASSERT_TRUE(RunSmoke([&](HWND h) {
        Click(h, kSmokeSiteWide);
        EXPECT_EQ(::SendMessageW(::GetDlgItem(h, kSmokeSiteWide), BM_GETCHECK, 0, 0), BST_UNCHECKED);
        Click(h, kSmokeFire);
        Click(h, kSmokeBuy);
    }));
    Fence();
    EXPECT_EQ(effects().size(), 3u);
    ASSERT_EQ(BoxLines().size(), boxes + 1);
    EXPECT_EQ(BoxLines().back().rfind("CWndMessageBox\t您的房间烟花数量不够!\t点此处购买\t" + link, 0), 0u)
        << BoxLines().back();
    ASSERT_TRUE(Wait([&] { return fs::exists(opened) && !ReadLines(opened).empty(); }));
    EXPECT_EQ(ReadLines(opened), std::vector<std::string>{link});
}

// With room fireworks only, the box stays unticked; ticked, the site-wide shortage shows its box.
TEST_F(HornSmokeTest, TickingSiteWideWithoutSiteWideFireworksShowsTheShop)
{
    EnterRoom({"account alice/protechny=1:0,2:3"});
    ASSERT_TRUE(RunSmoke([&](HWND h) {
        EXPECT_EQ(TextOf(::GetDlgItem(h, kSmokeCount)), "您有0个全站烟花，3个房间烟花。");
        EXPECT_EQ(::SendMessageW(::GetDlgItem(h, kSmokeSiteWide), BM_GETCHECK, 0, 0), BST_UNCHECKED);
        Click(h, kSmokeSiteWide);
        Click(h, kSmokeFire);
    }));
    Fence();
    EXPECT_TRUE(Bodies(0x1044).empty());
    ASSERT_FALSE(BoxLines().empty());
    EXPECT_EQ(BoxLines().back().rfind("CWndMessageBox\t您的全站烟花数量不够!\t点此处购买\t", 0), 0u)
        << BoxLines().back();
}

}  // namespace
