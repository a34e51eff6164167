// Real X input through the XTest extension (see xtest_input.h).
#include "xtest_input.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace xtest {

namespace {
Display* D(void* p) { return static_cast<Display*>(p); }
}  // namespace

XTestInput::XTestInput()
{
    display_ = XOpenDisplay(nullptr);
    if (!display_) return;
    int event = 0, error = 0, major = 0, minor = 0;
    xtest_ = XTestQueryExtension(D(display_), &event, &error, &major, &minor) != 0;
}

XTestInput::~XTestInput()
{
    if (display_) XCloseDisplay(D(display_));
}

bool XTestInput::Available() const { return display_ && xtest_; }

void XTestInput::MoveTo(int x, int y)
{
    if (!Available()) return;
    // Screen -1 means the one the pointer is on now, and CurrentTime adds no delay. XFlush then
    // sends the request without waiting for the server.
    XTestFakeMotionEvent(D(display_), -1, x, y, CurrentTime);
    XFlush(D(display_));
}

void XTestInput::Press(int button)
{
    if (!Available()) return;
    XTestFakeButtonEvent(D(display_), static_cast<unsigned>(button), True, CurrentTime);
    XFlush(D(display_));
}

void XTestInput::Release(int button)
{
    if (!Available()) return;
    XTestFakeButtonEvent(D(display_), static_cast<unsigned>(button), False, CurrentTime);
    XFlush(D(display_));
}

void XTestInput::Click(int x, int y, int button)
{
    MoveTo(x, y);
    Sync();
    Press(button);
    Release(button);
    Sync();
}

void XTestInput::Drag(int fromX, int fromY, int toX, int toY, int steps)
{
    MoveTo(fromX, fromY);
    Sync();
    Press(1);
    for (int i = 1; i <= steps; ++i) {
        // Multiplying before dividing makes the last step land exactly on the target: from 100 to
        // 150 in 8 steps, the first gives 106 and the eighth 150. With steps of 0 or less there is
        // no movement between press and release.
        MoveTo(fromX + (toX - fromX) * i / steps, fromY + (toY - fromY) * i / steps);
    }
    Release(1);
    Sync();
}

bool XTestInput::KeyCode(unsigned long keysym, bool shift, bool ctrl, bool alt)
{
    if (!Available()) return false;
    Display* d = D(display_);
    // A keycode names a key, not a symbol, so "a" and "A" usually give the same code and the
    // caller chooses between them with shift. Zero means no key carries the symbol.
    const ::KeyCode code = XKeysymToKeycode(d, keysym);
    if (code == 0) return false;
    auto hold = [&](KeySym mod, bool down) {
        if (const ::KeyCode m = XKeysymToKeycode(d, mod)) XTestFakeKeyEvent(d, m, down ? True : False, CurrentTime);
    };
    if (shift) hold(XK_Shift_L, true);
    if (ctrl) hold(XK_Control_L, true);
    if (alt) hold(XK_Alt_L, true);
    XTestFakeKeyEvent(d, code, True, CurrentTime);
    XTestFakeKeyEvent(d, code, False, CurrentTime);
    // Modifiers come up in the reverse of the order they went down, after the key itself, so none
    // stays held for later input.
    if (alt) hold(XK_Alt_L, false);
    if (ctrl) hold(XK_Control_L, false);
    if (shift) hold(XK_Shift_L, false);
    XFlush(d);
    return true;
}

bool XTestInput::Key(const char* keysymName, bool shift, bool ctrl, bool alt)
{
    const KeySym sym = XStringToKeysym(keysymName);
    return sym != NoSymbol && KeyCode(sym, shift, ctrl, alt);
}

bool XTestInput::Type(const std::string& text)
{
    if (!Available()) return false;
    for (unsigned char c : text) {
        // Printable ASCII keysyms are the characters' own codes.
        if (c < 0x20 || c > 0x7E) return false;
        const KeySym sym = c;
        const ::KeyCode code = XKeysymToKeycode(D(display_), sym);
        // Characters before the failing one have already been sent by then.
        if (code == 0) return false;
        // Level 0 is what the key gives without Shift. For "A" it is "a", which differs, so Shift
        // is held; for "a" it matches.
        const bool shift = XkbKeycodeToKeysym(D(display_), code, 0, 0) != sym;
        if (!KeyCode(sym, shift, false, false)) return false;
    }
    Sync();
    return true;
}

void XTestInput::Sync()
{
    // Unlike XFlush, this waits for the server to process the requests, and False keeps any queued
    // events.
    if (display_) XSync(D(display_), False);
}

}  // namespace xtest
