// The sound and camera pane.
#include "room/wnd_media_set.h"

#include "app/config_values.h"
#include "app/frame_host.h"
#include "app/frame_messages.h"
#include "app/skin_colors.h"
#include "platform/ui/framework_controls.h"
#include "platform/ui/menu.h"
#include "skinui/skin_wnd.h"
#include "skinui/skinkit/skin_slider_ctrl_ex.h"

#include <cstring>

namespace {

// Finds the recording and playback controls of the sound mixers and ties them to sliders, check
// boxes and two popup menus. Creation opens the mixers, fills the microphone menu and stores
// records of the volume controls; later slider moves write through those records, while a
// microphone choice searches the mixers again by line name. Whether the own microphone is in use
// is kept in g_clientSettings.ownAudioSending, which is written before the frame is told, since
// that message carries no state. The video menu touches no hardware here and only reports the
// choice.
HMIXEROBJ Obj(HMIXER mixer) { return reinterpret_cast<HMIXEROBJ>(mixer); }

// Callers fill in the fields that `flags` searches by; only the size is set here, because the
// mixer API refuses a structure that does not state it.
bool LineInfo(HMIXER mixer, MIXERLINEW& line, DWORD flags)
{
    line.cbStruct = sizeof(line);
    return mixerGetLineInfoW(Obj(mixer), &line, MIXER_OBJECTF_HMIXER | flags) == MMSYSERR_NOERROR;
}

bool DestinationOfType(HMIXER mixer, DWORD type, MIXERLINEW& line)
{
    std::memset(&line, 0, sizeof(line));
    line.dwComponentType = type;
    return LineInfo(mixer, line, MIXER_GETLINEINFOF_COMPONENTTYPE);
}

bool Source(HMIXER mixer, const MIXERLINEW& destination, DWORD index, MIXERLINEW& line)
{
    // Cleared each time so that nothing of a previous source stays behind; SourceOfType reuses one
    // structure for its whole search.
    std::memset(&line, 0, sizeof(line));
    line.dwDestination = destination.dwDestination;
    line.dwSource = index;
    return LineInfo(mixer, line, MIXER_GETLINEINFOF_SOURCE);
}

// The first control of `type` (or of the class `type` names) on the line.
bool ControlOfType(HMIXER mixer, DWORD lineId, DWORD type, MIXERCONTROLW& control)
{
    std::memset(&control, 0, sizeof(control));
    MIXERLINECONTROLSW query{};
    query.cbStruct = sizeof(query);
    query.dwLineID = lineId;
    query.dwControlType = type;
    query.cControls = 1;
    query.cbmxctrl = sizeof(control);
    query.pamxctrl = &control;
    return mixerGetLineControlsW(Obj(mixer), &query, MIXER_OBJECTF_HMIXER | MIXER_GETLINECONTROLSF_ONEBYTYPE) ==
           MMSYSERR_NOERROR;
}

// The source of component type `sourceType` under the first destination of `destinationType`.
bool SourceOfType(HMIXER mixer, DWORD destinationType, DWORD sourceType, MIXERLINEW& source)
{
    MIXERLINEW destination;
    if (!DestinationOfType(mixer, destinationType, destination)) return false;
    // `source` is overwritten on each try, so it means something only when the answer is true. A
    // source that cannot be queried is passed over and does not end the search.
    for (DWORD s = 0; s < destination.cConnections; ++s) {
        if (Source(mixer, destination, s, source) && source.dwComponentType == sourceType) return true;
    }
    return false;
}

MIXERCONTROLDETAILS Details(DWORD controlId, DWORD items, DWORD elementSize, void* elements)
{
    MIXERCONTROLDETAILS d{};
    d.cbStruct = sizeof(d);
    d.dwControlID = controlId;
    // One channel makes the mixer treat the control as uniform, so a single value serves all its
    // channels. `items` is 0 for plain controls; for lists, `elements` must hold that many entries
    // of `elementSize` bytes and outlive the mixer call.
    d.cChannels = 1;
    d.cMultipleItems = items;
    d.cbDetails = elementSize;
    d.paDetails = elements;
    return d;
}

// One channel, one 4-byte value.
bool WriteValue(HMIXER mixer, DWORD controlId, LONG value)
{
    // The boolean structure is one LONG, as large as the unsigned one in ReadValue, so this serves
    // mutes (0 or 1) as well as volumes in their raw units.
    MIXERCONTROLDETAILS_BOOLEAN element{value};
    MIXERCONTROLDETAILS d = Details(controlId, 0, sizeof(element), &element);
    return mixerSetControlDetails(Obj(mixer), &d, MIXER_OBJECTF_HMIXER | MIXER_SETCONTROLDETAILSF_VALUE) ==
           MMSYSERR_NOERROR;
}

bool ReadValue(HMIXER mixer, DWORD controlId, LONG& value)
{
    MIXERCONTROLDETAILS_UNSIGNED element{};
    MIXERCONTROLDETAILS d = Details(controlId, 0, sizeof(element), &element);
    if (mixerGetControlDetailsW(Obj(mixer), &d, MIXER_OBJECTF_HMIXER | MIXER_GETCONTROLDETAILSF_VALUE) !=
        MMSYSERR_NOERROR) {
        return false;
    }
    value = static_cast<LONG>(element.dwValue);
    return true;
}

}  // namespace

