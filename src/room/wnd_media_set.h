// The room window's pane for sound and camera (skin window 1051, control 20009): the speakers'
// and the microphone's volume, the own microphone's mute, the playback of the others, a menu of
// microphone inputs and a menu of video sources. It drives the sound hardware through the mixer
// and tells the frame what changed (WM_MEDIASET_VIDEO_DEVICE, WM_MEDIASET_PLAYBACK,
// WM_MEDIASET_MIC_CHANGED); the frame drives the media engine.
//
// Which thread calls: the UI thread.
#pragma once

#include "platform/media/mixer.h"
#include "skinui/menu_ex.h"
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

    // The text of the microphone menu's mute item.
    static constexpr char16_t kMuteItemText[] = u"(静音)";
    // The microphone menu's one line on a machine without any sound device. Choosing it does
    // nothing (it is no line of a mixer); it is not grayed, so that it reads as plainly as the
    // lines of a menu with devices.
    static constexpr char16_t kNoDeviceItemText[] = u"(没有声音设备)";

    CMenuEx& MicrophoneMenu() { return m_micMenu; }
    CMenuEx& VideoMenu() { return m_videoMenu; }

protected:
    int OnCreate(CREATESTRUCTW* cs);
    void OnDestroy();
    LRESULT OnHScroll(WPARAM wParam, LPARAM lParam);
    void OnPlaybackBox();
    void OnMicrophoneMuteBox();
    void OnMicrophoneMenuButton();
    void OnVideoMenuButton();
    void OnMicrophoneItem(UINT id);
    void OnVideoItem(UINT id);
    DECLARE_MESSAGE_MAP()

private:
    static constexpr int kMaxMixers = 16;
    // Only the first five mixers are driven through the stored controls.
    static constexpr int kControlMixers = 5;

    // A control the pane drives: where it is, its bounds and its value when read.
    struct ControlRecord {
        int mixer = -1;
        DWORD controlId = 0;
        LONG minimum = 0;
        LONG maximum = 0;
        LONG value = -1;
    };
    struct MicItem {
        UINT id;
        std::u16string text;
    };

    // Opens the mixers; answers how many devices there are (opened or not).
    UINT OpenMixers();
    void UnmuteSpeakersMicrophone();
    void BuildMicrophoneMenu();
    void FindVolume(DWORD destinationType, DWORD sourceType, ControlRecord& record, UINT slider);
    void BuildVideoMenu();
    // Makes `line` the recording input on every mixer; true when one of them took it.
    bool SelectLine(const std::u16string& line);
    bool SelectLineOn(HMIXER mixer, const std::u16string& line);
    void ChooseLine(UINT id);
    void ToggleMute();
    void UncheckMicrophoneItems();
    void CheckMicrophoneItem(UINT id, bool checked);
    bool SetControl(const ControlRecord& record, LONG value);
    void SetMuteBox(bool checked);
    void TellFrame(UINT message, WPARAM wParam, LPARAM lParam);

    IFrameHost* m_frame;
    const std::vector<std::u16string>* m_videoDevices = nullptr;
    int m_mixerCount = 0;
    HMIXER m_mixers[kMaxMixers] = {};
    MIXERCAPSW m_mixerCaps[kMaxMixers] = {};
    ControlRecord m_micVolume;
    ControlRecord m_speakerVolume;
    ControlRecord m_speakerMicMute;
    CMenuEx m_micMenu;
    CMenuEx m_videoMenu;
    bool m_videoMenuBuilt = false;
    std::vector<MicItem> m_micItems;  // in menu order, "(静音)" last
    UINT m_muteItem = 0;              // 0: none
    UINT m_currentMicItem = 0;        // 0: none
    UINT m_videoItemCount = 0;        // device items handed out
};
