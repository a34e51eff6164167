// The room's user list as a member sees it: a real pane in a real window, rows ranked and
// coloured, the member menu and the card driven by real mouse input, what it asks of the frame
// written down by the hosts.
#include "user_list_fixture.h"

#include "community_web_client.h"
#include "modal_runs.h"

#include "app/frame_messages.h"
#include "chat/user_list_item_data.h"
#include "platform/ui/menu.h"

#include <QApplication>
#include <QMouseEvent>

#include <cstdio>
#include <functional>
#include <optional>
#include <vector>

using namespace userlisttest;

namespace {

std::u16string U(const char* text) { return plat::Utf8ToUtf16(text); }

// The MD5 Python's hashlib gives for the bytes.
std::string HashlibMd5(const std::string& text)
{
    const std::string command =
        "python3 -c \"import hashlib,sys; print(hashlib.md5(sys.argv[1].encode()).hexdigest())\" '" + text + "'";
    std::string out;
    if (FILE* p = ::popen(command.c_str(), "r")) {
        char line[128] = {};
        if (std::fgets(line, sizeof line, p)) out = line;
        ::pclose(p);
    }
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
}

// Pixels of the area near `colour` (each channel within `slack`).
int CountNear(const QImage& image, const QRect& area, QColor colour, int slack)
{
    int n = 0;
    const QRect inside = area.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - colour.red()) <= slack && std::abs(c.green() - colour.green()) <= slack &&
                std::abs(c.blue() - colour.blue()) <= slack)
                ++n;
        }
    return n;
}

