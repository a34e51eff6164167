// Drag and drop offscreen: private formats registered by name, a drop target driven by the Qt drag
// events a window's widget gets (the order of its callbacks, what their answers do to the drag,
// points, key states and the data it reads), its registration, and what a data source owns.
// Global blocks and windows are counted back to where they were. (The drags a data source runs
// need a platform that drags: they are tried under a real X server, ole_drag_drop_x11_test.)
#include "ui_test_util.h"

#include "ole_test_target.h"

#include "platform/base/clock.h"
#include "platform/base/global_memory.h"
#include "platform/base/text.h"
#include "platform/ui/clipboard.h"
#include "platform/ui/ole_data_object.h"
#include "platform/ui/ole_data_source.h"
#include "platform/ui/ole_drop_target.h"

#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QWindow>

#include <atomic>
#include <cstring>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

// Drives a drop target by sending hand-made Qt drag events to a window's widget and comparing the
// calls it records, and the action each event comes back with, against expected lists. The fixture
// lends the tests one window, one set of drag data and one recording target, and its teardown
// undoes them in a fixed order before comparing the global block count. Format numbers are tested
// first because the drag data is stored under MIME types derived from them. The data source is
// tested by block counts, without a running drag. Leaks through libfontconfig are kept out of the
// LeakSanitizer report.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }

