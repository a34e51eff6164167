// The inspection channel: a Unix socket on which a local tool (the end-to-end journeys, a member's
// own script) asks the running program what it shows. It reads and never changes anything (the
// latency probe's posts reach a window as messages it does nothing with).
//
// One request a line, one answer a line, each answer one JSON object (platform/base/inspect_request.h
// has the requests):
//   tree               {"ok":true,"windows":[{"hwnd":N,"parent":N,"class":"...","skin":N,"id":N,
//                        "text":"...","visible":B,"enabled":B,"rect":[l,t,r,b]}, ...]}
//                      every window of the layer, top-level windows (parent 0) and their children;
//                      skin: the skinned window's skin window id or 0; id: the control id; rect:
//                      the window rectangle on the screen
//   link <w> <href>    {"ok":true,"rect":[l,t,r,b]} the screen rectangle of the first element of
//                      the page of browser <w> (or of the first browser inside window <w>) whose
//                      href attribute is exactly <href>
//   chat <w>           {"ok":true,"text":"..."} the body text of chat view <w> (or of the first
//                      chat view inside <w>)
//   rows <w>           {"ok":true,"rows":[{"texts":["...",...],"rect":[l,t,r,b]},...]} the rows of
//                      list view <w> (or of the first list view inside <w>): its item's text and
//                      its sub-items' under the header's columns (at most 511 characters each),
//                      and the row's rectangle on the screen, also when scrolled out of sight
//   shot <path>        {"ok":true} once the whole screen is written to <path> as PNG
//   latency <w>        {"ok":true,"period":N,"waits":[ms,...],"pending":[ms,...],"refused":N} only
//                      while ORMA_LATENCY_PROBE gives a period (platform/msg/latency_probe.h): the
//                      first request for <w> starts posting to it each period; every request
//                      answers the waits of the posts dispatched since the one before, the time
//                      the posts not dispatched yet have waited so far, and the posts refused
// A failure of any kind: {"ok":false,"error":"..."}. A request line longer than
// plat::inspect::kMaxRequestLine gets that answer and the connection ends.
//
// The channel is served by the UI thread's Qt event loop, so it answers in modal runs too, and
// has no thread or loop of its own.
//
// Which thread calls: the UI thread (after the QApplication exists).
#pragma once

#include <string>

namespace plat::ui::web {

// The switch: when ORMA_INSPECT names a socket path, listens there (for the program's lifetime)
// and returns true. A path the channel may not use (below) is refused with one line on stderr.
// Without the variable nothing listens. Once only: later calls return what the first gave.
bool StartInspectChannelFromEnvironment();

// A channel on a socket path. Listen refuses (false, *refusal set) when the path's folder is not
// the user's own, or is open to group or others, or the path is taken by anything but a socket;
// a socket left behind by an earlier run is replaced. The socket file has mode 0600. Destroying
// the channel ends its connections and removes the socket file.
class InspectChannel {
public:
    InspectChannel();
    ~InspectChannel();
    InspectChannel(const InspectChannel&) = delete;
    InspectChannel& operator=(const InspectChannel&) = delete;

    bool Listen(const std::string& path, std::string* refusal);
    bool IsListening() const;

private:
    struct State;
    State* m_state;
};

}  // namespace plat::ui::web
