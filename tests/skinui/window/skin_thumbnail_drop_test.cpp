// Drops on the thumbnail view, driven by Qt's drag events sent to the view's widget (offscreen): the
// reorder as a table of selections and drop points, the six drop messages with their records and
// answers, the insertion mark that moves only when the insertion index changes, and payloads that
// are not the view's own changing nothing.
#include "skin_thumbnail_fixture.h"

#include "platform/base/global_memory.h"
#include "platform/ui/clipboard.h"
#include "skinui/skinkit/ole_drop_target_ex.h"

#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>

#include <random>

namespace {

using namespace skinthumb;
using namespace SkinKit;

// The length is given because a QByteArray built from the bare literal would stop at the zero and
// hold 8 bytes, a payload the last test expects to be refused.
const QByteArray kOwnPayload("DragItem", 9);  // with its zero

// Registering a format name that is already registered gives back the same id, so a test that
// names the format by its text gets the MIME type the view looks for.
QString MimeOf(const char16_t* format)
{
    return QString::fromStdString(plat::ui::ClipboardFormatMimeType(RegisterClipboardFormatW(format)));
}

// A view that keeps the drop messages it gets, with their records and its answers.
class RecordingView : public CThumbnailCtrl {
public:
    // One drop message: what it carried on arrival and what the view answered. Without a record
    // the fields from hasData to point stay zero, so they mean something only when hasInfo is
    // true.
    struct Seen {
        UINT message;
        bool hasInfo;
        bool hasData;
        DWORD keys;
        DROPEFFECT effect, list;
        POINT point;
        LRESULT answer;
    };
    std::vector<Seen> seen;
    // The record is copied before the base class handles the message, so the fields show what was
    // sent even if the handler writes into it. The entry is stored afterwards, when the answer is
    // known.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // This range test counts on the drop messages being numbered in one run from enter to
        // scroll.
        const bool drop = message >= WM_DROP_DRAG_ENTER && message <= WM_DROP_DRAG_SCROLL;
        Seen s{message, wParam != 0, false, 0, 0, 0, {0, 0}, 0};
        // Only for drop messages is wParam a pointer to a record; for other messages it may be a
        // plain number and must not be followed.
        if (drop && wParam) {
            const auto* info = reinterpret_cast<const COleDropInfo*>(wParam);
            s.hasData = info->m_pDataObject != nullptr;
            s.keys = info->m_dwKeyState;
            s.effect = info->m_dropEffect;
            s.list = info->m_dropEffectList;
            s.point = POINT{info->m_x, info->m_y};
        }
        const LRESULT r = CThumbnailCtrl::WindowProc(message, wParam, lParam);
        if (drop) {
            s.answer = r;
            seen.push_back(s);
        }
        return r;
    }
};

