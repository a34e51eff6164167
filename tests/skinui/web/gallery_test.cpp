// The gallery skin's window with all nineteen control types, the HTML control's creator installed
// as the program installs it (the engine prepared in main): every control is made from its section,
// of its type's class, at its section's rectangle; used a little and closed, it gives back every
// window, GDI object, image list and icon. And skinviewer --html shows the gallery window whole.
#include "../window/skin_window_fixture.h"

#include "platform/base/text.h"
#include "platform/ui/tree_ctrl.h"
#include "platform/ui/web/web_engine.h"
#include "skinui/skinkit/skin_button.h"
#include "skinui/skinkit/skin_combo_box.h"
#include "skinui/skinkit/skin_create_pass.h"
#include "skinui/skinkit/skin_edit.h"
#include "skinui/skinkit/skin_hot_key_ctrl.h"
#include "skinui/skinkit/skin_ip_address_ctrl.h"
#include "skinui/skinkit/skin_list_ctrl.h"
#include "skinui/skinkit/skin_progress_ctrl.h"
#include "skinui/skinkit/skin_rich_edit_ctrl.h"
#include "skinui/skinkit/skin_scroll_bar_ex.h"
#include "skinui/skinkit/skin_slider_ctrl.h"
#include "skinui/skinkit/skin_slider_ctrl_ex.h"
#include "skinui/skinkit/skin_spin_button_ctrl.h"
#include "skinui/skinkit/skin_static.h"
#include "skinui/skinkit/skin_thumbnail_ctrl.h"
#include "skinui/skinkit/skin_tree_ctrl.h"
#include "skinui/skinkit/skin_tree_list_ctrl.h"
#include "skinui/web/html_ctrl.h"
#include "skinui/web/html_ctrl_creator.h"

#include <QProcess>
#include <QTemporaryDir>

#include <functional>
#include <set>
#include <string>

