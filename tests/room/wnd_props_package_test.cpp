// The props window as the room window makes it: a real room window in a real main frame
// (offscreen, generated skin and resource pack, manual clock) with recording hosts, the page from
// the community web fixture, the real browser engine, real clicks on the page's links and real
// keys in the quantity box. What the window sends is what the room host records; what it tells
// the member is the skinned box's log.
#include "room_window_fixture.h"

#include "community_web_client.h"
#include "web_test_util.h"

#include "recording_hosts.h"
#include "room/wnd_props_package.h"
#include "skinui/web/wnd_web_browser.h"

#include <QCryptographicHash>

#include <cstring>

#include <gtest/gtest.h>

namespace {

using namespace roomwindowtest;
using webtest::Narrow;
using webtest::Wide;

extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }

constexpr std::uint32_t kRoomId = 3001;
constexpr std::int32_t kReceiver = 2001;

// The page's links, each with its id.
const std::vector<std::pair<std::string, std::string>> kLinks = {
    {"p401-3", "ormap://401/3"},       {"p401-0", "ormap://401/0"}, {"p401", "ormap://401"},
    {"p402-9", "ormap://402/9"},       {"p0-5", "ormap://0/5"},     {"p403-3s", "ormap://403/3/"},
    {"pbig", "ormap://77777777777/2"},
};

std::string PropsPage()
{
    std::string body = "<html><head><meta charset=\\\"utf-8\\\"></head><body style=\\\"margin:0\\\">";
    for (const auto& [id, href] : kLinks)
        body += "<p style=\\\"margin:2px\\\"><a id=\\\"" + id + "\\\" href=\\\"" + href + "\\\">" + id + "</a></p>";
    return body + "</body></html>";
}

CommunityWeb* g_web = nullptr;

class PropsWindowTest : public RoomWindowTest {
protected:
    static void SetUpTestSuite()
    {
        RoomWindowTest::SetUpTestSuite();
        g_web = new CommunityWeb();
        ASSERT_TRUE(g_web->Ready());
        ASSERT_TRUE(g_web->Route("/shop/props.php", "{\"body\": \"" + PropsPage() + "\"}"));
    }
    static void TearDownTestSuite()
    {
        delete g_web;
        g_web = nullptr;
        RoomWindowTest::TearDownTestSuite();
    }

    void SetUp() override
    {
        RoomWindowTest::SetUp();
        m_boxLog = m_dir / "boxes.log";
        ::setenv("ORMA_MSGBOX_SCRIPT", "", 1);
        ::setenv("ORMA_MSGBOX_LOG", m_boxLog.c_str(), 1);
        const std::u16string page = g_web->Url("/shop/props.php?");
        std::fill(std::begin(g_clientSettings.propsPage), std::end(g_clientSettings.propsPage), u'\0');
        std::copy(page.begin(), page.end(), g_clientSettings.propsPage);
        g_clientSettings.userType = 7;
    }
    void TearDown() override
    {
        m_window.reset();
        plat::ui::SetMainWnd(nullptr);
        RoomWindowTest::TearDown();
        if (m_frameFont) DeleteObject(m_frameFont);
        ::unsetenv("ORMA_MSGBOX_SCRIPT");
        ::unsetenv("ORMA_MSGBOX_LOG");
    }

    // The room window in the frame, as the frame places it, its hosts the recording ones.
    CWndMainRoom* MakeRoom()
    {
        m_frame = std::make_unique<RecordingFrame>();
        EXPECT_TRUE(m_frame->Create(128, 0x860B0000, nullptr));
        m_frame->ShowWindow(SW_SHOW);
        // The frame is the main window, as start-up makes it.
        plat::ui::SetMainWnd(m_frame.get());
        if (m_frameFont) m_frame->SetFont(m_frameFont);
        plat::ui::PumpMessages();
        m_room = std::make_unique<CClientRoomObject>(kRoomId, nullptr);
        m_room->name = u"大厅";
        m_hosts.SetWindow(m_frame->GetSafeHwnd());
        m_window = std::make_unique<CWndMainRoom>(m_room.get(), kRoomId, &m_hosts, &m_hosts);
        RECT client{};
        m_frame->GetClientRect(&client);
        if (!m_window->Create(nullptr, nullptr, kChildWindowStyle, client, m_frame.get(), CWndMainRoom::kControlId)) {
            ADD_FAILURE() << "room window not made";
            return nullptr;
        }
        plat::ui::PumpMessages();
        return m_window.get();
    }