// WM_HSCROLL is mapped as a raw message, which gives OnHScroll the slider's window handle in
// lParam. The two ranges also let through ids that no item was given, so their handlers check the
// id themselves.
BEGIN_MESSAGE_MAP(CWndMediaSet, SkinKit::CSkinBaseWnd)
ON_WM_CREATE()
ON_WM_DESTROY()
ON_MESSAGE(WM_HSCROLL, OnHScroll)
ON_COMMAND(CWndMediaSet::kPlaybackBox, OnPlaybackBox)
ON_COMMAND(CWndMediaSet::kMicrophoneMuteBox, OnMicrophoneMuteBox)
ON_COMMAND(CWndMediaSet::kMicrophoneMenuButton, OnMicrophoneMenuButton)
ON_COMMAND(CWndMediaSet::kVideoMenuButton, OnVideoMenuButton)
ON_COMMAND_RANGE(CWndMediaSet::kFirstMicrophoneItem, CWndMediaSet::kLastMicrophoneItem, OnMicrophoneItem)
ON_COMMAND_RANGE(CWndMediaSet::kLocalVideoItem, CWndMediaSet::kLastVideoItem, OnVideoItem)
END_MESSAGE_MAP()

CWndMediaSet::CWndMediaSet(IFrameHost* frame) : m_frame(frame) { }

CWndMediaSet::~CWndMediaSet() = default;

BOOL CWndMediaSet::Create(CWnd* parent, UINT id)
{
    return CWnd::Create(nullptr, nullptr, kChildWindowStyle, RECT{0, 0, 0, 0}, parent, id);
}

int CWndMediaSet::OnCreate(CREATESTRUCTW* cs)
{
    if (CSkinBaseWnd::OnCreate(cs) == -1) return -1;
    m_micMenu.CreatePopupMenu();
    ColorMenuFromSkin(m_micMenu);
    m_videoMenu.CreatePopupMenu();
    ColorMenuFromSkin(m_videoMenu);
    // The answer counts devices present, not mixers opened, which is why m_mixerCount needs its
    // own test below.
    if (OpenMixers() == 0) {
        // No sound server and no card: the member hears and sends nothing, and his microphone
        // button is where he looks for why.
        m_micMenu.AppendMenu(MF_STRING, kFirstMicrophoneItem, kNoDeviceItemText);
    }
    // The window lives on without mixers: the control records keep mixer -1, so slider moves write
    // nothing.
    if (m_mixerCount == 0) return 0;
    UnmuteSpeakersMicrophone();
    BuildMicrophoneMenu();
    FindVolume(MIXERLINE_COMPONENTTYPE_DST_WAVEIN, MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE, m_micVolume,
               kMicrophoneSlider);
    FindVolume(MIXERLINE_COMPONENTTYPE_DST_SPEAKERS, MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT, m_speakerVolume,
               kSpeakerSlider);
    // Devices are not enumerated through a capture graph here: the microphone menu stays the
    // mixer's, whose "(静音)" item mutes the own microphone.
    return 0;
}

