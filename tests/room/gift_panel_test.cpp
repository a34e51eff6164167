// The room window's gift panel and its cheque over a real room window (offscreen, the generated
// skin and resource pack, a manual clock) with recording hosts: the generated gift page in the
// real browser pane, clicked with real mouse events; the receiver and quantity lists; the Enter
// filter met by real keys typed into the page; drops; the cheque dialog driven by real keys and
// clicks, its boxes read from the box log.
#include "room_video_fixture.h"

#include "cheque_probe.h"

#include "web_test_util.h"

#include "platform/respack/resource_mrg.h"
#include "platform/ui/controls/edit.h"
#include "platform/ui/framework_controls.h"
#include "room/wnd_check.h"
#include "room/wnd_room_present.h"
#include "skinui/web/wnd_web_browser.h"

#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

#include <gtest/gtest.h>

#include <ctime>

namespace {

using namespace roomvideotest;
using Gift = testsupport::RecordingHosts::Gift;

extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }

constexpr std::int32_t kBob = 1002;

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

std::size_t Occurrences(const std::string& text, const std::string& what)
{
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
    return n;
}

std::string GiftText(const std::vector<Gift>& gifts)
{
    std::string out;
    for (const Gift& g : gifts)
        out += "{" + std::to_string(g.receiverId) + "," + std::to_string(g.giftId) + "," + std::to_string(g.count) +
               "," + std::to_string(g.value) + "," + std::to_string(g.kind) + "}";
    return out;
}

class GiftPanelTest : public RoomVideoTest {
protected:
    void SetUp() override
    {
        RoomVideoTest::SetUp();
        ASSERT_NE(MakeRoom(), nullptr);
        Member(kBob, u"Bob");
        ASSERT_TRUE(ShowGiftPage());
    }

    CWndRoomPresent& Panel() { return *m_window->GiftWindow(); }
    HWND Page() { return Panel().Browser()->GetContentBrowser().GetSafeHwnd(); }
    CComboBox& Combo(UINT id) { return *dynamic_cast<CComboBox*>(Panel().GetDlgItem(id)); }

    // The pane fetches its page on its timer (the process clock): the gift page shown and ready
    // for a click.
    bool ShowGiftPage()
    {
        const bool shown = plat::ui::PumpUntil(
            [&] {
                m_clock.Advance(60);
                const std::u16string at = plat::ui::web::BrowserLocation(Page());
                return at.size() > 24 && at.substr(at.size() - 24) == u"/resource/gift/gift.html" &&
                       !plat::ui::web::BrowserIsLoading(Page());
            },
            webtest::kLoadMs);
        return shown && webtest::ReadyForInput(Page());
    }

    // A real click on the page's element `id`, then what the page and the panel do of it (a
    // gift when `sends`, else all the page has to report).
    void ClickOn(const std::string& id, bool sends = true)
    {
        const QPoint p = webtest::PointOf(Page(), id);
        ASSERT_GE(p.x(), 0) << id;
        const std::size_t before = m_hosts.gifts.size();
        webtest::Click(Page(), p);
        if (sends) plat::ui::PumpUntil([&] { return m_hosts.gifts.size() > before; }, 5000);
        webtest::Settle(Page());
    }

    // The quantity box's text typed as a member types it: a click into its edit, the old text
    // deleted, the new one typed.
    void TypeQuantity(const std::string& text)
    {
        HWND edit = GetWindow(Combo(CWndRoomPresent::kQuantityCombo).GetSafeHwnd(), GW_CHILD);
        QWidget* w = plat::ui::WidgetForWindow(edit);
        ASSERT_NE(w, nullptr);
        QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
        QTest::keyClick(w, Qt::Key_End);
        for (int i = 0; i < 16; ++i) QTest::keyClick(w, Qt::Key_Backspace);
        QTest::keyClicks(w, QString::fromStdString(text));
        plat::ui::PumpMessages();
    }
};

// ---- the page --------------------------------------------------------------------------------------

