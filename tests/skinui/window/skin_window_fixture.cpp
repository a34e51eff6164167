/*
 * Lets tests drive skinned windows the way a user would and look at the pixels that result. A test
 * gathers skin text, defines and pictures in memory, then one load call writes them to a temporary
 * folder and hands the main file to the skin loader. Mouse helpers turn screen points into widget
 * points and deliver Qt events, while picture helpers return RGB32 images that compare directly.
 * The fixture's counts are taken after pending messages and widget destruction are drained, and
 * again the same way at the end.
 */
#include "skin_window_fixture.h"

#include "qt_start.h"

#include "platform/base/text.h"
#include "platform/gdi/gdi_internal.h"
#include "platform/ui/cursor.h"

#include <QBuffer>
#include <QTest>

#include <cstdlib>

namespace skinwin {

QApplication& App() { return testsupport::StartQt("skinui-window-test"); }

// ---- the test window class ------------------------------------------------------------------

BEGIN_MESSAGE_MAP(TestSkinWnd, SkinKit::CSkinBaseWnd)
ON_WM_CREATE()
ON_MESSAGE(SkinKit::WM_CAN_MOVE_CHILD, OnCanMoveChild)
END_MESSAGE_MAP()

LRESULT TestSkinWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Recording comes before the hook, so a message the hook answers itself is still listed in
    // `received`.
    if (message == WM_COMMAND || message == WM_NOTIFY || message == SkinKit::WM_CHILD_MOUSE_BUTTON ||
        message == SkinKit::WM_CHILD_OWNER_DRAW) {
        received.push_back(MSG{m_hWnd, message, wParam, lParam, 0, {0, 0}});
    }
    LRESULT result = 0;
    if (hook && hook(message, wParam, lParam, &result)) return result;
    return CSkinBaseWnd::WindowProc(message, wParam, lParam);
}

int TestSkinWnd::OnCreate(CREATESTRUCTW*)
{
    // The base handling has to run first: its -1 is passed on to cancel creation, and `onCreate`
    // then finds a window that is already set up.
    const int r = static_cast<int>(Default());
    if (r == -1) return -1;
    EnableDragResize(dragResize);
    if (onCreate) onCreate(this);
    return 0;
}

LRESULT TestSkinWnd::OnCanMoveChild(WPARAM wParam, LPARAM lParam)
{
    if (canMove) return canMove(reinterpret_cast<HWND>(lParam)) ? 1 : 0;
    return CSkinBaseWnd::OnCanMoveChild(wParam, lParam);
}

// ---- tiny skins -------------------------------------------------------------------------------

TinySkin::TinySkin()
{
    const char* base = std::getenv("TMPDIR");
    std::string templ = std::string(base && *base ? base : "/tmp") + "/orma_skinwin_XXXXXX";
    // mkdtemp replaces the XXXXXX in place, so it needs the string's own writable buffer. On
    // failure the folder stays empty and the destructor removes nothing.
    char* made = mkdtemp(templ.data());
    m_folder = made ? made : "";
}

TinySkin::~TinySkin()
{
    if (!m_folder.empty()) plat::RemoveTree(m_folder);
}

// `ids` serves as define name, section name and IDs value alike. The extra keys go straight after,
// so they belong to this section until another section line is added.
void TinySkin::Window(const std::string& ids, int id, const std::vector<std::string>& extraKeys)
{
    Define(ids, id);
    m_lines.push_back("[" + ids + "]");
    m_lines.push_back("Type=window");
    m_lines.push_back("IDs=" + ids);
    m_lines.insert(m_lines.end(), extraKeys.begin(), extraKeys.end());
}

int TinySkin::Load()
{
    std::string text;
    for (const std::string& l : m_lines) text += "\r\n" + l;  // the mark's line stays empty
    text += "\r\n";
    std::string bytes = "\xFF\xFE";
    // Each UTF-16 unit goes out low byte first to match the FF FE mark: 'A' (0x0041) becomes 41
    // 00. A surrogate pair is simply two units.
    for (char16_t c : plat::Utf8ToUtf16(text)) {
        bytes += static_cast<char>(c & 0xFF);
        bytes += static_cast<char>(c >> 8);
    }
    plat::WriteFileAtomic(m_folder + "/main.skin", bytes);
    std::string header;
    for (const auto& [name, value] : m_defines) header += "#define " + name + " " + std::to_string(value) + "\r\n";
    plat::WriteFileAtomic(m_folder + "/Resource.h", header);
    for (const auto& [name, image] : m_images) {
        QByteArray data;
        QBuffer buffer(&data);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "BMP");
        plat::WriteFileAtomic(m_folder + "/" + name,
                              std::string(data.constData(), static_cast<std::size_t>(data.size())));
    }
    // Raw files come last, so one with the name of a picture, main.skin or Resource.h replaces it
    // before the load.
    for (const auto& [name, raw] : m_raw) plat::WriteFileAtomic(m_folder + "/" + name, raw);
    return SkinKit::LoadSkinFile(plat::Utf8ToUtf16(m_folder + "/main.skin"));
}