void CWndMediaSet::OnDestroy()
{
    CSkinBaseWnd::OnDestroy();
    for (int i = 0; i < m_mixerCount; ++i) {
        if (m_mixers[i]) mixerClose(m_mixers[i]);
        m_mixers[i] = nullptr;
    }
    // With the count at 0, SetControl refuses any record that still names a closed mixer.
    m_mixerCount = 0;
    m_micMenu.RemoveAllItems();
    m_micMenu.DestroyMenu();
    m_videoMenu.RemoveAllItems();
    m_videoMenu.DestroyMenu();
    m_micItems.clear();
    // Lets a window created again fill its new video menu on the first press of the button.
    m_videoMenuBuilt = false;
}

void CWndMediaSet::TellFrame(UINT message, WPARAM wParam, LPARAM lParam)
{
    const HWND frame = m_frame ? m_frame->FrameWindow() : nullptr;
    // SendMessage returns only after the frame has handled the message, so whatever the frame is
    // to read must be stored before this call.
    if (frame) SendMessageW(frame, message, wParam, lParam);
}

void CWndMediaSet::SetMuteBox(bool checked)
{
    if (auto* box = dynamic_cast<CButton*>(GetDlgItem(kMicrophoneMuteBox))) box->SetCheck(checked ? 1 : 0);
}

// ---- creation -------------------------------------------------------------------------------------

UINT CWndMediaSet::OpenMixers()
{
    const UINT devices = mixerGetNumDevs();
    m_mixerCount = 0;
    // Handles and capabilities share one index, and the count grows only when both calls succeed,
    // so entries below m_mixerCount are complete. The first failure ends the loop: if the third of
    // four devices fails, two mixers are kept.
    for (UINT i = 0; i < devices && m_mixerCount < kMaxMixers; ++i) {
        HMIXER mixer = nullptr;
        if (mixerOpen(&mixer, i, 0, 0, MIXER_OBJECTF_MIXER) != MMSYSERR_NOERROR) break;
        if (mixerGetDevCapsW(reinterpret_cast<UINT_PTR>(mixer), &m_mixerCaps[m_mixerCount], sizeof(MIXERCAPSW)) !=
            MMSYSERR_NOERROR) {
            // This handle is not in the array yet, so OnDestroy would not close it.
            mixerClose(mixer);
            break;
        }
        m_mixers[m_mixerCount++] = mixer;
    }
    return devices;
}

// A microphone that plays through the speakers starts unmuted on the first mixer that has one.
void CWndMediaSet::UnmuteSpeakersMicrophone()
{
    for (int i = 0; i < m_mixerCount; ++i) {
        MIXERLINEW source;
        MIXERCONTROLW control;
        // The microphone line and its mute switch must both exist; a mixer with the line but no
        // switch is skipped and the next one tried.
        if (!SourceOfType(m_mixers[i], MIXERLINE_COMPONENTTYPE_DST_SPEAKERS, MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE,
                          source) ||
            !ControlOfType(m_mixers[i], source.dwLineID, MIXERCONTROL_CONTROLTYPE_MUTE, control)) {
            continue;
        }
        m_speakerMicMute = ControlRecord{i, control.dwControlID, control.Bounds.lMinimum, control.Bounds.lMaximum, -1};
        SetControl(m_speakerMicMute, 0);
        return;
    }
}

void CWndMediaSet::BuildMicrophoneMenu()
{
    // The lines take the ids up to the last but one, so that "(静音)" always has one.
    UINT next = kFirstMicrophoneItem;
    // Ids run on across the mixers. At most 20 lines get one, 0x9000 to 0x9013, which leaves
    // 0x9014 for the mute item; with three lines the mute item takes 0x9003.
    for (int i = 0; i < m_mixerCount; ++i) {
        MIXERCAPSW& caps = m_mixerCaps[i];
        for (DWORD d = 0; d < caps.cDestinations; ++d) {
            MIXERLINEW destination{};
            destination.dwDestination = d;
            if (!LineInfo(m_mixers[i], destination, MIXER_GETLINEINFOF_DESTINATION) ||
                destination.dwComponentType != MIXERLINE_COMPONENTTYPE_DST_WAVEIN) {
                continue;
            }
            for (DWORD s = 0; s < destination.cConnections && next < kLastMicrophoneItem; ++s) {
                MIXERLINEW source;
                if (!Source(m_mixers[i], destination, s, source)) continue;
                const UINT id = next++;
                m_micItems.push_back(MicItem{id, source.szName});
                m_micMenu.AppendMenu(MF_STRING, id, source.szName);
                // ChooseLine looks the id up in m_micItems, so the item has to be stored first.
                // Each microphone line is tried in turn, and the last one accepted stays in
                // m_currentMicItem.
                if (source.dwComponentType == MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE) ChooseLine(id);
            }
        }
    }
    m_muteItem = next;
    m_micItems.push_back(MicItem{m_muteItem, kMuteItemText});
    m_micMenu.AppendMenu(MF_STRING, m_muteItem, kMuteItemText);
    // Whatever was chosen above, the member enters the room with the microphone muted.
    UncheckMicrophoneItems();
    CheckMicrophoneItem(m_muteItem, true);
    // ChooseLine may have set this to 1 and told the frame; the message below follows it, so the
    // frame ends with the muted state.
    g_clientSettings.ownAudioSending = 0;
    SetMuteBox(true);
    TellFrame(WM_MEDIASET_MIC_CHANGED, 0, 0);
}