TEST_F(GiftPanelTest, ThePageShowsEveryGiftWithItsPictureAndNameInsideThePane)
{
    // The panel's layout: both combos in the band above the page, the page at (1, 31), 208 x 134.
    const RECT page = InClient(Panel().GetSafeHwnd(), Panel().Browser()->GetSafeHwnd());
    EXPECT_EQ(std::vector<LONG>({page.left, page.top, page.right, page.bottom}), std::vector<LONG>({1, 31, 209, 165}));
    for (UINT id : {CWndRoomPresent::kReceiverCombo, CWndRoomPresent::kQuantityCombo})
        EXPECT_LE(InClient(Panel().GetSafeHwnd(), Combo(id).GetSafeHwnd()).top, 31 - 22) << id;
    for (UINT id = CWndRoomPresent::kFirstButton; id <= CWndRoomPresent::kLastButton; ++id) {
        CWnd* button = Panel().GetDlgItem(id);
        ASSERT_NE(button, nullptr) << id;
        EXPECT_FALSE(button->IsWindowVisible()) << id;
        EXPECT_FALSE(button->IsWindowEnabled()) << id;
    }
    // Every gift: a link "ormap://<id>/", its picture loaded, its name, all within the pane
    // without scrolling.
    const std::string gifts = webtest::Narrow(webtest::Dom(
        Page(), u"Array.from(document.querySelectorAll('a')).map(function(a){var r=a.getBoundingClientRect();"
                u"var i=a.querySelector('img');return a.getAttribute('href')+' '+a.textContent+' '+"
                u"(i&&i.complete&&i.naturalWidth>0)+' '+(r.right<=window.innerWidth&&r.bottom<=window.innerHeight)"
                u"}).join('|')"));
    EXPECT_EQ(gifts, "ormap://101/ 玫瑰 true true|ormap://102/ 蛋糕 true true|ormap://201/ 跑车 true true|"
                     "ormap://202/ 游艇 true true|ormap://301/ 城堡 true true|ormap://401/ 喇叭 true true|"
                     "ormap://402/ 烟花 true true|ormap://403/ 臭鸡蛋 true true|ormap://601/ 掌声 true true|"
                     "ormap://801/ 支票 true true");
    Screenshot("gift_panel");
}

TEST_F(GiftPanelTest, AClickOnAGiftSendsItWithItsKindAndOtherLinksSendNothing)
{
    Panel().AddRecentReceiver(kBob, u"Bob");
    ClickOn("gift101");
    ClickOn("gift201");
    ClickOn("gift601");
    EXPECT_EQ(GiftText(m_hosts.gifts), "{1002,101,1,3001,1}{1002,201,1,3001,2}{1002,601,1,3001,6}");
    // Links whose id is 0, not a number, or no gift of the pack send nothing, and the page stays.
    webtest::Dom(Page(), u"document.body.insertAdjacentHTML('beforeend',"
                         u"'<a id=\"zero\" href=\"ormap://0\">0</a> <a id=\"abc\" href=\"ormap://abc\">a</a> "
                         u"<a id=\"none\" href=\"ormap://25/\">n</a> "
                         u"<a id=\"huge\" href=\"ormap://99999999999999999999101/\">h</a>');'ok'");
    for (const char* id : {"zero", "abc", "none", "huge"}) ClickOn(id, false);
    EXPECT_EQ(m_hosts.gifts.size(), 3u) << GiftText(m_hosts.gifts);
    const std::u16string at = plat::ui::web::BrowserLocation(Page());
    EXPECT_EQ(at.substr(at.size() - 9), u"gift.html");
}

TEST_F(GiftPanelTest, TheTypedQuantityIsSentWhenItIsOneToNineMillionAndOneOtherwise)
{
    // The list as the member finds it, the first selected.
    CComboBox& quantities = Combo(CWndRoomPresent::kQuantityCombo);
    std::string listed;
    for (int i = 0; i < quantities.GetCount(); ++i) {
        std::u16string text;
        quantities.GetLBText(i, text);
        listed += webtest::Narrow(text) + " ";
    }
    EXPECT_EQ(listed, "1 11 38 51 99 438 510 520 999 1314 3344 5151 5240 9999 99999 ");
    EXPECT_EQ(quantities.GetCurSel(), 0);

    Panel().AddRecentReceiver(kBob, u"Bob");
    const struct {
        const char* typed;
        int sent;
    } rows[] = {
        {"0", 1},      {"-3", 1},         {"abc", 1},          {"10000000", 1}, {"99999", 99999}, {"9999999", 9999999},
        {"12abc", 12}, {"4294967396", 1}, {"999999999999", 1},
    };
    for (const auto& row : rows) {
        TypeQuantity(row.typed);
        const std::size_t before = m_hosts.gifts.size();
        ClickOn("gift101");
        ASSERT_EQ(m_hosts.gifts.size(), before + 1) << row.typed;
        EXPECT_EQ(m_hosts.gifts.back().count, row.sent) << row.typed;
    }
}

