// The room window's pane for sound and camera (skin window 1051, control 20009): the speakers'
// and the microphone's volume, the own microphone's mute, the playback of the others, a menu of
// microphone inputs and a menu of video sources. It drives the sound hardware through the mixer
// and tells the frame what changed (WM_MEDIASET_VIDEO_DEVICE, WM_MEDIASET_PLAYBACK,
// WM_MEDIASET_MIC_CHANGED); the frame drives the media engine.
//
// Which thread calls: the UI thread.
#pragma once

#include "skinui/skinkit/skin_base_wnd.h"

#include <string>
#include <vector>

class IFrameHost;

class CWndMediaSet : public SkinKit::CSkinBaseWnd {
public:
    static constexpr UINT kSpeakerSlider = 1052;
    static constexpr UINT kMicrophoneSlider = 1053;
    static constexpr UINT kPlaybackBox = 1054;
    static constexpr UINT kMicrophoneMuteBox = 1055;
    static constexpr UINT kMicrophoneMenuButton = 1056;
    static constexpr UINT kVideoMenuButton = 1057;
    // Command ids of the two menus (21 each at most).
    static constexpr UINT kFirstMicrophoneItem = 0x9000;
    static constexpr UINT kLastMicrophoneItem = 0x9014;
    static constexpr UINT kLocalVideoItem = 0x9100;
    static constexpr UINT kFirstVideoDeviceItem = 0x9102;
    static constexpr UINT kLastVideoItem = 0x9114;

    // `frame`: where the changes are sent (its window); none: nothing is sent.
    explicit CWndMediaSet(IFrameHost* frame);
    ~CWndMediaSet() override;

    void SetSkinWindowID() override { m_skinWindowId = 1051; }
    // A visible child of `parent` with the control id `id`.
    BOOL Create(CWnd* parent, UINT id);
    // The camera names the frame read when it set the room up (the video menu's devices); the
    // list stays the frame's.
    void SetVideoDevices(const std::vector<std::u16string>* devices) { m_videoDevices = devices; }

private:
    IFrameHost* m_frame;
    const std::vector<std::u16string>* m_videoDevices = nullptr;
};
