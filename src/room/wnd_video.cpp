// The video window: its messages, members and media, pictures, level meter and size.
#include "room/wnd_video.h"

#include "app/config_values.h"
#include "app/decoded_picture_handoff.h"
#include "app/frame_host.h"
#include "app/frame_messages.h"
#include "app/room_connected.h"
#include "app/room_host.h"
#include "app/skin_colors.h"
#include "foundation/util/net_utils.h"
#include "foundation/util/text_utils.h"
#include "media/audio/fft512.h"
#include "media/display/video_show_wnd.h"
#include "media/manager/client_media_manager.h"
#include "platform/base/text.h"
#include "room/video_wnd_manager.h"
#include "room/wnd_main_room.h"
#include "session/client_application.h"
#include "session/user_object.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>

namespace {

constexpr char16_t kWindowClass[] = u"OrmaVideoWindow";
// The own level's right to the snapshot and recording items.
constexpr int kRightRecord = 60;
// 1/512, the inverse of the transform length: it brings a bin's magnitude back to the scale of the
// samples.
constexpr double kBinScale = 0.001953125;
// Levels are remainders, so they lie in 0..199: a scaled value of 250 gives 50, and exactly 200
// gives 0.
constexpr int kLevelModulus = 200;
constexpr std::size_t kFftSize = 512;

// Ties a menu item to the frame message it stands for. OnRButtonDown builds the menu from the
// table and OnMemberCommand looks the chosen item up in it, so a new entry also needs an id inside
// the map's command range.
struct MemberItem {
    UINT item;
    UINT message;
    const char16_t* text;
};
constexpr MemberItem kMemberItems[] = {
    {CWndVideo::kMenuUserInfo, WM_UI_USER_DIALOG, u"看看这家伙的老底"},
    {CWndVideo::kMenuCopyId, WM_UI_FWD_7441, u"复制用户号码"},
    {CWndVideo::kMenuCopyNickname, WM_UI_FWD_7442, u"复制用户昵称"},
    {CWndVideo::kMenuVote, WM_UI_VOTE, u"投她一票"},
    {CWndVideo::kMenuTakeMic, WM_UI_PUT_ON_MIC, u"收麦"},
};
constexpr std::pair<UINT, const char16_t*> kRecordItems[] = {
    {CWndVideo::kMenuSnapshot, u"截取当前视频图"},     {CWndVideo::kMenuStartRecording, u"开始录制视频"},
    {CWndVideo::kMenuPauseRecording, u"暂停录制视频"}, {CWndVideo::kMenuContinueRecording, u"继续录制视频"},
    {CWndVideo::kMenuStopRecording, u"停止录制视频"},
};

std::u16string Decimal(long long value) { return plat::Utf8ToUtf16(std::to_string(value)); }

// The right counts only when the lookup succeeds and yields a nonzero value; a failed lookup is a
// refusal.
bool Granted(int level, int right)
{
    int value = 0;
    return CheckUserRight(level, 0, right, &value) && value != 0;
}

bool RegisterVideoClass()
{
    // One brush for the class, made with its first registration and kept for the process.
    static HBRUSH brush = CreateSolidBrush(CWndVideo::kBackground);
    WNDCLASSW wc{};
    wc.style = CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS;
    wc.lpfnWndProc = &DefWindowProcW;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = brush;
    wc.lpszClassName = kWindowClass;
    return AfxRegisterClass(&wc) != FALSE;
}

}  // namespace

BEGIN_MESSAGE_MAP(CWndVideo, SkinKit::CSkinBaseWnd)
ON_WM_CREATE()
ON_WM_TIMER()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONDBLCLK()
ON_WM_RBUTTONDOWN()
ON_WM_SIZE()
ON_WM_DESTROY()
ON_MESSAGE(WM_VIDEO_DISPLAY_NEEDED, OnDisplayNeeded)
ON_MESSAGE(CWndVideo::kPictureMessage, OnPicture)
ON_COMMAND(CWndVideo::kCloseButton, OnClose)
ON_COMMAND(CWndVideo::kMuteBox, OnMute)
ON_COMMAND(CWndVideo::kVideoOffBox, OnVideoOff)
ON_COMMAND(CWndVideo::kEnlargeBox, OnEnlarge)
ON_COMMAND_RANGE(CWndVideo::kMenuUserInfo, CWndVideo::kMenuTakeMic, OnMemberCommand)
ON_COMMAND(CWndVideo::kMenuSnapshot, OnSnapshot)
ON_COMMAND(CWndVideo::kMenuStartRecording, OnStartRecording)
ON_COMMAND(CWndVideo::kMenuPauseRecording, OnPauseRecording)
ON_COMMAND(CWndVideo::kMenuContinueRecording, OnContinueRecording)
ON_COMMAND(CWndVideo::kMenuStopRecording, OnStopRecording)
END_MESSAGE_MAP()