namespace {

using namespace ole_test;

// ---- formats ---------------------------------------------------------------------------------

TEST(ClipboardFormats, OneNumberPerNameForTheWholeProcess)
{
    const UINT drag = RegisterClipboardFormatW(u"DragItem");
    // Windows gives registered formats the numbers 0xC000 to 0xFFFF, so they cannot collide with
    // predefined ones such as CF_UNICODETEXT.
    EXPECT_GE(drag, 0xC000u);
    EXPECT_LE(drag, 0xFFFFu);
    struct Case {
        const char16_t* name;
        bool same;  // the number of "DragItem"
    };
    // Letter case is folded, but otherwise the whole name counts: one changed letter or a trailing
    // space makes another format.
    const Case cases[] = {{u"DragItem", true},  {u"DRAGITEM", true},   {u"dragitem", true},
                          {u"DragItex", false}, {u"DragItem ", false}, {u"拖放", false}};
    for (const Case& c : cases) {
        const UINT n = RegisterClipboardFormatW(c.name);
        EXPECT_EQ(n == drag, c.same) << std::string(plat::Utf16ToUtf8(c.name));
        EXPECT_GE(n, 0xC000u);
        EXPECT_EQ(RegisterClipboardFormatW(c.name), n) << "asked again";
    }
    // Zero is the failure answer; it lies outside the registered range, so callers can test for
    // it.
    EXPECT_EQ(RegisterClipboardFormatW(nullptr), 0u);
    EXPECT_EQ(RegisterClipboardFormatW(u""), 0u);

    // Threads registering the same new names at once all get one number per name.
    std::vector<std::thread> threads;
    // Sized before the threads start and not resized afterwards: each thread appends to its own
    // element, so the test needs no lock around the results.
    std::vector<std::vector<UINT>> got(6);
    for (int t = 0; t < 6; ++t) {
        // The index is captured by value because the loop goes on changing it while the thread
        // runs; the results are shared by reference and so must outlive the threads.
        threads.emplace_back([t, &got] {
            for (int i = 0; i < 50; ++i) {
                const std::string s = "format " + std::to_string(i);
                // The names are plain ASCII, so widening them char by char gives correct UTF-16.
                got[t].push_back(RegisterClipboardFormatW(std::u16string(s.begin(), s.end()).c_str()));
            }
        });
    }
    // The results may be read only after the joins; before that the threads could still be
    // appending.
    for (auto& th : threads) th.join();
    // The threads ask for the names in the same order, 0 to 49, so equal vectors mean that each
    // name got the same number everywhere.
    for (int t = 1; t < 6; ++t) EXPECT_EQ(got[t], got[0]);
    // Agreement alone would also hold if two names shared a number; 50 distinct values rule that
    // out.
    EXPECT_EQ(std::set<UINT>(got[0].begin(), got[0].end()).size(), 50u);
}

TEST(ClipboardFormats, EachFormatTravelsUnderItsOwnMimeType)
{
    const UINT drag = RegisterClipboardFormatW(u"DragItem");
    // The name travels in lower case, which fits the numbers: spellings that differ only in case
    // share a number and so must share a MIME type.
    EXPECT_EQ(plat::ui::ClipboardFormatMimeType(drag), "application/x-orma-format.dragitem");
    // Characters with a meaning of their own in a MIME type are percent-encoded: the space becomes
    // %20, the slash %2F and the semicolon %3B.
    EXPECT_EQ(plat::ui::ClipboardFormatMimeType(RegisterClipboardFormatW(u"Orma Item/2;x")),
              "application/x-orma-format.orma%20item%2F2%3Bx");
    // Other characters are encoded byte by byte from their UTF-8 form, here the three bytes E6 8B
    // 96.
    EXPECT_EQ(plat::ui::ClipboardFormatMimeType(RegisterClipboardFormatW(u"拖")),
              "application/x-orma-format.%E6%8B%96");
    // A predefined format has no registered name, so its number stands in the type, under a
    // different prefix that a registered name cannot run into.
    EXPECT_EQ(plat::ui::ClipboardFormatMimeType(CF_UNICODETEXT), "application/x-orma-format-number.13");
    EXPECT_EQ(plat::ui::ClipboardFormatMimeType(0xFFFF), "") << "no name has that number";
}

// ---- the drop target under Qt's drag events --------------------------------------------------

class DropTargetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestApp();
        Log().clear();
        CurrentHandler() = nullptr;
        // Counted before the window is made, so that blocks left over from creating it would show
        // up in TearDown too.
        blocksBefore_ = plat::GlobalLiveBlocks();
        // A bordered window: its client area does not start at its widget's corner.
        window = LogParent(60, 50, 300, 200, 0, WS_POPUP | WS_VISIBLE | WS_BORDER);
        // A fatal failure here skips the test body, but TearDown still runs.
        ASSERT_NE(window, nullptr);
        wnd.Attach(window);
        widget = plat::ui::WidgetForWindow(window);
        ASSERT_NE(widget, nullptr);
        // The length is given explicitly, so the data is not cut at a zero byte.
        mime.setData(MimeOf(RegisterClipboardFormatW(u"DragItem")), QByteArray(kPayload, 9));
    }
    void TearDown() override
    {
        // The order matters: the registration ends while its window still exists, then the CWnd
        // lets go of the handle, then the window is destroyed. The block count comes last, when
        // nothing of the test should hold memory any more.
        target.Revoke();
        wnd.Detach();
        DestroyAndExpectNothingLeft(window);
        EXPECT_EQ(plat::GlobalLiveBlocks(), blocksBefore_) << "a global block was left behind";
    }
    // A client point of the window as a point of its widget, found through the screen.
    QPoint WidgetPoint(int x, int y) const
    {
        POINT p{x, y};
        ClientToScreen(window, &p);
        // Using client coordinates directly as widget coordinates would be off by the border, and
        // the point checks would compare the wrong places.
        return widget->mapFromGlobal(QPoint(p.x, p.y));
    }
    // The event is delivered synchronously, so the target's calls are already recorded on return,
    // and the event can live on the stack.
    bool Enter(int x, int y, Qt::DropActions allowed = Qt::CopyAction | Qt::MoveAction,
               Qt::MouseButtons buttons = Qt::LeftButton, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QDragEnterEvent e(WidgetPoint(x, y), allowed, &mime, buttons, mods);
        QApplication::sendEvent(widget, &e);
        return e.isAccepted();
    }
    // The move's answer: the action it was accepted with, or IgnoreAction.
    Qt::DropAction Move(int x, int y, Qt::DropActions allowed = Qt::CopyAction | Qt::MoveAction,
                        Qt::MouseButtons buttons = Qt::LeftButton, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QDragMoveEvent e(WidgetPoint(x, y), allowed, &mime, buttons, mods);
        QApplication::sendEvent(widget, &e);
        // A refused event still carries a proposed action, so the accepted flag has to be looked
        // at first; otherwise a refusal could read as a copy.
        return e.isAccepted() ? e.dropAction() : Qt::IgnoreAction;
    }
    Qt::DropAction Drop(int x, int y, Qt::DropActions allowed = Qt::CopyAction | Qt::MoveAction)
    {
        // No button is given, since a drop happens when the button has been released.
        QDropEvent e(QPointF(WidgetPoint(x, y)), allowed, &mime, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(widget, &e);
        return e.isAccepted() ? e.dropAction() : Qt::IgnoreAction;
    }
    void Leave()
    {
        QDragLeaveEvent e;
        QApplication::sendEvent(widget, &e);
    }

    int blocksBefore_ = 0;
    HWND window = nullptr;
    CWnd wnd;
    QWidget* widget = nullptr;
    QMimeData mime;
    RecordingTarget target;
};