// The pointer moving over a widget with no button down (QTest moves the real cursor instead,
// whose event goes to whatever window the platform finds there).
void HoverTo(QWidget* w, QPoint at)
{
    QMouseEvent e(QEvent::MouseMove, QPointF(at), QPointF(w->mapToGlobal(at)), Qt::NoButton, Qt::NoButton,
                  Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

QRect CellOf(CSkinUserListCtrl& list, int row, int column)
{
    RECT r{};
    list.GetSubItemRect(row, column, LVIR_BOUNDS, r);
    return QRect(QPoint(r.left, r.top), QPoint(r.right - 1, r.bottom - 1));
}

}  // namespace

// ---- ranking ---------------------------------------------------------------------------------------

TEST_F(UserListTest, RowsGoByRankWithSignedRankHalvesAWrappingLevelHalfAndEqualRanksById)
{
    struct Row {
        std::int32_t id;
        int level, userLevel, auxLevel;
    };
    // Added in this order; the expected order is by key: 2006 (0x00010001), 2002 (0x00040004),
    // 2003 (0x0004FFFF: rank half -1), 2001 and 2005 (0x00050005, by id).
    const Row rows[] = {
        {2005, 11, 0, 0}, {2003, 11, 14, 11}, {2001, 11, 0, 0}, {2006, 15, 0, 0}, {2002, 12, 0, 0},
    };
    for (const Row& row : rows) {
        CRefPtr<CUserObject> user = Member(row.id, U("m") + plat::Utf8ToUtf16(std::to_string(row.id)), row.level);
        user->userlevel = row.userLevel;
        user->auxlevel1 = row.auxLevel;
        EXPECT_TRUE(m_list->AddUser(user, 0, 0)) << row.id;
    }
    const std::vector<std::u16string> expected{u"2006", u"2002", u"2003", u"2001", u"2005"};
    EXPECT_EQ(Ids(AllControl()), expected);

    // A level the pack does not know gives no rank: no row, and false.
    EXPECT_FALSE(m_list->AddUser(Member(2007, u"x", 77), 0, 0));
    EXPECT_EQ(AllControl().GetItemCount(), 5);
}

// ---- who is listed -----------------------------------------------------------------------------------

TEST_F(UserListTest, HiddenMembersShowToThemselvesAndToRight15And40110NeverShows)
{
    struct Row {
        int viewerLevel;
        std::int32_t member;
        int hidden;
        bool listed;
    };
    const Row rows[] = {
        {2, 2101, 1, false},  // hidden, the viewer's level lacks right 15
        {4, 2101, 1, true},   // hidden, right 15 sees him
        {2, 1001, 1, true},   // the viewer himself, hidden
        {2, 2102, 0, true},  {2, 40110, 0, false}, {4, 40110, 0, false},
    };
    for (const Row& row : rows) {
        m_list->ClearLists();
        m_own->level = row.viewerLevel;
        CRefPtr<CUserObject> user = row.member == 1001 ? m_own : Member(row.member, u"隐身", 2);
        user->ishide = row.hidden;
        EXPECT_TRUE(m_list->AddUser(user, 0, 0)) << row.member;
        const std::vector<std::u16string> ids = Ids(AllControl());
        const bool listed = ids.size() == 1 && ids[0] == plat::Utf8ToUtf16(std::to_string(row.member));
        EXPECT_EQ(listed, row.listed) << "viewer " << row.viewerLevel << " member " << row.member;
        EXPECT_EQ(Caption(CWndUserList::kAllTab), row.listed ? u"用户(1)" : u"用户(0)");
    }
}

TEST_F(UserListTest, ManagersAreInBothListsCountedByTheTabsAndAddingAgainOnlyRefreshes)
{
    EXPECT_EQ(Caption(CWndUserList::kAllTab), u"用户(0)");
    EXPECT_EQ(Caption(CWndUserList::kManagersTab), u"管理(0)");
    EXPECT_EQ(Caption(CWndUserList::kRoomTab), u"房间");
    CRefPtr<CUserObject> manager = Member(2201, u"管理员", 4);
    CRefPtr<CUserObject> member = Member(2202, u"会员", 2);
    ASSERT_TRUE(m_list->AddUser(manager, 0, 0));
    ASSERT_TRUE(m_list->AddUser(member, 0, 0));
    EXPECT_EQ(Caption(CWndUserList::kAllTab), u"用户(2)");
    EXPECT_EQ(Caption(CWndUserList::kManagersTab), u"管理(1)");
    EXPECT_EQ(Ids(ManagersControl()), std::vector<std::u16string>{u"2201"});
    // Ranked: the member (order 20) above the manager (order 40).
    EXPECT_EQ(Ids(AllControl()), (std::vector<std::u16string>{u"2202", u"2201"}));

    // The manager loses right 65 and is renamed: added again, his rows are only refreshed, in
    // both lists, where they stood.
    manager->nickname = u"改名";
    manager->level = 1;
    ASSERT_TRUE(m_list->AddUser(manager, 0, 0));
    EXPECT_EQ(Ids(AllControl()), (std::vector<std::u16string>{u"2202", u"2201"}));
    EXPECT_EQ(AllControl().GetItemText(1, 2), u"改名");
    EXPECT_EQ(Ids(ManagersControl()), std::vector<std::u16string>{u"2201"});
    EXPECT_EQ(Caption(CWndUserList::kManagersTab), u"管理(1)");

    m_list->RemoveUser(2201);
    EXPECT_EQ(Ids(AllControl()), std::vector<std::u16string>{u"2202"});
    EXPECT_EQ(ManagersControl().GetItemCount(), 0);
    EXPECT_EQ(Caption(CWndUserList::kAllTab), u"用户(1)");
    EXPECT_EQ(Caption(CWndUserList::kManagersTab), u"管理(0)");
}

TEST_F(UserListTest, ARowKeepsItsMembersRecordUntilTheRowGoes)
{
    CRefPtr<CUserObject> user = Member(2301, u"离开", 2);
    ASSERT_TRUE(m_list->AddUser(user, 0, 0));
    // The room lets go of the member before the list hears of it: the row still holds him.
    m_room->RemoveUser(2301);
    EXPECT_EQ(user.UseCount(), 2);
    plat::ui::GrabClient(AllControl().GetSafeHwnd());  // a paint reads the row's member
    m_list->RemoveUser(2301);
    EXPECT_EQ(user.UseCount(), 1);
    m_list->AddUser(Member(2302, u"清空", 2), 0, 0);
    m_list->ClearLists();
    EXPECT_EQ(AllControl().GetItemCount(), 0);
    EXPECT_EQ(Caption(CWndUserList::kAllTab), u"用户(0)");
}

// ---- what the rows look like -------------------------------------------------------------------------

TEST_F(UserListTest, NamesTakeTheMembersColourAndRowsTheirStateIcon)
{
    struct Row {
        std::int32_t id;
        std::uint32_t colour;
        int state, secondBit;
        std::optional<QColor> icon;  // the state icon's colour, none for no icon
    };
    const Row rows[] = {
        {2401, 0xFF0000, 1, 0, QColor(40, 160, 70)},    // public microphone
        {2402, 0x0000FF, 3, 0, QColor(230, 140, 30)},   // friend microphone
        {2403, 0x00A000, 0, 1, QColor(120, 120, 120)},  // none given, the microphone group
        {2404, 0x000000, 0, 0, std::nullopt},           // none
    };
    for (const Row& row : rows) {
        CRefPtr<CUserObject> user = Member(row.id, u"名字名字", 2);
        user->decocolor = static_cast<std::int32_t>(row.colour);
        ASSERT_TRUE(m_list->AddUser(user, row.state, row.secondBit));
    }
    plat::ui::PumpMessages();
    const QImage picture = plat::ui::GrabClient(AllControl().GetSafeHwnd());
    const QColor icons[] = {QColor(40, 160, 70), QColor(230, 140, 30), QColor(120, 120, 120)};
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const Row& row = rows[i];
        const int at = m_list->AllList().FindUserItem(static_cast<std::uint32_t>(row.id));
        ASSERT_GE(at, 0);
        const QColor name(static_cast<int>(row.colour >> 16), static_cast<int>((row.colour >> 8) & 0xFF),
                          static_cast<int>(row.colour & 0xFF));
        EXPECT_GT(CountNear(picture, CellOf(AllControl(), at, 2), name, 40), 4) << row.id;
        const QRect state = CellOf(AllControl(), at, 1);
        for (const QColor& icon : icons) {
            const bool expected = row.icon && *row.icon == icon;
            EXPECT_EQ(CountNear(picture, state, icon, 0) > 10, expected) << row.id << " " << icon.name().toStdString();
        }
        // The icon stands at the cell's top left corner, four pixels in.
        if (row.icon) {
            RECT cell{};
            AllControl().GetSubItemRect(at, 1, LVIR_BOUNDS, cell);
            EXPECT_EQ(CountNear(picture, QRect(cell.left + 4, cell.top, 16, 16), *row.icon, 0),
                      CountNear(picture, state, *row.icon, 0));
        }
    }
}