CWndVideo::CWndVideo(CWndMainRoom* room, IFrameHost* frame, IRoomHost* host)
    : m_room(room), m_frame(frame), m_host(host), m_fftInput(kFftSize), m_fftReal(kFftSize), m_fftImag(kFftSize),
      m_fftBins(kFftSize / 2)
{
    // The lock has to exist before the first picture can arrive, because OnVideoFrame takes it
    // around the frame buffer.
    InitializeCriticalSection(&m_bufferLock);
    // Describes one uncompressed 24-bit picture of the normal size; enlarging the window does not
    // change this header.
    m_header.biSize = sizeof(BITMAPINFOHEADER);
    m_header.biWidth = kPictureWidth;
    m_header.biHeight = kPictureHeight;
    m_header.biPlanes = 1;
    m_header.biBitCount = 24;
    m_header.biCompression = BI_RGB;
    m_header.biSizeImage = kPictureBytes;
    m_frameBuffer = new BYTE[kFrameBufferBytes]();
    m_convertBuffer = new BYTE[kFrameBufferBytes]();
    m_screenWidth = GetSystemMetrics(SM_CXSCREEN);
    m_screenHeight = GetSystemMetrics(SM_CYSCREEN);
    m_snapshotFolder = GetModuleDirectory() + u"\\LocalSave";
}

CWndVideo::~CWndVideo()
{
    // Nothing may reach the window once it goes: no more pictures, no more level samples (the
    // media's stop unhooks the wave-in and the member's chain), then the display, then the
    // window itself with its own tear-down, and only then the buffers.
    m_started = FALSE;
    UnregisterPictures();
    StopMedia();
    DestroyDisplay();
    // Cleared only now: StopMedia returns early on id 0 and would leave the member's streams and
    // the level hook in place.
    m_roomId = 0;
    m_userId = 0;
    if (m_hWnd && IsWindow(m_hWnd)) DestroyWindow();
    {
        plat::CritLock lock(m_bufferLock);
        delete[] m_frameBuffer;
        m_frameBuffer = nullptr;
        delete[] m_convertBuffer;
        m_convertBuffer = nullptr;
    }
    DeleteCriticalSection(&m_bufferLock);
}

BOOL CWndVideo::Create(CWnd* parent)
{
    // The window starts with an empty rectangle; ApplySize can give it its size later.
    if (!RegisterVideoClass()) return FALSE;
    const BOOL made = CWnd::Create(kWindowClass, u"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN,
                                   RECT{0, 0, 0, 0}, parent, 0);
    m_parent = parent;
    return made;
}

BOOL CWndVideo::PreTranslateMessage(MSG* msg)
{
    if (msg->message == WM_LBUTTONDBLCLK || msg->message == WM_RBUTTONDOWN) {
        // Clicks on the picture (the video area, or the display's view inside it) are the
        // window's own: its handlers decide by the cursor.
        CWnd* area = GetDlgItem(kVideoArea);
        const HWND areaHwnd = area ? area->GetSafeHwnd() : nullptr;
        if (areaHwnd && (msg->hwnd == areaHwnd || IsChild(areaHwnd, msg->hwnd))) {
            // The message is posted with its original lParam, whose coordinates belong to the
            // child that was clicked. The handlers must therefore not use their point argument to
            // find the place on the picture. FALSE lets the child receive the original message as
            // well.
            PostMessage(msg->message, msg->wParam, msg->lParam);
        }
        return FALSE;
    }
    // The ranges span the keyboard and mouse messages; these go through the dialog handling, which
    // gives the child controls their tab and arrow keys.
    const bool key = msg->message >= 0x100 && msg->message <= 0x109;
    const bool mouse = msg->message >= 0x200 && msg->message <= 0x20D;
    if (key || mouse) return IsDialogMessageW(m_hWnd, msg);
    return CSkinBaseWnd::PreTranslateMessage(msg);
}