    // Pumps until `done`, moving the clock 10 ms a round (the browser pane's timers).
    bool Until(const std::function<bool()>& done, int boundMs = 20000)
    {
        return plat::ui::PumpUntil(
            [&] {
                if (done()) return true;
                m_clock.Advance(10);
                return false;
            },
            boundMs);
    }
    int PageRequests() const { return g_web->Count(QStringLiteral("/shop/props.php")); }

    // The props window shown by the room window, its page loaded and ready for clicks.
    CWndPropsPackage* ShowProps()
    {
        CWndMainRoom* room = MakeRoom();
        if (!room) return nullptr;
        CWndPropsPackage* props = room->PropsWindow();
        room->ShowPropsWindow();
        EXPECT_TRUE(props->IsWindowVisible());
        const HWND content = props->Browser()->GetContentBrowser().GetSafeHwnd();
        EXPECT_TRUE(Until([&] { return ::IsWindowVisible(content) && webtest::ReadyForInput(content, 200); }));
        return props;
    }
    HWND Content(CWndPropsPackage* props) { return props->Browser()->GetContentBrowser().GetSafeHwnd(); }

    // A real click on the page's link `id`; the clock stands still meanwhile.
    void ClickLink(CWndPropsPackage* props, const std::string& id)
    {
        const HWND content = Content(props);
        const QPoint at = webtest::PointOf(content, id);
        ASSERT_GE(at.x(), 0) << id;
        webtest::Click(content, at);
        webtest::Settle(content);
        plat::ui::PumpMessages();
    }
    // Types `text` into the quantity box with real keys, over what it held.
    void TypeQuantity(CWndPropsPackage* props, const std::string& text)
    {
        const HWND combo = ::GetDlgItem(props->GetSafeHwnd(), CWndPropsPackage::kQuantityCombo);
        const HWND edit = ::GetWindow(combo, GW_CHILD);
        QWidget* w = plat::ui::WidgetForWindow(edit);
        ASSERT_NE(w, nullptr);
        QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
        QTest::keyClick(w, Qt::Key_End);
        for (int i = 0; i < 24; ++i) QTest::keyClick(w, Qt::Key_Backspace);
        QTest::keyClicks(w, QString::fromStdString(text));
        plat::ui::PumpMessages();
        char16_t typed[64] = {};
        ::GetWindowTextW(combo, typed, 64);
        EXPECT_EQ(Narrow(typed), text);
    }
    std::vector<std::string> Boxes() const
    {
        std::vector<std::string> out;
        for (const std::string& line : Lines(m_boxLog)) {
            // "CWndMessageBox", message, link caption, address, answer
            const auto first = line.find('\t');
            out.push_back(line.substr(first + 1, line.find('\t', first + 1) - first - 1));
        }
        return out;
    }

    testsupport::RecordingHosts m_hosts;
    std::unique_ptr<CWndMainRoom> m_window;
    fs::path m_boxLog;
    HFONT m_frameFont = nullptr;
};