// A nickname is the member's own text: an "&" in it is a character, not a mnemonic mark (a lone
// one would otherwise vanish, and "&a" would lose its ampersand).
TEST_F(UserListTest, AnAmpersandInANicknameIsDrawnAsACharacter)
{
    CRefPtr<CUserObject> user = Member(2411, u"&", 2);
    user->decocolor = 0xFF0000;
    ASSERT_TRUE(m_list->AddUser(user, 0, 0));
    plat::ui::PumpMessages();
    const QImage picture = plat::ui::GrabClient(AllControl().GetSafeHwnd());
    const int at = m_list->AllList().FindUserItem(2411);
    ASSERT_GE(at, 0);
    EXPECT_GT(CountNear(picture, CellOf(AllControl(), at, 2), QColor(255, 0, 0), 40), 4);
}

TEST_F(UserListTest, TheLevelCellShowsTheLevelsIconTheRanksOrTheBirthdayCake)
{
    struct Row {
        std::int32_t id;
        int level, auxLevel, userLevel;
        bool birthday;
        const char* picture;  // under the program folder; null: nothing drawn
    };
    const Row rows[] = {
        {3101, 2, 0, 0, false, "resource/level/2_1.bmp"},
        {3102, 11, 11, 4, false, "resource/level/4_1.bmp"},   // the rank's first icon
        {3103, 14, 14, 14, false, "resource/level/4_2.bmp"},  // no first icon: the second
        {3104, 2, 0, 0, true, "skins/ui/ICOS/IDB_ICO_BIRTHDAY_CAKE.bmp"},
        {3105, 12, 0, 0, true, "resource/level/3_1.bmp"},  // level 12 lacks right 28
        {3106, 0, 0, 0, false, nullptr},
    };
    for (const Row& row : rows) {
        CRefPtr<CUserObject> user = Member(row.id, u"图标", row.level);
        user->auxlevel1 = row.auxLevel;
        user->userlevel = row.userLevel;
        if (row.birthday) m_room->IdSet(1).insert(row.id);
        // Level 0 has no rank of its own: it is listed under level 2's rank for the drawing.
        if (row.level == 0) user->level = 2;
        ASSERT_TRUE(m_list->AddUser(user, 0, 0)) << row.id;
        if (row.level == 0) user->level = 0;
    }
    plat::ui::PumpMessages();
    const QImage picture = plat::ui::GrabClient(AllControl().GetSafeHwnd());
    for (const Row& row : rows) {
        const int at = m_list->AllList().FindUserItem(static_cast<std::uint32_t>(row.id));
        ASSERT_GE(at, 0);
        RECT cell{};
        AllControl().GetSubItemRect(at, 0, LVIR_BOUNDS, cell);
        // The icon's middle, read from the file itself (the icons' ground is magenta).
        const QColor seen = picture.pixelColor(cell.left + 4 + 7, cell.top + 7);
        if (!row.picture) {
            EXPECT_EQ(seen, QColor(255, 255, 255)) << row.id;
            continue;
        }
        const QImage file(QString::fromStdString(s_folder + "/" + row.picture));
        ASSERT_FALSE(file.isNull()) << row.picture;
        EXPECT_EQ(seen, file.pixelColor(7, 7)) << row.id << " " << row.picture;
    }
}

