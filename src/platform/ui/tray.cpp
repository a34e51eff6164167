// Tray icons over QSystemTrayIcon. On X11 Qt embeds the icon into whichever tray host owns the
// tray selection, and embeds it again when a host appears later, so an icon added without a
// tray shows once there is one. Until the host has taken the icon's window in, Qt gives the
// window's own place as the icon's; the X server tells when it is in.
//
// Qt tells of a click on the icon when its button goes down. The window hears the button's down
// message then and its up message when the member lets the button go, as the tray of the system
// the program was written for sends them: a menu opened on the up message is up once the button
// is, so the release does not land in it.
#include "platform/ui/tray.h"

#include "platform/ui/cursor_internal.h"
#include "platform/ui/window_internal.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPixmap>
#include <QPointer>
#include <QSystemTrayIcon>
#include <QWidget>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <cstddef>
#include <cstdlib>
#include <map>
#include <optional>
#include <utility>

namespace {

struct TrayIcon {
    QPointer<QSystemTrayIcon> qt;  // a child of the application object, which may go first
    UINT callback = 0;             // 0: no callback message
    std::u16string tip;
};

using Key = std::pair<HWND, UINT>;
std::map<Key, TrayIcon>& Icons()
{
    static auto* icons = new std::map<Key, TrayIcon>;
    return *icons;
}
long g_calls = 0;

constexpr std::size_t kTipEnd = offsetof(NOTIFYICONDATAW, szTip) + sizeof(NOTIFYICONDATAW::szTip);

std::u16string TipOf(const NOTIFYICONDATAW& data)
{
    std::u16string tip;
    for (std::size_t i = 0; i < 127 && data.szTip[i]; ++i) tip.push_back(data.szTip[i]);
    return tip;
}

QIcon IconOf(HICON icon)
{
    if (!icon || icon->image.isNull()) return QIcon();
    return QIcon(QPixmap::fromImage(icon->image));
}

void Show(TrayIcon& icon)
{
    // Qt refuses to show an icon without a picture; one given later shows it.
    if (icon.qt && !icon.qt->icon().isNull()) icon.qt->show();
}

void Post(const Key& key, UINT mouseMessage)
{
    auto it = Icons().find(key);
    if (it == Icons().end() || !it->second.callback || !IsWindow(key.first)) return;
    PostMessageW(key.first, it->second.callback, key.second, static_cast<LPARAM>(mouseMessage));
}

// The up message of the icon whose button is down, waiting for the button's release.
struct PendingUp {
    Key key;
    Qt::MouseButton button;
    UINT message;
};
std::optional<PendingUp> g_pendingUp;

// Watches the program's mouse releases for the one that ends a click on an icon. While the button
// is down the icon's window has the pointer, so the release comes to the program.
class ReleaseWatch : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* target, QEvent* e) override
    {
        if (e->type() == QEvent::MouseButtonRelease && g_pendingUp &&
            static_cast<QMouseEvent*>(e)->button() == g_pendingUp->button) {
            const PendingUp up = *g_pendingUp;
            g_pendingUp.reset();
            Post(up.key, up.message);
        }
        return QObject::eventFilter(target, e);
    }
};

void WatchReleases()
{
    static QPointer<ReleaseWatch> watch;
    if (!watch && qApp) {
        watch = new ReleaseWatch(qApp);
        qApp->installEventFilter(watch);
    }
}

// A click on the icon (or one acted by a test) becomes the callback message pair: the down
// message now, the up message when the button goes up (at once when it is not down: a click
// acted without the button).
void Notify(const Key& key, QSystemTrayIcon::ActivationReason reason)
{
    auto it = Icons().find(key);
    if (it == Icons().end() || !it->second.callback) return;
    UINT first = 0;
    UINT second = 0;
    Qt::MouseButton button = Qt::NoButton;
    switch (reason) {
    case QSystemTrayIcon::Trigger: first = WM_LBUTTONDOWN, second = WM_LBUTTONUP, button = Qt::LeftButton; break;
    case QSystemTrayIcon::Context: first = WM_RBUTTONDOWN, second = WM_RBUTTONUP, button = Qt::RightButton; break;
    case QSystemTrayIcon::MiddleClick: first = WM_MBUTTONDOWN, second = WM_MBUTTONUP, button = Qt::MiddleButton; break;
    case QSystemTrayIcon::DoubleClick: first = WM_LBUTTONDBLCLK, second = WM_LBUTTONUP, button = Qt::LeftButton; break;
    default: return;
    }
    if (!IsWindow(key.first)) return;
    // A release that never came (the pointer taken away meanwhile) ends the earlier click now.
    if (g_pendingUp) {
        const PendingUp up = *g_pendingUp;
        g_pendingUp.reset();
        Post(up.key, up.message);
    }
    Post(key, first);
    if (QGuiApplication::mouseButtons() & button) {
        WatchReleases();
        g_pendingUp = PendingUp{key, button, second};
    } else {
        Post(key, second);
    }
}

// Where the pointer is, for GetCursorPos: the icon is no window of the layer, so its clicks
// do not move the layer's idea of the pointer.
void NotePointer(const QPoint& at) { plat::ui::detail::Input().cursor = POINT{at.x(), at.y()}; }