TEST_F(PropsWindowTest, AHiddenPopupOwnedByTheRoomWindowWithItsPageBrowserAndCombos)
{
    // The main window's font is the popup's.
    LOGFONTW lf{};
    lf.lfHeight = -15;
    std::memcpy(lf.lfFaceName, u"Tahoma", sizeof(u"Tahoma"));
    m_frameFont = CreateFontIndirectW(&lf);
    CWndMainRoom* room = MakeRoom();
    ASSERT_NE(room, nullptr);
    CWndPropsPackage* props = room->PropsWindow();
    ASSERT_NE(props, nullptr);
    const HWND hwnd = props->GetSafeHwnd();
    EXPECT_FALSE(::IsWindowVisible(hwnd));
    EXPECT_TRUE(::GetWindowLongW(hwnd, GWL_STYLE) & WS_POPUP);
    EXPECT_FALSE(::GetWindowLongW(hwnd, GWL_STYLE) & WS_CHILD);
    EXPECT_EQ(::GetWindow(hwnd, GW_OWNER), room->GetSafeHwnd());
    EXPECT_EQ(props->GetFont(), m_frameFont);

    // The page: the settings' address with the member, the MD5 of the password (an independent
    // digest) and the user type.
    ASSERT_TRUE(Until([&] { return PageRequests() >= 1; }));
    const std::string digest = QCryptographicHash::hash("secret", QCryptographicHash::Md5).toHex().toStdString();
    ASSERT_EQ(digest.size(), 32u);
    EXPECT_EQ(g_web->Requests().back().query.toStdString(), "&nuserid=1001&pwd=" + digest + "&usertype=7");

    // The browser at (10, 80), 260 x 200 of the window.
    ASSERT_NE(props->Browser(), nullptr);
    const RECT place = InClient(hwnd, props->Browser()->GetSafeHwnd());
    EXPECT_EQ(place.left, 10);
    EXPECT_EQ(place.top, 80);
    EXPECT_EQ(place.right - place.left, 260);
    EXPECT_EQ(place.bottom - place.top, 200);

    // The use button hidden and disabled; the quantities with the first chosen; no receiver.
    const HWND use = ::GetDlgItem(hwnd, CWndPropsPackage::kUseButton);
    ASSERT_NE(use, nullptr);
    EXPECT_FALSE(::IsWindowVisible(use));
    EXPECT_FALSE(::IsWindowEnabled(use));
    auto* quantities = dynamic_cast<CComboBox*>(props->GetDlgItem(CWndPropsPackage::kQuantityCombo));
    ASSERT_NE(quantities, nullptr);
    std::vector<std::string> items;
    for (int i = 0; i < quantities->GetCount(); ++i) {
        std::u16string text;
        quantities->GetLBText(i, text);
        items.push_back(Narrow(text));
    }
    EXPECT_EQ(items, (std::vector<std::string>{"1", "11", "38", "51", "99", "438", "510", "520", "999", "1314", "3344",
                                               "5151", "5240", "9999", "99999"}));
    EXPECT_EQ(quantities->GetCurSel(), 0);
    EXPECT_EQ(quantities->GetWindowText(), u"1");
    auto* receivers = dynamic_cast<CComboBox*>(props->GetDlgItem(CWndPropsPackage::kReceiverCombo));
    ASSERT_NE(receivers, nullptr);
    EXPECT_EQ(receivers->GetCount(), 0);
}