TEST_F(GiftPanelTest, TheReceiverListKeepsTheLatestTenAndEveryChoiceIsChecked)
{
    CComboBox& receivers = Combo(CWndRoomPresent::kReceiverCombo);
    // Nobody chosen: the green line in the private pane, nothing sent.
    ClickOn("gift101", false);
    EXPECT_TRUE(m_hosts.gifts.empty());
    EXPECT_TRUE(plat::ui::PumpUntil([&] { return Contains(PrivateHtml(), "请选择赠送用户!"); }, 5000)) << PrivateHtml();
    EXPECT_TRUE(Contains(PrivateHtml(), "green")) << PrivateHtml();

    // A member chosen twice stands once, last; one without a nickname shows his id.
    Panel().AddRecentReceiver(kBob, u"Bob");
    Panel().AddRecentReceiver(1003, u"");
    Panel().AddRecentReceiver(kBob, u"Bob");
    ASSERT_EQ(receivers.GetCount(), 2);
    std::u16string text;
    receivers.GetLBText(0, text);
    EXPECT_EQ(text, u"1003");
    EXPECT_EQ(receivers.GetCurSel(), 1);

    // The entries others put there for the whole room pass; a receiver 0 does not.
    const struct {
        std::int32_t id;
        bool sent;
    } rows[] = {{-1, true}, {-2, true}, {0, false}, {-3, false}, {kBob, true}};
    for (const auto& row : rows) {
        Panel().AddRecentReceiver(row.id, u"x");
        const std::size_t before = m_hosts.gifts.size();
        const std::size_t lines = Occurrences(PrivateText(), "请选择赠送用户!");
        ClickOn("gift101", row.sent);
        EXPECT_EQ(m_hosts.gifts.size(), before + (row.sent ? 1 : 0)) << row.id;
        if (row.sent) {
            EXPECT_EQ(m_hosts.gifts.back().receiverId, row.id);
        } else {
            EXPECT_TRUE(
                plat::ui::PumpUntil([&] { return Occurrences(PrivateText(), "请选择赠送用户!") == lines + 1; }, 5000))
                << row.id;
        }
    }

    // Eleven receivers and one more: the list starts again with the last.
    receivers.ResetContent();
    for (std::int32_t id = 2001; id <= 2011; ++id) Panel().AddRecentReceiver(id, u"m");
    ASSERT_EQ(receivers.GetCount(), 11);
    Panel().AddRecentReceiver(2012, u"twelve");
    ASSERT_EQ(receivers.GetCount(), 1);
    EXPECT_EQ(static_cast<std::int32_t>(receivers.GetItemData(0)), 2012);

    // The chosen member leaves: nobody is chosen any more; another one leaving keeps the choice.
    Panel().AddRecentReceiver(kBob, u"Bob");
    Panel().RemoveRecentReceiver(2012);
    EXPECT_EQ(receivers.GetCurSel(), 0);
    Panel().RemoveRecentReceiver(kBob);
    EXPECT_EQ(receivers.GetCount(), 0);
    EXPECT_EQ(receivers.GetCurSel(), -1);
}

// ---- keys and drops ----------------------------------------------------------------------------------

