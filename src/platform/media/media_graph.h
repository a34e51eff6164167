// Playing a sound file the way a filter graph does: render a file once, set the position, run,
// and learn of the end of the stream through an event queue that the UI thread reads without
// waiting. The graph can name a window and message that it posts whenever an event is queued, so
// the window's message handling polls the queue exactly when there is something to take.
//
// The default graph plays PCM WAV files through wave-out (wave.h), on the process's audio backend
// (ALSA, or the file backend that tests install). Tests of the windows above can install a graph
// factory of their own.
#pragma once

#include "platform/base/wintypes.h"

#include <functional>
#include <memory>
#include <string>

// Result codes of the graph calls, as the filter graph's.
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_ABORT = static_cast<HRESULT>(0x80004004u);
constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);
constexpr HRESULT VFW_E_NOT_FOUND = static_cast<HRESULT>(0x80040216u);
constexpr HRESULT VFW_E_UNSUPPORTED_STREAM = static_cast<HRESULT>(0x80040265u);
constexpr bool FAILED(HRESULT hr) { return hr < 0; }
constexpr bool SUCCEEDED(HRESULT hr) { return hr >= 0; }

// The stream has played to its end.
constexpr long EC_COMPLETE = 0x01;
// Something failed while playing (the device went away).
constexpr long EC_ERRORABORT = 0x03;

namespace plat {

// Which thread calls: the thread that made the graph (the UI thread), except that the notify
// window's message is posted from the graph's own playing thread.
class IMediaGraph {
public:
    virtual ~IMediaGraph() = default;
    // Builds the playing chain for the file (a program path, resolved as every path of the
    // program). VFW_E_NOT_FOUND when it cannot be read, VFW_E_UNSUPPORTED_STREAM when it is no
    // playable PCM WAV. Replaces what an earlier call built (playback stops).
    virtual HRESULT RenderFile(const std::u16string& path) = 0;
    // Plays from the current position; running already: nothing changes.
    virtual HRESULT Run() = 0;
    // Stops playing; the position stays where it was set.
    virtual HRESULT Stop() = 0;
    // Seconds from the start; while running, playback goes on from there.
    virtual HRESULT put_CurrentPosition(double seconds) = 0;
    virtual HRESULT get_Duration(double* seconds) = 0;
    // Takes the oldest queued event without waiting: S_OK with its code and parameters, E_ABORT
    // when none is queued.
    virtual HRESULT GetEvent(long* code, LONG_PTR* param1, LONG_PTR* param2) = 0;
    virtual HRESULT FreeEventParams(long code, LONG_PTR param1, LONG_PTR param2) = 0;
    // Posts `message` (wParam 0, lParam `instance`) to `hwnd` whenever an event is queued; a null
    // window stops the posts.
    virtual HRESULT SetNotifyWindow(HWND hwnd, UINT message, LONG_PTR instance) = 0;
};

using MediaGraphFactory = std::function<std::unique_ptr<IMediaGraph>()>;

// A new graph from the installed factory, else the wave-out graph. Null when none can be made.
std::unique_ptr<IMediaGraph> CreateMediaGraph();
// Installs a factory for graphs made from now on (an empty one restores the default).
void SetMediaGraphFactory(MediaGraphFactory factory);
// The wave-out graph, whatever factory is installed.
std::unique_ptr<IMediaGraph> CreateWaveOutGraph();

}  // namespace plat