// Plays the part of a drag source: it builds Qt drag events over m_mime and sends them straight to
// the view's widget. Points are in client coordinates of the view's window, and sendEvent returns
// only after the event is handled, so events on the stack are enough.
class ThumbDropTest : public ThumbTest {
protected:
    void SetUp() override
    {
        ThumbTest::SetUp();
        // Counted after the base set-up and compared after the base tear-down, so blocks that the
        // fixture itself holds in between do not show up as left behind.
        m_blocks = plat::GlobalLiveBlocks();
        m_mime.setData(MimeOf(u"DragItem"), kOwnPayload);
    }
    void TearDown() override
    {
        ThumbTest::TearDown();
        EXPECT_EQ(plat::GlobalLiveBlocks(), m_blocks) << "a global block was left behind";
    }
    // Goes by way of the screen, so an offset between the client area and the widget's origin is
    // taken into account. The point is passed by value because ClientToScreen overwrites it.
    QPoint WidgetPoint(POINT client) const
    {
        ClientToScreen(Hwnd(), &client);
        return Widget()->mapFromGlobal(QPoint(client.x, client.y));
    }
    bool Enter(POINT p)
    {
        QDragEnterEvent e(WidgetPoint(p), Qt::CopyAction, &m_mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(Widget(), &e);
        return e.isAccepted();
    }
    // A refused event still carries its proposed action, here copy, so acceptance is asked first
    // and a refusal is reported as IgnoreAction.
    Qt::DropAction Over(POINT p)
    {
        QDragMoveEvent e(WidgetPoint(p), Qt::CopyAction, &m_mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(Widget(), &e);
        return e.isAccepted() ? e.dropAction() : Qt::IgnoreAction;
    }
    Qt::DropAction Drop(POINT p)
    {
        // No button is down here, unlike in Enter and Over, since a drop comes with the release of
        // the button.
        QDropEvent e(QPointF(WidgetPoint(p)), Qt::CopyAction, &m_mime, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(Widget(), &e);
        // Messages posted during the drop are handled before the caller looks at the order or the
        // notices.
        plat::ui::PumpMessages();
        return e.isAccepted() ? e.dropAction() : Qt::IgnoreAction;
    }
    void Leave()
    {
        QDragLeaveEvent e;
        QApplication::sendEvent(Widget(), &e);
    }
    // A point in the left part of an item's cell (the gap before it is the nearest).
    POINT LeftOf(int item) const
    {
        RECT r{};
        EXPECT_TRUE(m_view->GetItemRect(item, &r));
        return POINT{r.left + 10, (r.top + r.bottom) / 2};
    }
    // A point of the empty place after the last item (its row has room to its right).
    POINT PastTheLast() const
    {
        RECT r{};
        m_view->GetItemRect(m_view->GetItemCount() - 1, &r);
        return POINT{r.right + 60, (r.top + r.bottom) / 2};
    }
    // Counts the reorder notices kept since the notes were last cleared, and checks that each came
    // from this view with its id.
    int Reordered() const
    {
        int n = 0;
        for (std::size_t i = 0; i < m_owner.notes.size(); ++i) {
            const NMHDR& nm = m_owner.notes[i];
            if (nm.code != kThumbnailReorderedCode) continue;
            EXPECT_EQ(nm.hwndFrom, Hwnd());
            EXPECT_EQ(nm.idFrom, static_cast<UINT_PTR>(kViewId));
            ++n;
        }
        return n;
    }
    // Turns item numbers into the texts the items were created with: {1, 2} gives "i1", "i2".
    static std::vector<std::u16string> Names(std::initializer_list<int> items)
    {
        std::vector<std::u16string> out;
        for (int i : items) out.push_back(plat::Utf8ToUtf16("i" + std::to_string(i)));
        return out;
    }

    QMimeData m_mime;
    int m_blocks = 0;
};

TEST_F(ThumbDropTest, TheSelectedMoveAsOneBlockWhereTheyAreDropped)
{
    struct Case {
        const char* name;
        std::vector<int> selected;  // ctrl-clicked in this order
        int dropBefore;             // -1: past the last item
        std::vector<std::u16string> order;
    };
    // dropBefore counts in the order before the move. Item 1 dropped before item 4 ends at index
    // 3, not 4, because taking it out moves items 2 and 3 one place forward.
    const Case cases[] = {
        {"one item forward", {1}, 4, Names({0, 2, 3, 1, 4, 5, 6})},
        {"a block back", {4, 5}, 1, Names({0, 4, 5, 1, 2, 3, 6})},
        {"on an unselected item: directly before it", {0, 2}, 5, Names({1, 3, 4, 0, 2, 5, 6})},
        {"selected in any order keep theirs", {5, 1}, 3, Names({0, 2, 1, 5, 3, 4, 6})},
        {"past the last item: to the end", {1, 2}, -1, Names({0, 3, 4, 5, 6, 1, 2})},
        {"nothing selected: nothing moves", {}, 3, Names({0, 1, 2, 3, 4, 5, 6})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Seven items: three rows of three columns, the last row with room after item 6.
        Make(7);
        for (int item : c.selected) Click(item, Qt::ControlModifier);
        // The count below must belong to this drop alone, not to the clicks or an earlier case.
        m_owner.notes.clear();
        const POINT at = c.dropBefore < 0 ? PastTheLast() : LeftOf(c.dropBefore);
        EXPECT_TRUE(Enter(at));
        EXPECT_EQ(Over(at), Qt::CopyAction);
        EXPECT_EQ(Drop(at), Qt::CopyAction);
        EXPECT_EQ(Texts(), c.order);
        EXPECT_EQ(Reordered(), 1) << "the code-1 notice, also when nothing moved";
        // The moved items are still the selected ones.
        std::set<std::u16string> selectedNames, wanted;
        for (int i : Selected()) selectedNames.insert(m_view->GetItemText(i));
        for (int i : c.selected) wanted.insert(plat::Utf8ToUtf16("i" + std::to_string(i)));
        EXPECT_EQ(selectedNames, wanted);
        // The window is destroyed while its object still lives, and then the object is freed, so
        // the next case starts from a new view.
        m_view->DestroyWindow();
        m_view.reset();
    }
}

TEST_F(ThumbDropTest, TheSixMessagesCarryTheirRecords)
{
    auto view = std::make_unique<RecordingView>();
    RecordingView& v = *view;
    v.SetCellSize(100, 100);
    ASSERT_TRUE(v.Create(WS_VISIBLE, CRect(10, 10, 350, 270), &m_owner, kViewId));
    for (int i = 0; i < 4; ++i) v.InsertItem(i, plat::Utf8ToUtf16("i" + std::to_string(i)).c_str());
    // The fixture's helpers work on m_view, so it takes over the view. The reference v stays good,
    // because moving the pointer does not move the object.
    m_view = std::move(view);
    Click(0);
    const POINT a = LeftOf(2);
    const POINT b = LeftOf(3);
    v.seen.clear();
    EXPECT_TRUE(Enter(a));
    EXPECT_EQ(Over(b), Qt::CopyAction);
    EXPECT_EQ(Drop(b), Qt::CopyAction);
    EXPECT_TRUE(Enter(a));
    Leave();
    struct Want {
        UINT message;
        bool hasInfo;
        POINT point;
        LRESULT answer;
    };
    // One Over gives two messages, scroll without a record and then over. One Drop also gives two:
    // the answer -1 to the extended drop means it was not handled there, so the plain drop follows
    // and does the work.
    const Want wants[] = {
        {WM_DROP_DRAG_ENTER, true, a, DROPEFFECT_COPY},
        {WM_DROP_DRAG_SCROLL, false, {0, 0}, 0},
        {WM_DROP_DRAG_OVER, true, b, DROPEFFECT_COPY},
        {WM_DROP_DROP_EX, true, b, -1},
        {WM_DROP_DROP, true, b, TRUE},
        {WM_DROP_DRAG_ENTER, true, a, DROPEFFECT_COPY},
        {WM_DROP_DRAG_LEAVE, false, {0, 0}, 0},
    };
    // The message numbers, counted from 1 for enter, are printed if the count is wrong. The
    // assertion then ends the test before the loop could index past the end of seen.
    std::string got;
    for (const RecordingView::Seen& s : v.seen) got += std::to_string(s.message - WM_DROP_DRAG_ENTER + 1) + " ";
    ASSERT_EQ(v.seen.size(), std::size(wants)) << got;
    for (std::size_t i = 0; i < std::size(wants); ++i) {
        SCOPED_TRACE(i);
        const RecordingView::Seen& s = v.seen[i];
        EXPECT_EQ(s.message, wants[i].message);
        EXPECT_EQ(s.hasInfo, wants[i].hasInfo);
        EXPECT_EQ(s.answer, wants[i].answer);
        if (!s.hasInfo) continue;
        EXPECT_TRUE(s.hasData);
        EXPECT_EQ(s.point.x, wants[i].point.x);
        EXPECT_EQ(s.point.y, wants[i].point.y);
        // The left button comes from the Enter and Over events; Drop sends none, so the key state
        // is not checked for the two drop messages.
        if (s.message == WM_DROP_DRAG_ENTER || s.message == WM_DROP_DRAG_OVER) {
            EXPECT_TRUE(s.keys & MK_LBUTTON);
        }
        // Both the effect and the list are copy because copy is the only action the events offer.
        if (s.message == WM_DROP_DROP_EX) {
            EXPECT_EQ(s.effect, DROPEFFECT_COPY);
            EXPECT_EQ(s.list, DROPEFFECT_COPY);
        }
        if (s.message == WM_DROP_DROP) {
            EXPECT_EQ(s.effect, DROPEFFECT_COPY);
        }
    }
    // Item 0 was dropped before item 3, so items 1 and 2 move up in front of it. The second Enter
    // ended in Leave and changed nothing.
    EXPECT_EQ(Texts(), Names({1, 2, 0, 3}));

    // A target without a window tells nobody and takes nothing.
    COleDropTargetEx lone;
    CWnd none;
    EXPECT_EQ(lone.OnDragEnter(&none, nullptr, 0, CPoint(1, 1)), DROPEFFECT_NONE);
    EXPECT_EQ(lone.OnDragOver(nullptr, nullptr, 0, CPoint(1, 1)), DROPEFFECT_NONE);
    EXPECT_FALSE(lone.OnDrop(nullptr, nullptr, DROPEFFECT_COPY, CPoint(1, 1)));
    EXPECT_EQ(lone.OnDropEx(nullptr, nullptr, DROPEFFECT_COPY, DROPEFFECT_COPY, CPoint(1, 1)),
              static_cast<DROPEFFECT>(-1));
    lone.OnDragLeave(nullptr);
    EXPECT_EQ(lone.OnDragScroll(&none, 0, CPoint(1, 1)), DROPEFFECT_NONE);
}

TEST_F(ThumbDropTest, TheMarkMovesOnlyWhenTheInsertionIndexChanges)
{
    CThumbnailCtrl& view = Make(5);
    RECT zero{}, one{}, four{};
    view.GetItemRect(0, &zero);
    view.GetItemRect(1, &one);
    view.GetItemRect(4, &four);
    const int gap = (one.left - zero.right) / 2;  // half the space between two cells
    // Takes a new picture on each call and wants two black pixels side by side, at x and x + 1.
    auto markAt = [&](int x, int y) {
        const QImage picture = WindowPicture(Hwnd());
        return Opaque(picture.pixel(x, y)) == qRgb(0, 0, 0) && Opaque(picture.pixel(x + 1, y)) == qRgb(0, 0, 0);
    };
    const int y = one.top + 50;
    ASSERT_TRUE(Enter(LeftOf(1)));
    EXPECT_EQ(Over(LeftOf(1)), Qt::CopyAction);
    // Painting the mark also empties the update region, so the next GetUpdateRect tells only what
    // the next Over made invalid.
    plat::ui::PumpMessages();
    // In the gap before item 1's cell: frame left - (cell width - frame width) / 2 - gap.
    EXPECT_TRUE(markAt(one.left - gap, y));
    EXPECT_FALSE(markAt(one.left - gap - 2, y));
    RECT update{};
    // Another point with the same insertion index: nothing to paint.
    EXPECT_EQ(Over(POINT{LeftOf(1).x + 20, y}), Qt::CopyAction);
    EXPECT_FALSE(GetUpdateRect(Hwnd(), &update, FALSE)) << "the mark stays where it is";
    // The right half of item 1: the gap after it.
    EXPECT_EQ(Over(POINT{one.right - 10, y}), Qt::CopyAction);
    // Asked before the messages are pumped, since the painting would empty the region again.
    EXPECT_TRUE(GetUpdateRect(Hwnd(), &update, FALSE));
    plat::ui::PumpMessages();
    RECT two{};
    view.GetItemRect(2, &two);
    EXPECT_TRUE(markAt(two.left - gap, y));
    EXPECT_FALSE(markAt(one.left - gap, y)) << "the old mark is gone";
    // Past the last item: after the last frame's right.
    const POINT past = PastTheLast();
    EXPECT_EQ(Over(past), Qt::CopyAction);
    plat::ui::PumpMessages();
    // No item follows, so the place is measured from the right edge of item 4 instead of the left
    // edge of a next one.
    EXPECT_TRUE(markAt(four.right + gap, four.top + 50));
    Leave();
    plat::ui::PumpMessages();
    EXPECT_FALSE(markAt(four.right + gap, four.top + 50)) << "the mark goes with the drag";
    EXPECT_EQ(Texts(), Names({0, 1, 2, 3, 4}));
}

TEST_F(ThumbDropTest, PayloadsThatAreNotTheViewsChangeNothing)
{
    // A fixed seed gives the same bytes on every run, so a failure can be repeated.
    std::mt19937 random(7);
    QByteArray noise(100, 0);
    for (char& c : noise) c = static_cast<char>(random() & 0xFF);
    struct Case {
        const char* name;
        const char16_t* format;
        QByteArray bytes;
    };
    // Each case misses the view's own payload in one way: the right bytes under another format, or
    // the right format with a wrong letter, a missing zero, no bytes or too many.
    const Case cases[] = {
        {"another format", u"OtherItem", kOwnPayload},
        {"DragItex", u"DragItem", QByteArray("DragItex", 9)},
        {"the eight letters without the zero", u"DragItem", QByteArray("DragItem", 8)},
        {"empty", u"DragItem", QByteArray()},
        {"100 random bytes", u"DragItem", noise},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Make(5);
        Click(1);
        m_owner.notes.clear();
        // SetUp has already put the valid payload in. Without this the first case would offer it
        // next to the other format.
        m_mime.clear();
        m_mime.setData(MimeOf(c.format), c.bytes);
        const POINT at = LeftOf(4);
        Enter(at);
        EXPECT_EQ(Over(at), Qt::IgnoreAction);
        // The event goes straight to the widget even though Over was refused, so the drop has to
        // be refused on its own account.
        EXPECT_EQ(Drop(at), Qt::IgnoreAction);
        EXPECT_EQ(Texts(), Names({0, 1, 2, 3, 4}));
        EXPECT_EQ(Reordered(), 0);
        EXPECT_EQ(Selected(), std::set<int>{1});
        m_view->DestroyWindow();
        m_view.reset();
    }
}

}  // namespace
