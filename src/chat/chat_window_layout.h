// Where the chat window puts its parts: the public pane, the first split bar, the private pane,
// the second split bar and the input bar, stacked from the top, each as wide as the window. Pure
// functions of the client size and the two bar positions, so the table of sizes is tested
// without windows.
//
// Which thread calls: any.
#pragma once

#include "platform/base/wintypes.h"

namespace chatlayout {

// Every bar is this many pixels high.
constexpr int kBarWidth = 4;

// Where the two bars stand: the top edge of each, in client coordinates.
struct BarPositions {
    int first = 0;
    int second = 0;
};

struct Placement {
    RECT publicPane;
    RECT firstBar;
    RECT privatePane;
    RECT secondBar;
    RECT inputBar;
};

// The bars of a window of client height `height`, shared by proportion: of A = height - 8 (never
// below 0) the public pane takes the whole part of 0.54 A, the private pane of 0.305 A and the
// input bar the rest; the first bar ends the public pane, the second follows the private pane.
BarPositions Proportions(int height);

// The rectangles for those bars: the public pane from the top to the first bar, the private pane
// from 4 pixels below the first bar to the second, the input bar from 4 pixels below the second
// to 1 pixel above the bottom. No rectangle is ever higher than the window leaves room for, nor
// of negative height.
Placement Place(int width, int height, BarPositions bars);

// The range a bar may be dragged in (its top edge): the first from 10 to height - 105, the second
// from 25 to height - 98 (a range never ends below its start).
void FirstBarRange(int height, int& minimum, int& maximum);
void SecondBarRange(int height, int& minimum, int& maximum);

// A bar was dropped at `y` in a window of client height `height`: `y` is first held in the bar's
// range; then the first bar takes it while it stays at or above the second bar, or goes to two
// bar widths above the second; the second takes it unless that is above the first bar, when it
// goes to two bar widths below the first. `whichBar` 1 or 2; other values change nothing.
BarPositions Drop(BarPositions bars, int height, int whichBar, int y);

// The rectangle of a pane's view: one pixel inside the pane, empty when the pane is smaller than
// 3 pixels either way.
RECT ViewInPane(int paneWidth, int paneHeight);

}  // namespace chatlayout
