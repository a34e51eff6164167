// The client's application object: start-up up to the main frame on screen, the main frame's
// creation after login, the small file chores of start-up and shut-down, and the shut-down.
//
// Start-up (InitInstance), in this order: the registry key; the skin ("Failed to set the ui path
// or the ui path isn't exist!" and the end when it cannot be loaded); control containment and
// Winsock; the crash-report record; the retirement of "SetupInfo.ini" and the swap of a
// downloaded updater; the error mode and the crash filter, locked in place; the settings block
// and the MAC address; the session (its connections start the socket threads); "usersetting.ini"
// as UTF-16LE; the age notice unless switched off; the local database "omlocal.db"; the locale;
// the login window (which runs the step the application object handed it, CreateMainFrame, on
// success); the main window handed to the resource manager; the frame shown and made the
// receiver of session events.
//
// Which thread calls: the UI thread, for everything here.
#pragma once

#include "lobby/wnd_login.h"
#include "platform/ui/winapp.h"
#include "session/interfaces.h"

class CMainFrame;

class COrmaApp : public CWinApp {
public:
    COrmaApp();
    ~COrmaApp() override;

    BOOL InitInstance() override;
    int ExitInstance() override;

    // The frame window's creation result: 0 until CreateMainFrame has run.
    BOOL m_bFrameCreated = FALSE;
    // Owned; null until CreateMainFrame.
    CMainFrame* m_pMainFrame = nullptr;
    // The login window, run modally by start-up.
    CWndLogin m_wndLogin;

    // Clears the settings block (with its defaults) and fills g_szAdapterMac.
    static void InitClientSettings();
    // Deletes "SetupInfo.ini" five days (432000 s) after the first start recorded in "SSTM" of
    // "usersetting.ini", or at once when "RSS" is "1"; then "RSS" is "2". Times come from the
    // process clock; a clock set back never deletes.
    static void RetireSetupInfo();
    // Deletes "OMupdate_old.exe"; puts a waiting "OMupdate_new.exe" in place of "OMupdate.exe"
    // (an updater that cannot be deleted becomes "OMupdate_old.exe"); moves the two video
    // bitmaps of "resource\image" into "skins\Orma" when both are there.
    static void MoveUpdatedFiles();
    // Rewrites "usersetting.ini" as UTF-16LE with its mark (a missing file becomes the mark
    // alone); a marked file stays as it is. 0, or the system error code of the failed step.
    static DWORD ConvertUserSettingToUnicode();
    // True unless "NoRemind" of section "ROOMFONT" is greater than 0.
    static bool ShouldShowMinorNotice();
    // Deletes the files "*tmp" whose name holds "bo" in the program's private temporary folder.
    static void DeleteTempFiles();

protected:
    // Step 9: the session singleton after its Init; null when it cannot be made. The test build
    // replaces it to start without an own-user record.
    virtual IApplication* StartSession();
    // Step 14: the login window's modal run; not 0 exactly when the member logged in and the
    // frame was created. The test build logs in without the window.
    virtual int RunLogin();
};

// The one application object (built before the entry, see entry_globals.h).
extern COrmaApp& theApp;

// The step the application object hands its login window, run once when the member has been
// accepted: closes the login connection, builds the main frame, makes it the main window and
// creates its window (resource id 128). theApp.m_bFrameCreated tells whether the window exists.
void CreateMainFrame();
