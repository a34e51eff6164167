// One room member's video (skin window 1067): the own camera's preview (the self window) or a
// member's decoded stream, with a title, the member's sound level, buttons to mute him, to stop
// his video, to enlarge and to close the window, and a context menu with the member actions, a
// snapshot to JPEG and AVI recording. The video-window manager makes, places and empties it.
//
// Pictures come from the media engine through the decoded-picture hand-off: the window registers
// under its own address (the key it gives OpenVideoStream) and handles the copies posted to it
// (kPictureMessage) on the UI thread. Sound samples come from the wave-in (self window) or the
// member's audio chain on their threads, through FeedLevelSamples with the window as context.
//
// Which thread calls: the UI thread, but FeedLevelSamples (audio threads).
#pragma once

#include "media/recorder/video_capture.h"
#include "platform/base/sync.h"
#include "platform/base/wintypes.h"
#include "skinui/menu_ex.h"
#include "skinui/skinkit/skin_base_wnd.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

class CClientMediaManager;
class CDSVideoShowWnd;
class CWndMainRoom;
class IFrameHost;
class IRoomHost;

class CWndVideo : public SkinKit::CSkinBaseWnd {
public:
    // Controls of the skin.
    static constexpr UINT kCloseButton = 1068;
    static constexpr UINT kMuteBox = 1069;
    static constexpr UINT kVideoOffBox = 1070;
    static constexpr UINT kLevelMeter = 1071;
    static constexpr UINT kTitle = 1072;
    static constexpr UINT kEnlargeBox = 1073;
    static constexpr UINT kVideoArea = 1074;
    // Context menu items.
    static constexpr UINT kMenuUserInfo = 1001;
    static constexpr UINT kMenuCopyId = 1002;
    static constexpr UINT kMenuCopyNickname = 1003;
    static constexpr UINT kMenuVote = 1004;
    static constexpr UINT kMenuTakeMic = 1005;
    static constexpr UINT kMenuSnapshot = 1006;
    static constexpr UINT kMenuStartRecording = 1007;
    static constexpr UINT kMenuPauseRecording = 1008;
    static constexpr UINT kMenuContinueRecording = 1009;
    static constexpr UINT kMenuStopRecording = 1010;

    static constexpr UINT_PTR kLevelTimer = 1;
    static constexpr UINT kLevelIntervalMs = 50;
    // A press this close to the top edge drags the window.
    static constexpr int kDragBand = 15;
    // Sizes: normal and enlarged window, pictures.
    static constexpr int kWidth = 190, kHeight = 198, kLargeWidth = 366, kLargeHeight = 342;
    static constexpr int kPictureWidth = 176, kPictureHeight = 144;
    static constexpr int kLargePictureWidth = 352, kLargePictureHeight = 288;
    static constexpr int kSecondOriginX = 7, kSecondOriginY = 27;
    // The frame and conversion buffers (176 x 144 x 4 bytes); the 24-bit picture's bytes.
    static constexpr DWORD kFrameBufferBytes = 101376;
    static constexpr DWORD kPictureBytes = 76032;
    // The level's sample buffer: 512 16-bit samples.
    static constexpr DWORD kLevelBufferBytes = 1024;
    // The window's background brush colour.
    static constexpr COLORREF kBackground = 0x000005;
    // The hand-off's copy of a decoded picture (wParam the user id, lParam the record).
    static constexpr UINT kPictureMessage = WM_USER + 0x3A1;

    // `room`: the room window the manager belongs to (the target user, closing a member's video,
    // putting the window back at its place); `frame` and `host`: the frame's window (owner of
    // the boxes), the media manager and the member actions. Any may be null: what needs it does
    // nothing.
    CWndVideo(CWndMainRoom* room, IFrameHost* frame, IRoomHost* host);
    ~CWndVideo() override;

    void SetSkinWindowID() override { m_skinWindowId = 1067; }
    // Registers the window class (redraw on size, double clicks, arrow cursor, brush 0x000005)
    // and makes the window as a visible child of `parent` at 0,0 with size 0 and id 0.
    virtual BOOL Create(CWnd* parent);
    BOOL PreTranslateMessage(MSG* msg) override;

    // The member shown (0 empties the window: media stopped, display destroyed, normal size).
    void SetUser(std::int32_t userId, const std::u16string& name);
    // The self flag, and the title "本地视频" or "%s( %d )".
    void SetSelf(BOOL self);
    void StartMedia();
    void StopMedia();
    void BuildDisplay();
    void DestroyDisplay();
    // A decoded picture for `window` (the hand-off message's handler calls it).
    static void OnVideoFrame(CWndVideo* window, const BYTE* data, DWORD length);
    // The level callback of the wave-in and of the audio chains (AudioLevelCallback): `window`
    // is the CWndVideo. Audio threads.
    static void FeedLevelSamples(const BYTE* data, DWORD length, void* window);
    // The level of the 512 samples held; FeedLevelSamples calls it with the samples' lock held.
    void ComputeLevel();
    void ToggleEnlarge();
    // 1006: the picture with its name stamped on it, saved as JPEG under LocalSave.
    void TakeSnapshot();
    // The picture (no stamp) saved at `path` (format by its extension) and uploaded: `outName`
    // gets the name the image server keeps it by. 1 when uploaded, else 0.
    int SendSnapshotPicture(const std::u16string& path, std::u16string& outName);