// ---- small parts ---------------------------------------------------------------------------------

bool CWndVideo::IsChecked(UINT id) const
{
    // A control the skin does not have reads as unchecked.
    CWnd* box = GetDlgItem(static_cast<int>(id));
    return box && box->SendMessage(BM_GETCHECK) == BST_CHECKED;
}

void CWndVideo::SetChecked(UINT id, bool checked)
{
    if (CWnd* box = GetDlgItem(static_cast<int>(id)))
        box->SendMessage(BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED);
}

void CWndVideo::SetTitle(const std::u16string& text)
{
    if (CWnd* title = GetDlgItem(kTitle)) title->SetWindowText(text.c_str());
}

// Gives the window and both rectangles the normal or the large size. It neither reads nor sets the
// enlarge box; callers keep the two in step.
void CWndVideo::ApplySize(bool enlarged)
{
    const int width = enlarged ? kLargeWidth : kWidth;
    const int height = enlarged ? kLargeHeight : kHeight;
    const int pictureWidth = enlarged ? kLargePictureWidth : kPictureWidth;
    // A changed size sends WM_SIZE before this call returns, so OnSize, and with it
    // RecordAcrossResize, runs while the picture rectangles still hold the old size.
    const int pictureHeight = enlarged ? kLargePictureHeight : kPictureHeight;
    ::SetWindowPos(m_hWnd, HWND_TOP, 0, 0, width, height, SWP_NOMOVE | SWP_SHOWWINDOW);
    // The left and top corners stay; only the right and bottom edges move, and a live display is
    // told at once.
    m_pictureRect.right = m_pictureRect.left + pictureWidth;
    m_pictureRect.bottom = m_pictureRect.top + pictureHeight;
    if (m_display) {
        m_display->SetVideoPosition(m_pictureRect.left, m_pictureRect.top, m_pictureRect.right, m_pictureRect.bottom);
    }
    m_secondRect.right = m_secondRect.left + pictureWidth;
    m_secondRect.bottom = m_secondRect.top + pictureHeight;
}

CClientMediaManager* CWndVideo::Media() const { return m_host ? m_host->MediaManager() : nullptr; }

void CWndVideo::RegisterPictures()
{
    // The handoff posts its pictures to this window's handle, so registering makes sense only once
    // the window exists.
    if (!m_hWnd) return;
    CDecodedPictureHandoff& handoff = CDecodedPictureHandoff::Instance();
    handoff.Register(this, m_hWnd, kPictureMessage);
    handoff.SetReady(this, true);
}

void CWndVideo::UnregisterPictures() { CDecodedPictureHandoff::Instance().Unregister(this); }

// ---- members and media ----------------------------------------------------------------------------

void CWndVideo::SetUser(std::int32_t userId, const std::u16string& name)
{
    // Recording ends first, while the member's id and streams are still in place.
    if (userId == 0 && m_userId != 0) StopRecordingIfActive();

    CWnd* videoOff = GetDlgItem(kVideoOffBox);
    CUserObject* own = SessionOwnUser();
    if (!videoOff || !own) return;
    // The box that switches the video off is disabled when the window shows the own member.
    videoOff->EnableWindow(userId != own->userid);

    if (userId != 0) {
        if (m_userId != 0) {
            // The box runs a message loop before it returns, so m_started is read after it, not
            // before. The old id must still be set when StopMedia runs, because the streams are
            // found by it.
            MessageBoxW(m_hWnd, u"视频错误", g_szAppName, MB_OK);
            // The member shown so far loses his streams and his sound's hook on this window
            // before the new one takes it over.
            if (m_started) StopMedia();
        }
        m_userId = userId;
        StartMedia();
    } else {
        // The order matters: StopMedia reads m_userId to find the streams and m_self to choose
        // between the member's chain and the wave-in, so both are reset only after it. The display
        // goes once no new pictures are registered for.
        m_started = FALSE;
        StopMedia();
        DestroyDisplay();
        m_self = FALSE;
        m_secondId = 0;
        m_userId = 0;
        // Reset after the id: ComputeLevel stores a level only while the id is nonzero, so samples
        // arriving later leave the meter at 0.
        m_level = 0;
        if (!GetDlgItem(kMuteBox)) return;
        SetChecked(kMuteBox, false);
        if (!GetDlgItem(kEnlargeBox)) return;
        if (IsChecked(kEnlargeBox)) {
            SetChecked(kEnlargeBox, false);
            // Called directly because ToggleEnlarge does nothing once the id is 0.
            ApplySize(false);
        }
    }

    // Both ways above stored the id already (another store would race with the level feed).
    m_nickname = AbbreviateText(name);
    // The own window is tested first, since it has a nonzero id too and would otherwise get the
    // nickname title.
    if (m_self)
        SetTitle(u"本地视频预览");
    else if (m_userId == 0)
        SetTitle(u"远程视频");
    else
        SetTitle(m_nickname + u"(" + Decimal(m_userId) + u")");
}