TEST_F(PropsWindowTest, ShowingWithRight74RefreshesCentresAndShowsWithoutItTheLine)
{
    CWndMainRoom* room = MakeRoom();
    ASSERT_NE(room, nullptr);
    CWndPropsPackage* props = room->PropsWindow();
    ASSERT_TRUE(Until([&] { return PageRequests() >= 1; }));
    Until([] { return false; }, 300);
    const int loaded = PageRequests();

    // Level 2 may give props: the page is asked again, the window sits over the room window's
    // middle.
    room->ShowPropsWindow();
    ASSERT_TRUE(props->IsWindowVisible());
    ASSERT_TRUE(Until([&] { return PageRequests() == loaded + 1; }));
    RECT mine{}, over{};
    props->GetWindowRect(&mine);
    room->GetWindowRect(&over);
    EXPECT_EQ(mine.left - over.left, over.right - mine.right);
    EXPECT_EQ(mine.top - over.top, over.bottom - mine.bottom);

    // Shown again where the member moved it: only the page is asked again.
    props->SetWindowPos(nullptr, 5, 6, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    room->ShowPropsWindow();
    ASSERT_TRUE(Until([&] { return PageRequests() == loaded + 2; }));
    props->GetWindowRect(&mine);
    EXPECT_EQ(mine.left, 5);
    EXPECT_EQ(mine.top, 6);

    // The close button hides it.
    Click(props->GetSafeHwnd(), CWndPropsPackage::kCloseButton);
    EXPECT_FALSE(props->IsWindowVisible());

    // A guest (level 1) may not: the line, nothing shown, no page asked.
    Own()->level = 1;
    room->ShowPropsWindow();
    Until([] { return false; }, 300);
    EXPECT_FALSE(props->IsWindowVisible());
    EXPECT_EQ(PageRequests(), loaded + 2);
    EXPECT_NE(PrivateText(room).find("您没有权限赠送道具！"), std::string::npos) << PrivateText(room);
}

TEST_F(PropsWindowTest, LinksAndQuantitiesSendOrTellWhy)
{
    CWndPropsPackage* props = ShowProps();
    ASSERT_NE(props, nullptr);
    props->AddRecentReceiver(kReceiver, u"管理员");

    struct Row {
        const char* link;
        const char* quantity;
        const char* box;  // the box's message, or "" for none
        int prop, count;  // what is sent (prop 0: nothing)
    };
    const Row rows[] = {
        {"p401-3", "5", "对不起,您的道具数量不够!", 0, 0},
        {"p401-3", "3", "", 401, 3},
        {"p401-0", "5", "", 401, 5},           // owned 0: no check of the count
        {"p401", "1", "页面数据错误!", 0, 0},  // no second "/"
        {"p402-9", " 7 ", "", 402, 7},         // blanks around the count
        {"p402-9", "7a", "对不起,请输入正确的数量!", 0, 0},
        {"p402-9", "-3", "对不起,请输入正确的数量!", 0, 0},
        {"p402-9", "", "", 402, 1},  // no count is one
        {"p402-9", "0", "", 402, 1},
        {"p401-0", "10000000", "", 401, 1},  // above 9 999 999: one
        {"p401-0", "9999999", "", 401, 9999999},
        {"p401-0", "99999999999999999999", "", 401, 1},  // never wrapped
        {"p0-5", "1", "", 0, 0},                         // prop 0: nothing at all
        {"p403-3s", "3", "", 403, 3},                    // a trailing "/" after the count
        {"p403-3s", "4", "对不起,您的道具数量不够!", 0, 0},
        {"pbig", "1", "", 0, 0},  // an id past any number reads as 0
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.link) + " with \"" + row.quantity + "\"");
        // Each link a second after the last: the window takes links again.
        m_clock.Advance(CWndPropsPackage::kBusyMs);
        plat::ui::PumpMessages();
        const std::size_t gifts = m_hosts.gifts.size();
        const std::size_t boxes = Boxes().size();
        TypeQuantity(props, row.quantity);
        ClickLink(props, row.link);
        if (row.prop) {
            ASSERT_EQ(m_hosts.gifts.size(), gifts + 1);
            const auto& g = m_hosts.gifts.back();
            EXPECT_EQ(g.receiverId, kReceiver);
            EXPECT_EQ(g.giftId, row.prop);
            EXPECT_EQ(g.count, row.count);
            EXPECT_EQ(g.value, static_cast<int>(kRoomId));
            EXPECT_EQ(g.kind, 4);
        } else {
            EXPECT_EQ(m_hosts.gifts.size(), gifts);
        }
        const std::vector<std::string> now = Boxes();
        if (*row.box) {
            ASSERT_EQ(now.size(), boxes + 1);
            EXPECT_EQ(now.back(), row.box);
        } else {
            EXPECT_EQ(now.size(), boxes);
        }
    }
    // The links were the window's: the pane never left the page.
    EXPECT_EQ(Narrow(webtest::Dom(Content(props), u"location.pathname")), "/shop/props.php");
    EXPECT_TRUE(webtest::DesktopCalls().empty()) << webtest::DesktopCalls();
}

