// The sound mixer: devices, each with destination lines (where sound goes: the speakers, the
// recording), each destination with source lines (what feeds it: the microphone, the played
// wave), and on every line its controls (volume, mute, the recording's input selector).
//
// The devices come from the process's mixer backend (SetMixerBackend): by default the PulseAudio
// daemon when one answers (device 0), then ALSA's simple mixer of each sound card; tests install a
// scripted one (mixer_scripted.h). Every call answers MMSYSERR_NOERROR (0) on success.
//
// Which thread calls: any; the calls on one handle are serialised.
#pragma once

#include "platform/media/wave.h"

#include <memory>
#include <string>
#include <vector>

struct HMIXER__;
using HMIXER = HMIXER__*;
using HMIXEROBJ = HMIXER__*;

constexpr MMRESULT MMSYSERR_NOTSUPPORTED = 8;
constexpr MMRESULT MIXERR_INVALLINE = 1024;
constexpr MMRESULT MIXERR_INVALCONTROL = 1025;
constexpr MMRESULT MIXERR_INVALVALUE = 1026;

constexpr int MIXER_SHORT_NAME_CHARS = 16;
constexpr int MIXER_LONG_NAME_CHARS = 64;
constexpr int MAXPNAMELEN = 32;

// How the object of a call is named: the handle mixerOpen gave.
constexpr DWORD MIXER_OBJECTF_HMIXER = 0x80000000u;
constexpr DWORD MIXER_OBJECTF_MIXER = 0x00000000u;

// mixerGetLineInfoW: which line.
constexpr DWORD MIXER_GETLINEINFOF_DESTINATION = 0x0;    // dwDestination
constexpr DWORD MIXER_GETLINEINFOF_SOURCE = 0x1;         // dwDestination, dwSource
constexpr DWORD MIXER_GETLINEINFOF_COMPONENTTYPE = 0x3;  // the first destination of dwComponentType
constexpr DWORD MIXER_GETLINEINFOF_QUERYMASK = 0xF;

// mixerGetLineControlsW: which controls of dwLineID.
constexpr DWORD MIXER_GETLINECONTROLSF_ALL = 0x0;
// The first control of dwControlType; a bare class (MIXERCONTROL_CT_CLASS_LIST) names the first
// control of that class.
constexpr DWORD MIXER_GETLINECONTROLSF_ONEBYTYPE = 0x2;
constexpr DWORD MIXER_GETLINECONTROLSF_QUERYMASK = 0xF;

constexpr DWORD MIXER_GETCONTROLDETAILSF_VALUE = 0x0;
constexpr DWORD MIXER_GETCONTROLDETAILSF_LISTTEXT = 0x1;
constexpr DWORD MIXER_GETCONTROLDETAILSF_QUERYMASK = 0xF;
constexpr DWORD MIXER_SETCONTROLDETAILSF_VALUE = 0x0;
constexpr DWORD MIXER_SETCONTROLDETAILSF_QUERYMASK = 0xF;

// Line component types.
constexpr DWORD MIXERLINE_COMPONENTTYPE_DST_SPEAKERS = 4;
constexpr DWORD MIXERLINE_COMPONENTTYPE_DST_WAVEIN = 7;
constexpr DWORD MIXERLINE_COMPONENTTYPE_SRC_UNDEFINED = 0x1000;
constexpr DWORD MIXERLINE_COMPONENTTYPE_SRC_LINE = 0x1002;
constexpr DWORD MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE = 0x1003;
constexpr DWORD MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT = 0x1008;

// fdwLine
constexpr DWORD MIXERLINE_LINEF_ACTIVE = 0x1;
constexpr DWORD MIXERLINE_LINEF_SOURCE = 0x80000000u;

// Control types and classes.
constexpr DWORD MIXERCONTROL_CT_CLASS_MASK = 0xF0000000u;
constexpr DWORD MIXERCONTROL_CT_CLASS_SWITCH = 0x20000000u;
constexpr DWORD MIXERCONTROL_CT_CLASS_FADER = 0x50000000u;
constexpr DWORD MIXERCONTROL_CT_CLASS_LIST = 0x70000000u;
constexpr DWORD MIXERCONTROL_CONTROLTYPE_MUTE = 0x20010002u;
constexpr DWORD MIXERCONTROL_CONTROLTYPE_VOLUME = 0x50030001u;
constexpr DWORD MIXERCONTROL_CONTROLTYPE_MUX = 0x70010001u;
constexpr DWORD MIXERCONTROL_CONTROLTYPE_MIXER = 0x71010001u;

// fdwControl
constexpr DWORD MIXERCONTROL_CONTROLF_UNIFORM = 0x1;
constexpr DWORD MIXERCONTROL_CONTROLF_MULTIPLE = 0x2;

struct MIXERCAPSW {
    WORD wMid;
    WORD wPid;
    DWORD vDriverVersion;
    WCHAR szPname[MAXPNAMELEN];
    DWORD fdwSupport;
    DWORD cDestinations;
};

struct MIXERLINEW {
    DWORD cbStruct;
    DWORD dwDestination;
    DWORD dwSource;
    DWORD dwLineID;
    DWORD fdwLine;
    DWORD_PTR dwUser;
    DWORD dwComponentType;
    DWORD cChannels;
    DWORD cConnections;  // a destination's sources; 0 for a source
    DWORD cControls;
    WCHAR szShortName[MIXER_SHORT_NAME_CHARS];
    WCHAR szName[MIXER_LONG_NAME_CHARS];
    struct {
        DWORD dwType;
        DWORD dwDeviceID;
        WORD wMid;
        WORD wPid;
        DWORD vDriverVersion;
        WCHAR szPname[MAXPNAMELEN];
    } Target;
};

