/*
 * Registers a class whose messages go straight to DefWindowProcW; AfxRegisterClass also succeeds
 * for a name it already registered.
 */
#include "room/effect_window_class.h"

BOOL RegisterEffectWindowClass(const char16_t* className)
{
    WNDCLASSW wc{};
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = DefWindowProcW;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    wc.lpszClassName = className;
    return AfxRegisterClass(&wc);
}