// Changes the flag and the title only; running streams are not switched over. StartMedia reads the
// flag, so it has to be set before SetUser for the own preview to open the own stream and the
// wave-in hook.
void CWndVideo::SetSelf(BOOL self)
{
    m_self = self;
    SetTitle(m_self ? std::u16string(u"本地视频") : m_nickname + u"( " + Decimal(m_userId) + u" )");
}

void CWndVideo::StartMedia()
{
    // Without a member, a frame or a media manager nothing starts and m_started keeps its value.
    CClientMediaManager* media = Media();
    if (m_userId == 0 || !m_frame || !media) return;
    m_started = TRUE;
    // Pictures are welcome from now on: the first one asks for the display.
    RegisterPictures();
    const auto id = static_cast<DWORD>(m_userId);
    // Another member's media is requested first, then his video and audio are opened with this
    // window as receiver. The own window opens no audio stream: it takes its level straight from
    // the microphone capture, and its video runs under the media manager's own id.
    if (!m_self) {
        media->RequestUserMedia(id);
        media->OpenVideoStream(id, 2, this);
        media->OpenAudioStream(id, this);
    } else {
        media->OpenVideoStream(media->OwnUserId(), 0, this);
        if (CWaveInCapture* waveIn = media->WaveIn()) waveIn->SetLevelCallback(&CWndVideo::FeedLevelSamples, this);
    }
}

void CWndVideo::StopMedia()
{
    // These two steps come before the early return, so pictures stop even when there is no member
    // or manager. OnPicture also tests m_started, which drops copies that were already posted.
    m_started = FALSE;
    UnregisterPictures();
    CClientMediaManager* media = Media();
    if (m_userId == 0 || !m_frame || !media) return;
    if (!m_self) {
        if (CVideoStreamManager* streams = media->Streams()) streams->RemoveStream(static_cast<DWORD>(m_userId));
        // Unhooks the member's chain from this window, waiting for a call in flight.
        media->CloseAudioStream(static_cast<DWORD>(m_userId));
        // Reset after the close, which has waited for a running call, so a late sample cannot set
        // the level again.
        m_level = 0;
    } else {
        if (CVideoStreamManager* streams = media->Streams()) streams->RemoveStream(media->OwnUserId());
        // The wave-in outlives a floating self window: it must not feed it any more.
        if (CWaveInCapture* waveIn = media->WaveIn()) waveIn->SetLevelCallback(nullptr, nullptr);
    }
}

// ---- display and pictures -------------------------------------------------------------------------

void CWndVideo::BuildDisplay()
{
    CClientMediaManager* media = Media();
    // An existing display is kept, so a repeated request does no harm. DestroyDisplay has to run
    // before another one can be built.
    if (!m_frame || !media || m_display) return;
    CWnd* area = GetDlgItem(kVideoArea);
    const DWORD format = media->EncoderInputFormat();
    // Only the own preview passes the encoder's input format; for other members the display gets
    // 0. m_pixelFormat records the encoder's format in both cases.
    m_display = new CDSVideoShowWnd(area ? area->GetSafeHwnd() : nullptr, m_self ? format : 0, m_pictureRect.left,
                                    m_pictureRect.top, m_pictureRect.right, m_pictureRect.bottom);
    m_pixelFormat = format;
    m_display->BuildGraph();
    m_display->Run();
    // Set last, because OnVideoFrame pushes pictures as soon as it sees this flag together with a
    // display.
    m_displayRunning = TRUE;
}

