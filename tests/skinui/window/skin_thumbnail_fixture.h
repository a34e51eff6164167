// Shared set-up of the thumbnail view's tests: a view in the owner window of the list tests, the
// points of its items read from the view, real clicks and keys with modifiers on its widget.
#pragma once

#include "skin_list_fixture.h"

#include "platform/base/text.h"
#include "platform/ui/window_internal.h"
#include "skinui/skinkit/skin_thumbnail_ctrl.h"

#include <QApplication>
#include <QTest>

#include <memory>
#include <set>
#include <string>

namespace skinthumb {

using namespace skinlist;

constexpr int kViewId = 81;

class ThumbTest : public OwnerTest {
protected:
    void TearDown() override
    {
        if (m_view && m_view->GetSafeHwnd()) m_view->DestroyWindow();
        m_view.reset();
        OwnerTest::TearDown();
        EXPECT_EQ(SkinKit::CThumbnailCtrl::LiveItemRecords(), 0) << "item records left";
    }
    // A view at (10, 10), width x height, cells of 100 x 100 (frames 100 x 98, no images), with
    // `count` items "i<n>".
    SkinKit::CThumbnailCtrl& Make(int count, DWORD style = 0, int width = 340, int height = 260)
    {
        m_view = std::make_unique<SkinKit::CThumbnailCtrl>();
        if (!(style & LVS_LIST)) m_view->SetCellSize(100, 100);
        EXPECT_TRUE(m_view->Create(WS_VISIBLE | WS_CLIPCHILDREN | style, CRect(10, 10, 10 + width, 10 + height),
                                   &m_owner, kViewId));
        for (int i = 0; i < count; ++i)
            m_view->InsertItem(i, plat::Utf8ToUtf16("i" + std::to_string(i)).c_str(), 1000 + i);
        plat::ui::PumpMessages();
        return *m_view;
    }
    HWND Hwnd() const { return m_view->GetSafeHwnd(); }
    QWidget* Widget() const { return plat::ui::WidgetForWindow(Hwnd()); }
    POINT Centre(int item) const
    {
        RECT r{};
        EXPECT_TRUE(m_view->GetItemRect(item, &r)) << item;
        return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }
    void ClickAt(POINT p, Qt::KeyboardModifiers mods = {})
    {
        QTest::mouseClick(Widget(), Qt::LeftButton, mods, QPoint(p.x, p.y));
        plat::ui::PumpMessages();
    }
    void Click(int item, Qt::KeyboardModifiers mods = {}) { ClickAt(Centre(item), mods); }
    void Key(Qt::Key key, Qt::KeyboardModifiers mods = {})
    {
        QTest::keyClick(Widget(), key, mods);
        plat::ui::PumpMessages();
    }
    std::set<int> Selected() const
    {
        std::set<int> out;
        for (int i = m_view->GetFirstSelectedItem(); i >= 0; i = m_view->GetNextSelectedItem(i)) out.insert(i);
        return out;
    }
    std::vector<std::u16string> Texts() const
    {
        std::vector<std::u16string> out;
        for (int i = 0; i < m_view->GetItemCount(); ++i) out.push_back(m_view->GetItemText(i));
        return out;
    }

    std::unique_ptr<SkinKit::CThumbnailCtrl> m_view;
};

}  // namespace skinthumb
