// Popup menus: the handle table and its calls, and TrackPopupMenu driven by real key and mouse
// events on the popups' widgets: owner-drawn items measured and drawn by the owner (or by the
// object of a window framework's menu), keyboard and mouse choosing and cancelling, sub-menus,
// placement, the item rectangles of a showing menu, and what ends a menu from outside.
#include "ui_test_util.h"

#include "platform/ui/cmenu.h"
#include "platform/ui/menu.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

// fontconfig keeps a one-time cache for the life of the process; it is not ours to free.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }

namespace {

// A popup item carries its sub-menu's handle in the id argument of AppendMenuW and ModifyMenuW, so
// the pointer-sized handle goes through as an integer. Expected item ids for such items are made
// with it too.
UINT_PTR Id(HMENU m) { return reinterpret_cast<UINT_PTR>(m); }

// ---- the handle table --------------------------------------------------------------------------

class MenuTableTest : public ::testing::Test {
protected:
    // The count is compared with this snapshot instead of zero, so menus alive before the test do
    // not matter. Each test has to destroy what it creates, sub-menus it detached included, or
    // TearDown fails.
    void SetUp() override { before_ = plat::ui::LiveMenuCount(); }
    void TearDown() override { EXPECT_EQ(plat::ui::LiveMenuCount(), before_); }
    int before_ = 0;
};

TEST_F(MenuTableTest, ItemsAreMadeFoundChangedAndRemovedByCommandAndPosition)
{
    HMENU menu = CreatePopupMenu();
    HMENU sub = CreatePopupMenu();
    ASSERT_TRUE(menu && sub && menu != sub);
    // For an owner-drawn item the last argument is a value handed back to the owner, not text, so
    // the address of a single character will do.
    static char16_t marker;
    ASSERT_TRUE(AppendMenuW(menu, MF_STRING, 10, u"Open"));
    ASSERT_TRUE(AppendMenuW(menu, MF_SEPARATOR, 0, nullptr));
    ASSERT_TRUE(AppendMenuW(menu, MF_OWNERDRAW | MF_CHECKED | MF_GRAYED, 11, &marker));
    ASSERT_TRUE(AppendMenuW(menu, MF_STRING | MF_POPUP, Id(sub), u"More"));
    ASSERT_TRUE(AppendMenuW(sub, MF_STRING, 20, u"Deep"));
    EXPECT_EQ(GetMenuItemCount(menu), 4);
    EXPECT_EQ(GetMenuItemCount(sub), 1);

    struct StateCase {
        UINT item;
        UINT by;
        UINT want;
    };
    // By now position 0 is id 10, 1 the separator, 2 the owner-drawn id 11 and 3 the popup. The
    // popup answers its flags in the low byte and its one item above them: 0x10 | (1 << 8) =
    // 0x110. Position 4 is one past the end, and id 99 exists on neither level, so both answer -1.
    const StateCase states[] = {
        {10, MF_BYCOMMAND, MF_STRING},
        {1, MF_BYPOSITION, MF_SEPARATOR},
        {11, MF_BYCOMMAND, MF_OWNERDRAW | MF_CHECKED | MF_GRAYED},
        {3, MF_BYPOSITION, MF_POPUP | (1u << 8)},  // a popup: its item count in the high byte
        {20, MF_BYCOMMAND, MF_STRING},             // found in the sub-menu
        {99, MF_BYCOMMAND, static_cast<UINT>(-1)},
        {4, MF_BYPOSITION, static_cast<UINT>(-1)},
    };
    for (const StateCase& c : states) EXPECT_EQ(GetMenuState(menu, c.item, c.by), c.want) << c.item;

    // Check and enable answer the previous state, -1 for no such item.
    EXPECT_EQ(CheckMenuItem(menu, 10, MF_BYCOMMAND | MF_CHECKED), MF_UNCHECKED);
    // Position 0 is the item with id 10 that the call above has just checked, so the previous
    // state is now MF_CHECKED. This call leaves it unchecked again.
    EXPECT_EQ(CheckMenuItem(menu, 0, MF_BYPOSITION | MF_UNCHECKED), MF_CHECKED);
    // MF_BYCOMMAND is zero, so leaving it out still means a search by id. The item lies in the
    // sub-menu and is reached through the parent; the next line asks the sub-menu itself to show
    // that the real item changed, not a copy.
    EXPECT_EQ(CheckMenuItem(menu, 20, MF_CHECKED), MF_UNCHECKED);
    EXPECT_EQ(GetMenuState(sub, 20, MF_BYCOMMAND), MF_CHECKED);
    EXPECT_EQ(CheckMenuItem(menu, 77, MF_CHECKED), static_cast<DWORD>(-1));
    // Item 11 goes from grayed to enabled to disabled, and each answer is the state the step
    // before left. The last GetMenuState shows that only the availability changed: the owner-drawn
    // and checked flags are still there.
    EXPECT_EQ(EnableMenuItem(menu, 11, MF_ENABLED), static_cast<BOOL>(MF_GRAYED));
    EXPECT_EQ(EnableMenuItem(menu, 11, MF_DISABLED), static_cast<BOOL>(MF_ENABLED));
    EXPECT_EQ(EnableMenuItem(menu, 77, MF_GRAYED), -1);
    EXPECT_EQ(GetMenuState(menu, 11, MF_BYCOMMAND), MF_OWNERDRAW | MF_CHECKED | MF_DISABLED);

    // Modify by position and by command; the first item with an id is the one meant.
    ASSERT_TRUE(AppendMenuW(menu, MF_STRING, 10, u"Second ten"));
    // Id 10 now stands at positions 0 and 4. The change hits position 0, which becomes id 12 and
    // grayed, so the next lookup of id 10 finds the untouched item at position 4.
    ASSERT_TRUE(ModifyMenuW(menu, 10, MF_BYCOMMAND | MF_GRAYED, 12, u"Opened"));
    EXPECT_EQ(GetMenuState(menu, 0, MF_BYPOSITION), MF_GRAYED);
    EXPECT_EQ(GetMenuState(menu, 10, MF_BYCOMMAND), MF_STRING);  // the second one is left
    // Modifying replaces the kind of the item as well as its id: the separator at position 1
    // becomes an ordinary string item, and its state no longer holds MF_SEPARATOR.
    ASSERT_TRUE(ModifyMenuW(menu, 1, MF_BYPOSITION | MF_STRING, 13, u"No line"));
    EXPECT_EQ(GetMenuState(menu, 13, MF_BYCOMMAND), MF_STRING);
    EXPECT_FALSE(ModifyMenuW(menu, 55, MF_BYCOMMAND, 1, u"x"));

    // Remove takes the item out, leaving the sub-menu it opened alive.
    ASSERT_TRUE(RemoveMenu(menu, 3, MF_BYPOSITION));
    // Five items, counting the second one with id 10, less the popup item just removed.
    EXPECT_EQ(GetMenuItemCount(menu), 4);
    EXPECT_TRUE(IsMenu(sub));
    EXPECT_FALSE(RemoveMenu(menu, 20, MF_BYCOMMAND));  // the sub-menu is no longer reached
    EXPECT_TRUE(RemoveMenu(sub, 20, MF_BYCOMMAND));
    EXPECT_EQ(GetMenuItemCount(sub), 0);
    // Once its item was removed, the sub-menu no longer goes with the parent, so it needs a
    // DestroyMenu of its own. Without it the live count in TearDown would be one too high.
    EXPECT_TRUE(DestroyMenu(sub));
    EXPECT_TRUE(DestroyMenu(menu));
}

TEST_F(MenuTableTest, StaleHandlesBadItemsAndCyclesAreRefused)
{
    HMENU top = CreatePopupMenu();
    HMENU mid = CreatePopupMenu();
    HMENU leaf = CreatePopupMenu();
    // The chain is top, mid, leaf. Appending top to leaf would close a loop two levels long, so
    // the refusal has to look further than the direct parent; a loop would leave searches by
    // command and recursive destruction without an end.
    ASSERT_TRUE(AppendMenuW(top, MF_POPUP, Id(mid), u"mid"));
    ASSERT_TRUE(AppendMenuW(mid, MF_POPUP, Id(leaf), u"leaf"));
    // A menu can hold neither itself nor a menu that holds it, nor a handle that is no menu.
    EXPECT_FALSE(AppendMenuW(leaf, MF_POPUP, Id(top), u"loop"));
    EXPECT_FALSE(AppendMenuW(leaf, MF_POPUP, Id(leaf), u"self"));
    // Modifying can attach a sub-menu just as appending can, so it has to refuse the same loops.
    EXPECT_FALSE(ModifyMenuW(top, 0, MF_BYPOSITION | MF_POPUP, Id(top), u"self"));
    EXPECT_FALSE(AppendMenuW(top, MF_POPUP, 0x7777, u"none"));
    EXPECT_FALSE(AppendMenuW(top, 0x0004 /* a bitmap item */, 1, nullptr));

    // Destroying a menu destroys the sub-menus its items open; every call then fails.
    EXPECT_TRUE(DestroyMenu(top));
    // One DestroyMenu on top ended all three, so the calls are tried on a handle destroyed
    // directly and on two that went with it. A second DestroyMenu fails as well instead of
    // lowering the live count again.
    for (HMENU m : {top, mid, leaf}) {
        EXPECT_FALSE(IsMenu(m));
        EXPECT_EQ(GetMenuItemCount(m), -1);
        EXPECT_FALSE(AppendMenuW(m, MF_STRING, 1, u"x"));
        EXPECT_FALSE(RemoveMenu(m, 0, MF_BYPOSITION));
        EXPECT_EQ(CheckMenuItem(m, 0, MF_BYPOSITION), static_cast<DWORD>(-1));
        EXPECT_FALSE(DestroyMenu(m));
    }
    // Handles are not given out again.
    HMENU again = CreatePopupMenu();
    // If an old value were reused, a stale copy held by a caller would suddenly name somebody
    // else's menu, and the failures checked above could no longer be relied on.
    EXPECT_NE(again, top);
    EXPECT_NE(again, leaf);
    EXPECT_TRUE(DestroyMenu(again));
    EXPECT_FALSE(IsMenu(nullptr));
}

// ---- tracking ------------------------------------------------------------------------------

struct Drawn {
    // Taken from hwndItem, which holds the menu's handle, not a window, when the control type is
    // ODT_MENU.
    HMENU menu;
    // For an item that opens a sub-menu this is the sub-menu's handle cut to a UINT, the same
    // value SubId() gives.
    UINT id;
    UINT state;
    RECT rect;
    DWORD_PTR data;
};
// One WM_MEASUREITEM as the owner received it. MEASUREITEMSTRUCT has no field for the menu, so the
// handle has to be asked of MenuBeingMeasured() while the message is being handled.
struct Measured {
    HMENU menu;  // as MenuBeingMeasured tells it
    UINT id;
    DWORD_PTR data;
};

constexpr int kItemWidth = 90;
constexpr int kPopupWidth = kItemWidth + 12;  // a check mark's width more
constexpr int kItemHeight = 20;
constexpr int kSeparatorHeight = 6;
// The id is 65536 + 35580. Being wider than 16 bits, it tells the two ways of answering apart:
// WM_COMMAND carries 35580, while TPM_RETURNCMD gives back 101116 whole.
constexpr UINT kTrayShow = 101116;  // its low 16 bits: 35580

// An owner window that sizes, paints and records owner-drawn items, and a seven-item menu with one
// sub-menu. The members are public because the case tables hold lambdas that reach them through a
// MenuTrackTest&, which protected access from a TEST_F subclass would not allow.
class MenuTrackTest : public ::testing::Test {
public:
    void SetUp() override
    {
        TestApp();
        Log().clear();
        menusBefore_ = plat::ui::LiveMenuCount();
        owner_ = CreateWindowExW(0, LogClass(false), u"owner", WS_POPUP | WS_VISIBLE, 100, 100, 300, 200, nullptr,
                                 nullptr, nullptr, nullptr);
        ASSERT_TRUE(owner_);
        SetActiveWindow(owner_);
        // The handler captures the fixture, so TearDown has to clear it before the fixture goes
        // away. It answers for the owner window alone and leaves every other message to the code
        // that called it.
        CurrentHandler() = [this](HWND h, UINT m, WPARAM, LPARAM lp, LRESULT* r) {
            if (h != owner_) return false;
            if (m == WM_MEASUREITEM) {
                auto* mis = reinterpret_cast<MEASUREITEMSTRUCT*>(lp);
                EXPECT_EQ(mis->CtlType, ODT_MENU);
                EXPECT_EQ(mis->CtlID, 0u);
                measured_.push_back({plat::ui::MenuBeingMeasured(), mis->itemID, mis->itemData});
                mis->itemWidth = kItemWidth;
                // The separator is the item with id 0 and gets 6 pixels; the others get 20. The
                // placement and rectangle tests build their expected heights from these two
                // numbers.
                mis->itemHeight = mis->itemID == 0 ? kSeparatorHeight : kItemHeight;
                *r = TRUE;
                return true;
            }
            if (m == WM_DRAWITEM) {
                auto* dis = reinterpret_cast<DRAWITEMSTRUCT*>(lp);
                EXPECT_EQ(dis->CtlType, ODT_MENU);
                EXPECT_EQ(dis->itemAction, ODA_DRAWENTIRE);
                // The list grows with every repaint until somebody clears it. Highlighted() and
                // At() both empty it first, so what it holds afterwards comes from the popup they
                // repainted and from later paints.
                drawn_.push_back(
                    {reinterpret_cast<HMENU>(dis->hwndItem), dis->itemID, dis->itemState, dis->rcItem, dis->itemData});
                FillSolidRect(dis->hDC, &dis->rcItem,
                              (dis->itemState & ODS_SELECTED) ? RGB(0, 0, 200) : RGB(250, 250, 250));
                // What the owner does with the context afterwards is the layer's concern.
                EXPECT_EQ(ReleaseDC(owner_, dis->hDC), 0);
                *r = TRUE;
                return true;
            }
            return false;
        };
        // 0 Open (101), 1 separator, 2 grayed (102), 3 Save (103), 4 disabled (104),
        // 5 More -> [Deep (201), Deeper (202)], 6 Show (101116)
        menu_ = CreatePopupMenu();
        sub_ = CreatePopupMenu();
        Item(menu_, MF_OWNERDRAW, 101);
        Item(menu_, MF_SEPARATOR | MF_OWNERDRAW, 0);
        Item(menu_, MF_OWNERDRAW | MF_GRAYED, 102);
        Item(menu_, MF_OWNERDRAW | MF_CHECKED, 103);
        Item(menu_, MF_OWNERDRAW | MF_DISABLED, 104);
        Item(sub_, MF_OWNERDRAW, 201);
        Item(sub_, MF_OWNERDRAW, 202);
        // The popup item passes the sub-menu's handle as its id, so its data becomes 1000 plus the
        // handle's low 16 bits. From here menu_ owns sub_: destroying the first destroys the
        // second.
        Item(menu_, MF_OWNERDRAW | MF_POPUP, Id(sub_));
        Item(menu_, MF_OWNERDRAW, kTrayShow);
    }
    void TearDown() override
    {
        // Destroying the owner below still sends messages, and none of them should reach the
        // fixture's handler any more.
        CurrentHandler() = nullptr;
        EXPECT_TRUE(plat::ui::OpenMenuWindows().empty());
        // The guards are there because one test destroys the menu and the owner window itself. The
        // sub-menu needs no call of its own, as it goes with menu_.
        if (IsMenu(menu_)) DestroyMenu(menu_);
        if (IsWindow(owner_)) DestroyWindow(owner_);
        // Waiting messages and widgets marked for destruction have to be worked off before the
        // counts below, or windows already destroyed could still be counted as live.
        plat::ui::PumpMessages();
        plat::ui::FlushDestroyedWidgets();
        EXPECT_EQ(plat::ui::LiveWindowCount(), 0);
        EXPECT_EQ(plat::ui::LiveMenuCount(), menusBefore_);
        EXPECT_EQ(plat::GdiLiveObjects(plat::GdiObjectType::DeviceContext), 0);
        EXPECT_EQ(GetCapture(), nullptr);
    }
    // An owner-drawn item whose data is 1000 + its id.
    static void Item(HMENU menu, UINT flags, UINT_PTR id)
    {
        // Id 103 carries 1103, and kTrayShow carries 1000 + 35580 = 36580. The mask matters for
        // the popup item: its id is a pointer-sized handle, while the owner sees a 32-bit itemID.
        // The low 16 bits agree in both, so the expected data can be worked out again from itemID.
        ASSERT_TRUE(AppendMenuW(menu, flags, id, reinterpret_cast<const char16_t*>(1000 + (id & 0xFFFF))));
    }
    // TrackPopupMenu with `script` run from inside the menu's loop, once the menu is up.
    BOOL Track(UINT flags, const std::function<void()>& script, int x = 150, int y = 150)
    {
        // TrackPopupMenu does not return while the menu is up, so the script is queued first and
        // runs when the menu's own loop delivers it. The script has to end the menu itself, by a
        // choice, a cancel or something from outside. The lambda holds references to locals of
        // this call, which stay alive as it runs inside TrackPopupMenu; `ran` proves that it did.
        bool ran = false;
        QMetaObject::invokeMethod(
            qApp,
            [&] {
                ran = true;
                ASSERT_FALSE(plat::ui::OpenMenuWindows().empty());
                script();
            },
            Qt::QueuedConnection);
        // Without TPM_RETURNCMD this is TRUE for a choice and for a cancel alike, so callers tell
        // the two apart through Commands(). With the flag it is the chosen id, or 0.
        const BOOL r = TrackPopupMenu(menu_, flags, x, y, 0, owner_, nullptr);
        EXPECT_TRUE(ran);
        return r;
    }
    // The id the item that opens the sub-menu carries: the sub-menu's handle.
    UINT SubId() const { return static_cast<UINT>(Id(sub_)); }
    // Level 0 is the outermost popup and level 1 its open sub-menu. A level that is not open gives
    // null.
    static HWND Popup(std::size_t level)
    {
        const std::vector<HWND> open = plat::ui::OpenMenuWindows();
        return level < open.size() ? open[level] : nullptr;
    }
    // The id of the item the popup draws highlighted now (~0u: none).
    UINT Highlighted(std::size_t level = 0)
    {
        // The popup is not asked for its selection; it is repainted and the owner's WM_DRAWITEM
        // calls are read. Clearing first keeps an older highlight from being found, and grabbing
        // the client area forces the paint at once. Anything a caller wants from drawn_ has to be
        // read before the next call.
        drawn_.clear();
        InvalidateRect(Popup(level), nullptr, FALSE);
        plat::ui::GrabClient(Popup(level));
        for (const Drawn& d : drawn_)
            if (d.state & ODS_SELECTED) return d.id;
        return ~0u;
    }
    // Where an item is, in its popup's widget (the popup has a one-pixel frame).
    QPoint At(std::size_t level, UINT id)
    {
        // Repaints the popup to learn the item rectangles from the owner's draw calls. They are
        // relative to the area inside the frame, hence the added pixel: a rectangle of (0, 0, 102,
        // 20) gives the point (52, 11) in the widget.
        drawn_.clear();
        InvalidateRect(Popup(level), nullptr, FALSE);
        plat::ui::GrabClient(Popup(level));
        for (const Drawn& d : drawn_) {
            if (d.id == id) return QPoint((d.rect.left + d.rect.right) / 2 + 1, (d.rect.top + d.rect.bottom) / 2 + 1);
        }
        // A fatal assertion needs a function returning void, so a missing item is recorded as a
        // failure and a null point is returned.
        ADD_FAILURE() << "no item " << id;
        return {};
    }
    // With no widget given, QTest picks the receiver itself, for example an active popup or the
    // focus widget. Naming one sends the key there even while a menu is up.
    static void Key(Qt::Key key, QWidget* to = nullptr) { QTest::keyClick(to, key); }
    static void Click(std::size_t level, QPoint at, Qt::MouseButton button = Qt::LeftButton)
    {
        QTest::mouseClick(plat::ui::WidgetForWindow(Popup(level)), button, {}, at);
    }
    static void Move(QWidget* widget, QPoint at)
    {
        // The event is sent, not posted, so a sub-menu that hovering opens or closes has already
        // done so on return, and the caller can count the popups on its next line.
        QMouseEvent e(QEvent::MouseMove, at, widget->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(widget, &e);
    }
    // The WM_COMMANDs the owner got, after the posted ones have arrived.
    std::vector<WPARAM> Commands()
    {
        // The choice is posted to the owner, so it is not in the log until the queue has been
        // pumped. The log is read, not cleared: a caller tracking several menus has to empty it
        // before each one.
        plat::ui::PumpMessages();
        std::vector<WPARAM> out;
        for (const LoggedMsg& m : Log()) {
            if (m.hwnd == owner_ && m.msg == WM_COMMAND) {
                EXPECT_EQ(m.lp, 0);
                out.push_back(m.wp);
            }
        }
        return out;
    }

    HWND owner_ = nullptr;
    HMENU menu_ = nullptr;
    HMENU sub_ = nullptr;
    std::vector<Drawn> drawn_;
    std::vector<Measured> measured_;
    int menusBefore_ = 0;
};

TEST_F(MenuTrackTest, KeysSkipSeparatorsAndUnavailableItemsAndChooseOrCancel)
{
    struct Case {
        const char* name;
        std::vector<Qt::Key> keys;
        UINT flags;
        std::vector<UINT> highlighted;  // after each key but the last
        BOOL result;
        std::vector<WPARAM> commands;
    };
    // With nothing selected, Down starts at the first item and Up at the last. Going down from 101
    // passes the separator and grayed 102 to reach 103, then passes disabled 104 to reach the
    // sub-menu's item. The "enter on nothing" row needs its Escape because Enter leaves the menu
    // up.
    const Case cases[] = {
        {"down enter", {Qt::Key_Down, Qt::Key_Return}, 0, {101}, TRUE, {101}},
        {"down past the line and the grayed item",
         {Qt::Key_Down, Qt::Key_Down, Qt::Key_Return},
         0,
         {101, 103},
         TRUE,
         {103}},
        {"down past the disabled item opens nothing by itself",
         {Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Escape},
         0,
         {101, 103, SubId()},
         TRUE,
         {}},
        {"up wraps to the last item, whose id is cut to 16 bits",
         {Qt::Key_Up, Qt::Key_Return},
         0,
         {kTrayShow},
         TRUE,
         {35580}},
        {"down wraps from the last to the first",
         {Qt::Key_Up, Qt::Key_Down, Qt::Key_Return},
         0,
         {kTrayShow, 101},
         TRUE,
         {101}},
        {"escape cancels", {Qt::Key_Escape}, 0, {}, TRUE, {}},
        {"enter on nothing does nothing", {Qt::Key_Return, Qt::Key_Escape}, 0, {~0u}, TRUE, {}},
        {"return command gives the id", {Qt::Key_Down, Qt::Key_Return}, TPM_RETURNCMD, {101}, 101, {}},
        {"return command gives the whole id",
         {Qt::Key_Up, Qt::Key_Return},
         TPM_RETURNCMD,
         {kTrayShow},
         static_cast<BOOL>(kTrayShow),
         {}},
        {"return command cancelled gives 0", {Qt::Key_Escape}, TPM_RETURNCMD, {}, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Log().clear();
        const BOOL r = Track(c.flags, [&] {
            for (std::size_t i = 0; i < c.keys.size(); ++i) {
                Key(c.keys[i]);
                // The highlight is not read after the last key, since that key ends the menu and
                // leaves no popup to repaint.
                if (i < c.highlighted.size()) {
                    EXPECT_EQ(Highlighted(), c.highlighted[i]) << i;
                }
            }
        });
        // Result and commands are checked together because either one alone is ambiguous: a plain
        // cancel also answers TRUE, and a choice made with TPM_RETURNCMD sends no WM_COMMAND.
        EXPECT_EQ(r, c.result);
        EXPECT_EQ(Commands(), c.commands);
    }
}

TEST_F(MenuTrackTest, SubMenusOpenAndCloseByKeysAndTheOwnerMeasuresAndDrawsEachLevel)
{
    struct Case {
        const char* name;
        std::vector<Qt::Key> keys;
        std::size_t levelsAtEnd;  // popups open before the last key
        std::vector<WPARAM> commands;
    };
    // Two Ups go from nothing to the last item and then to the one that opens the sub-menu. In the
    // third row Left returns to that parent item, so Down moves to the last item, whose command
    // arrives as 35580.
    const Case cases[] = {
        {"right opens and selects the first", {Qt::Key_Up, Qt::Key_Up, Qt::Key_Right, Qt::Key_Return}, 2, {201}},
        {"enter opens, down moves", {Qt::Key_Up, Qt::Key_Up, Qt::Key_Return, Qt::Key_Down, Qt::Key_Return}, 2, {202}},
        {"left closes the sub-menu only",
         {Qt::Key_Up, Qt::Key_Up, Qt::Key_Right, Qt::Key_Left, Qt::Key_Down, Qt::Key_Return},
         1,
         {35580}},
        {"escape closes one level at a time",
         {Qt::Key_Up, Qt::Key_Up, Qt::Key_Right, Qt::Key_Escape, Qt::Key_Escape},
         1,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Log().clear();
        measured_.clear();
        Track(0, [&] {
            for (std::size_t i = 0; i < c.keys.size(); ++i) {
                // The popups are counted before the last key is sent, because that key closes
                // whatever is still open.
                if (i + 1 == c.keys.size()) {
                    EXPECT_EQ(plat::ui::OpenMenuWindows().size(), c.levelsAtEnd);
                }
                Key(c.keys[i]);
            }
        });
        EXPECT_EQ(Commands(), c.commands);
    }
    // Each item was measured with its own menu named, and its data given back.
    Log().clear();
    measured_.clear();
    drawn_.clear();
    Track(0, [&] {
        Key(Qt::Key_Up);
        Key(Qt::Key_Up);
        Key(Qt::Key_Right);
        // The order matters: each call empties drawn_, so asking for level 0 last leaves the outer
        // menu's items in the list for the state checks below.
        EXPECT_EQ(Highlighted(1), 201u);
        EXPECT_EQ(Highlighted(0), SubId());  // the parent item stays highlighted
        Key(Qt::Key_Escape);
        Key(Qt::Key_Escape);
    });
    // Seven items of the outer menu and two of the sub-menu, so an item is measured once for each
    // time its popup opens, and neither repaints nor highlighting measure it again.
    ASSERT_EQ(measured_.size(), 9u);
    for (const Measured& m : measured_) {
        EXPECT_EQ(m.menu, (m.id == 201 || m.id == 202) ? sub_ : menu_) << m.id;
        EXPECT_EQ(m.data, 1000 + (m.id & 0xFFFF)) << m.id;
    }
    bool sawGrayed = false;
    bool sawChecked = false;
    bool sawDisabled = false;
    for (const Drawn& d : drawn_) {
        EXPECT_EQ(d.menu, (d.id == 201 || d.id == 202) ? sub_ : menu_) << d.id;
        EXPECT_EQ(d.rect.right - d.rect.left, kPopupWidth) << d.id;
        if (d.id == 102) sawGrayed = (d.state & ODS_GRAYED) != 0;
        if (d.id == 103) sawChecked = (d.state & ODS_CHECKED) != 0;
        if (d.id == 104) sawDisabled = (d.state & ODS_DISABLED) != 0;
    }
    EXPECT_TRUE(sawGrayed && sawChecked && sawDisabled);
}

TEST_F(MenuTrackTest, ClicksChooseItemsAndAPressOutsideCancels)
{
    struct Case {
        const char* name;
        UINT flags;
        std::function<void(MenuTrackTest&)> act;
        std::vector<WPARAM> commands;
    };
    // At() has to run while the popup is showing, so these helpers return functions that look the
    // item up when the case runs, not when the table is built.
    auto click = [](UINT id, Qt::MouseButton b = Qt::LeftButton) {
        return [id, b](MenuTrackTest& t) { Click(0, t.At(0, id), b); };
    };
    // The menu has to survive the click, and the Escape then ends it. The empty command list shows
    // that neither the click nor the cancel chose anything.
    auto clickThenEscape = [](UINT id) {
        return [id](MenuTrackTest& t) {
            Click(0, t.At(0, id));
            EXPECT_FALSE(plat::ui::OpenMenuWindows().empty()) << "still up";
            Key(Qt::Key_Escape);
        };
    };
    const Case cases[] = {
        {"left click chooses", 0, click(103), {103}},
        {"left click on the last item", 0, click(kTrayShow), {35580}},
        {"a click on the line does nothing", 0, clickThenEscape(0), {}},
        {"a click on a grayed item does nothing", 0, clickThenEscape(102), {}},
        {"a click on a disabled item does nothing", 0, clickThenEscape(104), {}},
        {"the right button chooses only when asked",
         0,
         [](MenuTrackTest& t) {
             Click(0, t.At(0, 101), Qt::RightButton);
             Key(Qt::Key_Escape);
         },
         {}},
        {"right button with TPM_RIGHTBUTTON", TPM_RIGHTBUTTON, click(101, Qt::RightButton), {101}},
        {"a press on the owner cancels and is eaten",
         0,
         [](MenuTrackTest& t) {
             QTest::mouseClick(plat::ui::WidgetForWindow(t.owner_), Qt::LeftButton, {}, {5, 5});
         },
         {}},
        {"hover opens the sub-menu, a click there chooses",
         0,
         [](MenuTrackTest& t) {
             Move(plat::ui::WidgetForWindow(Popup(0)), t.At(0, t.SubId()));
             ASSERT_EQ(plat::ui::OpenMenuWindows().size(), 2u);
             Click(1, t.At(1, 202));
         },
         {202}},
        {"hovering another item closes the sub-menu",
         0,
         [](MenuTrackTest& t) {
             QWidget* root = plat::ui::WidgetForWindow(Popup(0));
             // The pointer goes to the popup item first, to open the second level, and then to
             // another item of the same popup, which has to close that level and take the
             // highlight. Return then chooses 101 on the outer menu.
             Move(root, t.At(0, t.SubId()));
             ASSERT_EQ(plat::ui::OpenMenuWindows().size(), 2u);
             Move(root, t.At(0, 101));
             EXPECT_EQ(plat::ui::OpenMenuWindows().size(), 1u);
             EXPECT_EQ(t.Highlighted(), 101u);
             Key(Qt::Key_Return);
         },
         {101}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Log().clear();
        Track(c.flags, [&] { c.act(*this); });
        EXPECT_EQ(Commands(), c.commands);
        // No button press may get through to the owner, not even the one that landed on it and
        // cancelled the menu.
        EXPECT_TRUE(MessagesOf(owner_, {WM_LBUTTONDOWN, WM_RBUTTONDOWN}).empty());
    }
}

// The item rectangles a showing menu gives out: they tile its popup below the one-pixel frame,
// each as high as its owner measured it, and a click in the middle of one chooses that item, on
// either level. A menu that is not showing, or an item it does not have, gives none.
TEST_F(MenuTrackTest, ItemRectanglesAreWhereTheItemsShow)
{
    RECT r{};
    EXPECT_FALSE(GetMenuItemRect(nullptr, menu_, 0, &r));
    // The middle of an item's rectangle, in its popup's widget.
    auto middle = [](std::size_t level, const RECT& item) {
        // GetMenuItemRect answers in screen coordinates while the click needs widget coordinates,
        // so the centre is mapped back through the popup.
        return plat::ui::WidgetForWindow(Popup(level))
            ->mapFromGlobal(QPoint((item.left + item.right) / 2, (item.top + item.bottom) / 2));
    };
    struct Case {
        const char* name;
        UINT position;  // on the outermost popup
        std::vector<WPARAM> commands;
    };
    const Case cases[] = {{"the first item", 0, {101}}, {"past the line", 3, {103}}, {"the last item", 6, {35580}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Log().clear();
        Track(0, [&] {
            RECT popup;
            ASSERT_TRUE(GetWindowRect(Popup(0), &popup));
            // Starting one pixel below the popup's top edge, `top` moves to each item's bottom, so
            // a gap or an overlap shows at the next item. The heights add up to 6 * 20 + 6 = 126,
            // and the end must fall one pixel short of the popup's bottom edge, where the frame
            // is.
            int top = popup.top + 1;
            for (UINT i = 0; i < 7; ++i) {
                RECT item;
                ASSERT_TRUE(GetMenuItemRect(nullptr, menu_, i, &item)) << i;
                EXPECT_EQ(item.left, popup.left + 1) << i;
                EXPECT_EQ(item.right, popup.right - 1) << i;
                EXPECT_EQ(item.top, top) << i;
                EXPECT_EQ(item.bottom - item.top, i == 1 ? kSeparatorHeight : kItemHeight) << i;
                top = item.bottom;
            }
            EXPECT_EQ(top, popup.bottom - 1);
            EXPECT_FALSE(GetMenuItemRect(nullptr, menu_, 7, &r));
            EXPECT_FALSE(GetMenuItemRect(nullptr, sub_, 0, &r)) << "the sub-menu is not open";
            ASSERT_TRUE(GetMenuItemRect(nullptr, menu_, c.position, &r));
            Click(0, middle(0, r));
        });
        EXPECT_EQ(Commands(), c.commands);
    }
    // An open sub-menu's items.
    Log().clear();
    Track(0, [&] {
        Key(Qt::Key_Up);
        Key(Qt::Key_Up);
        Key(Qt::Key_Right);
        ASSERT_EQ(plat::ui::OpenMenuWindows().size(), 2u);
        // The menus of the open popups, outermost first, for finding an item by its menu.
        EXPECT_EQ(plat::ui::OpenMenus(), (std::vector<HMENU>{menu_, sub_}));
        RECT parentItem, sub;
        ASSERT_TRUE(GetMenuItemRect(nullptr, menu_, 5, &parentItem));
        ASSERT_TRUE(GetWindowRect(Popup(1), &sub));
        ASSERT_TRUE(GetMenuItemRect(nullptr, sub_, 1, &r));
        // The sub-menu's popup starts one pixel higher than the parent item, so that past its own
        // frame the first item is level with the item that opened it.
        EXPECT_EQ(sub.top, parentItem.top - 1);  // beside the item that opened it
        EXPECT_EQ(r.top, sub.top + 1 + kItemHeight);
        Click(1, middle(1, r));
    });
    EXPECT_EQ(Commands(), std::vector<WPARAM>{202});
    // The rectangles exist only while the menu is up: the same query that succeeded during
    // tracking fails once it has ended.
    EXPECT_FALSE(GetMenuItemRect(nullptr, menu_, 0, &r));
    EXPECT_TRUE(plat::ui::OpenMenus().empty());
}

TEST_F(MenuTrackTest, KeysThatReachAnotherWidgetGoToTheMenu)
{
    // A key pressed while the owner has the keyboard focus.
    Track(0, [&] {
        QWidget* owner = plat::ui::WidgetForWindow(owner_);
        // The keys are sent to the owner's widget, yet they move the menu: 101, then 103, then
        // chosen. The owner must not see them as key or character messages as well.
        Key(Qt::Key_Down, owner);
        Key(Qt::Key_Down, owner);
        Key(Qt::Key_Return, owner);
    });
    EXPECT_EQ(Commands(), std::vector<WPARAM>{103});
    EXPECT_TRUE(MessagesOf(owner_, {WM_KEYDOWN, WM_CHAR}).empty());
}

TEST_F(MenuTrackTest, ThePopupSitsAtThePointAlignedAsAskedAndStaysOnTheScreen)
{
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // The popup is 90 + 12 + 2 = 104 pixels wide and 6 * 20 + 6 + 2 = 128 high, the last 2 being
    // the frame on both sides.
    const int width = kPopupWidth + 2;
    const int height = 6 * kItemHeight + kSeparatorHeight + 2;
    struct Case {
        const char* name;
        UINT flags;
        int x, y;
        int left, top;
    };
    // Right-aligned at 300 the left edge is 300 - 104 = 196; at 20 it would be -84, so the popup
    // goes to the other side of the point. Centring does not flip but is pushed back: 5 - 52 = -47
    // becomes the screen's left edge. The vertical cases work alike, with 300 - 128 = 172 for a
    // bottom edge at 300.
    const Case cases[] = {
        {"top-left at the point", 0, 200, 100, 200, 100},
        {"right edge at the point", TPM_RIGHTALIGN, 300, 100, 300 - width, 100},
        {"right-aligned flips when the left side has no room", TPM_RIGHTALIGN, 20, 100, 20, 100},
        {"left-aligned flips at the right edge", 0, screen.right() - 10, 100, screen.right() - 10 - width, 100},
        {"above the point near the bottom", 0, 200, screen.bottom() - 10, 200, screen.bottom() - 10 - height},
        {"bottom edge at the point", TPM_BOTTOMALIGN, 200, 300, 200, 300 - height},
        {"bottom-aligned flips when the top has no room", TPM_BOTTOMALIGN, 200, 20, 200, 20},
        {"centred on the point", TPM_CENTERALIGN, 300, 100, 300 - width / 2, 100},
        {"centred and kept off the left edge", TPM_CENTERALIGN, 5, 100, screen.left(), 100},
        {"centred over a bottom edge", TPM_CENTERALIGN | TPM_BOTTOMALIGN, 300, 300, 300 - width / 2, 300 - height},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Track(
            c.flags,
            [&] {
                RECT r;
                ASSERT_TRUE(GetWindowRect(Popup(0), &r));
                EXPECT_EQ(r.left, c.left);
                EXPECT_EQ(r.top, c.top);
                EXPECT_EQ(r.right - r.left, width);
                EXPECT_EQ(r.bottom - r.top, height);
                Key(Qt::Key_Escape);
            },
            c.x, c.y);
    }
}

TEST_F(MenuTrackTest, TheMenuEndsWhenItsOwnerOrItsMenuGoesOrAnotherWindowTakesTheMouse)
{
    // A second menu cannot start while one is up; the menus that cannot show fail at once.
    Track(0, [&] {
        EXPECT_FALSE(TrackPopupMenu(menu_, 0, 10, 10, 0, owner_, nullptr));
        Key(Qt::Key_Escape);
    });
    HMENU empty = CreatePopupMenu();
    // Four refusals that must return at once, without entering a loop that nothing here would end:
    // a menu with no items, a destroyed handle, and a missing owner, besides the nested call
    // above.
    EXPECT_FALSE(TrackPopupMenu(empty, 0, 10, 10, 0, owner_, nullptr));
    DestroyMenu(empty);
    EXPECT_FALSE(TrackPopupMenu(empty, 0, 10, 10, 0, owner_, nullptr));
    EXPECT_FALSE(TrackPopupMenu(menu_, 0, 10, 10, 0, nullptr, nullptr));

    HWND other = CreateWindowExW(0, LogClass(false), u"other", WS_POPUP | WS_VISIBLE, 500, 100, 50, 50, nullptr,
                                 nullptr, nullptr, nullptr);
    // An item is highlighted when another window takes the capture, and the answer is still 0:
    // ending from outside is a cancel, not a choice.
    EXPECT_EQ(Track(TPM_RETURNCMD,
                    [&] {
                        Key(Qt::Key_Down);
                        SetCapture(other);
                    }),
              0);
    // The closing menu must leave the capture with the window that has just taken it. It is then
    // released here because TearDown expects nobody to hold it.
    EXPECT_EQ(GetCapture(), other);
    ReleaseCapture();
    DestroyWindow(other);

    EXPECT_EQ(Track(TPM_RETURNCMD,
                    [&] {
                        Key(Qt::Key_Down);
                        DestroyMenu(menu_);
                    }),
              0);
    EXPECT_FALSE(IsMenu(sub_));  // went with its menu
    // The old menu is gone, so a new one with a single item stands in for the last part and gives
    // TearDown something to destroy.
    menu_ = CreatePopupMenu();
    Item(menu_, MF_OWNERDRAW, 1);
    EXPECT_TRUE(Track(0, [&] {
        Key(Qt::Key_Down);
        // Losing the owner also cancels. Without TPM_RETURNCMD the answer is still TRUE, so the
        // empty command list is what shows that the highlighted item was not chosen.
        DestroyWindow(owner_);
    }));
    EXPECT_TRUE(Commands().empty());
}

// A window framework's menu object measures and draws the items of its own menu.
class RecordingMenu : public CMenu {
public:
    // The size differs from the one the fixture's handler gives, and the ids are recorded per
    // object, so it can be seen which menu was asked about which item.
    void MeasureItem(LPMEASUREITEMSTRUCT m) override
    {
        measured.push_back(m->itemID);
        m->itemWidth = 70;
        m->itemHeight = 18;
    }
    void DrawItem(LPDRAWITEMSTRUCT d) override
    {
        drawn.push_back(d->itemID);
        FillSolidRect(d->hDC, &d->rcItem, RGB(10, 20, 30));
    }
    std::vector<UINT> measured;
    std::vector<UINT> drawn;
};

TEST_F(MenuTrackTest, AWindowObjectHandsOwnerDrawnItemsToTheMenusObjects)
{
    CWnd frame;
    ASSERT_TRUE(frame.CreateEx(0, LogClass(false), u"frame", WS_POPUP | WS_VISIBLE, 50, 50, 200, 100, nullptr, 0));
    // With the fixture's handler gone, sizes and painting can no longer come from it and have to
    // reach the two menu objects through the frame.
    CurrentHandler() = nullptr;
    RecordingMenu top;
    RecordingMenu sub;
    ASSERT_TRUE(top.CreatePopupMenu());
    ASSERT_TRUE(sub.CreatePopupMenu());
    EXPECT_FALSE(top.CreatePopupMenu());  // one menu per object
    EXPECT_EQ(CMenu::FromHandlePermanent(top.m_hMenu), &top);
    ASSERT_TRUE(top.AppendMenu(MF_OWNERDRAW, 7, nullptr));
    ASSERT_TRUE(sub.AppendMenu(MF_OWNERDRAW, 8, nullptr));
    // The object-held sub-menu is attached by its raw handle, so the outer item's id is that
    // handle, which is what top.measured is expected to hold.
    ASSERT_TRUE(top.AppendMenu(MF_OWNERDRAW | MF_POPUP, Id(sub.m_hMenu), nullptr));
    bool ran = false;
    QMetaObject::invokeMethod(
        qApp,
        [&] {
            ran = true;
            Key(Qt::Key_Up);
            Key(Qt::Key_Right);
            plat::ui::GrabClient(Popup(0));
            plat::ui::GrabClient(Popup(1));
            // DrawItem ignores the selected state, so the highlighted item shows the same colour.
            // The pixel at (5, 5) lies within the single item, which is 18 high.
            EXPECT_EQ(plat::ui::GrabClient(Popup(1)).pixelColor(5, 5), QColor(10, 20, 30));
            Key(Qt::Key_Return);
        },
        Qt::QueuedConnection);
    // Up selects the last item, the one with the sub-menu; Right opens it and selects item 8;
    // Return chooses it, and its id comes back as the result.
    EXPECT_EQ(top.TrackPopupMenu(TPM_RETURNCMD, 10, 10, &frame), 8);
    EXPECT_TRUE(ran);
    EXPECT_EQ(top.measured, (std::vector<UINT>{7, static_cast<UINT>(Id(sub.m_hMenu))}));
    EXPECT_EQ(sub.measured, std::vector<UINT>{8});
    EXPECT_FALSE(top.drawn.empty());
    EXPECT_EQ(sub.drawn.front(), 8u);
    // A detached handle is no object's any more; the object destroys the menu it holds.
    HMENU h = sub.Detach();
    EXPECT_EQ(CMenu::FromHandlePermanent(h), nullptr);
    // The detached menu is still an item of the outer one, so it is destroyed along with it when
    // `top` goes out of scope. That keeps TearDown's menu count even.
    EXPECT_TRUE(IsMenu(h));
    // The frame is destroyed before the fixture's TearDown, which expects no live windows.
    frame.DestroyWindow();
}

TEST_F(MenuTrackTest, ItemsWithoutAnOwnerDrawingAreDrawnByTheLayer)
{
    HMENU plain = CreatePopupMenu();
    ASSERT_TRUE(AppendMenuW(plain, MF_STRING | MF_CHECKED, 1, u"First"));
    ASSERT_TRUE(AppendMenuW(plain, MF_SEPARATOR, 0, nullptr));
    ASSERT_TRUE(AppendMenuW(plain, MF_STRING, 2, u"Second item, longer"));
    bool ran = false;
    QMetaObject::invokeMethod(
        qApp,
        [&] {
            ran = true;
            HWND p = Popup(0);
            RECT c;
            GetClientRect(p, &c);
            EXPECT_GT(c.right, 100);  // the longer text sets the width
            Key(Qt::Key_Down);
            const QImage shot = plat::ui::GrabClient(p);
            // A COLORREF keeps red in its lowest byte, unlike Qt's packed colour, so the channels
            // are taken out one by one.
            const QColor highlight(GetRValue(GetSysColor(COLOR_HIGHLIGHT)), GetGValue(GetSysColor(COLOR_HIGHLIGHT)),
                                   GetBValue(GetSysColor(COLOR_HIGHLIGHT)));
            // The samples lie near the left edge, two pixels down in the first item and close to
            // the bottom in the last, so they read the background and not the text.
            EXPECT_EQ(shot.pixelColor(2, 2), highlight);             // the first item, highlighted
            EXPECT_NE(shot.pixelColor(2, c.bottom - 3), highlight);  // the second one is not
            Key(Qt::Key_Down);
            EXPECT_EQ(plat::ui::GrabClient(p).pixelColor(2, c.bottom - 3), highlight);  // the line is skipped
            Key(Qt::Key_Return);
        },
        Qt::QueuedConnection);
    // Both texts are drawn without the owner's help, and the choice is the second item's id, 2:
    // the separator between them took no step of the Down key.
    EXPECT_EQ(TrackPopupMenu(plain, TPM_RETURNCMD, 10, 10, 0, owner_, nullptr), 2);
    EXPECT_TRUE(ran);
    EXPECT_TRUE(DestroyMenu(plain));
}

}  // namespace
