/*
 * Turns a client size and the top edges of two bars into the rectangles of five stacked parts.
 * Proportions gives bar positions by share of the height, Drop gives them after a drag, and Place
 * makes rectangles of either through Band, which holds each one inside the height. No state is
 * kept, so the caller stores the positions and passes them back in.
 */
#include "chat/chat_window_layout.h"

#include <algorithm>

namespace chatlayout {

namespace {
RECT Band(int width, int top, int bottom, int height)
{
    // Held inside the window and never upside down.
    top = std::clamp(top, 0, std::max(0, height));
    bottom = std::clamp(bottom, top, std::max(top, height));
    return RECT{0, top, width, bottom};
}
}  // namespace

BarPositions Proportions(int height)
{
    const int a = std::max(0, height - 2 * kBarWidth);
    BarPositions bars;
    // For height 500, a is 492: the first bar lands at 265 (265.68 cut down) and the second at 265
    // + 4 + 150 = 419.
    bars.first = static_cast<int>(0.54 * a);
    bars.second = bars.first + kBarWidth + static_cast<int>(0.305 * a);
    return bars;
}

Placement Place(int width, int height, BarPositions bars)
{
    width = std::max(0, width);
    Placement p;
    p.publicPane = Band(width, 0, bars.first, height);
    p.firstBar = Band(width, bars.first, bars.first + kBarWidth, height);
    p.privatePane = Band(width, bars.first + kBarWidth, bars.second, height);
    p.secondBar = Band(width, bars.second, bars.second + kBarWidth, height);
    p.inputBar = Band(width, bars.second + kBarWidth, height - 1, height);
    return p;
}

void FirstBarRange(int height, int& minimum, int& maximum)
{
    minimum = 10;
    maximum = std::max(minimum, height - 105);
}

void SecondBarRange(int height, int& minimum, int& maximum)
{
    minimum = 25;
    maximum = std::max(minimum, height - 98);
}

BarPositions Drop(BarPositions bars, int height, int whichBar, int y)
{
    int minimum = 0, maximum = 0;
    if (whichBar == 1) {
        FirstBarRange(height, minimum, maximum);
        y = std::clamp(y, minimum, maximum);
        // With height 500 and the second bar at 300, a drop at 350 gives 300 - 8 = 292, so the
        // bars never swap.
        bars.first = y <= bars.second ? y : bars.second - 2 * kBarWidth;
    } else if (whichBar == 2) {
        SecondBarRange(height, minimum, maximum);
        y = std::clamp(y, minimum, maximum);
        bars.second = y < bars.first ? bars.first + 2 * kBarWidth : y;
    }
    return bars;
}

RECT ViewInPane(int paneWidth, int paneHeight)
{
    if (paneWidth < 3 || paneHeight < 3) return RECT{0, 0, 0, 0};
    return RECT{1, 1, paneWidth - 1, paneHeight - 1};
}

}  // namespace chatlayout