void CWndVideo::DestroyDisplay()
{
    // The flag makes a second call do nothing. It is cleared before the graph is stopped, so
    // OnVideoFrame sends no further pictures to a display being taken down.
    if (!m_displayRunning) return;
    m_displayRunning = FALSE;
    if (!m_display) return;
    try {
        m_display->Stop();
        m_display->DestroyGraph();
    } catch (...) {
        // A display that fails to stop is deleted all the same.
    }
    delete m_display;
    m_display = nullptr;
}

void CWndVideo::OnVideoFrame(CWndVideo* window, const BYTE* data, DWORD length)
{
    // Takes a picture in one of two ways: with a running display it is copied and pushed; without
    // one it is dropped and the display is asked for, so the pictures before the display exists
    // are not shown.
    if (!window || !window->m_hWnd || !IsWindow(window->m_hWnd)) return;
    if (window->m_displayRunning && window->m_display) {
        {
            plat::CritLock lock(window->m_bufferLock);
            if (!window->m_frameBuffer) window->m_frameBuffer = new BYTE[kFrameBufferBytes];
            // The buffer is cleared first and the copy is capped at its size: a short picture
            // leaves zeros behind it instead of the rest of the previous one, and a long one is
            // cut.
            std::memset(window->m_frameBuffer, 0, kFrameBufferBytes);
            if (data) std::memcpy(window->m_frameBuffer, data, std::min(length, kFrameBufferBytes));
        }
        // The display gets the caller's data, not the copy, so the lock is already released while
        // it works.
        if (window->m_display->IsRunning() && data) window->m_display->PushPicture(data, length);
        return;
    }
    // The exchange lets one request through at a time: ten pictures arriving before the display is
    // built post a single message.
    if (!window->m_framePosted.exchange(true)) window->PostMessage(WM_VIDEO_DISPLAY_NEEDED, 0, 0);
}

LRESULT CWndVideo::OnDisplayNeeded(WPARAM, LPARAM)
{
    // The request flag falls after the build, so pictures arriving during it post nothing. If no
    // display could be built, the next picture asks again.
    BuildDisplay();
    m_framePosted = false;
    return 0;
}

LRESULT CWndVideo::OnPicture(WPARAM, LPARAM lParam)
{
    // The posted record belongs to this handler from here on and is freed on each way out, the
    // early return included.
    std::unique_ptr<DecodedPictureRecord> record(reinterpret_cast<DecodedPictureRecord*>(lParam));
    // A copy posted before the member left the window, or one with nothing in it, shows nothing.
    if (!record || record->data.empty() || !m_started || record->userId != static_cast<DWORD>(m_userId)) return 0;
    OnVideoFrame(this, record->data.data(), static_cast<DWORD>(record->data.size()));
    return 0;
}

// ---- level ----------------------------------------------------------------------------------------

void CWndVideo::FeedLevelSamples(const BYTE* data, DWORD length, void* window)
{
    auto* self = static_cast<CWndVideo*>(window);
    // Samples are ignored while the room is not connected, and also once the window is gone.
    if (g_bRoomConnected.load() == 0 || !data || length < 1 || !self || !self->m_hWnd) return;
    try {
        // Guards the sample buffer and the transform arrays, which ComputeLevel uses while this
        // lock is held.
        std::lock_guard<std::mutex> lock(self->m_levelLock);
        const int fill = self->m_levelFill.load();
        if (fill < static_cast<int>(kLevelBufferBytes)) {
            // Takes only what still fits; the rest of the delivery is dropped, not carried into
            // the next block. With a 1024-byte buffer holding 1000 bytes, a delivery of 200 adds
            // 24 and loses 176.
            const DWORD room = kLevelBufferBytes - static_cast<DWORD>(fill);
            const DWORD take = std::min(length, room);
            std::memcpy(self->m_levelSamples + fill, data, take);
            self->m_levelFill.store(fill + static_cast<int>(take));
        }
        if (self->m_levelFill.load() >= static_cast<int>(kLevelBufferBytes)) {
            self->ComputeLevel();
            // The next block starts empty, so consecutive levels do not share samples.
            self->m_levelFill.store(0);
        }
    } catch (...) {
        // A failure inside one delivery loses that delivery's level, nothing else.
    }
}

