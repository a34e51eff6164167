#include "platform/media/wave_in_window.h"

#include "platform/msg/msg.h"

namespace plat {
namespace {

void ToWindow(HWAVEIN h, UINT msg, DWORD_PTR instance, DWORD_PTR param1, DWORD_PTR)
{
    // The device's thread must never block on the window's thread: post, never send. A
    // notification for a window that is gone is dropped with it.
    PostMessageW(reinterpret_cast<HWND>(instance), msg, reinterpret_cast<WPARAM>(h), static_cast<LPARAM>(param1));
}

}  // namespace

MMRESULT WaveInOpenToWindow(HWAVEIN* phwi, UINT deviceId, const WAVEFORMATEX* format, HWND window)
{
    if (!IsWindow(window)) return MMSYSERR_INVALPARAM;
    return waveInOpen(phwi, deviceId, format, reinterpret_cast<DWORD_PTR>(&ToWindow),
                      reinterpret_cast<DWORD_PTR>(window), CALLBACK_FUNCTION);
}

}  // namespace plat