// Keys typed into the page pass the panel first. Of each pair of Enter key messages (down,
// character, up each count) the second is dropped when it comes within 300 ms of the first; the
// page shows which of its key events arrived (d down, p press, u up). The filter's count is the
// process's: this is the only test of the program that types Enter into a gift page.
TEST_F(GiftPanelTest, EnterKeysInThePageAreFilteredOnTheProcessClock)
{
    webtest::Dom(Page(), u"document.body.insertAdjacentHTML('beforeend','<input id=\"k\">');window.__k='';"
                         u"['keydown','keypress','keyup'].forEach(function(t){document.addEventListener(t,"
                         u"function(e){if(e.key==='Enter')window.__k+=t.charAt(3);})});"
                         u"document.getElementById('k').focus();'ok'");
    QWidget* input = webtest::Input(Page());
    ASSERT_NE(input, nullptr);
    const auto seen = [&] {
        webtest::Settle(Page());
        const std::string all = webtest::Narrow(webtest::Dom(Page(), u"var s=window.__k;window.__k='';s"));
        return all;
    };
    // Other keys go to the page untouched.
    QTest::keyClicks(input, "ab");
    webtest::Settle(Page());
    EXPECT_EQ(webtest::Narrow(webtest::Dom(Page(), u"document.getElementById('k').value")), "ab");

    const struct {
        std::uint64_t after;  // ms on the clock before the key goes down
        std::uint64_t held;   // ms it is held
        const char* page;     // what the page heard
    } rows[] = {
        // Down starts a pair; its character, 0 ms later, ends it and is dropped (the engine makes
        // the character of Enter from the key itself: the page still hears it); up starts a pair.
        {0, 0, "dpu"},
        // Down ends that pair 1 s late and passes; the character starts one; up, 0 ms later, is
        // dropped. (Timed from the start of the pair before, it would pass.)
        {1000, 0, "dp"},
        {1000, 0, "dpu"},
        // Down 100 ms after the last up: dropped, the page hears nothing of it but the up.
        {100, 350, "u"},
        {1000, 0, "dp"},
        {0, 0, "dpu"},
    };
    int n = 0;
    for (const auto& row : rows) {
        Advance(row.after);
        QTest::keyPress(input, Qt::Key_Return);
        Advance(row.held);
        QTest::keyRelease(input, Qt::Key_Return);
        EXPECT_EQ(seen(), row.page) << "row " << n;
        ++n;
    }
    EXPECT_TRUE(m_hosts.gifts.empty());
}

TEST_F(GiftPanelTest, FilesDroppedOnThePanelChangeNothing)
{
    Panel().AddRecentReceiver(kBob, u"Bob");
    // The loop offers these to the chain as it offers input: the panel eats them.
    for (UINT message : {0x0233u, 0x0700u}) {
        MSG m{Page(), message, 0, 0, 0, {}};
        EXPECT_TRUE(Panel().PreTranslateMessage(&m)) << message;
    }
    // A file dragged onto the page and dropped there.
    const fs::path file = m_dir / "dropped.html";
    std::ofstream(file) << "<html><body id=dropped>dropped</body></html>";
    QWidget* input = webtest::Input(Page());
    ASSERT_NE(input, nullptr);
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(file.string()))});
    const QPoint at(40, 40);
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(input, &enter);
    QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(input, &move);
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(input, &drop);
    plat::ui::PumpUntil([] { return false; }, 1000);
    webtest::Settle(Page());
    const std::u16string page = plat::ui::web::BrowserLocation(Page());
    EXPECT_EQ(page.substr(page.size() - 9), u"gift.html");
    EXPECT_EQ(webtest::Narrow(webtest::Dom(Page(), u"document.querySelectorAll('a').length")), "10");
    EXPECT_TRUE(m_hosts.gifts.empty());
}

// ---- the cheque ----------------------------------------------------------------------------------------

// With ORMA_SCREENSHOT_DIR set, the window as it paints itself, saved there as <name>.png.
void ShotOf(HWND window, const char* name)
{
    const char* dir = std::getenv("ORMA_SCREENSHOT_DIR");
    QWidget* w = plat::ui::WidgetForWindow(window);
    if (!dir || !w) return;
    plat::ui::PumpUntil([] { return false; }, 500);
    w->grab().save(QString::fromUtf8(dir) + "/" + name + ".png");
}

using chequetest::ChequeShown;
using chequetest::TextOf;

void TypeAmount(HWND dialog, const char* amount)
{
    chequetest::TypeInto(GetDlgItem(dialog, CWndCheck::kAmountEdit), amount);
}