TEST_F(UserListTest, RemovingAManagerRedrawsTheManagersList)
{
    CRefPtr<CUserObject> manager = Member(2501, u"红名管理", 4);
    manager->decocolor = 0xFF0000;
    ASSERT_TRUE(m_list->AddUser(manager, 0, 0));
    // The managers' tab, by a real click on its button.
    CWnd* tab = m_list->GetDlgItem(CWndUserList::kManagersTab);
    ASSERT_NE(tab, nullptr);
    QTest::mouseClick(Widget(*tab), Qt::LeftButton, {}, Widget(*tab)->rect().center());
    plat::ui::PumpMessages();
    ASSERT_TRUE(m_list->ManagersList().IsWindowVisible());
    ASSERT_FALSE(m_list->AllList().IsWindowVisible());
    EXPECT_EQ(SendMessageW(tab->GetSafeHwnd(), BM_GETCHECK, 0, 0), BST_CHECKED);
    const HWND managers = ManagersControl().GetSafeHwnd();
    EXPECT_GT(CountNear(plat::ui::GrabClient(managers), QRect(0, 0, 400, 400), QColor(255, 0, 0), 40), 4);
    m_list->RemoveUser(2501);
    plat::ui::PumpMessages();
    EXPECT_EQ(CountNear(plat::ui::GrabClient(managers), QRect(0, 0, 400, 400), QColor(255, 0, 0), 40), 0);
    EXPECT_EQ(Caption(CWndUserList::kManagersTab), u"管理(0)");
}

// ---- the member's actions ----------------------------------------------------------------------------

namespace {

// Makes `press` with `inside` armed for the menu it opens: `inside` runs with the menu's popup
// window, then the menu is left with Escape unless `inside` chose an item. Returns whether a menu
// came up.
bool InMenu(const std::function<void()>& press, const std::function<bool(HWND popup)>& inside)
{
    return testsupport::PressIntoMenu(press, [&](HWND popup) {
        if (!inside || !inside(popup)) QTest::keyClick(plat::ui::WidgetForWindow(popup), Qt::Key_Escape);
    });
}

}  // namespace

TEST_F(UserListTest, ClicksTargetTheMemberAndADoubleClickAsksForVideo)
{
    ASSERT_TRUE(m_list->AddUser(Member(2601, u"点我", 2), 0, 0));
    QWidget* list = Widget(AllControl());
    QTest::mouseClick(list, Qt::LeftButton, {}, RowCentre(AllControl(), 0));
    plat::ui::PumpMessages();
    ASSERT_EQ(m_hosts.commands.size(), 1u);
    EXPECT_EQ(m_hosts.commands[0].message, WM_UI_SET_TARGET_USER);
    EXPECT_EQ(m_hosts.commands[0].lParam, 2601);
    m_hosts.commands.clear();
    QTest::mouseDClick(list, Qt::LeftButton, {}, RowCentre(AllControl(), 0));
    plat::ui::PumpMessages();
    ASSERT_GE(m_hosts.commands.size(), 2u);
    const auto& last = m_hosts.commands.back();
    EXPECT_EQ(last.message, WM_UI_REQUEST_VIDEO);
    EXPECT_EQ(last.lParam, 2601);
    EXPECT_EQ(m_hosts.commands[m_hosts.commands.size() - 2].message, WM_UI_SET_TARGET_USER);
    // A click below the rows names nobody.
    m_hosts.commands.clear();
    QTest::mouseClick(list, Qt::LeftButton, {}, QPoint(40, list->height() - 5));
    plat::ui::PumpMessages();
    EXPECT_TRUE(m_hosts.commands.empty());
}

