// The props window in the open room, end to end: alice's real session against the fake servers (a
// separate process, her props the community file's "props = 401:3,402:1"), the real frame and
// room window, the props page from the community web fixture serving the same community file, the
// real browser engine, real clicks on the chat input's props button and on the page's links. What
// reaches the room server is read from its log, what the member is told from the box log.
#include "room_pack_fixture.h"

#include "chat_view_probe.h"
#include "community_web_client.h"
#include "web_test_util.h"

#include "chat/chat_window.h"
#include "chat/wnd_chat_input.h"
#include "platform/base/clock.h"
#include "platform/respack/client_settings.h"
#include "room/wnd_main_room.h"
#include "room/wnd_props_package.h"
#include "session/user_object.h"
#include "skinui/web/wnd_web_browser.h"

#include <QCryptographicHash>
#include <QTest>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }

using namespace roomtest;
using webtest::Narrow;

constexpr UINT kPropsButton = 1036;

class RoomProps : public RoomWithPackTest {
protected:
    void SetUp() override
    {
        RoomWithPackTest::SetUp();
        m_web = std::make_unique<CommunityWeb>(QByteArray(), QString(), std::string(ORMA_FAKE_SERVER_CONFIG));
        ASSERT_TRUE(m_web->Ready());
    }
    void TearDown() override
    {
        RoomWithPackTest::TearDown();
        m_web.reset();
    }

    // Alice in room 3001; the pack's props address moved to the web fixture, as the run command
    // moves it.
    void EnterRoom(const std::vector<std::string>& overrides = {})
    {
        Start(overrides);
        const std::u16string page = m_web->Url("/shop/props.php?");
        std::fill(std::begin(g_clientSettings.propsPage), std::end(g_clientSettings.propsPage), u'\0');
        std::copy(page.begin(), page.end(), g_clientSettings.propsPage);
        Enter();
        ASSERT_TRUE(Entered()) << m_server->Log();
    }
    CWndMainRoom* Room() { return Inside(*m_frame).RoomWindow(); }
    CWndPropsPackage* Props() { return Room() ? Room()->PropsWindow() : nullptr; }
    std::vector<std::string> PageQueries() const
    {
        std::vector<std::string> out;
        for (const auto& r : m_web->Requests())
            if (r.path == QStringLiteral("/shop/props.php")) out.push_back(r.query.toStdString());
        return out;
    }
    std::string PrivatePane()
    {
        CWndChatWindow* chat = Room() ? Room()->ChatWindow() : nullptr;
        return chat ? chattest::PaneBody(*chat->GetPrivatePane()).text : std::string();
    }
    // A real click on the chat input's props button.
    void ClickPropsButton()
    {
        CWndChatInput* bar = Room()->ChatWindow()->GetChatInput();
        ASSERT_NE(bar, nullptr);
        QWidget* w = plat::ui::WidgetForWindow(::GetDlgItem(bar->GetSafeHwnd(), kPropsButton));
        ASSERT_NE(w, nullptr);
        QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
        plat::ui::PumpMessages();
    }
    HWND Content() { return Props()->Browser()->GetContentBrowser().GetSafeHwnd(); }
    void ClickLink(const std::string& id)
    {
        const QPoint at = webtest::PointOf(Content(), id);
        ASSERT_GE(at.x(), 0) << id;
        webtest::Click(Content(), at);
        webtest::Settle(Content());
        plat::ui::PumpMessages();
    }
    void TypeQuantity(const std::string& text)
    {
        const HWND combo = ::GetDlgItem(Props()->GetSafeHwnd(), CWndPropsPackage::kQuantityCombo);
        QWidget* w = plat::ui::WidgetForWindow(::GetWindow(combo, GW_CHILD));
        ASSERT_NE(w, nullptr);
        QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
        QTest::keyClick(w, Qt::Key_End);
        for (int i = 0; i < 8; ++i) QTest::keyClick(w, Qt::Key_Backspace);
        QTest::keyClicks(w, QString::fromStdString(text));
        plat::ui::PumpMessages();
    }
    std::size_t Received(UINT message) const
    {
        std::size_t n = 0;
        for (const auto& r : m_frame->received) n += r.message == message;
        return n;
    }

    std::unique_ptr<CommunityWeb> m_web;
};