// Turns one full buffer into a level: 512 samples are transformed and the first bin with a nonzero
// scaled value supplies it. The caller holds m_levelLock, and the buffer must hold at least 1024
// bytes.
void CWndVideo::ComputeLevel()
{
    for (std::size_t i = 0; i < kFftSize; ++i) {
        // Joins two bytes, the low one first, into a signed 16-bit sample: 0x34 0x12 becomes 4660,
        // and 0xFF 0xFF becomes -1.
        const auto sample = static_cast<std::int16_t>(m_levelSamples[2 * i] | (m_levelSamples[2 * i + 1] << 8));
        m_fftInput[i] = sample;
    }
    ComputeFFT512(m_fftInput.data(), m_fftReal.data(), m_fftImag.data());
    // Bin 0 is the constant part of the signal and says nothing about loudness, so the search
    // starts at 1. The upper half mirrors the lower for real input.
    for (std::size_t bin = 1; bin < kFftSize / 2; ++bin) {
        const auto re = static_cast<float>(m_fftReal[bin]);
        const auto im = static_cast<float>(m_fftImag[bin]);
        const double magnitude = std::sqrt(static_cast<double>(re) * re + static_cast<double>(im) * im);
        // A magnitude of 25600 gives 25600 / 512 = 50 and ends the search; 102400 gives 200, whose
        // remainder is 0, so the next bin is tried.
        const auto value = static_cast<long long>(magnitude * kBinScale) % kLevelModulus;
        m_fftBins[bin] = static_cast<double>(value);
        if (value != 0) {
            if (m_userId != 0) m_level = static_cast<int>(value);
            return;
        }
    }
}

// ---- size -----------------------------------------------------------------------------------------

void CWndVideo::ToggleEnlarge()
{
    // Follows the enlarge box instead of flipping anything itself, so code that calls it must set
    // the box first. A window without a member keeps its size.
    if (m_userId == 0 || !GetDlgItem(kEnlargeBox)) return;
    ApplySize(IsChecked(kEnlargeBox));
    RecordAcrossResize();
}

// ---- messages -------------------------------------------------------------------------------------

int CWndVideo::OnCreate(CREATESTRUCTW* cs)
{
    if (CSkinBaseWnd::OnCreate(cs) == -1) return -1;
    EnableLayeredColorKey(FALSE);
    SetTimer(kLevelTimer, kLevelIntervalMs, nullptr);
    return 0;
}

void CWndVideo::OnTimer(UINT_PTR id)
{
    // The id is not tested, so any timer of the window refreshes the meter. The level is written
    // by the sample feed and only read here.
    if (CWnd* meter = GetDlgItem(kLevelMeter)) {
        // The own meter stays still while the member's microphone is off. The meter keeps the
        // skin's range: a level above it shows full.
        const bool silent = m_self && g_clientSettings.ownAudioSending == 0;
        meter->SendMessage(PBM_SETPOS, static_cast<WPARAM>(silent ? 0 : m_level.load()));
        meter->Invalidate(FALSE);
    }
    CSkinBaseWnd::OnTimer(id);
}

void CWndVideo::OnLButtonDown(UINT flags, CPoint point)
{
    // The press in the top band starts the system's move loop, which returns when the drag ends.
    if (point.y < kDragBand) SendMessage(WM_SYSCOMMAND, 0xF012, 0);
    CSkinBaseWnd::OnLButtonDown(flags, point);
}

void CWndVideo::OnLButtonDblClk(UINT flags, CPoint point)
{
    if (GetDlgItem(kEnlargeBox)) {
        if (IsChecked(kEnlargeBox)) {
            // Setting the check by message sends no click notice, so the size change has to be
            // called for explicitly.
            SetChecked(kEnlargeBox, false);
            ToggleEnlarge();
        }
        // Runs for a normal-sized window too, after any shrinking, so the position is restored at
        // the normal size.
        if (m_room) m_room->VideoManager().RestoreWindowPosition(this);
    }
    CSkinBaseWnd::OnLButtonDblClk(flags, point);
}