QImage CoordinateImage(int width, int height, int blue)
{
    QImage image(width, height, QImage::Format_RGB32);
    // Coordinates wrap at 256: x = 300 is stored as red 44, so positions are unique only within
    // 256 x 256.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) image.setPixel(x, y, qRgb(x & 0xFF, y & 0xFF, blue));
    return image;
}

QImage FilledImage(int width, int height, QRgb colour)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

QImage BitmapImage(HBITMAP bitmap)
{
    if (!bitmap) return {};
    return bitmap->Image().convertToFormat(QImage::Format_RGB32);
}

QImage WindowPicture(HWND hwnd) { return plat::ui::GrabClient(hwnd).convertToFormat(QImage::Format_RGB32); }

// ---- input --------------------------------------------------------------------------------------

RECT WindowRectOf(HWND hwnd)
{
    RECT r{};
    GetWindowRect(hwnd, &r);
    return r;
}

// Gives the child's whole window rectangle in the parent's client coordinates. With the parent's
// client origin at screen (100, 200), a child at (110, 220)-(150, 240) yields (10, 20)-(50, 40).
RECT ClientRectIn(HWND parent, HWND child)
{
    RECT r = WindowRectOf(child);
    POINT a{r.left, r.top};
    POINT b{r.right, r.bottom};
    ScreenToClient(parent, &a);
    ScreenToClient(parent, &b);
    return RECT{a.x, a.y, b.x, b.y};
}

POINT ScreenOf(HWND hwnd, POINT client)
{
    ClientToScreen(hwnd, &client);
    return client;
}

namespace {
// Measured from the window rectangle's corner, not the client area's, so points on the frame can
// be hit too.
QPoint Local(HWND hwnd, POINT screen)
{
    const RECT r = WindowRectOf(hwnd);
    return QPoint(screen.x - r.left, screen.y - r.top);
}
}  // namespace

void LeftPress(HWND hwnd, POINT screen)
{
    QTest::mousePress(plat::ui::WidgetForWindow(hwnd), Qt::LeftButton, {}, Local(hwnd, screen));
}

void MouseMoveTo(HWND hwnd, POINT screen, bool leftDown)
{
    QWidget* widget = plat::ui::WidgetForWindow(hwnd);
    const QPoint local = Local(hwnd, screen);
    // Built by hand to carry the held button: a move has no button of its own, and a drag shows
    // only in the buttons state.
    QMouseEvent e(QEvent::MouseMove, QPointF(local), QPointF(widget->mapToGlobal(local)), Qt::NoButton,
                  leftDown ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &e);
}

void LeftRelease(HWND hwnd, POINT screen)
{
    QTest::mouseRelease(plat::ui::WidgetForWindow(hwnd), Qt::LeftButton, {}, Local(hwnd, screen));
}

void ClickAt(HWND hwnd, POINT client)
{
    // The screen point is fixed before the press, so the release lands on the same spot even if
    // the press moves the window.
    const POINT screen = ScreenOf(hwnd, client);
    LeftPress(hwnd, screen);
    LeftRelease(hwnd, screen);
}

// ---- leak checks --------------------------------------------------------------------------------

void LeakCheckedTest::SetUp()
{
    App();
    // Stock objects and the system colour brushes live for the process: made before counting.
    for (int i = 0; i <= DEFAULT_GUI_FONT; ++i) GetStockObject(i);
    for (int i = 0; i < 32; ++i) GetSysColorBrush(i);
    LoadCursorW(nullptr, IDC_ARROW);
    // Messages are pumped before widgets are flushed, so leftovers of an earlier test do not enter
    // the starting counts.
    plat::ui::PumpMessages();
    plat::ui::FlushDestroyedWidgets();
    for (int t = 0; t < static_cast<int>(plat::GdiObjectType::Count); ++t)
        m_gdi[t] = plat::GdiLiveObjects(static_cast<plat::GdiObjectType>(t));
    m_windows = plat::ui::LiveWindowCount();
    m_imageLists = plat::ui::LiveImageLists();
    m_icons = plat::ui::LiveIcons();
}

// Objects held as members of a derived fixture are still alive here and would count as left, so
// release them before this runs. An override must call this one.
void LeakCheckedTest::TearDown()
{
    plat::ui::PumpMessages();
    plat::ui::FlushDestroyedWidgets();
    EXPECT_EQ(plat::ui::LiveWindowCount(), m_windows) << "windows left";
    EXPECT_EQ(plat::ui::LiveImageLists(), m_imageLists) << "image lists left";
    EXPECT_EQ(plat::ui::LiveIcons(), m_icons) << "icons left";
    // Equality works both ways: a kind that ends below its starting count fails as well.
    for (int t = 0; t < static_cast<int>(plat::GdiObjectType::Count); ++t)
        EXPECT_EQ(plat::GdiLiveObjects(static_cast<plat::GdiObjectType>(t)), m_gdi[t]) << "GDI object kind " << t;
}

std::u16string GeneratedSkin() { return plat::ModuleFolderW() + u"/Skins/Orma/main.skin"; }
std::u16string GallerySkin() { return plat::ModuleFolderW() + u"/skin-gallery/Skins/Orma/main.skin"; }

}  // namespace skinwin
