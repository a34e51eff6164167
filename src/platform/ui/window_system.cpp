// What the layer reads from and writes to the X server itself, where Qt has no call for it: whether
// a window manager manages the screen, the states that keep a window out of the task bar, and no
// request for attention on behalf of a window that never takes the activation. Without an X server
// (offscreen) there is no window manager and nothing to write.
#include "platform/ui/window_internal.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QGuiApplication>
#include <QWidget>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

xcb_connection_t* Connection()
{
    auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

xcb_atom_t AtomNamed(xcb_connection_t* c, const char* name)
{
    xcb_intern_atom_reply_t* r =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = r ? r->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
    free(r);
    return atom;
}

std::vector<uint32_t> Values(xcb_connection_t* c, xcb_window_t w, xcb_atom_t property, xcb_atom_t type)
{
    std::vector<uint32_t> out;
    xcb_get_property_reply_t* r = xcb_get_property_reply(c, xcb_get_property(c, 0, w, property, type, 0, 1024), nullptr);
    if (r && r->format == 32 && r->type == type) {
        const auto* v = static_cast<const uint32_t*>(xcb_get_property_value(r));
        out.assign(v, v + xcb_get_property_value_length(r) / 4);
    }
    free(r);
    return out;
}

// Asks the window manager to add (1) or remove (0) up to two states of a mapped window.
void AskStates(xcb_connection_t* c, xcb_window_t w, uint32_t how, xcb_atom_t first, xcb_atom_t second)
{
    xcb_client_message_event_t e{};
    e.response_type = XCB_CLIENT_MESSAGE;
    e.format = 32;
    e.window = w;
    static const xcb_atom_t state = AtomNamed(c, "_NET_WM_STATE");
    e.type = state;
    e.data.data32[0] = how;
    e.data.data32[1] = first;
    e.data.data32[2] = second;
    e.data.data32[3] = 1;  // from an application
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    xcb_send_event(c, 0, screen->root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&e));
    xcb_flush(c);
}

// A window manager may ask for attention for a window it mapped without giving it the focus:
// icewm marks such a window, and then shows it in its task bar, flashing. A window that never
// takes the activation asks for nothing, and the mark is taken back.
class AttentionFilter : public QAbstractNativeEventFilter {
public:
    explicit AttentionFilter(xcb_connection_t* c)
        : state_(AtomNamed(c, "_NET_WM_STATE")), attention_(AtomNamed(c, "_NET_WM_STATE_DEMANDS_ATTENTION"))
    {
    }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override
    {
        if (type != "xcb_generic_event_t") return false;
        const auto* e = static_cast<const xcb_generic_event_t*>(message);
        if ((e->response_type & 0x7F) != XCB_PROPERTY_NOTIFY) return false;
        const auto* p = reinterpret_cast<const xcb_property_notify_event_t*>(e);
        if (p->atom != state_ || p->state != XCB_PROPERTY_NEW_VALUE) return false;
        const plat::ui::detail::Window* w =
            plat::ui::detail::Find(plat::ui::detail::HandleOfWidget(QWidget::find(p->window)));
        if (!w || w->IsChild() || !(w->exStyle & (WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW))) return false;
        xcb_connection_t* c = Connection();
        const std::vector<uint32_t> atoms = Values(c, p->window, state_, XCB_ATOM_ATOM);
        if (std::find(atoms.begin(), atoms.end(), attention_) == atoms.end()) return false;
        AskStates(c, p->window, 0, attention_, XCB_ATOM_NONE);
        return false;
    }

private:
    xcb_atom_t state_;
    xcb_atom_t attention_;
};

}  // namespace

namespace plat::ui::detail {

bool WindowManagerRunning()
{
    xcb_connection_t* c = Connection();
    if (!c) return false;
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    if (!screen) return false;
    // The manager names a window of its own on the root, and that window names itself.
    static const xcb_atom_t check = AtomNamed(c, "_NET_SUPPORTING_WM_CHECK");
    const std::vector<uint32_t> named = Values(c, screen->root, check, XCB_ATOM_WINDOW);
    if (named.empty()) return false;
    const std::vector<uint32_t> itself = Values(c, named.front(), check, XCB_ATOM_WINDOW);
    return !itself.empty() && itself.front() == named.front();
}

void KeepOutOfTaskBar(QWidget* widget)
{
    xcb_connection_t* c = Connection();
    if (!c || !widget || !widget->internalWinId()) return;
    static AttentionFilter* attention = nullptr;
    if (!attention) {
        attention = new AttentionFilter(c);
        qApp->installNativeEventFilter(attention);
    }
    const auto w = static_cast<xcb_window_t>(widget->internalWinId());
    // One connection for the program's life: the atoms are asked for once.
    static const xcb_atom_t state = AtomNamed(c, "_NET_WM_STATE");
    static const xcb_atom_t skipTaskBar = AtomNamed(c, "_NET_WM_STATE_SKIP_TASKBAR");
    static const xcb_atom_t skipPager = AtomNamed(c, "_NET_WM_STATE_SKIP_PAGER");
    // A window manager reads the states when it takes the window in, from what stands on the
    // window before its map (Qt adds its own to them then), and removes them when it lets the
    // window go (hidden): they are written before every map.
    std::vector<uint32_t> atoms = Values(c, w, state, XCB_ATOM_ATOM);
    for (const xcb_atom_t a : {skipTaskBar, skipPager}) {
        if (std::find(atoms.begin(), atoms.end(), a) == atoms.end()) atoms.push_back(a);
    }
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, state, XCB_ATOM_ATOM, 32, static_cast<uint32_t>(atoms.size()),
                        atoms.data());
    xcb_flush(c);
}

}  // namespace plat::ui::detail