TEST_F(PropsWindowTest, ReceiversKeepTheLatestTenAndALinkWithoutOneIsRefused)
{
    CWndPropsPackage* props = ShowProps();
    ASSERT_NE(props, nullptr);
    auto* receivers = dynamic_cast<CComboBox*>(props->GetDlgItem(CWndPropsPackage::kReceiverCombo));
    ASSERT_NE(receivers, nullptr);
    auto names = [&] {
        std::vector<std::string> out;
        for (int i = 0; i < receivers->GetCount(); ++i) {
            std::u16string text;
            receivers->GetLBText(i, text);
            out.push_back(Narrow(text) + ":" + std::to_string(static_cast<int>(receivers->GetItemData(i))));
        }
        return out;
    };

    // No receiver yet.
    ClickLink(props, "p401-3");
    EXPECT_TRUE(m_hosts.gifts.empty());
    ASSERT_EQ(Boxes(), std::vector<std::string>{"请选择您要赠送道具的对象!"});

    // The same member twice is one entry, the latest chosen.
    props->AddRecentReceiver(2001, u"管理员");
    props->AddRecentReceiver(2002, u"Mike");
    props->AddRecentReceiver(2001, u"管理员");
    EXPECT_EQ(names(), (std::vector<std::string>{"Mike:2002", "管理员:2001"}));
    EXPECT_EQ(receivers->GetCurSel(), 1);

    // Eleven entries stay; the twelfth starts the list again.
    for (int id = 3001; id <= 3009; ++id) props->AddRecentReceiver(id, u"m" + Wide(std::to_string(id)));
    EXPECT_EQ(receivers->GetCount(), 11);
    props->AddRecentReceiver(4001, u"新人");
    EXPECT_EQ(names(), std::vector<std::string>{"新人:4001"});
    EXPECT_EQ(receivers->GetCurSel(), 0);

    // Another member leaving changes nothing chosen; the chosen one leaving leaves none.
    props->AddRecentReceiver(4002, u"别人");
    props->AddRecentReceiver(4001, u"新人");
    props->RemoveRecentReceiver(4002);
    EXPECT_EQ(names(), std::vector<std::string>{"新人:4001"});
    EXPECT_EQ(receivers->GetCurSel(), 0);
    props->RemoveRecentReceiver(4001);
    EXPECT_EQ(receivers->GetCount(), 0);
    EXPECT_EQ(receivers->GetCurSel(), -1);
    ClickLink(props, "p401-3");
    EXPECT_TRUE(m_hosts.gifts.empty());
    EXPECT_EQ(Boxes().size(), 2u);
}

TEST_F(PropsWindowTest, ASecondLinkWithinASecondOfASendIsIgnoredAndOneAfterItHandled)
{
    CWndPropsPackage* props = ShowProps();
    ASSERT_NE(props, nullptr);
    props->AddRecentReceiver(kReceiver, u"管理员");
    m_clock.Advance(CWndPropsPackage::kBusyMs);
    plat::ui::PumpMessages();

    ClickLink(props, "p401-0");
    ASSERT_EQ(m_hosts.gifts.size(), 1u);
    // 999 ms later: neither sent nor refused (not even a link that would be refused).
    m_clock.Advance(CWndPropsPackage::kBusyMs - 1);
    plat::ui::PumpMessages();
    ClickLink(props, "p401-0");
    ClickLink(props, "p401");
    EXPECT_EQ(m_hosts.gifts.size(), 1u);
    EXPECT_TRUE(Boxes().empty());
    // The second is over: the next link goes.
    m_clock.Advance(1);
    plat::ui::PumpMessages();
    ClickLink(props, "p401-0");
    EXPECT_EQ(m_hosts.gifts.size(), 2u);
}

}  // namespace

int main(int argc, char** argv) { return webtest::RunBrowserTests(argc, argv); }
