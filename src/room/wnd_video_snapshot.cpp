// The video window's picture: the snapshot under LocalSave, the picture sent to the image
// server, and the AVI recording commands.
#include "room/wnd_video.h"

#include "app/frame_host.h"
#include "foundation/util/file_utils.h"
#include "media/display/video_show_wnd.h"
#include "platform/base/clock.h"
#include "platform/base/find_file.h"
#include "platform/base/sync.h"
#include "platform/gdi/bitmap_file.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/gdi_objects.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/winuser.h"
#include "room/video_picture.h"
#include "session/client_application.h"
#include "session/user_object.h"

#include <algorithm>
#include <ctime>
#include <string>

namespace {

constexpr const char16_t* kRecordingCaption = u" 视频录制 ";

// The 24-bit bottom-up header every picture of the window is made with.
BITMAPINFO PictureHeader()
{
    // Zero-initialising also clears the unused colour entry, and the positive height is what makes
    // the rows run bottom-up, so the buffers must hold the last picture line first.
    BITMAPINFO info{};
    info.bmiHeader = {40,
                      videopicture::kWidth,
                      videopicture::kHeight,
                      1,
                      24,
                      BI_RGB,
                      static_cast<DWORD>(videopicture::kBitmapBytes),
                      0,
                      0,
                      0,
                      0};
    return info;
}

// Writes `text` in black "Tahoma" 11 px onto a white 24-bit bitmap as wide as the text (rounded up
// to 4 pixels) and lays it over `picture`, centred, one pixel below the top, white left out.
void StampText(HBITMAP picture, const std::u16string& text)
{
    // Both memory DCs are needed. If either can't be made, the picture is left unstamped and the
    // caller carries on with it as it is.
    HDC pictureDc = CreateCompatibleDC(nullptr);
    HDC textDc = CreateCompatibleDC(nullptr);
    if (!pictureDc || !textDc) {
        if (pictureDc) DeleteDC(pictureDc);
        if (textDc) DeleteDC(textDc);
        return;
    }
    // The picture stays selected here only while it is drawn on. It is swapped out again at the
    // end, because the caller goes on to save and delete it.
    HGDIOBJ oldPicture = SelectObject(pictureDc, picture);

    LOGFONTW lf{};
    // A negative height asks for the character height in pixels; a positive one would mean the
    // cell height.
    lf.lfHeight = -11;
    lf.lfWeight = FW_NORMAL;
    const std::u16string face = u"Tahoma";
    // copy() writes no terminator. The zeroed structure supplies it, which is why at most
    // LF_FACESIZE - 1 characters are taken.
    face.copy(lf.lfFaceName, LF_FACESIZE - 1);
    HFONT font = CreateFontIndirectW(&lf);
    HGDIOBJ oldFont = font ? SelectObject(textDc, font) : nullptr;

    SIZE extent{};
    const int length = static_cast<int>(text.size());
    // Measured after the font is selected, since the stamp's size comes from this extent. Empty
    // text has no width and so leaves the picture unstamped.
    if (GetTextExtentPoint32W(textDc, text.c_str(), length, &extent) && extent.cx > 0 && extent.cy > 0) {
        // With a width that is a multiple of 4, 24-bit rows end on a 4-byte boundary without
        // padding: 104 pixels take 312 bytes.
        const int width = videopicture::StampWidth(extent.cx);
        BITMAPINFO info{};
        info.bmiHeader = {40, width, extent.cy, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
        void* bits = nullptr;
        HBITMAP stamp = CreateDIBSection(textDc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        if (stamp) {
            HGDIOBJ oldStamp = SelectObject(textDc, stamp);
            const RECT all{0, 0, width, extent.cy};
            // The fill, the text background and the colour key of TransparentBlt must be the same
            // white. If one differed, a box would cover the picture behind the letters.
            FillSolidRect(textDc, &all, RGB(255, 255, 255));
            SetTextColor(textDc, RGB(0, 0, 0));
            SetBkColor(textDc, RGB(255, 255, 255));
            TextOutW(textDc, 0, 0, text.c_str(), length);
            TransparentBlt(pictureDc, videopicture::StampLeft(width), 1, width, extent.cy, textDc, 0, 0, width,
                           extent.cy, RGB(255, 255, 255));
            // A bitmap can't be deleted while it is selected into a DC, so the old one goes back
            // first.
            SelectObject(textDc, oldStamp);
            DeleteObject(stamp);
        }
    }
    if (font) {
        SelectObject(textDc, oldFont);
        DeleteObject(font);
    }
    SelectObject(pictureDc, oldPicture);
    DeleteDC(textDc);
    DeleteDC(pictureDc);
}

}  // namespace

// The caller owns the returned bitmap and must free it with DeleteObject. On null, the last error
// is ERROR_INVALID_PARAMETER, whichever step failed.
HBITMAP CWndVideo::TakePicture(DWORD code)
{
    if (code != videopicture::kCodeRgb24 && code != videopicture::kCodeI420 && code != videopicture::kCodeYuy2) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const BITMAPINFO info = PictureHeader();
    HDC dc = m_hWnd ? ::GetDC(m_hWnd) : nullptr;
    HBITMAP bitmap = nullptr;
    {
        // Held until CreateDIBitmap has copied the bits (CBM_INIT). After that the bitmap no
        // longer depends on either buffer, and new pictures may overwrite them.
        plat::CritLock lock(m_bufferLock);
        // A window that has had no picture yet has a zeroed buffer: the picture is black.
        if (!m_frameBuffer) m_frameBuffer = new BYTE[kFrameBufferBytes]();
        const BYTE* bits = m_frameBuffer;
        if (code != videopicture::kCodeRgb24) {
            if (!m_convertBuffer) m_convertBuffer = new BYTE[kFrameBufferBytes]();
            // Cleared each time so that bytes the conversion doesn't write are zero rather than
            // left from an earlier picture.
            std::fill(m_convertBuffer, m_convertBuffer + kFrameBufferBytes, BYTE{0});
            videopicture::ConvertPicture(code, m_frameBuffer, kFrameBufferBytes, m_convertBuffer);
            bits = m_convertBuffer;
        }
        bitmap = CreateDIBitmap(dc, &info.bmiHeader, CBM_INIT, bits, &info, DIB_RGB_COLORS);
    }
    if (dc) ::ReleaseDC(m_hWnd, dc);
    if (!bitmap) SetLastError(ERROR_INVALID_PARAMETER);
    return bitmap;
}

void CWndVideo::TakeSnapshot()
{
    if (!m_hWnd || !m_display) return;
    const std::u16string& folder = m_snapshotFolder;
    // The folder is created on demand, before the picture is taken; without it the snapshot ends
    // silently.
    if (folder.empty() || !CreateDirectoryTree(folder, FILE_ATTRIBUTE_NORMAL)) return;

    const std::time_t now = static_cast<std::time_t>(plat_time(nullptr));
    std::tm local{};
    if (!::localtime_r(&now, &local)) return;
    const std::u16string name = videopicture::SnapshotName(m_userId, m_roomId, local);
    const std::u16string path = folder + u"\\" + name + u".jpg";

    const CUserObject* own = SessionOwnUser();
    if (!own) return;
    // Only the own camera's picture is in the camera's format; decoded pictures are 24-bit.
    const DWORD code = (m_userId == own->userid && m_pixelFormat != 0) ? m_pixelFormat : 0;
    HBITMAP picture = TakePicture(code);
    if (!picture) {
        // Read before other calls can change the last error.
        const std::string narrow = std::to_string(GetLastError());
        std::u16string message = u" 截取当前视频图案失败！error id = ";
        message.append(narrow.begin(), narrow.end());
        message += u" ";
        ::MessageBoxW(m_hWnd, message.c_str(), u" Warning! ", MB_OK);
        return;
    }
    StampText(picture, name);
    plat::SaveBitmapToFile(picture, path);
    DeleteObject(picture);
}

int CWndVideo::SendSnapshotPicture(const std::u16string& path, std::u16string& outName)
{
    if (path.empty() || !m_hWnd || !m_display || !m_display->View()) return 0;
    HBITMAP picture = TakePicture(m_pixelFormat);
    if (!picture) return 0;
    const DWORD saved = plat::SaveBitmapToFile(picture, path);
    DeleteObject(picture);
    // SaveBitmapToFile returns 0 for success. After a failed write nothing is uploaded and outName
    // stays as the caller passed it.
    if (saved != 0) return 0;
    CClientApplication* session = CClientApplication::GetInstance();
    return session && session->UploadImageFile(path, outName) ? 1 : 0;
}

void CWndVideo::OnSnapshot() { TakeSnapshot(); }

void CWndVideo::InitializeRecorder()
{
    // Without a frame window, this window itself becomes the recorder's owner.
    HWND owner = m_frame ? m_frame->FrameWindow() : nullptr;
    m_recorder.SetOwnerWindow(owner ? owner : m_hWnd);
    m_recorder.SetSourceWindow(m_hWnd);
    m_recorder.Initialize();
    UpdateRecordingRect();
}

void CWndVideo::UpdateRecordingRect()
{
    if (!m_hWnd) return;
    // The recorder is given screen coordinates, so the rectangle goes stale when the window moves
    // or is resized. With the client area at 100,200 on screen, the normal rectangle 7,27-183,171
    // becomes 107,227-283,371.
    POINT topLeft{m_secondRect.left, m_secondRect.top};
    POINT bottomRight{m_secondRect.right, m_secondRect.bottom};
    ::ClientToScreen(m_hWnd, &topLeft);
    ::ClientToScreen(m_hWnd, &bottomRight);
    m_recordRect = RECT{topLeft.x, topLeft.y, bottomRight.x, bottomRight.y};
    m_recorder.SetCaptureRect(m_recordRect);
}

void CWndVideo::OnStartRecording()
{
    switch (m_recorder.GetState()) {
    case CVideoCapture::kMade: InitializeRecorder(); break;
    case CVideoCapture::kRecording:
        if (::MessageBoxW(m_hWnd, u" 正在录制当中,是否重新录制？ ", kRecordingCaption, MB_YESNO) == IDYES)
            m_recorder.StopRecording();
        break;
    case CVideoCapture::kPaused:
        if (::MessageBoxW(m_hWnd, u" 目前录制暂停了，是否继续？ ", kRecordingCaption, MB_YESNO) == IDYES) {
            // OnContinueRecording resumes and starts the recorder itself, so returning here avoids
            // a second start below.
            OnContinueRecording();
            return;
        }
        break;
    default: break;
    }
    // Recomputed right before the start, since the window may have moved since the recorder was
    // prepared.
    UpdateRecordingRect();
    m_recorder.StartRecording();
}

void CWndVideo::OnPauseRecording()
{
    if (m_recorder.GetState() == CVideoCapture::kRecording) m_recorder.PauseRecording();
}

void CWndVideo::OnContinueRecording()
{
    switch (m_recorder.GetState()) {
    // A recorder that was never initialised is prepared first, then treated like a prepared one:
    // the user is asked whether to start. Answering no leaves it prepared for a later command.
    case CVideoCapture::kMade: InitializeRecorder(); [[fallthrough]];
    case CVideoCapture::kPrepared:
        UpdateRecordingRect();
        if (::MessageBoxW(m_hWnd, u" 目前尚未开始录制，是否开始录制？ ", kRecordingCaption, MB_YESNO) == IDNO) return;
        m_recorder.StartRecording();
        break;
    case CVideoCapture::kPaused:
        m_recorder.ResumeRecording();
        m_recorder.StartRecording();
        break;
    default: break;
    }
}

void CWndVideo::OnStopRecording() { StopRecordingIfActive(); }

void CWndVideo::RecordAcrossResize()
{
    switch (m_recorder.GetState()) {
    case CVideoCapture::kRecording:
        // The rectangle is changed while the recorder is paused. OnContinueRecording then finds
        // the paused state and goes on without asking the user.
        OnPauseRecording();
        UpdateRecordingRect();
        OnContinueRecording();
        break;
    // A pause made by the user stays in force; only the rectangle follows the window.
    case CVideoCapture::kPaused: UpdateRecordingRect(); break;
    default: break;
    }
}

void CWndVideo::StopRecordingIfActive()
{
    const int state = m_recorder.GetState();
    // In other states this does nothing, so it can be called without checking first whether a
    // recording exists.
    if (state == CVideoCapture::kRecording || state == CVideoCapture::kPaused) m_recorder.StopRecording();
}