TEST_F(GiftPanelTest, TheChequeShowsTodayAndTheReceiverAndSendsOnlyAnAmountFromTheMinimum)
{
    GiftInfoRecord cheque;
    ASSERT_TRUE(g_pResourceMrg.load()->GetHintTemplate(cheque, CWndCheck::kChequeGift));
    ASSERT_EQ(cheque.block.values[5], 50000u);
    Panel().AddRecentReceiver(kBob, u"Bob");

    bool ran = false;
    std::vector<std::string> boxesWhileOpen;
    bool openAfterRefusals = false;
    // The dialog runs its own loop: a timer of that loop acts on it once it shows.
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        HWND dialog = ChequeShown();
        if (!dialog || ran) return;
        ran = true;
        poll.stop();
        // Today's date on the process clock, and the receiver.
        const std::time_t now = static_cast<std::time_t>(plat_time(nullptr));
        std::tm local{};
        ::localtime_r(&now, &local);
        char date[32];
        std::snprintf(date, sizeof date, "%d|%02d|%02d", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
        EXPECT_EQ(webtest::Narrow(TextOf(dialog, CWndCheck::kYearEdit) + u"|" + TextOf(dialog, CWndCheck::kMonthEdit) +
                                  u"|" + TextOf(dialog, CWndCheck::kDayEdit)),
                  date);
        for (int id : {CWndCheck::kYearEdit, CWndCheck::kMonthEdit, CWndCheck::kDayEdit})
            EXPECT_TRUE(GetWindowLongW(GetDlgItem(dialog, id), GWL_STYLE) & ES_READONLY) << id;
        EXPECT_EQ(TextOf(dialog, CWndCheck::kReceiverText), u"Bob(1002)");
        ShotOf(dialog, "cheque");
        // Below the minimum, and a number too long for any count: a box each, the dialog stays.
        for (const char* amount : {"49999", "999999999999", ""}) {
            TypeAmount(dialog, amount);
            Click(dialog, CWndCheck::kSendButton);
        }
        boxesWhileOpen = Boxes();
        openAfterRefusals = ChequeShown() == dialog;
        EXPECT_TRUE(m_hosts.gifts.empty()) << GiftText(m_hosts.gifts);
        TypeAmount(dialog, "50000");
        Click(dialog, CWndCheck::kSendButton);
    });
    const QPoint chequeLink = webtest::PointOf(Page(), "gift801");
    ASSERT_GE(chequeLink.x(), 0);
    poll.start();
    webtest::Click(Page(), chequeLink);
    EXPECT_TRUE(plat::ui::PumpUntil([&] { return ran && !ChequeShown(); }, 30000));
    ASSERT_TRUE(ran);
    EXPECT_TRUE(openAfterRefusals);
    ASSERT_EQ(boxesWhileOpen.size(), 3u);
    EXPECT_EQ(boxesWhileOpen[0], "CWndMessageBox\t支票最小金额不能少于5万!\t\t\t0");
    EXPECT_EQ(boxesWhileOpen[1], "CWndMessageBox\t支票金额太大,请重新输入!\t\t\t0");
    EXPECT_EQ(boxesWhileOpen[2], "CWndMessageBox\t支票最小金额不能少于5万!\t\t\t0");
    EXPECT_EQ(GiftText(m_hosts.gifts), "{1002,801,50000,3001,5}");
    EXPECT_EQ(ChequeShown(), nullptr);
}

TEST(ChequeAmount, DigitsAreReadWithABoundNeverWrapped)
{
    const struct {
        std::u16string text;
        std::optional<std::uint32_t> amount;
    } rows[] = {
        {u"50000", 50000u},
        {u"  50000", 50000u},
        {u"", 0u},
        {u"abc", 0u},
        {u"0000", 0u},
        {u"12ab", 12u},
        {u"-5", 0u},
        {u"2147483647", 2147483647u},
        {u"2147483648", std::nullopt},
        {u"4294967346", std::nullopt},
        {u"999999999999", std::nullopt},
        {u"000000000000050000", 50000u},
    };
    for (const auto& row : rows) EXPECT_EQ(CWndCheck::AmountOfText(row.text), row.amount) << webtest::Narrow(row.text);
}

}  // namespace