TEST_F(RoomProps, ThePageCarriesTheMemberAndItsLinksGivePropsFromTheStockAtTheServer)
{
    // The server holds one prop 401 of hers, the page (the community file) still shows three: a
    // refusal by the server needs no stale page, and no click has to beat the page's reload.
    EnterRoom({"account alice/props=401:1,402:1"});
    // The page as the room window made its props window: alice, the MD5 of her password (an
    // independent digest, 32 lower-case digits) and the settings' user type.
    ASSERT_TRUE(Wait([&] { return !PageQueries().empty(); })) << m_server->Log();
    const std::string digest = QCryptographicHash::hash("secret", QCryptographicHash::Md5).toHex().toStdString();
    EXPECT_EQ(PageQueries().front(),
              "&nuserid=1001&pwd=" + digest + "&usertype=" + std::to_string(g_clientSettings.userType));

    // The chat input's props button shows the window over the room with its page asked again.
    const std::size_t asked = PageQueries().size();
    ClickPropsButton();
    ASSERT_TRUE(Props()->IsWindowVisible());
    ASSERT_TRUE(Wait([&] { return PageQueries().size() == asked + 1; }));
    ASSERT_TRUE(Wait([&] { return ::IsWindowVisible(Content()) && webtest::ReadyForInput(Content(), 200); }));
    // The page lists what the community file gives her.
    EXPECT_EQ(Narrow(webtest::Dom(Content(), u"Array.from(document.links).map(a => a.href).join(' ')")),
              "ormap://401/3 ormap://402/1");

    // The member chosen in the user list is the props' receiver.
    Inside(*m_frame).RoomHost().UserCommand(WM_UI_SET_TARGET_USER, 0, 2001);
    const std::int32_t coins = CClientApplication::GetInstance()->OwnUser()->money;

    // Three by the page, one at the server: the server refuses and the member is told.
    TypeQuantity("3");
    ClickLink("prop-401");
    ASSERT_TRUE(WaitLog("gift=401 count=3 kind=4 price=0 result=32781 why=short-stock stock=1")) << m_server->Log();
    const ULONGLONG sent = GetTickCount64();
    ASSERT_TRUE(Wait([&] { return Received(WM_PROP_RESULT) >= 1; }));
    plat::ui::PumpMessages();
    ASSERT_FALSE(BoxLines().empty());
    EXPECT_NE(BoxLines().back().find("您剩余的道具数目不足够!"), std::string::npos) << BoxLines().back();
    // The answer came well within the second: the window takes the next link at once. More than
    // she holds by the page's count is refused here, and nothing reaches the server.
    ASSERT_LT(GetTickCount64() - sent, CWndPropsPackage::kBusyMs);
    TypeQuantity("2");
    const std::size_t gifts = Bodies(0x1032).size();
    ClickLink("prop-402");
    EXPECT_NE(BoxLines().back().find("对不起,您的道具数量不够!"), std::string::npos) << BoxLines().back();
    Wait([] { return false; }, 300);
    EXPECT_EQ(Bodies(0x1032).size(), gifts);

    // The one she holds: given, the stock empty, her coins untouched.
    TypeQuantity("1");
    ClickLink("prop-401");
    ASSERT_TRUE(WaitLog("gift from=1001 to=2001 gift=401 count=1 kind=4 price=0 result=0 why=ok stock=0"))
        << m_server->Log();
    ASSERT_TRUE(Wait([&] { return Received(WM_PROP_RESULT) >= 2; }));
    EXPECT_EQ(CClientApplication::GetInstance()->OwnUser()->money, coins);
    // The room heard of the given prop: her open page was loaded again for the new counts.
    EXPECT_TRUE(Wait([&] { return PageQueries().size() >= asked + 2; }));
}

TEST_F(RoomProps, WithoutRight74TheButtonShowsTheLineAndNoWindow)
{
    // Level 1 (guests) may not give props.
    EnterRoom({"account alice/level=1"});
    ASSERT_TRUE(Wait([&] { return !PageQueries().empty(); }));
    const std::size_t asked = PageQueries().size();
    ClickPropsButton();
    ASSERT_TRUE(Wait([&] { return PrivatePane().find("您没有权限赠送道具！") != std::string::npos; })) << PrivatePane();
    EXPECT_FALSE(Props()->IsWindowVisible());
    EXPECT_EQ(PageQueries().size(), asked);
}

}  // namespace
