// Real input for window tests under Xvfb: the X server's XTest extension moves the pointer and
// presses buttons and keys at screen coordinates, as a user's hands would, and the server delivers
// the events to whatever window is there (so the test goes through the X server, Qt's xcb
// platform and the window layer, with nothing handed to a widget directly).
//
// Which thread calls: the test's (UI) thread. Each call only asks the server; the test then runs
// the event loop until the program shows the effect (plat::ui::PumpUntil).
#pragma once

#include <string>

namespace xtest {

class XTestInput {
public:
    // Opens the display of $DISPLAY.
    XTestInput();
    ~XTestInput();
    XTestInput(const XTestInput&) = delete;
    XTestInput& operator=(const XTestInput&) = delete;

    // A display with the XTest extension.
    bool Available() const;

    void MoveTo(int x, int y);
    void Press(int button = 1);
    void Release(int button = 1);
    void Click(int x, int y, int button = 1);
    // Press at the start, move there in `steps` steps, release at the end.
    void Drag(int fromX, int fromY, int toX, int toY, int steps = 8);
    // A key by its X keysym name ("Return", "Tab", "Down", "F4", "a"), with the modifiers held
    // around it. False when the keyboard map has no such key.
    bool Key(const char* keysymName, bool shift = false, bool ctrl = false, bool alt = false);
    // Types printable ASCII text as the keys of the server's keyboard map (Shift where needed).
    // False when a character has no key.
    bool Type(const std::string& text);
    // Waits until the server has carried out everything asked so far.
    void Sync();

private:
    bool KeyCode(unsigned long keysym, bool shift, bool ctrl, bool alt);
    void* display_ = nullptr;  // Display*, kept out of this header
    bool xtest_ = false;
};

}  // namespace xtest
