#include "media/recorder/video_capture.h"

#include "platform/ui/save_file_dialog.h"
#include "platform/ui/screen_grab.h"
#include "platform/media/wave_in_window.h"
#include "platform/base/clock.h"
#include "platform/base/random.h"
#include "platform/base/text.h"
#include "platform/base/sync.h"
#include "platform/base/debug_output.h"

#include <dirent.h>

#include <algorithm>
#include <cerrno>
#include <string>

namespace {

// The writer thread's failures reach the UI thread, which alone shows boxes (wParam: which text).
constexpr UINT kWriterErrorMsg = WM_USER + 0x124;
constexpr WPARAM kErrNoStream = 0;
constexpr WPARAM kErrWrite = 1;

constexpr const char16_t* kClassName = u"OrmaVideoCapture";
// The capability flag of 22.05 kHz, mono, 16-bit: the format the audio stream is recorded in.
constexpr DWORD kWaveFormatFlag = 0x40;
constexpr DWORD kBufferSamples = 22050;  // one second per wave buffer

// The published meaning of wave-in capability flags: rate, channels, bits per flag bit.
bool FormatFromFlag(DWORD flag, WAVEFORMATEX& f)
{
    static constexpr struct {
        DWORD flag;
        DWORD rate;
        WORD channels, bits;
    } table[] = {
        {0x1, 11025, 1, 8},   {0x2, 11025, 2, 8},   {0x4, 11025, 1, 16},   {0x8, 11025, 2, 16},
        {0x10, 22050, 1, 8},  {0x20, 22050, 2, 8},  {0x40, 22050, 1, 16},  {0x80, 22050, 2, 16},
        {0x100, 44100, 1, 8}, {0x200, 44100, 2, 8}, {0x400, 44100, 1, 16}, {0x800, 44100, 2, 16},
    };
    for (const auto& e : table) {
        if (e.flag == flag) {
            f = plat::MakePcmFormat(e.channels, e.rate, e.bits);
            return true;
        }
    }
    return false;
}

std::u16string TempName() { return u"temp_" + plat::Utf8ToUtf16(std::to_string(plat::Rand() % 100000)); }

bool EndsWithNoCase(const std::u16string& s, std::u16string_view tail)
{
    return s.size() >= tail.size() && plat::EqualsNoCase(std::u16string_view(s).substr(s.size() - tail.size()), tail);
}

void RegisterOnce()
{
    static bool done = false;
    if (done) return;
    done = true;
    WNDCLASSW wc{};
    wc.lpfnWndProc = [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT { return DefWindowProcW(h, m, w, l); };
    wc.lpszClassName = kClassName;
    RegisterClassW(&wc);
}

}  // namespace

BEGIN_MESSAGE_MAP(CVideoCapture, CWnd)
ON_MESSAGE(MM_WIM_OPEN, OnWimOpen)
ON_MESSAGE(MM_WIM_DATA, OnWimData)
ON_MESSAGE(MM_WIM_CLOSE, OnWimClose)
ON_MESSAGE(kWriterErrorMsg, OnWriterError)
ON_WM_TIMER()
END_MESSAGE_MAP()

CVideoCapture::CVideoCapture()
{
    InitializeCriticalSection(&lock_);
    // Replaced by the microphone probe and, for the streams, by the capability flag's format.
    waveFormat_ = WAVEFORMATEX{WAVE_FORMAT_PCM, 2, 22050, 44100, 2, 8, 0};
}

CVideoCapture::~CVideoCapture()
{
    StopRecording();
    if (m_hWnd && ::IsWindow(m_hWnd)) DestroyWindow();
    FreeWaveBuffers();
    DeleteCriticalSection(&lock_);
}

int CVideoCapture::Box(const char16_t* text, UINT type, const char16_t* caption)
{
    if (caption) return ::MessageBoxW(m_hWnd, text, caption, type);
    return plat::ui::AfxMessageBox(text, type);
}

BOOL CVideoCapture::EnsureWindow()
{
    if (m_hWnd && ::IsWindow(m_hWnd)) return TRUE;
    m_hWnd = nullptr;
    RegisterOnce();
    return CreateEx(0, kClassName, u"", WS_CHILD, 0, 0, 0, 0, ownerWnd_, kControlId);
}

BOOL CVideoCapture::Initialize()
{
    if (!EnsureWindow()) return FALSE;
    // The microphone probe: the device must open in a plain capture format.
    waveFormat_ = plat::MakePcmFormat(2, 22050, 16);
    HWAVEIN probe = nullptr;
    if (waveInOpen(&probe, WAVE_MAPPER, &waveFormat_, 0, 0, CALLBACK_NULL) == MMSYSERR_NOERROR)
        waveInClose(probe);
    else
        ::MessageBoxW(m_hWnd, u"There is no driver present for the microphone!", plat::ui::ApplicationName().c_str(),
                      MB_OK);
    state_ = kPrepared;
    return TRUE;
}

void CVideoCapture::ChooseSaveFile()
{
    plat::ui::SaveFileDialogCall call;
    call.owner = m_hWnd;
    call.proposedName = fileName_;
    call.defaultExt = u"avi";
    call.filter = u"AVI files (*.avi)";
    std::u16string path;
    if (!plat::ui::RunSaveFileDialog(call, path)) return;
    const std::size_t slash = path.find_last_of(u'/');
    folder_ = slash == std::u16string::npos ? std::u16string(u"./") : path.substr(0, slash + 1);
    fileName_ = slash == std::u16string::npos ? path : path.substr(slash + 1);
    if (EndsWithNoCase(fileName_, u".avi")) fileName_.resize(fileName_.size() - 4);

    // A numbered set "name_NNN.avi" in that folder: offer to go on from its last number.
    int largest = 0, last = 0;
    const std::string prefix = plat::Utf16ToUtf8(fileName_ + u"_");
    if (DIR* d = ::opendir(plat::Utf16ToUtf8(folder_).c_str())) {
        while (dirent* e = ::readdir(d)) {
            const std::string n = e->d_name;
            if (n.compare(0, prefix.size(), prefix) != 0) continue;
            const std::size_t dot = n.find_last_of('.');
            if (dot == std::string::npos || dot < 3) continue;
            last = plat_atoi(n.substr(dot - 3, 3).c_str());
            largest = std::max(largest, last);
        }
        ::closedir(d);
    }
    if (largest && last) {
        const std::u16string text = u"has detected the existence of a set of files already named using " + fileName_ +
                                    u"_xxx.avi.  Would you like to start with the last file number in the set?";
        if (Box(text.c_str(), MB_OKCANCEL, u"\u8b66\u544a") == IDOK) fileNumber_ = largest + 1;
    }
}

BOOL CVideoCapture::OpenFreeFile()
{
    // A recording never replaces a file: a name that is taken is drawn again.
    for (int tries = 0; tries < 1000; ++tries) {
        const std::string path = plat::Utf16ToUtf8(folder_ + fileName_ + u".avi");
        const int r = avi_.Create(path);
        if (r == plat::AviWriter::kOk) {
            filePath_ = path;
            return TRUE;
        }
        if (r != plat::AviWriter::kExists) return FALSE;
        fileName_ = TempName();
    }
    return FALSE;
}

BOOL CVideoCapture::GrabArea(std::vector<std::uint8_t>& dib)
{
    return plat::ui::GrabScreenArea(sourceWnd_, captureRect_, frameWidth_, frameHeight_, dib) ? TRUE : FALSE;
}

void CVideoCapture::MakeStreams()
{
    std::vector<std::uint8_t> dib;
    if (!plat::ui::GrabAreaSize(sourceWnd_, captureRect_, frameWidth_, frameHeight_) || !GrabArea(dib)) {
        const std::u16string text = u"GlobalLock error : " + plat::Utf8ToUtf16(std::to_string(errno));
        Box(text.c_str());
        return;
    }
    {
        plat::CritLock l(lock_);
        if (avi_.AddVideoStream(frameWidth_, frameHeight_, kVideoScale, kVideoRate, "Video Stream") !=
            plat::AviWriter::kOk) {
            Box(u"aviCreateVideoStream error");
            return;
        }
    }
    videoStream_ = true;
    {
        std::lock_guard<std::mutex> lk(slotMutex_);
        latestFrame_ = std::move(dib);
    }
    framesWritten_ = 0;
    samplesWritten_ = 0;

    WAVEFORMATEX f{};
    if (!FormatFromFlag(kWaveFormatFlag, f)) {
        Box(u"aviSetAudioFormat waveInOpen error");
        return;
    }
    if (waveInOpen(nullptr, WAVE_MAPPER, &f, 0, 0, WAVE_FORMAT_QUERY) != MMSYSERR_NOERROR) {
        Box(u"WARNING FROM CALL aviCanRecordAudio - The recording format is not supported.");
        Box(u"error");
        return;
    }
    waveFormat_ = f;
    if (plat::WaveInOpenToWindow(&waveIn_, WAVE_MAPPER, &waveFormat_, m_hWnd) != MMSYSERR_NOERROR) {
        waveIn_ = nullptr;
        Box(u"waveInOpen error");
    }
    {
        plat::CritLock l(lock_);
        if (avi_.AddAudioStream(waveFormat_, "Audio Stream") != plat::AviWriter::kOk) {
            Box(u"aviCreateAudioStream error");
            return;
        }
    }
    audioStream_ = true;
    audioReady_ = true;
}

BOOL CVideoCapture::StartRecording()
{
    plat::SRand(static_cast<std::uint32_t>(plat_time(nullptr)));
    fileName_ = TempName();
    if (!recording_) {
        if (folder_.empty()) ChooseSaveFile();
        if (folder_.empty()) {
            Box(u"Recording will not start because a save directory was not choosen.");
            return FALSE;
        }
        if (OpenFreeFile())
            MakeStreams();
        else
            Box(u"Could not open AVI file");
        StartCapture();
        recording_ = true;
    }
    state_ = kRecording;
    return TRUE;
}

void CVideoCapture::StartCapture()
{
    if (capturing_ || !audioReady_) return;
    const UINT_PTR timer = SetTimer(kGrabTimerId, 1000 / framesPerSecond_);
    writerStop_ = false;
    writerErrorShown_ = false;
    writerTicks_ = 0;
    // The timeline starts now, not when the thread gets going.
    const std::uint64_t start = plat::Clock().MonotonicMs();
    writerThread_ = plat::StartThread([this, start] {
        plat::SetCurrentThreadName("avi-writer");
        WriterLoop(start);
    });
    // Capture counts as running from here on, so that stopping always ends the writer thread.
    capturing_ = true;
    if (!timer) {
        Box(u"ERROR IN CALL aviStartCapture - Could not set a timer for video capture.");
        return;
    }
    if (!waveIn_ || waveInStart(waveIn_) != MMSYSERR_NOERROR)
        Box(u"ERROR IN CALL aviStartCapture - Could not start wave recording.");
}

void CVideoCapture::WriterLoop(std::uint64_t start)
{
    // Frame n is due n periods of the declared rate after the start, on the process clock. Each
    // time is worked out from the start, not by adding a period rounded to whole milliseconds
    // (34 ms would make 29.4 frames a second against the declared 29), so the writes keep the
    // stream's pace; a write that runs late is caught up by the next ones.
    std::uint64_t frame = 1;
    while (!writerStop_) {
        const std::uint64_t due = start + frame * 1000ull * kVideoScale / kVideoRate;
        const std::uint64_t gen = plat::ClockGeneration();
        const std::uint64_t now = plat::Clock().MonotonicMs();
        if (now < due) {
            plat::WaitClockChange(gen, static_cast<std::uint32_t>(std::min<std::uint64_t>(due - now, 10)));
            continue;
        }
        ++frame;
        WriteFrame();
        ++writerTicks_;
    }
}

void CVideoCapture::WriteFrame()
{
    if (!videoStream_) {
        if (!writerErrorShown_.exchange(true)) ::PostMessageW(m_hWnd, kWriterErrorMsg, kErrNoStream, 0);
        return;
    }
    if (!writing_) return;
    std::vector<std::uint8_t> frame;
    {
        std::lock_guard<std::mutex> lk(slotMutex_);
        frame = latestFrame_;
    }
    if (frame.empty()) return;
    plat::CritLock l(lock_);
    if (!avi_.IsOpen()) return;
    if (avi_.WriteVideoFrame(frame.data(), frame.size()) == plat::AviWriter::kOk)
        ++framesWritten_;
    else if (!writerErrorShown_.exchange(true))
        ::PostMessageW(m_hWnd, kWriterErrorMsg, kErrWrite, 0);
}

LRESULT CVideoCapture::OnWriterError(WPARAM which, LPARAM)
{
    Box(which == kErrNoStream
            ? u"ERROR IN CALL aviAddFrame - Could not write captured image to video stream because the "
              u"compressed video stream was NULL."
            : u"ERROR IN CALL aviAddFrame - Could not write captured image to video stream.");
    return 0;
}

void CVideoCapture::OnTimer(UINT_PTR id)
{
    if (id != kGrabTimerId) {
        Default();
        return;
    }
    // Widgets are painted on this thread only: the grab is taken here and handed to the writer.
    if (!capturing_ || !writing_ || !videoStream_) return;
    std::vector<std::uint8_t> dib;
    if (!GrabArea(dib)) {
        if (!writerErrorShown_.exchange(true)) Box(u"Error reading a frame!", MB_OK | MB_ICONEXCLAMATION, u"Error");
        return;
    }
    std::lock_guard<std::mutex> lk(slotMutex_);
    latestFrame_.swap(dib);
}

void CVideoCapture::FreeWaveBuffers()
{
    for (WaveBuffer& b : buffers_) {
        b.hdr = WAVEHDR{};
        std::vector<char>().swap(b.data);
    }
}

LRESULT CVideoCapture::OnWimOpen(WPARAM wParam, LPARAM)
{
    if (reinterpret_cast<HWAVEIN>(wParam) != waveIn_ || !waveIn_) {
        Box(u"ERROR IN CALL aviCreateAudioBuffer - Could not create audio buffer because the input device has not been "
            u"opened.");
        Box(u"ERROR IN EVENT WIM OPEN - Could not create audio buffer.");
        return 0;
    }
    FreeWaveBuffers();
    for (WaveBuffer& b : buffers_) {
        b.data.assign(static_cast<std::size_t>(waveFormat_.nBlockAlign) * kBufferSamples, 0);
        b.hdr.lpData = b.data.data();
        b.hdr.dwBufferLength = static_cast<DWORD>(b.data.size());
        if (waveInPrepareHeader(waveIn_, &b.hdr, sizeof(WAVEHDR)) != MMSYSERR_NOERROR) {
            Box(u"ERROR IN CALL aviCreateAudioBuffer - Could not prepare wave header.");
            Box(u"ERROR IN EVENT WIM OPEN - Could not create audio buffer.");
            return 0;
        }
        if (waveInAddBuffer(waveIn_, &b.hdr, sizeof(WAVEHDR)) != MMSYSERR_NOERROR) {
            Box(u"ERROR IN CALL aviCreateAudioBuffer - Could not add wave header to sound buffer.");
            Box(u"ERROR IN EVENT WIM OPEN - Could not create audio buffer.");
            return 0;
        }
    }
    return 0;
}

LRESULT CVideoCapture::OnWimData(WPARAM wParam, LPARAM lParam)
{
    if (!recording_) return 0;
    auto* hdr = reinterpret_cast<WAVEHDR*>(lParam);
    if (!hdr) {
        Box(u"ERROR IN CALLBACK aviWaveProc - Could not proccess WIM_DATA because wave header was NULL.");
        return 0;
    }
    // Buffers of a device that was closed since are not ours any more.
    if (!waveIn_ || reinterpret_cast<HWAVEIN>(wParam) != waveIn_ ||
        (hdr != &buffers_[0].hdr && hdr != &buffers_[1].hdr))
        return 0;
    waveInUnprepareHeader(waveIn_, hdr, sizeof(WAVEHDR));
    if (writing_) {
        // Whole sample frames only; the stream's length counts samples, not bytes.
        const DWORD align = std::max<DWORD>(waveFormat_.nBlockAlign, 1);
        const DWORD bytes = std::min(hdr->dwBytesRecorded, hdr->dwBufferLength) / align * align;
        int r = plat::AviWriter::kOk;
        if (bytes) {
            plat::CritLock l(lock_);
            r = avi_.WriteAudio(hdr->lpData, bytes);
        }
        if (r != plat::AviWriter::kOk) {
            Box(u"ERROR IN CALLBACK aviWaveProc - Could not write sample to the audio stream.");
            StopCapture();
            plat::OutputDebugText(u"Write to audio stream failed.");
        } else {
            samplesWritten_ += bytes / align;
            plat::OutputDebugText(u"Writting to audio stream.");
        }
    } else {
        plat::OutputDebugText(u"Not writting to audio stream.");
    }
    if (capturing_ && waveIn_) {
        hdr->dwBytesRecorded = 0;
        hdr->dwFlags = 0;
        if (waveInPrepareHeader(waveIn_, hdr, sizeof(WAVEHDR)) != MMSYSERR_NOERROR) {
            Box(u"ERROR IN CALLBACK aviWaveProc - Could not prepare the wave header for capturing.");
            plat::OutputDebugText(u"Could not prepare wave header.");
        } else if (waveInAddBuffer(waveIn_, hdr, sizeof(WAVEHDR)) != MMSYSERR_NOERROR) {
            Box(u"ERROR IN CALLBACK aviWaveProc - Could not add wave header to buffer.");
            plat::OutputDebugText(u"Could not add buffer.");
        }
    }
    return 0;
}

LRESULT CVideoCapture::OnWimClose(WPARAM, LPARAM)
{
    // The device of these buffers is closed; a device opened since makes its own at its open.
    if (!waveIn_) FreeWaveBuffers();
    return 0;
}

void CVideoCapture::StopCapture()
{
    if (!capturing_) return;
    KillTimer(kGrabTimerId);
    writerStop_ = true;
    if (writerThread_) {
        WaitForSingleObject(writerThread_, INFINITE);
        CloseHandle(writerThread_);
        writerThread_ = nullptr;
    }
    capturing_ = false;
    if (waveIn_) {
        waveInStop(waveIn_);
        waveInReset(waveIn_);
        // The sound recorded up to now is in the buffers just handed back: write it before the
        // file is closed (while paused it is dropped, as not wanted). Their notifications must
        // not outlive the device either, paused or not: the next recording's device may get the
        // same handle value, and a notification left over would hand these buffers to it, where
        // they would take its first sound and then be wiped when it opens its own.
        MSG msg{};
        while (::PeekMessageW(&msg, m_hWnd, MM_WIM_DATA, MM_WIM_DATA, PM_REMOVE)) ::DispatchMessageW(&msg);
        waveInClose(waveIn_);
        waveIn_ = nullptr;
    }
    writing_ = true;
}

BOOL CVideoCapture::StopRecording()
{
    StopCapture();
    {
        plat::CritLock l(lock_);
        avi_.Close();
    }
    videoStream_ = false;
    audioStream_ = false;
    if (waveIn_) {
        waveInReset(waveIn_);
        waveInClose(waveIn_);
        waveIn_ = nullptr;
    }
    fileName_.clear();
    recording_ = false;
    if (state_ > kPrepared) state_ = kPrepared;
    return TRUE;
}

BOOL CVideoCapture::PauseRecording()
{
    if (state_ != kRecording || !writing_) return FALSE;
    writing_ = false;
    state_ = kPaused;
    return TRUE;
}

BOOL CVideoCapture::ResumeRecording()
{
    if (writing_) return FALSE;
    writing_ = true;
    state_ = kRecording;
    return TRUE;
}
