// The small skinned controls of the lists demo (skinviewer --demo lists), one under the other in
// a column of the demo: a self-drawn slider with its mark and thumb, the trackbar with the skinned
// channel, a spin on an edit, a progress bar at 50 % that says so, a hot key holding
// Ctrl + Alt + A and an IP address field holding 127.0.0.1. The thumbs and the progress bar's
// fill are the loaded skin's files; channels, fields and arrows are drawn here at each control's
// size, so the demo shows without a skin too (the self-drawn slider then has its plain thumb).
//
// Which thread calls: the UI thread.
#pragma once

#include "platform/ui/cwnd.h"
#include "skinui/skinkit/skin_edit.h"
#include "skinui/skinkit/skin_hot_key_ctrl.h"
#include "skinui/skinkit/skin_ip_address_ctrl.h"
#include "skinui/skinkit/skin_progress_ctrl.h"
#include "skinui/skinkit/skin_slider_ctrl.h"
#include "skinui/skinkit/skin_slider_ctrl_ex.h"
#include "skinui/skinkit/skin_spin_button_ctrl.h"

class CSmallControlsDemo {
public:
    // Ids of the controls.
    static constexpr UINT kSliderExId = 4300;
    static constexpr UINT kSliderId = 4301;
    static constexpr UINT kEditId = 4302;
    static constexpr UINT kSpinId = 4303;
    static constexpr UINT kProgressId = 4304;
    static constexpr UINT kHotKeyId = 4305;
    static constexpr UINT kAddressId = 4306;
    // The least room the column needs.
    static constexpr int kLeastWidth = 160;
    static constexpr int kLeastHeight = 220;

    CSmallControlsDemo();
    ~CSmallControlsDemo();
    CSmallControlsDemo(const CSmallControlsDemo&) = delete;
    CSmallControlsDemo& operator=(const CSmallControlsDemo&) = delete;

    // Makes the controls as children of `parent` inside `area` (parent client coordinates), at
    // most 240 wide. The parent reflects its children's notifications, as the program's panes do;
    // `background` is the colour the sliders' pictures show around their channels (the parent's
    // face, so they blend in). FALSE when a control cannot be made or the area is smaller than the
    // least room.
    BOOL Build(CWnd* parent, const CRect& area, COLORREF background);

    SkinKit::CSliderCtrlEx& SliderEx() { return m_sliderEx; }
    SkinKit::CSkinSliderCtrl& Slider() { return m_slider; }
    SkinKit::CSkinEdit& Edit() { return m_edit; }
    SkinKit::CSkinSpinButtonCtrl& Spin() { return m_spin; }
    SkinKit::CSkinProgressCtrl& Progress() { return m_progress; }
    SkinKit::CSkinHotKeyCtrl& HotKey() { return m_hotKey; }
    SkinKit::CSkinIPAddressCtrl& Address() { return m_address; }

private:
    SkinKit::CSliderCtrlEx m_sliderEx;
    SkinKit::CSkinSliderCtrl m_slider;
    SkinKit::CSkinEdit m_edit;
    SkinKit::CSkinSpinButtonCtrl m_spin;
    SkinKit::CSkinProgressCtrl m_progress;
    SkinKit::CSkinHotKeyCtrl m_hotKey;
    SkinKit::CSkinIPAddressCtrl m_address;
    HFONT m_font = nullptr;  // the fields' and the progress text's
};
