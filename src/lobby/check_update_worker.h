// The steps of the resource and update check, apart from its window so that they run (and are
// tested) on any thread: the resource manager's initialisation with the login's acceptance text,
// the login logo, the client settings and the updater beside the executable. Each run ends by
// setting the status and then the done flag, which the window polls. The skin colours are left to
// the window: every window's painting reads them on the UI thread.
//
// Which thread calls: the check's worker thread (tests: any one thread).
#pragma once

#include "platform/base/wintypes.h"

#include <atomic>
#include <string>

// 0 while the check runs, 3 success, 4 resource manager failed, 5 updater download failed, 6 no
// record of the logged-in member to initialise the resource manager for.
extern std::atomic<int> g_nCheckStatus;
// Set to 1 by the worker when it finishes; never reset.
extern std::atomic<int> g_bCheckDone;

constexpr int kCheckRunning = 0;
constexpr int kCheckSucceeded = 3;
constexpr int kCheckResourceFailed = 4;
constexpr int kCheckUpdaterFailed = 5;
constexpr int kCheckNoOwnUser = 6;

class CheckUpdateWorker {
public:
    // Bounds of the two downloads: the window cannot be closed while they run.
    struct Limits {
        DWORD logoTimeoutMs = 30000;
        DWORD updaterTimeoutMs = 120000;
    };

    explicit CheckUpdateWorker(std::u16string acceptText);
    CheckUpdateWorker(std::u16string acceptText, Limits limits);

    // Runs every step and leaves the result in g_nCheckStatus, then sets g_bCheckDone.
    void Run();

    // The steps one by one (Run's order); each answers false when the check must stop.
    bool InitResources();
    void RefreshLoginLogo();
    // True when the updater beside the executable matches the configured digest, after a
    // download when it did not.
    bool EnsureUpdater();

    // "<program folder>\OMupdate.exe".
    static std::u16string UpdaterPath();

private:
    void Finish(int status);

    std::u16string m_acceptText;
    Limits m_limits;
};