BOOL Add(const NOTIFYICONDATAW& data)
{
    const Key key{data.hWnd, data.uID};
    if (Icons().count(key)) return FALSE;
    TrayIcon icon;
    icon.qt = new QSystemTrayIcon(qApp);
    if (data.uFlags & NIF_MESSAGE) icon.callback = data.uCallbackMessage;
    if (data.uFlags & NIF_ICON) icon.qt->setIcon(IconOf(data.hIcon));
    if (data.uFlags & NIF_TIP) {
        icon.tip = TipOf(data);
        icon.qt->setToolTip(QString::fromUtf16(icon.tip.data(), static_cast<qsizetype>(icon.tip.size())));
    }
    QObject::connect(icon.qt.data(), &QSystemTrayIcon::activated, icon.qt.data(),
                     [key](QSystemTrayIcon::ActivationReason reason) {
                         NotePointer(QCursor::pos());
                         Notify(key, reason);
                     });
    Show(icon);
    Icons()[key] = std::move(icon);
    return TRUE;
}

BOOL Modify(const NOTIFYICONDATAW& data)
{
    auto it = Icons().find(Key{data.hWnd, data.uID});
    if (it == Icons().end()) return FALSE;
    TrayIcon& icon = it->second;
    if (data.uFlags & NIF_MESSAGE) icon.callback = data.uCallbackMessage;
    if (icon.qt && (data.uFlags & NIF_ICON)) icon.qt->setIcon(IconOf(data.hIcon));
    if (data.uFlags & NIF_TIP) {
        icon.tip = TipOf(data);
        if (icon.qt) icon.qt->setToolTip(QString::fromUtf16(icon.tip.data(), static_cast<qsizetype>(icon.tip.size())));
    }
    Show(icon);
    return TRUE;
}

BOOL Delete(const NOTIFYICONDATAW& data)
{
    auto it = Icons().find(Key{data.hWnd, data.uID});
    if (it == Icons().end()) return FALSE;
    if (QSystemTrayIcon* qt = it->second.qt) {
        qt->hide();
        delete qt;
    }
    Icons().erase(it);
    return TRUE;
}

// Whether an icon Qt places at `where` sits in a tray host now: one of Qt's tray icon windows
// has been taken into another window (its parent is no longer the root) and the server puts it
// there. Never without an X server.
bool InTrayHost(const QRect& where)
{
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* c = x11 ? x11->connection() : nullptr;
    if (!c) return false;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        const auto id = static_cast<xcb_window_t>(w->internalWinId());
        if (!id || w->objectName() != QLatin1String("QSystemTrayIconSys")) continue;
        xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, id), nullptr);
        if (!tree) continue;
        const xcb_window_t root = tree->root;
        const bool taken = tree->parent != root;
        free(tree);
        if (!taken) continue;
        xcb_translate_coordinates_reply_t* at =
            xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, id, root, 0, 0), nullptr);
        if (!at) continue;
        const QPoint onScreen(at->dst_x, at->dst_y);
        free(at);
        if (onScreen == where.topLeft()) return true;
    }
    return false;
}

}  // namespace

BOOL Shell_NotifyIconW(DWORD message, NOTIFYICONDATAW* data)
{
    ++g_calls;
    if (!data || data->cbSize < kTipEnd || !qApp) return FALSE;
    switch (message) {
    case NIM_ADD: return Add(*data);
    case NIM_MODIFY: return Modify(*data);
    case NIM_DELETE: return Delete(*data);
    default: return FALSE;
    }
}

namespace plat::ui {

bool TrayIconGeometry(HWND hwnd, UINT id, RECT* out)
{
    auto it = Icons().find(Key{hwnd, id});
    if (it == Icons().end() || !it->second.qt || !it->second.qt->isVisible()) return false;
    const QRect g = it->second.qt->geometry();
    if (g.isEmpty() || !InTrayHost(g)) return false;
    if (out) *out = RECT{g.left(), g.top(), g.left() + g.width(), g.top() + g.height()};
    return true;
}

bool InjectTrayClick(HWND hwnd, UINT id, TrayClick click)
{
    auto it = Icons().find(Key{hwnd, id});
    if (it == Icons().end() || !it->second.qt) return false;
    const QSystemTrayIcon::ActivationReason reason = click == TrayClick::Left     ? QSystemTrayIcon::Trigger
                                                     : click == TrayClick::Right  ? QSystemTrayIcon::Context
                                                     : click == TrayClick::Middle ? QSystemTrayIcon::MiddleClick
                                                                                  : QSystemTrayIcon::DoubleClick;
    // The same way a real click takes.
    emit it->second.qt->activated(reason);
    return true;
}

std::u16string TrayIconTip(HWND hwnd, UINT id)
{
    auto it = Icons().find(Key{hwnd, id});
    return it == Icons().end() ? std::u16string() : it->second.tip;
}

int TrayIconCount() { return static_cast<int>(Icons().size()); }

long ShellNotifyIconCalls() { return g_calls; }

}  // namespace plat::ui
