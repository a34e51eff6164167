// The room window's effect sounds: a hidden tool child of the room window ("ToolTip") that owns a
// media graph and plays one sound file at a time. A file is rendered once and replayed from its
// start; the end of playback comes back as a graph event that the window takes when its
// notification passes the window's message pre-translation, without waiting.
//
// Which thread calls: the UI thread.
#pragma once

#include "platform/media/media_graph.h"
#include "platform/ui/cwnd.h"

#include <memory>
#include <string>

class CWndPlaySound : public CWnd {
public:
    static constexpr int kStateIdle = 1;
    static constexpr int kStatePlaying = 2;
    // Posted by the graph to this window when it queued an event.
    static constexpr UINT kGraphNotify = WM_USER + 0x3A0;

    CWndPlaySound();
    ~CWndPlaySound() override;

    // Plays `file` (a program path) from its start; TRUE when playback started.
    BOOL Play(CWnd* parent, const std::u16string& file);

    // 0 before the window exists, then 1 (idle) or 2 (playing).
    int GetState() const { return m_state; }
    const std::u16string& GetLastFile() const { return m_lastFile; }

    BOOL PreTranslateMessage(MSG* msg) override;

protected:
    int OnCreate(CREATESTRUCTW* cs);
    void OnClose();
    LRESULT OnGraphNotify(WPARAM, LPARAM);
    DECLARE_MESSAGE_MAP()

private:
    // Takes one queued graph event, if any, without waiting.
    void PollGraphEvent();
    void ReleaseGraph();

    int m_state = 0;
    std::unique_ptr<plat::IMediaGraph> m_graph;
    std::u16string m_lastFile;
};