void CWndMediaSet::FindVolume(DWORD destinationType, DWORD sourceType, ControlRecord& record, UINT sliderId)
{
    // The first mixer with a matching line that has a volume control is used. If there is none,
    // the record keeps mixer -1 and the slider is left alone.
    for (int i = 0; i < m_mixerCount; ++i) {
        MIXERLINEW source;
        MIXERCONTROLW control;
        if (!SourceOfType(m_mixers[i], destinationType, sourceType, source) ||
            !ControlOfType(m_mixers[i], source.dwLineID, MIXERCONTROL_CONTROLTYPE_VOLUME, control)) {
            continue;
        }
        record = ControlRecord{i, control.dwControlID, control.Bounds.lMinimum, control.Bounds.lMaximum, -1};
        if (!ReadValue(m_mixers[i], control.dwControlID, record.value)) record.value = -1;
        if (auto* slider = dynamic_cast<SkinKit::CSliderCtrlEx*>(GetDlgItem(sliderId))) {
            // The slider works in the control's own units: bounds of 0 to 65535 become its range,
            // and OnHScroll can write a position of 32768 without conversion.
            slider->SetRange(record.minimum, record.maximum);
            slider->SetPos(record.value);
        }
        return;
    }
}

// ---- the controls ---------------------------------------------------------------------------------

bool CWndMediaSet::SetControl(const ControlRecord& record, LONG value)
{
    // Refuses a record that was never filled (mixer -1), one past the driven mixers, such as index
    // 5, and one whose mixer has been closed.
    if (record.mixer < 0 || record.mixer >= kControlMixers || record.mixer >= m_mixerCount) return false;
    const HMIXER mixer = m_mixers[record.mixer];
    return mixer && WriteValue(mixer, record.controlId, value);
}

LRESULT CWndMediaSet::OnHScroll(WPARAM wParam, LPARAM lParam)
{
    CWnd* from = CWnd::FromHandle(reinterpret_cast<HWND>(lParam));
    auto* slider = dynamic_cast<SkinKit::CSliderCtrlEx*>(from);
    if (slider) {
        // The position is asked of the slider, not taken from wParam, whose upper half holds only
        // 16 bits.
        if (slider->GetDlgCtrlID() == static_cast<int>(kMicrophoneSlider)) SetControl(m_micVolume, slider->GetPos());
        if (slider->GetDlgCtrlID() == static_cast<int>(kSpeakerSlider)) SetControl(m_speakerVolume, slider->GetPos());
    }
    (void)wParam;
    return Default();
}

void CWndMediaSet::OnPlaybackBox()
{
    auto* box = dynamic_cast<CButton*>(GetDlgItem(kPlaybackBox));
    TellFrame(WM_MEDIASET_PLAYBACK, 0, box ? box->GetCheck() : 0);
}

void CWndMediaSet::OnMicrophoneMuteBox()
{
    auto* box = dynamic_cast<CButton*>(GetDlgItem(kMicrophoneMuteBox));
    // Checked means muted, so the sending flag is the inverse. A missing box reads as unchecked.
    const bool checked = box && box->GetCheck() == static_cast<int>(BST_CHECKED);
    g_clientSettings.ownAudioSending = checked ? 0 : 1;
    TellFrame(WM_MEDIASET_MIC_CHANGED, 0, 0);
    if (m_muteItem) CheckMicrophoneItem(m_muteItem, checked);
    if (m_currentMicItem) CheckMicrophoneItem(m_currentMicItem, checked);
}