struct MIXERCONTROLW {
    DWORD cbStruct;
    DWORD dwControlID;
    DWORD dwControlType;
    DWORD fdwControl;
    DWORD cMultipleItems;  // a list control's items; 0 otherwise
    WCHAR szShortName[MIXER_SHORT_NAME_CHARS];
    WCHAR szName[MIXER_LONG_NAME_CHARS];
    union {
        struct {
            LONG lMinimum;
            LONG lMaximum;
        };
        struct {
            DWORD dwMinimum;
            DWORD dwMaximum;
        };
        DWORD dwReserved[6];
    } Bounds;
    union {
        DWORD cSteps;
        DWORD dwReserved[6];
    } Metrics;
};

struct MIXERLINECONTROLSW {
    DWORD cbStruct;
    DWORD dwLineID;
    union {
        DWORD dwControlID;
        DWORD dwControlType;
    };
    DWORD cControls;  // ALL: the line's count; ONEBYTYPE: 1
    DWORD cbmxctrl;   // sizeof(MIXERCONTROLW)
    MIXERCONTROLW* pamxctrl;
};

struct MIXERCONTROLDETAILS {
    DWORD cbStruct;
    DWORD dwControlID;
    DWORD cChannels;  // 1: every control here is uniform
    union {
        HWND hwndOwner;
        DWORD cMultipleItems;  // a list control's item count; 0 otherwise
    };
    DWORD cbDetails;  // the size of one element of paDetails
    void* paDetails;  // cChannels x max(1, cMultipleItems) elements
};

struct MIXERCONTROLDETAILS_UNSIGNED {
    DWORD dwValue;
};
struct MIXERCONTROLDETAILS_BOOLEAN {
    LONG fValue;
};
struct MIXERCONTROLDETAILS_LISTTEXTW {
    DWORD dwParam1;  // the line id of the item's source line, when it has one
    DWORD dwParam2;  // that line's component type
    WCHAR szName[MIXER_LONG_NAME_CHARS];
};

UINT mixerGetNumDevs();
// Only CALLBACK_NULL: no change notifications.
MMRESULT mixerOpen(HMIXER* phmx, UINT deviceId, DWORD_PTR callback, DWORD_PTR instance, DWORD flags);
// `mixerId`: a device index or an open handle.
MMRESULT mixerGetDevCapsW(UINT_PTR mixerId, MIXERCAPSW* caps, UINT size);
MMRESULT mixerGetLineInfoW(HMIXEROBJ hmxobj, MIXERLINEW* line, DWORD flags);
MMRESULT mixerGetLineControlsW(HMIXEROBJ hmxobj, MIXERLINECONTROLSW* controls, DWORD flags);
MMRESULT mixerGetControlDetailsW(HMIXEROBJ hmxobj, MIXERCONTROLDETAILS* details, DWORD flags);
MMRESULT mixerSetControlDetails(HMIXEROBJ hmxobj, MIXERCONTROLDETAILS* details, DWORD flags);
MMRESULT mixerClose(HMIXER hmx);

namespace plat {

// What a backend says a device holds. Line and control ids are the backend's own, unique within
// the device. Names are cut to the field sizes when handed out.
struct MixerControlInfo {
    DWORD id = 0;
    DWORD type = 0;
    std::u16string name;
    LONG minimum = 0;
    LONG maximum = 0;
    // A list control's items: their names and the line ids of the lines they stand for (0: none).
    std::vector<std::u16string> items;
    std::vector<DWORD> itemLines;
};

struct MixerLineInfo {
    DWORD id = 0;
    DWORD componentType = 0;
    std::u16string name;
    DWORD channels = 1;
    std::vector<MixerControlInfo> controls;
};

struct MixerDestinationInfo {
    MixerLineInfo line;
    std::vector<MixerLineInfo> sources;
};

struct MixerDeviceInfo {
    std::u16string name;
    std::vector<MixerDestinationInfo> destinations;
};

// One open device. Values: one per control, or one per item of a list control (1 for the chosen
// item, 0 for the others); a boolean control's value is 0 or 1.
class IMixerDevice {
public:
    virtual ~IMixerDevice() = default;
    virtual const MixerDeviceInfo& Info() const = 0;
    virtual bool GetValues(DWORD controlId, std::vector<LONG>& values) = 0;
    virtual bool SetValues(DWORD controlId, const std::vector<LONG>& values) = 0;
};

class IMixerBackend {
public:
    virtual ~IMixerBackend() = default;
    // Looks the devices up afresh; Open's indexes refer to the last look-up.
    virtual UINT DeviceCount() = 0;
    virtual std::u16string DeviceName(UINT index) = 0;
    // Null when the device cannot be opened.
    virtual std::unique_ptr<IMixerDevice> Open(UINT index) = 0;
};

// The backend the calls use from now on (null: the default one). The caller keeps it alive while
// handles opened through it exist.
void SetMixerBackend(IMixerBackend* backend);

// The default backend's parts, each on its own. PulseAudio: the daemon the client library finds
// (PULSE_SERVER, else the user's), one device; none when it does not answer within `connectMs`.
std::unique_ptr<IMixerBackend> MakePulseMixerBackend(int connectMs = 1500);
// ALSA's simple mixer on the named control devices ("hw:0", "pulse"); empty: every sound card.
std::unique_ptr<IMixerBackend> MakeAlsaMixerBackend(std::vector<std::string> controlDevices = {});

}  // namespace plat