void CWndVideo::OnRButtonDown(UINT flags, CPoint point)
{
    CSkinBaseWnd::OnRButtonDown(flags, point);
    CWnd* area = GetDlgItem(kVideoArea);
    if (!area || m_userId == 0 || !m_frame) return;
    // The place is taken from the cursor, not from point, since a click reposted by
    // PreTranslateMessage carries a child's coordinates. Right and bottom edges are outside, as
    // usual for a RECT.
    POINT cursor{};
    GetCursorPos(&cursor);
    RECT areaRect{};
    area->GetWindowRect(&areaRect);
    if (cursor.x < areaRect.left || cursor.x >= areaRect.right || cursor.y < areaRect.top ||
        cursor.y >= areaRect.bottom)
        return;
    // The room's target is set before the menu opens, so a chosen command finds this member as the
    // target.
    if (m_room) m_room->SetTargetUser(m_userId);

    // The menu of the previous click is kept until here; its items and handle go before a new one
    // is made.
    if (m_menu.GetSafeHmenu()) {
        m_menu.RemoveAllItems();
        m_menu.DestroyMenu();
    }
    m_menu.CreatePopupMenu();
    ColorMenuFromSkin(m_menu);
    for (const MemberItem& item : kMemberItems) m_menu.AppendMenu(MF_STRING, item.item, item.text);
    CUserObject* own = SessionOwnUser();
    if (!own) return;
    if (Granted(own->level, kRightRecord)) {
        // The recorder is initialised the first time a member with the right opens the menu; later
        // its state is no longer kMade and the step is skipped.
        if (m_recorder.GetState() == CVideoCapture::kMade) InitializeRecorder();
        for (const auto& [item, text] : kRecordItems) m_menu.AppendMenu(MF_STRING, item, text);
    }
    // The choice comes back to this window as WM_COMMAND and is dispatched by the message map.
    m_menu.TrackPopupMenu(TPM_LEFTALIGN | TPM_LEFTBUTTON, cursor.x, cursor.y, this);
}

void CWndVideo::OnSize(UINT type, int cx, int cy)
{
    CSkinBaseWnd::OnSize(type, cx, cy);
    RecordAcrossResize();
}

void CWndVideo::OnDestroy()
{
    CSkinBaseWnd::OnDestroy();
    StopRecordingIfActive();
}

// ---- commands -------------------------------------------------------------------------------------

void CWndVideo::OnClose()
{
    // Works in two stages: an enlarged window only shrinks, and a normal one closes the member's
    // video. The own window ignores the second stage.
    if (!m_frame || !GetDlgItem(kEnlargeBox)) return;
    if (IsChecked(kEnlargeBox)) {
        SetChecked(kEnlargeBox, false);
        ToggleEnlarge();
    } else {
        CUserObject* own = SessionOwnUser();
        if (!own || m_userId == own->userid) return;
        // Kept in a local because the close may delete this object, after which m_hWnd could not
        // be read.
        const HWND hwnd = m_hWnd;
        if (m_room) m_room->CloseUserVideo(m_userId);
        // A floating window is deleted by that close: nothing of it may be touched then.
        if (!IsWindow(hwnd)) return;
    }
    StopRecordingIfActive();
}

void CWndVideo::OnMute()
{
    // Affects only playback on this side and follows the box's new state. The own window has no
    // playback to mute.
    CClientMediaManager* media = Media();
    if (m_self || m_userId == 0 || !media) return;
    CAudioManager* audio = media->Audio();
    if (IsChecked(kMuteBox)) {
        if (audio) audio->MuteUserPlayback(static_cast<DWORD>(m_userId));
        // Clears the meter at once instead of leaving the last level standing.
        m_level = 0;
    } else if (audio) {
        audio->ResumeUserPlayback(static_cast<DWORD>(m_userId));
    }
}

void CWndVideo::OnVideoOff()
{
    CClientMediaManager* media = Media();
    if (m_userId == 0 || !media) return;
    // Checked means off. Reopening uses the same stream numbers as StartMedia, 0 for the own video
    // and 2 for another member's, and the two places must agree.
    if (IsChecked(kVideoOffBox))
        media->CloseVideoStream(static_cast<DWORD>(m_userId));
    else
        media->OpenVideoStream(static_cast<DWORD>(m_userId), m_self ? 0 : 2, this);
}

void CWndVideo::OnEnlarge() { ToggleEnlarge(); }

// Translates the chosen item into its frame message through kMemberItems and sends it with the id
// of the member shown; an id in the range but not in the table does nothing.
void CWndVideo::OnMemberCommand(UINT id)
{
    if (!m_host) return;
    for (const MemberItem& item : kMemberItems) {
        if (item.item == id) m_host->UserCommand(item.message, 0, m_userId);
    }
}