void CWndMediaSet::OnMicrophoneMenuButton()
{
    CWnd* button = GetDlgItem(kMicrophoneMenuButton);
    if (!button) return;
    RECT r{};
    // Screen coordinates, as TrackPopupMenu expects; the menu hangs from the button's lower left
    // corner. The choice comes back to this window as WM_COMMAND and reaches OnMicrophoneItem
    // through the message map.
    button->GetWindowRect(&r);
    ::TrackPopupMenu(m_micMenu.GetSafeHmenu(), TPM_LEFTALIGN | TPM_TOPALIGN, r.left, r.bottom, 0, GetSafeHwnd(),
                     nullptr);
}

void CWndMediaSet::OnVideoMenuButton()
{
    // The device list is read once, at the first press, so SetVideoDevices has to come before it;
    // a list set later does not show while this window exists.
    if (!m_videoMenuBuilt) BuildVideoMenu();
    CWnd* button = GetDlgItem(kVideoMenuButton);
    if (!button) return;
    RECT r{};
    button->GetWindowRect(&r);
    ::TrackPopupMenu(m_videoMenu.GetSafeHmenu(), TPM_LEFTALIGN | TPM_TOPALIGN, r.left, r.bottom, 0, GetSafeHwnd(),
                     nullptr);
}

// ---- the microphone menu --------------------------------------------------------------------------

void CWndMediaSet::CheckMicrophoneItem(UINT id, bool checked)
{
    m_micMenu.CheckMenuItem(id, MF_BYCOMMAND | (checked ? MF_CHECKED : MF_UNCHECKED));
}

void CWndMediaSet::UncheckMicrophoneItems()
{
    // m_micItems holds the mute item too, so its tick is cleared with the others.
    for (const MicItem& item : m_micItems) CheckMicrophoneItem(item.id, false);
}

void CWndMediaSet::OnMicrophoneItem(UINT id)
{
    // Ticks are cleared first because ToggleMute may then tick the mute item. Without mixers
    // m_muteItem is 0, which no id in the range equals, so the placeholder item goes on to
    // ChooseLine and is dropped there.
    if (id == m_muteItem) {
        UncheckMicrophoneItems();
        ToggleMute();
        return;
    }
    ChooseLine(id);
}

// The mute item flips the own microphone between muted and in use.
void CWndMediaSet::ToggleMute()
{
    // The flag decides, not the tick: from 1, the item is ticked, the flag becomes 0 and the box
    // is checked; the next call reverses all three.
    const bool mute = g_clientSettings.ownAudioSending != 0;
    CheckMicrophoneItem(m_muteItem, mute);
    g_clientSettings.ownAudioSending = mute ? 0 : 1;
    SetMuteBox(mute);
    TellFrame(WM_MEDIASET_MIC_CHANGED, 0, 0);
}

void CWndMediaSet::ChooseLine(UINT id)
{
    const MicItem* item = nullptr;
    for (const MicItem& i : m_micItems) {
        if (i.id == id && i.id != m_muteItem) item = &i;
    }
    // The hardware comes first: if no mixer takes the line, the ticks, the flag and the box keep
    // their state.
    if (!item || !SelectLine(item->text)) return;
    UncheckMicrophoneItems();
    CheckMicrophoneItem(id, true);
    m_currentMicItem = id;
    g_clientSettings.ownAudioSending = 1;
    SetMuteBox(false);
    TellFrame(WM_MEDIASET_MIC_CHANGED, 0, 0);
}

bool CWndMediaSet::SelectLine(const std::u16string& line)
{
    bool selected = false;
    for (int i = 0; i < m_mixerCount; ++i) {
        // There is no early end, so mixers that share a line name are all switched.
        if (SelectLineOn(m_mixers[i], line)) selected = true;
    }
    return selected;
}