TEST_F(DropTargetTest, ADragOverTheWindowCallsTheTargetInTheFrameworkOrder)
{
    ASSERT_TRUE(target.Register(&wnd));
    EXPECT_EQ(target.m_hWnd, window);
    EXPECT_TRUE(widget->acceptDrops());
    // Control is held here and on the first move but not on the second, so the key checks can tell
    // a fresh state from one kept from an earlier event.
    EXPECT_TRUE(Enter(10, 20, Qt::CopyAction | Qt::MoveAction, Qt::LeftButton, Qt::ControlModifier));
    EXPECT_EQ(Move(11, 21, Qt::CopyAction | Qt::MoveAction, Qt::LeftButton, Qt::ControlModifier), Qt::CopyAction);
    EXPECT_EQ(Move(150, 90), Qt::CopyAction);
    EXPECT_EQ(Drop(151, 91), Qt::CopyAction);
    // The indexes used below follow this list: 0 is the enter, 1 and 2 the first move, 3 and 4 the
    // second, 5 and 6 the drop. Each move asks about scrolling before the drag-over, and a
    // completed drop is not followed by a leave.
    EXPECT_EQ(target.Names(),
              (std::vector<std::string>{"enter", "scroll", "over", "scroll", "over", "dropex", "drop"}));
    EXPECT_EQ(target.seenWnd->GetSafeHwnd(), window);
    // Points in client coordinates, key states as the events had them.
    EXPECT_EQ(target.calls[0].point, CPoint(10, 20));
    EXPECT_EQ(target.calls[0].keys, static_cast<DWORD>(MK_LBUTTON | MK_CONTROL));
    EXPECT_EQ(target.calls[1].point, CPoint(11, 21));
    EXPECT_EQ(target.calls[2].keys, static_cast<DWORD>(MK_LBUTTON | MK_CONTROL));
    EXPECT_EQ(target.calls[4].point, CPoint(150, 90));
    EXPECT_EQ(target.calls[4].keys, static_cast<DWORD>(MK_LBUTTON));
    // Calls 1 and 3 are left out because the scroll callback is given no data object.
    for (int i : {0, 2, 4, 5, 6}) EXPECT_TRUE(target.calls[i].offered) << target.calls[i].what;
    // The drop: the default effect is the last drag-over's answer, the list what the source allows.
    const Call& ex = target.calls[5];
    EXPECT_EQ(ex.effect, DROPEFFECT_COPY);
    EXPECT_EQ(ex.list, DROPEFFECT_COPY | DROPEFFECT_MOVE);
    // The drop reports its own point, not that of the last move at (150, 90).
    EXPECT_EQ(ex.point, CPoint(151, 91));
    EXPECT_EQ(ex.data, std::string(kPayload, 9));
    EXPECT_EQ(target.calls[6].effect, DROPEFFECT_COPY);
    EXPECT_EQ(target.calls[6].data, std::string(kPayload, 9));
}