TEST_F(UserListTest, TheMenuOffersTheBigKickAndTheBanByRightsAndTheBlockTextByTheBlock)
{
    struct Row {
        int ownLevel;
        bool blocked;
        bool bigKick, autoBan;
        const char16_t* blockText;
    };
    const Row rows[] = {
        {2, false, false, false, u"屏蔽他，这个人很烦"},
        {4, true, true, true, u"解除屏蔽"},
    };
    ASSERT_TRUE(m_list->AddUser(Member(2701, u"菜单", 2), 0, 0));
    for (const Row& row : rows) {
        m_own->level = row.ownLevel;
        m_room->SetUserChatBlocked(2701, row.blocked ? 1 : 0);
        int count = -1;
        bool bigKick = false, autoBan = false;
        tagMENUITEM block;
        const HMENU menu = m_list->AllList().Menu().GetSafeHmenu();
        const auto look = [&](HWND) {
            count = GetMenuItemCount(menu);
            bigKick = GetMenuState(menu, CWndTabUserList::kItemBigKick, MF_BYCOMMAND) != static_cast<UINT>(-1);
            autoBan = GetMenuState(menu, CWndTabUserList::kItemAutoBan, MF_BYCOMMAND) != static_cast<UINT>(-1);
            m_list->AllList().Menu().GetItemInfo(CWndTabUserList::kItemBlock, block);
            return false;
        };
        ASSERT_TRUE(InMenu(
            [&] { QTest::mouseClick(Widget(AllControl()), Qt::RightButton, {}, RowCentre(AllControl(), 0)); }, look))
            << "the right click opened no menu at level " << row.ownLevel;
        EXPECT_EQ(count, 14 + (row.bigKick ? 1 : 0) + (row.autoBan ? 1 : 0)) << row.ownLevel;
        EXPECT_EQ(bigKick, row.bigKick) << row.ownLevel;
        EXPECT_EQ(autoBan, row.autoBan) << row.ownLevel;
        EXPECT_EQ(block.text, row.blockText) << row.ownLevel;
    }
}

TEST_F(UserListTest, EachMenuCommandSendsTheTargetThenItsOwnMessage)
{
    m_own->level = 4;  // every item shows
    ASSERT_TRUE(m_list->AddUser(Member(2801, u"命令", 2), 0, 0));
    struct Row {
        UINT position;
        UINT message;
        WPARAM wParam;
    };
    const Row rows[] = {
        {0, WM_UI_USER_DIALOG, 0},
        {1, WM_UI_FWD_7442, 0},
        {2, WM_UI_FWD_7441, 0},
        {4, WM_UI_REQUEST_VIDEO, 0},
        {5, WM_UI_VOTE, 0},
        {6, WM_UI_ADD_MANAGER, 0},
        {7, WM_UI_PUT_ON_MIC, 1},
        {8, WM_UI_PUT_ON_MIC, 0},
        {10, WM_UI_BLACKLIST_USER, 0},
        {11, WM_UI_MUTE_USER, 0},
        {12, WM_UI_TOGGLE_BLOCK_USER, 0},
        {13, WM_UI_KICK_USER, 0},
        {14, WM_UI_KICK_USER_2, 0},
        {15, WM_UI_AUTO_BAN, 0},
    };
    const HMENU menu = m_list->AllList().Menu().GetSafeHmenu();
    for (const Row& row : rows) {
        m_hosts.commands.clear();
        const auto choose = [&](HWND popup) {
            RECT item{};
            if (!GetMenuItemRect(nullptr, menu, row.position, &item)) return false;
            RECT window{};
            GetWindowRect(popup, &window);
            QTest::mouseClick(
                plat::ui::WidgetForWindow(popup), Qt::LeftButton, {},
                QPoint((item.left + item.right) / 2 - window.left, (item.top + item.bottom) / 2 - window.top));
            return true;
        };
        ASSERT_TRUE(InMenu(
            [&] { QTest::mouseClick(Widget(AllControl()), Qt::RightButton, {}, RowCentre(AllControl(), 0)); }, choose))
            << "the right click opened no menu";
        ASSERT_EQ(m_hosts.commands.size(), 3u) << row.position;
        EXPECT_EQ(m_hosts.commands[0].message, WM_UI_SET_TARGET_USER);  // the right click
        EXPECT_EQ(m_hosts.commands[1].message, WM_UI_SET_TARGET_USER);  // the command, first
        EXPECT_EQ(m_hosts.commands[1].lParam, 2801);
        EXPECT_EQ(m_hosts.commands[2].message, row.message) << row.position;
        EXPECT_EQ(m_hosts.commands[2].wParam, row.wParam) << row.position;
        EXPECT_EQ(m_hosts.commands[2].lParam, 2801) << row.position;
    }
}