    // Fields the manager and the room window set.
    void SetRoomId(std::int32_t roomId) { m_roomId = roomId; }
    void SetSecondId(std::int32_t id) { m_secondId = id; }
    std::int32_t RoomId() const { return m_roomId; }
    std::int32_t UserId() const { return m_userId; }
    BOOL IsSelf() const { return m_self; }
    BOOL Started() const { return m_started; }
    void SetStarted(BOOL started) { m_started = started; }
    const std::u16string& Nickname() const { return m_nickname; }
    // The level the meter shows; set to 0 by the playback switch when it mutes.
    int Level() const { return m_level.load(); }
    void SetLevel(int level) { m_level.store(level); }
    int LevelFill() const { return m_levelFill.load(); }
    // The picture rectangles (origin 0,0 and 7,27), 176 x 144 or 352 x 288 when enlarged.
    RECT& PictureRect() { return m_pictureRect; }
    RECT& SecondPictureRect() { return m_secondRect; }
    CDSVideoShowWnd* Display() const { return m_display; }
    // The pixel-format code the display was last built with (0 RGB24, 1 I420, 6 YUY2).
    DWORD PixelFormat() const { return m_pixelFormat; }
    CVideoCapture& Recorder() { return m_recorder; }
    // The snapshot folder: the module folder's "LocalSave".
    const std::u16string& SnapshotFolder() const { return m_snapshotFolder; }

protected:
    int OnCreate(CREATESTRUCTW* cs);
    void OnTimer(UINT_PTR id);
    void OnLButtonDown(UINT flags, CPoint point);
    void OnLButtonDblClk(UINT flags, CPoint point);
    void OnRButtonDown(UINT flags, CPoint point);
    void OnSize(UINT type, int cx, int cy);
    void OnDestroy();
    LRESULT OnDisplayNeeded(WPARAM wParam, LPARAM lParam);
    LRESULT OnPicture(WPARAM wParam, LPARAM lParam);
    void OnClose();
    void OnMute();
    void OnVideoOff();
    void OnEnlarge();
    void OnMemberCommand(UINT id);
    // 1006-1010 (wnd_video_snapshot.cpp).
    void OnSnapshot();
    void OnStartRecording();
    void OnPauseRecording();
    void OnContinueRecording();
    void OnStopRecording();
    DECLARE_MESSAGE_MAP()

private:
    // The window's own parts (wnd_video.cpp): a box's tick, the title, the normal size.
    bool IsChecked(UINT id) const;
    void SetChecked(UINT id, bool checked);
    void SetTitle(const std::u16string& text);
    void ApplySize(bool enlarged);
    // The hand-off's registration of this window's pictures.
    void RegisterPictures();
    void UnregisterPictures();
    // The media manager of the open room, or null.
    CClientMediaManager* Media() const;
    // Tests read the frame buffer through it.
    friend struct VideoWindowProbe;
    // The snapshot's tests read the recording rectangle and give the window a pixel-format code
    // no camera reports.
    friend struct VideoSnapshotProbe;

    // Recording (wnd_video_snapshot.cpp): the recorder made ready (state 1 -> 2) with its
    // rectangle; the rectangle recomputed (the second picture rectangle on screen); a pause and
    // continue around a move or resize; a running or paused recording stopped.
    void InitializeRecorder();
    void UpdateRecordingRect();
    void RecordAcrossResize();
    void StopRecordingIfActive();
    // The picture as a 24-bit bitmap by `code` (0 the frame buffer, 1 I420, 6 YUY2), under the
    // buffers' lock; null for another code.
    HBITMAP TakePicture(DWORD code);

    CWndMainRoom* m_room;
    IFrameHost* m_frame;
    IRoomHost* m_host;
    CWnd* m_parent = nullptr;

    std::atomic<int> m_level{0};
    // The sample buffer and the FFT arrays: the wave-in and a member's audio chain may feed the
    // same window from their own threads.
    std::mutex m_levelLock;
    BYTE m_levelSamples[kLevelBufferBytes] = {};
    std::atomic<int> m_levelFill{0};
    std::vector<double> m_fftInput, m_fftReal, m_fftImag, m_fftBins;

    std::int32_t m_userId = 0;
    std::u16string m_nickname;
    BOOL m_self = FALSE;
    std::int32_t m_secondId = 0;
    std::int32_t m_roomId = 0;
    BOOL m_started = FALSE;

    RECT m_pictureRect{0, 0, kPictureWidth, kPictureHeight};
    RECT m_secondRect{kSecondOriginX, kSecondOriginY, kSecondOriginX + kPictureWidth, kSecondOriginY + kPictureHeight};
    BITMAPINFOHEADER m_header{};

    CDSVideoShowWnd* m_display = nullptr;
    BOOL m_displayRunning = FALSE;
    std::atomic<bool> m_framePosted{false};

    CVideoCapture m_recorder;
    RECT m_recordRect{0, 0, 0, 0};
    int m_screenWidth = 0, m_screenHeight = 0;

    CMenuEx m_menu;
    CRITICAL_SECTION m_bufferLock;
    BYTE* m_frameBuffer = nullptr;
    BYTE* m_convertBuffer = nullptr;
    DWORD m_pixelFormat = 0;
    std::u16string m_snapshotFolder;
};