// Works through the list selector of the recording destination if it has one, otherwise through
// the mutes of its sources. Lines are matched by their full name, the one stored when the menu was
// built.
bool CWndMediaSet::SelectLineOn(HMIXER mixer, const std::u16string& line)
{
    MIXERLINEW waveIn;
    if (!DestinationOfType(mixer, MIXERLINE_COMPONENTTYPE_DST_WAVEIN, waveIn)) return false;
    MIXERCONTROLW selector;
    if (ControlOfType(mixer, waveIn.dwLineID, MIXERCONTROL_CT_CLASS_LIST, selector)) {
        const DWORD items = selector.cMultipleItems;
        if (items == 0) return false;
        std::vector<MIXERCONTROLDETAILS_LISTTEXTW> texts(items);
        MIXERCONTROLDETAILS d =
            Details(selector.dwControlID, items, sizeof(MIXERCONTROLDETAILS_LISTTEXTW), texts.data());
        // Fetches the item names; their order is also the order of the on/off values written
        // below.
        if (mixerGetControlDetailsW(Obj(mixer), &d, MIXER_OBJECTF_HMIXER | MIXER_GETCONTROLDETAILSF_LISTTEXT) !=
            MMSYSERR_NOERROR) {
            return false;
        }
        std::vector<MIXERCONTROLDETAILS_BOOLEAN> values(items);
        bool found = false;
        for (DWORD i = 0; i < items; ++i) {
            // Only the first match is set, so the selector gets exactly one entry: names "Line",
            // "Mic", "Mic" and the line "Mic" give 0, 1, 0.
            const bool match = !found && line == texts[i].szName;
            values[i].fValue = match ? 1 : 0;
            found = found || match;
        }
        if (!found) return false;
        // The elements are booleans now and no longer texts, so size and buffer must change
        // together.
        d = Details(selector.dwControlID, items, sizeof(MIXERCONTROLDETAILS_BOOLEAN), values.data());
        return mixerSetControlDetails(Obj(mixer), &d, MIXER_OBJECTF_HMIXER | MIXER_SETCONTROLDETAILSF_VALUE) ==
               MMSYSERR_NOERROR;
    }
    // No selector: the chosen source is unmuted and every other one muted.
    bool found = false;
    for (DWORD s = 0; s < waveIn.cConnections; ++s) {
        MIXERLINEW source;
        MIXERCONTROLW mute;
        if (!Source(mixer, waveIn, s, source) ||
            !ControlOfType(mixer, source.dwLineID, MIXERCONTROL_CONTROLTYPE_MUTE, mute)) {
            continue;
        }
        const bool chosen = line == source.szName;
        // Sources are written before it is known whether the line exists here, so a false answer
        // can still leave sources muted. Only a successful unmute of the chosen one counts as
        // found.
        if (WriteValue(mixer, mute.dwControlID, chosen ? 0 : 1) && chosen) found = true;
    }
    return found;
}

// ---- the video menu -------------------------------------------------------------------------------

void CWndMediaSet::BuildVideoMenu()
{
    m_videoMenuBuilt = true;
    m_videoMenu.AppendMenu(MF_STRING, kLocalVideoItem, u"本地视频");
    m_videoMenu.AppendMenu(MF_SEPARATOR, 0, nullptr);
    m_videoItemCount = 0;
    if (!m_videoDevices) return;
    for (const std::u16string& name : *m_videoDevices) {
        // Ids 0x9102 to 0x9114 give room for 19 devices; a twentieth would get 0x9115, outside the
        // range in the message map.
        if (kFirstVideoDeviceItem + m_videoItemCount > kLastVideoItem) break;
        m_videoMenu.AppendMenu(MF_STRING, kFirstVideoDeviceItem + m_videoItemCount, name.c_str());
        ++m_videoItemCount;
    }
}

void CWndMediaSet::OnVideoItem(UINT id)
{
    if (id == kLocalVideoItem) {
        // wParam 1 means local video; a device sends 0 there and its index in lParam.
        TellFrame(WM_MEDIASET_VIDEO_DEVICE, 1, 0);
        return;
    }
    // The lower bound is tested first because the subtraction is unsigned. 0x9101 is within the
    // mapped range but belongs to no item; 0x9104 gives index 2, the third name in the list.
    if (id < kFirstVideoDeviceItem || id - kFirstVideoDeviceItem >= m_videoItemCount) return;
    TellFrame(WM_MEDIASET_VIDEO_DEVICE, 0, static_cast<LPARAM>(id - kFirstVideoDeviceItem));
    for (UINT i = 0; i < m_videoItemCount; ++i) {
        m_videoMenu.CheckMenuItem(kFirstVideoDeviceItem + i, MF_BYCOMMAND | MF_UNCHECKED);
    }
    m_videoMenu.CheckMenuItem(id, MF_BYCOMMAND | MF_CHECKED);
}
