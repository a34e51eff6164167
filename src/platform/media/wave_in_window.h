// Wave-in with its notifications delivered to a window, as CALLBACK_WINDOW does: MM_WIM_OPEN,
// MM_WIM_DATA and MM_WIM_CLOSE arrive as posted messages (wParam the device handle, lParam the
// WAVEHDR for MM_WIM_DATA), so the window handles them on its own thread, in order.
//
// Which thread calls: any; the notifications run on the window's thread.
#pragma once

#include "platform/media/wave.h"

namespace plat {

MMRESULT WaveInOpenToWindow(HWAVEIN* phwi, UINT deviceId, const WAVEFORMATEX* format, HWND window);

}  // namespace plat
