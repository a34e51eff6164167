// The framework's application object and entry: one CWinApp-derived object per program, built
// before main; AfxWinMain runs its InitInstance, then, when that succeeded, the message loop
// until WM_QUIT, then its ExitInstance. The loop ends when the application's main window
// (m_pMainWnd) is destroyed: its WM_NCDESTROY posts WM_QUIT.
//
// The object must not touch Qt while it is built: it is made before main has made the
// QApplication. AfxWinMain needs the QApplication.
//
// Which thread calls: the UI thread (the thread that runs main).
#pragma once

#include "platform/base/wintypes.h"

#include <string>

class CWnd;

class CWinApp {
public:
    // Becomes the program's application object (AfxGetApp) until it is destroyed.
    explicit CWinApp(const char16_t* appName = nullptr);
    virtual ~CWinApp();
    CWinApp(const CWinApp&) = delete;
    CWinApp& operator=(const CWinApp&) = delete;

    // TRUE when the program is to run its message loop; FALSE ends it (ExitInstance still runs).
    virtual BOOL InitInstance();
    // Returns the program's exit code: the code of the WM_QUIT that ended the loop (0 when none).
    virtual int ExitInstance();
    // The message loop until WM_QUIT, then ExitInstance; returns its result.
    virtual int Run();

    // The registry key of the program's settings. There is no registry here: the key is kept.
    void SetRegistryKey(const char16_t* key);
    const std::u16string& RegistryKey() const { return m_registryKey; }

    // The main window: its destruction ends the message loop; windows of every part of the
    // program reach it through AfxGetMainWnd.
    CWnd* m_pMainWnd = nullptr;
    std::u16string m_appName;

protected:
    int m_quitCode = 0;

private:
    std::u16string m_registryKey;
};

// The application object; null before it is built and after it is gone.
CWinApp* AfxGetApp();

// ActiveX controls cannot be hosted here; the call keeps the program's start-up as it is.
void AfxEnableControlContainer();

// The framework's entry: InitInstance; when it fails, the main window (if any) is destroyed and
// ExitInstance gives the exit code; otherwise Run. Needs the QApplication.
int AfxWinMain();

namespace plat::ui {
// The main window's WM_NCDESTROY: the application forgets it and the message loop ends.
// Called by CWnd for every window object that goes; does nothing for other windows.
void OnWindowObjectGone(CWnd* wnd);
}  // namespace plat::ui