TEST_F(DropTargetTest, TheTargetsAnswersDecideWhatTheDragDoes)
{
    ASSERT_TRUE(target.Register(&wnd));
    // The answer by which OnDropEx passes the drop on to OnDrop. With another value OnDropEx has
    // dealt with the drop itself and OnDrop is not called.
    constexpr DROPEFFECT kNotHandled = static_cast<DROPEFFECT>(-1);
    struct Case {
        const char* what;
        DROPEFFECT over;
        DROPEFFECT scroll;
        DROPEFFECT dropEx;
        BOOL drop;
        // What the source permits; the target's answer takes effect only where it overlaps with
        // this. A copy answer against a move-only source leaves nothing, so the drop turns into a
        // leave.
        Qt::DropActions allowed;
        Qt::DropAction moveAnswer;  // what the pointer shows over the window
        Qt::DropAction dropAnswer;  // what the drop did
        std::vector<std::string> calls;
    };
    // The drop starts from the effect the last move settled on. In the scrolling case the scroll
    // callback answers scroll plus copy, so OnDragOver is skipped, the move shows copy, and the
    // drop goes ahead as a copy although the drag-over answer is none. In the OnDropEx case the
    // move shows copy but the callback answers link, and link is what the drop reports.
    const Case cases[] = {
        {"copy taken",
         DROPEFFECT_COPY,
         DROPEFFECT_NONE,
         kNotHandled,
         TRUE,
         Qt::CopyAction | Qt::MoveAction,
         Qt::CopyAction,
         Qt::CopyAction,
         {"enter", "scroll", "over", "dropex", "drop"}},
        {"nothing taken: the drop is a leave",
         DROPEFFECT_NONE,
         DROPEFFECT_NONE,
         kNotHandled,
         TRUE,
         Qt::CopyAction | Qt::MoveAction,
         Qt::IgnoreAction,
         Qt::IgnoreAction,
         {"enter", "scroll", "over", "leave"}},
        {"an effect the source does not allow",
         DROPEFFECT_COPY,
         DROPEFFECT_NONE,
         kNotHandled,
         TRUE,
         Qt::MoveAction,
         Qt::IgnoreAction,
         Qt::IgnoreAction,
         {"enter", "scroll", "over", "leave"}},
        {"move preferred among several",
         DROPEFFECT_COPY | DROPEFFECT_MOVE,
         DROPEFFECT_NONE,
         kNotHandled,
         TRUE,
         Qt::CopyAction | Qt::MoveAction,
         Qt::MoveAction,
         Qt::MoveAction,
         {"enter", "scroll", "over", "dropex", "drop"}},
        {"scrolling: no drag-over",
         DROPEFFECT_NONE,
         DROPEFFECT_SCROLL | DROPEFFECT_COPY,
         kNotHandled,
         TRUE,
         Qt::CopyAction,
         Qt::CopyAction,
         Qt::CopyAction,
         {"enter", "scroll", "dropex", "drop"}},
        {"the drop handled by OnDropEx",
         DROPEFFECT_COPY,
         DROPEFFECT_NONE,
         DROPEFFECT_LINK,
         TRUE,
         Qt::CopyAction | Qt::LinkAction,
         Qt::CopyAction,
         Qt::LinkAction,
         {"enter", "scroll", "over", "dropex"}},
        {"OnDropEx answering nothing",
         DROPEFFECT_COPY,
         DROPEFFECT_NONE,
         DROPEFFECT_NONE,
         TRUE,
         Qt::CopyAction,
         Qt::CopyAction,
         Qt::IgnoreAction,
         {"enter", "scroll", "over", "dropex"}},
        {"OnDrop refusing",
         DROPEFFECT_COPY,
         DROPEFFECT_NONE,
         kNotHandled,
         FALSE,
         Qt::CopyAction,
         Qt::CopyAction,
         Qt::IgnoreAction,
         {"enter", "scroll", "over", "dropex", "drop"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The target stays registered across the cases, so each one also checks that nothing from
        // the previous drag, such as its last effect, carries over into the next.
        target.calls.clear();
        target.overAnswer = c.over;
        target.scrollAnswer = c.scroll;
        target.dropExAnswer = c.dropEx;
        target.dropAnswer = c.drop;
        EXPECT_TRUE(Enter(30, 30, c.allowed)) << "the enter is always taken, so the moves come";
        EXPECT_EQ(Move(40, 40, c.allowed), c.moveAnswer);
        EXPECT_EQ(Drop(40, 40, c.allowed), c.dropAnswer);
        EXPECT_EQ(target.Names(), c.calls);
    }
    // A drag that goes away.
    target.calls.clear();
    target.overAnswer = DROPEFFECT_COPY;
    Enter(5, 5);
    Move(6, 6);
    Leave();
    // The leave is reported even though the drag-over had accepted a copy, and no drop callback
    // runs.
    EXPECT_EQ(target.Names(), (std::vector<std::string>{"enter", "scroll", "over", "leave"}));
}

TEST_F(DropTargetTest, KeyStatesFollowTheButtonsAndKeysOfTheDrag)
{
    ASSERT_TRUE(target.Register(&wnd));
    struct Case {
        Qt::MouseButtons buttons;
        Qt::KeyboardModifiers mods;
        DWORD keys;
    };
    // Buttons and modifiers are combined as bits. With the usual Win32 values, left and right with
    // Control and Shift give 1 + 2 + 8 + 4 = 15.
    const Case cases[] = {
        {Qt::LeftButton, Qt::NoModifier, MK_LBUTTON},
        {Qt::RightButton, Qt::ShiftModifier, MK_RBUTTON | MK_SHIFT},
        {Qt::MiddleButton, Qt::AltModifier, MK_MBUTTON | MK_ALT},
        {Qt::LeftButton | Qt::RightButton, Qt::ControlModifier | Qt::ShiftModifier,
         MK_LBUTTON | MK_RBUTTON | MK_CONTROL | MK_SHIFT},
        {Qt::NoButton, Qt::NoModifier, 0},
    };
    for (const Case& c : cases) {
        target.calls.clear();
        Enter(1, 1, Qt::CopyAction, c.buttons, c.mods);
        Move(2, 2, Qt::CopyAction, c.buttons, c.mods);
        // Ends this drag, so that the next case begins with a fresh enter.
        Leave();
        // Enter, scroll, over and leave. The size is asserted because the checks below index into
        // the list; the leave carries no key state and is not compared.
        ASSERT_EQ(target.calls.size(), 4u);
        EXPECT_EQ(target.calls[0].keys, c.keys);
        EXPECT_EQ(target.calls[1].keys, c.keys) << "scroll";
        EXPECT_EQ(target.calls[2].keys, c.keys) << "over";
    }
}

TEST_F(DropTargetTest, TheDataObjectOffersOnlyWhatTheDragCarries)
{
    const UINT drag = RegisterClipboardFormatW(u"DragItem");
    const UINT other = RegisterClipboardFormatW(u"DragItex");
    // With a fixed seed this generator yields the same sequence on each run, so a failure can be
    // repeated.
    std::mt19937 rng(36);
    QByteArray random(100, '\0');
    for (char& b : random) b = static_cast<char>(rng());
    struct Case {
        const char* what;
        QString mimeType;
        QByteArray bytes;
        bool offered;
        std::string read;  // GetGlobalData of "DragItem"
    };
    const Case cases[] = {
        {"the payload", MimeOf(drag), QByteArray(kPayload, 9), true, std::string(kPayload, 9)},
        {"empty data", MimeOf(drag), QByteArray(), true, ""},
        {"100 random bytes", MimeOf(drag), random, true, random.toStdString()},
        {"another format", MimeOf(other), QByteArray(kPayload, 9), false, "<none>"},
        {"plain text", QStringLiteral("text/plain"), QByteArray("DragItem"), false, "<none>"},
    };
    ASSERT_TRUE(target.Register(&wnd));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // setData adds to what is there, so without the clear the previous case's format would
        // still be offered.
        mime.clear();
        mime.setData(c.mimeType, c.bytes);
        target.calls.clear();
        Enter(3, 3);
        Move(3, 3);
        Drop(3, 3);
        // Enter, scroll, over, dropex and drop: the recording target answers copy whatever the
        // data is, so even a drag without the wanted format gets as far as the drop.
        ASSERT_EQ(target.calls.size(), 5u);
        EXPECT_EQ(target.calls[0].offered, c.offered);
        EXPECT_EQ(target.calls[3].offered, c.offered);
        EXPECT_EQ(target.calls[3].data, c.read);
        // Checked after each drag and not just in TearDown, so a block left from reading the data
        // is pinned to its case.
        EXPECT_EQ(plat::GlobalLiveBlocks(), blocksBefore_);
    }
    // Outside a callback a data object offers nothing.
    COleDataObject idle;
    EXPECT_FALSE(idle.IsAttached());
    EXPECT_FALSE(idle.IsDataAvailable(drag));
    EXPECT_EQ(idle.GetGlobalData(drag), nullptr);
}

TEST_F(DropTargetTest, OneTargetPerWindowUntilRevokedOrGone)
{
    RecordingTarget second;
    EXPECT_FALSE(target.Register(nullptr));
    CWnd empty;
    EXPECT_FALSE(target.Register(&empty)) << "no window behind it";
    ASSERT_TRUE(target.Register(&wnd));
    EXPECT_FALSE(target.Register(&wnd)) << "registered already";
    EXPECT_FALSE(second.Register(&wnd)) << "the window has a target";
    // A refused registration must not leave the window's handle in the target.
    EXPECT_EQ(second.m_hWnd, nullptr);

    target.Revoke();
    EXPECT_EQ(target.m_hWnd, nullptr);
    // Revoking also switches off the widget's acceptance of drops, so Qt no longer offers drags to
    // it.
    EXPECT_FALSE(widget->acceptDrops());
    Enter(1, 1);
    Move(1, 1);
    Drop(1, 1);
    EXPECT_TRUE(target.calls.empty()) << "a revoked target hears nothing";

    ASSERT_TRUE(second.Register(&wnd));
    Enter(1, 1);
    EXPECT_EQ(second.Names(), std::vector<std::string>{"enter"});
    Leave();

    // A target that goes away ends its registration; the window takes drags no more.
    {
        RecordingTarget shortLived;
        // The window takes one target at a time, so the old one has to go before the next can
        // register.
        second.Revoke();
        // There is no explicit Revoke: the destructor at the end of this scope has to end the
        // registration, or the widget would be left pointing at a dead target.
        ASSERT_TRUE(shortLived.Register(&wnd));
    }
    EXPECT_FALSE(widget->acceptDrops());
    Enter(1, 1);
    Leave();
    // Left registered on purpose; TearDown revokes it.
    EXPECT_TRUE(target.Register(&wnd)) << "free again";

    // A window that goes away ends the registration with it: the target can take another window.
    HWND other = LogParent(400, 50, 100, 100);
    CWnd otherWnd;
    otherWnd.Attach(other);
    RecordingTarget third;
    ASSERT_TRUE(third.Register(&otherWnd));
    // Detached while the handle is still valid, so that the CWnd does not keep the handle of a
    // destroyed window.
    otherWnd.Detach();
    DestroyWindow(other);
    plat::ui::FlushDestroyedWidgets();
    HWND next = LogParent(400, 50, 100, 100);
    CWnd nextWnd;
    nextWnd.Attach(next);
    // The target was not revoked by hand, and a target that is still registered is refused, so
    // success here proves that the window's end cleared it.
    EXPECT_TRUE(third.Register(&nextWnd));
    EXPECT_EQ(third.m_hWnd, next);
    // The fixture cleans up only its own window, so this one is taken down here, in the same order
    // as in TearDown.
    third.Revoke();
    nextWnd.Detach();
    DestroyWindow(next);
}

// A target that ends its own registration, or destroys its window, from inside a callback.
class SelfEndingTarget : public RecordingTarget {
public:
    // Chooses which callback ends things; the other one then just records its call.
    enum class End { RevokeInOver, DestroyInDropEx } end = End::RevokeInOver;
    DROPEFFECT OnDragOver(CWnd* wnd, COleDataObject* data, DWORD keys, CPoint point) override
    {
        const DROPEFFECT r = RecordingTarget::OnDragOver(wnd, data, keys, point);
        // The answer is taken first, then the registration goes away while the code that made this
        // call is still running. That code must not rely on the registration after the callback
        // returns.
        if (end == End::RevokeInOver) Revoke();
        return r;
    }
    DROPEFFECT OnDropEx(CWnd* wnd, COleDataObject* data, DROPEFFECT dflt, DROPEFFECT list, CPoint point) override
    {
        RecordingTarget::OnDropEx(wnd, data, dflt, list, point);
        if (end == End::DestroyInDropEx) DestroyWindow(wnd->GetSafeHwnd());
        // Says "not handled", which would normally lead to OnDrop. If OnDrop stays away, it is
        // because the window is gone and not because of this answer.
        return static_cast<DROPEFFECT>(-1);
    }
};

TEST_F(DropTargetTest, ACallbackMayEndTheRegistrationOrTheWindow)
{
    {
        SelfEndingTarget t;
        ASSERT_TRUE(t.Register(&wnd));
        Enter(5, 5);
        EXPECT_EQ(Move(6, 6), Qt::CopyAction) << "the answer given stands";
        EXPECT_EQ(Drop(6, 6), Qt::IgnoreAction);
        // Revoking during a drag produces no leave, and the later drop reaches no callback.
        EXPECT_EQ(t.Names(), (std::vector<std::string>{"enter", "scroll", "over"}));
        EXPECT_EQ(t.m_hWnd, nullptr);
    }
    {
        // A window of its own, because the fixture's one must survive until TearDown.
        HWND doomed = LogParent(400, 50, 100, 100);
        CWnd doomedWnd;
        doomedWnd.Attach(doomed);
        // Still alive when the window dies, so its own destructor later runs with the window
        // already gone.
        SelfEndingTarget t;
        t.end = SelfEndingTarget::End::DestroyInDropEx;
        ASSERT_TRUE(t.Register(&doomedWnd));
        QWidget* w = plat::ui::WidgetForWindow(doomed);
        // Events are built by hand here because the fixture's helpers send to its own widget. The
        // points are not compared, so they need no conversion from client coordinates.
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(w, &enter);
        QDragMoveEvent move(QPoint(6, 6), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(w, &move);
        QDropEvent drop(QPointF(6, 6), Qt::CopyAction, &mime, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(w, &drop);
        // The drag-over had settled on copy, but once the window is destroyed inside the callback
        // the event must be left unaccepted.
        EXPECT_FALSE(drop.isAccepted());
        EXPECT_EQ(t.Names(), (std::vector<std::string>{"enter", "scroll", "over", "dropex"}))
            << "no drop on a window that is gone";
        EXPECT_FALSE(IsWindow(doomed));
        doomedWnd.Detach();
        plat::ui::FlushDestroyedWidgets();
    }
}

// ---- the data source ---------------------------------------------------------------------------

TEST(DataSource, OwnsTheBlocksItIsGiven)
{
    TestApp();
    const int before = plat::GlobalLiveBlocks();
    const UINT drag = RegisterClipboardFormatW(u"DragItem");
    const UINT other = RegisterClipboardFormatW(u"DragItex");
    {
        COleDataSource source;
        // The source takes over the block, so the test does not free it; each new format adds one
        // to the live count.
        source.CacheGlobalData(drag, BlockOf(kPayload, 9));
        source.CacheGlobalData(other, BlockOf(kPayload, 4));
        EXPECT_EQ(plat::GlobalLiveBlocks(), before + 2);
        // The old block for this format is freed as the new one comes in: one more and one less
        // leave the count at two.
        source.CacheGlobalData(drag, BlockOf(kPayload, 2));
        EXPECT_EQ(plat::GlobalLiveBlocks(), before + 2) << "a block given again for its format replaces the old one";
        HGLOBAL stale = BlockOf(kPayload, 1);
        GlobalFree(stale);
        source.CacheGlobalData(other, stale);
        // A null handle does not clear the format either: the block cached earlier for it stays,
        // as the count shows.
        source.CacheGlobalData(other, nullptr);
        EXPECT_EQ(plat::GlobalLiveBlocks(), before + 2) << "a stale or null handle is not kept";
        source.Empty();
        EXPECT_EQ(plat::GlobalLiveBlocks(), before);
        EXPECT_EQ(source.DoDragDrop(DROPEFFECT_COPY), DROPEFFECT_NONE) << "nothing to drag";
        // Data is put back so that the next call can fail only for want of an allowed effect, not
        // for want of something to drag.
        source.CacheGlobalData(drag, BlockOf(kPayload, 9));
        EXPECT_EQ(source.DoDragDrop(DROPEFFECT_NONE), DROPEFFECT_NONE) << "no effect allowed";
        // Offscreen there is no drag to run: the call comes back at once, nothing dropped.
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("offscreen"));
        EXPECT_EQ(source.DoDragDrop(DROPEFFECT_COPY), DROPEFFECT_NONE);
    }
    // The 9-byte block cached after Empty was still held when the scope ended, so this checks the
    // destructor and not Empty.
    EXPECT_EQ(plat::GlobalLiveBlocks(), before) << "the source frees what it holds";
}

}  // namespace