TEST_F(UserListTest, AMemberWhoLeftGetsNoMenuButStillBecomesTheTarget)
{
    ASSERT_TRUE(m_list->AddUser(Member(2901, u"走了", 2), 0, 0));
    m_room->RemoveUser(2901);
    EXPECT_FALSE(InMenu(
        [&] { QTest::mouseClick(Widget(AllControl()), Qt::RightButton, {}, RowCentre(AllControl(), 0)); }, nullptr))
        << "a menu opened for a member who left";
    ASSERT_EQ(m_hosts.commands.size(), 1u);
    EXPECT_EQ(m_hosts.commands[0].message, WM_UI_SET_TARGET_USER);
    EXPECT_EQ(m_hosts.commands[0].lParam, 2901);
}

// ---- the user card -----------------------------------------------------------------------------------

TEST_F(UserListTest, HoveringARowShowsItsCardBesideTheListWhichGoesWithinASecondOfLeaving)
{
    CommunityWeb web;
    ASSERT_TRUE(web.Ready());
    const std::u16string page = web.Url("/user/card.php?");
    std::copy(page.begin(), page.end(), g_clientSettings.userCardPage);
    g_clientSettings.userCardPage[page.size()] = 0;
    ASSERT_TRUE(m_list->AddUser(Member(3001, u"名片", 2), 0, 0));
    ASSERT_TRUE(m_list->AddUser(Member(3002, u"另一位", 2), 0, 0));

    QWidget* list = Widget(AllControl());
    const QPoint at = RowCentre(AllControl(), 1);
    HoverTo(list, at);
    plat::ui::PumpMessages();
    CWndAvatar& card = m_list->AllList().Card();
    // The hover time passes on the process clock, then the card's browser waits its 50 ms.
    for (int step = 0; step < 90 && !card.IsWindowVisible(); ++step) Advance(10);
    ASSERT_TRUE(card.IsWindowVisible());
    RECT row{}, placed{};
    AllControl().GetItemRect(1, &row, LVIR_BOUNDS);
    AllControl().ClientToScreen(&row);
    card.GetWindowRect(&placed);
    EXPECT_EQ(placed.left, row.left - 155);
    EXPECT_EQ(placed.top, row.top - 20);
    EXPECT_EQ(placed.right - placed.left, 150);
    EXPECT_EQ(placed.bottom - placed.top, 312);

    Advance(100);
    ASSERT_TRUE(plat::ui::PumpUntil([&] { return web.Count("/user/card.php") >= 1; }, 20000));
    const std::string query = web.Requests().back().query.toStdString();
    EXPECT_EQ(query, "&userid=3002&selfid=1001&time=1700000000&cpassword=" + HashlibMd5("secret"));
    // The card's frame.
    const QImage framed = plat::ui::GrabClient(card.GetSafeHwnd());
    EXPECT_EQ(framed.pixelColor(0, 100), QColor(186, 42, 198));
    EXPECT_EQ(framed.pixelColor(149, 311), QColor(186, 42, 198));

    // The pointer leaves the list for the room: the card is gone within a second.
    HoverTo(Widget(m_window), QPoint(20, 20));
    plat::ui::PumpMessages();
    Advance(1000);
    EXPECT_FALSE(card.IsWindowVisible());
}