namespace {

using namespace skinwin;
using namespace SkinKit;

// Asks by dynamic_cast, so an object of a class derived from T passes too. A null pointer gives
// false, which turns a window without an object of its own into a failed expectation instead of a
// crash.
template <typename T>
bool Is(CWnd* w)
{
    return dynamic_cast<T*>(w) != nullptr;
}

class GalleryTest : public LeakCheckedTest {
protected:
    void TearDown() override
    {
        // A test that stops at a failed ASSERT still holds its window here, so the window goes
        // first, then the skin it was made from, and the base's TearDown runs last. After a full
        // run the window is already gone and the reset does nothing.
        m_wnd.reset();
        ReleaseSkin();
        LeakCheckedTest::TearDown();
    }
    std::unique_ptr<TestSkinWnd> m_wnd;
};

TEST_F(GalleryTest, EveryTypeIsMadeFromItsSectionAndEverythingGoesBack)
{
    // Has to come before Create, which makes the controls from their sections and needs a creator
    // for HTMLCTRL by then.
    InstallHtmlCtrlCreator();
    ASSERT_EQ(LoadSkinFile(GallerySkin()), kSkinOk);
    const int id = GetResourceValue(u"IDW_GALLERY");
    m_wnd = std::make_unique<TestSkinWnd>(id);
    ASSERT_TRUE(m_wnd->Create(0, WS_POPUP | WS_VISIBLE, nullptr));
    plat::ui::PumpMessages();

    struct Type {
        const char16_t* keyword;
        std::function<bool(CWnd*)> ofClass;
    };
    // One row for each creation keyword. PUSHBUTTON, CHECK and RADIO share CSkinButton, so for
    // these three the class alone does not tell the types apart.
    const Type types[] = {
        {u"PUSHBUTTON", Is<CSkinButton>},
        {u"CHECK", Is<CSkinButton>},
        {u"RADIO", Is<CSkinButton>},
        {u"STATIC", Is<CSkinStatic>},
        {u"EDIT", Is<CSkinEdit>},
        {u"COMBOBOX", Is<CSkinComboBox>},
        {u"SPIN", Is<CSkinSpinButtonCtrl>},
        {u"PROGRESS", Is<CSkinProgressCtrl>},
        {u"SLIDER", Is<CSkinSliderCtrl>},
        {u"HOTKEY", Is<CSkinHotKeyCtrl>},
        {u"IPADDRESS", Is<CSkinIPAddressCtrl>},
        {u"SLIDEREX", Is<CSliderCtrlEx>},
        {u"LISTCTRL", Is<CSkinListCtrl>},
        {u"TREECTRL", Is<CSkinTreeCtrl>},
        {u"SCROLLBAREX", Is<CScrollBarEx>},
        {u"THUMBNAIL", Is<CThumbnailCtrl>},
        {u"TREELIST", Is<CTreeListCtrl>},
        {u"RICHEDIT", Is<CSkinRichEditCtrl>},
        {u"HTMLCTRL", Is<CHtmlCtrl>},
    };
    // Ties the table to the skin kit's own list of keywords: a type added there without a row here
    // stops the test.
    ASSERT_EQ(std::size(types), CreationKeywords().size());
    // Holds each keyword once, so a row entered twice, which the size check above would accept,
    // leaves 18 here and fails the count after the loop.
    std::set<std::u16string> seen;
    const SkinWindowRecord* gallery = nullptr;
    for (const SkinWindowRecord& w : GetWindowRecords())
        if (w.ids == u"IDW_GALLERY") gallery = &w;
    ASSERT_NE(gallery, nullptr);
    for (const Type& t : types) {
        const SkinControlEntry* section = nullptr;
        // Entries can be null, hence the test before the keyword is read. If several sections have
        // the keyword, the last one is the one checked.
        for (const auto& entry : gallery->controls)
            if (entry && entry->keyword == t.keyword) section = entry.get();
        ASSERT_NE(section, nullptr) << plat::Utf16ToUtf8(t.keyword);
        const std::string name = plat::Utf16ToUtf8(section->record->ids);
        // The section names its control by a symbolic id; GetResourceValue turns that into the
        // number the window knows the control by.
        const HWND h = GetDlgItem(m_wnd->GetSafeHwnd(), GetResourceValue(section->record->ids));
        // Records the failure and goes on, so that one missing control does not hide the state of
        // the types after it. An ASSERT would end the whole test here.
        if (!h) {
            ADD_FAILURE() << name << ": no control";
            continue;
        }
        // FromHandlePermanent finds only an object already attached to the handle and makes no
        // temporary wrapper, so this also proves that the creation pass left a real control object
        // behind.
        EXPECT_TRUE(t.ofClass(CWnd::FromHandlePermanent(h))) << name << ": not of its type's class";
        // At its section's rectangle (the combo box is taller by its list, its top-left the same).
        const RECT at = ClientRectIn(m_wnd->GetSafeHwnd(), h);
        const RECT& want = section->record->rect;
        EXPECT_EQ(at.left, want.left) << name;
        EXPECT_EQ(at.top, want.top) << name;
        EXPECT_EQ(at.right, want.right) << name;
        if (std::u16string(t.keyword) != u"COMBOBOX") { EXPECT_EQ(at.bottom, want.bottom) << name; }
        seen.insert(t.keyword);
    }
    EXPECT_EQ(seen.size(), 19u);

    // The gallery's tree scrolls (its section says IsScroll=0) and has no tooltips (its default).
    const HWND tree = GetDlgItem(m_wnd->GetSafeHwnd(), GetResourceValue(u"IDC_G_TREECTRL"));
    const DWORD treeStyle = static_cast<DWORD>(GetWindowLongW(tree, GWL_STYLE));
    EXPECT_EQ(treeStyle & TVS_NOSCROLL, 0u);
    EXPECT_EQ(treeStyle & TVS_NOTOOLTIPS, static_cast<DWORD>(TVS_NOTOOLTIPS));
    // Compared with the whole mask, because a test for non-zero would pass with only one of the
    // two styles set.
    EXPECT_EQ(treeStyle & (TVS_HASBUTTONS | TVS_HASLINES), static_cast<DWORD>(TVS_HASBUTTONS | TVS_HASLINES));

    // Used a little: rows in the tree, more than it shows, expanded and scrolled.
    auto* treeCtrl = dynamic_cast<CTreeCtrl*>(CWnd::FromHandlePermanent(tree));
    ASSERT_NE(treeCtrl, nullptr);
    HTREEITEM root = treeCtrl->InsertItem(u"大厅");
    // With the root this makes 31 rows once expanded, which is what forces the vertical scroll bar
    // to have a range.
    for (int i = 0; i < 30; ++i) treeCtrl->InsertItem(u"房间", root);
    treeCtrl->Expand(root, TVE_EXPAND);
    // The size and the mask must be set before the call; SIF_ALL asks for range, page and position
    // together. The same record is filled again after the scrolling.
    SCROLLINFO si{sizeof(SCROLLINFO), SIF_ALL, 0, 0, 0, 0, 0};
    ASSERT_TRUE(GetScrollInfo(tree, SB_VERT, &si));
    // nMax is the last position and counts as part of the range, so the range holds nMax + 1
    // positions, and it overflows when that exceeds one page.
    EXPECT_GT(si.nMax + 1, static_cast<int>(si.nPage)) << "the rows overflow";
    // A zero lParam says that the message comes from the window's own scroll bar and not from a
    // separate scroll bar control.
    treeCtrl->SendMessage(WM_VSCROLL, SB_PAGEDOWN, 0);
    ASSERT_TRUE(GetScrollInfo(tree, SB_VERT, &si));
    EXPECT_GT(si.nPos, 0) << "and the tree scrolls";
    // Pictures in the thumbnail view (the view owns them), rows in the tree list.
    auto* thumbnails = dynamic_cast<CThumbnailCtrl*>(
        CWnd::FromHandlePermanent(GetDlgItem(m_wnd->GetSafeHwnd(), GetResourceValue(u"IDC_G_THUMBNAIL"))));
    ASSERT_NE(thumbnails, nullptr);
    for (int i = 0; i < 5; ++i) {
        const int index = thumbnails->InsertItem(i, u"图片", i);
        // Each item is put at the end, so it must come back with its own number; the picture is
        // then set by that index.
        ASSERT_EQ(index, i);
        EXPECT_TRUE(thumbnails->SetItemPicture(index, CreateCompatibleBitmap(nullptr, 92, 79)));
    }
    auto* treeList = dynamic_cast<CTreeListCtrl*>(
        CWnd::FromHandlePermanent(GetDlgItem(m_wnd->GetSafeHwnd(), GetResourceValue(u"IDC_G_TREELIST"))));
    ASSERT_NE(treeList, nullptr);
    for (int i = 0; i < 3; ++i) {
        HDITEMW column{};
        // The mask names the fields that count: only the text and the width are taken from this
        // record.
        column.mask = HDI_TEXT | HDI_WIDTH;
        column.cxy = 50;
        // The field is not const because the same record also serves for reading text back; an
        // insertion only reads it.
        column.pszText = const_cast<char16_t*>(u"列");
        treeList->GetHeader().InsertItem(i, &column);
    }
    HTREEITEM group = treeList->GetTreeList().InsertItem(u"组");
    for (int i = 0; i < 10; ++i) {
        HTREEITEM row = treeList->GetTreeList().InsertItem(u"行", group);
        // Column 0 is the tree text given at insertion, so the cells filled separately are 1 and
        // 2, the other two of the three columns made above.
        treeList->GetTreeList().SetItemText(row, 1, u"一");
        treeList->GetTreeList().SetItemText(row, 2, u"二");
    }
    treeList->GetTreeList().Expand(group, TVE_EXPAND);
    // The picture itself is dropped. Drawing the window with its controls filled is the point, so
    // that whatever painting creates is also part of what must be given back.
    WindowPicture(m_wnd->GetSafeHwnd());
    // Destroyed here and not left to TearDown, with the messages pumped afterwards, so that the
    // count below is taken when the thumbnail view and its five items are gone.
    m_wnd.reset();
    plat::ui::PumpMessages();
    EXPECT_EQ(CThumbnailCtrl::LiveItemRecords(), 0);
    ReleaseSkin();
    // The creator is registered for the whole process, so it is taken out again before the next
    // test.
    SetSkinCreator(u"HTMLCTRL", nullptr);
}

// skinviewer --html over the gallery window: the engine prepared, the window shown whole at its
// background's size and saved.
TEST(GalleryViewer, TheGalleryWithHtmlShows)
{
    const std::u16string folder = plat::ModuleFolderW() + u"/skin-gallery/Skins/Orma";
    const QImage bkN(QString::fromStdU16String(folder + u"/IDW_GALLERY_N.bmp"));
    ASSERT_FALSE(bkN.isNull());
    QTemporaryDir dir;
    const QString shot = dir.filePath(QStringLiteral("gallery.png"));
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The offscreen platform lets the viewer run without a display.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    p.setProcessEnvironment(env);
    p.start(QString::fromStdU16String(plat::ModuleFolderW() + u"/skinviewer"),
            {QStringLiteral("IDW_GALLERY"), QStringLiteral("--skin"), QString::fromStdU16String(folder),
             QStringLiteral("--html"), QStringLiteral("--shot"), shot});
    // With --shot the viewer is expected to end by itself; running past two minutes fails here.
    ASSERT_TRUE(p.waitForFinished(120000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    // A file that is missing or unreadable gives a null image, and the conversion keeps it null
    // for the check below. In RGB32 both pictures have opaque pixels, so comparing them compares
    // colours only.
    const QImage picture = QImage(shot).convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(picture.size(), bkN.size());
    // The HTML control stands over its section's field: the field's frame drawn into the window's
    // background no longer shows there.
    ASSERT_EQ(LoadSkinFile(folder + u"/main.skin"), kSkinOk);
    // Stays empty if no HTMLCTRL section is found, and the check that right exceeds left then
    // fails. The rectangle is copied, so it outlives ReleaseSkin.
    RECT html{};
    for (const SkinWindowRecord& w : GetWindowRecords())
        for (const auto& entry : w.controls)
            if (w.ids == u"IDW_GALLERY" && entry && entry->keyword == u"HTMLCTRL") html = entry->record->rect;
    ReleaseSkin();
    ASSERT_GT(html.right, html.left);
    const QImage background = bkN.convertToFormat(QImage::Format_RGB32);
    int covered = 0;
    // Counts the pixels of the section's top row that differ from the bare background. More than
    // half must differ: in a field 100 pixels wide, at least 51. The rest may happen to have the
    // background's colour.
    for (int x = html.left; x < html.right; ++x) covered += picture.pixel(x, html.top) != background.pixel(x, html.top);
    EXPECT_GT(covered, (html.right - html.left) / 2) << "the HTML control is not there";
}

}  // namespace

int main(int argc, char** argv)
{
    // Comes before App(), because Qt WebEngine wants its set-up done before the application object
    // exists.
    plat::ui::web::PrepareWebEngine();
    skinwin::App();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
