// The own member's upload folders (skins/Orma/UpLoad/<id>src and <id>temp) lie in the shared run
// folder, and every session's shut-down deletes its member's two. Test processes running side by
// side would empty them under each other, so a test that reads them holds this lock (a file lock
// beside them) for its life, and every test session shuts down holding it.
#pragma once

#include "foundation/util/net_utils.h"
#include "platform/base/text.h"
#include "session/client_application.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace testsupport {

class UploadFolderLock {
public:
    explicit UploadFolderLock(const std::string& uploadFolder)
    {
        ::mkdir(uploadFolder.c_str(), 0755);
        m_fd = ::open((uploadFolder + "/.tests.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (m_fd >= 0) ::flock(m_fd, LOCK_EX);
    }
    ~UploadFolderLock()
    {
        if (m_fd >= 0) ::close(m_fd);
    }
    UploadFolderLock(const UploadFolderLock&) = delete;
    UploadFolderLock& operator=(const UploadFolderLock&) = delete;

    // The upload folder of the program's own folder; empty when that folder has no skin.
    static std::string RunUploadFolder()
    {
        const std::string base = plat::Utf16ToUtf8(GetModuleDirectory());
        struct stat st { };
        // Only a run folder with a skin has the upload folder (a test's own module folder may not).
        if (base.empty() || ::stat((base + "/skins/Orma").c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return {};
        return base + "/skins/Orma/UpLoad";
    }

private:
    int m_fd = -1;
};

// Shuts the session down while no other test process reads the upload folders.
inline void ShutdownHoldingUploadLock(CClientApplication& session)
{
    const std::string folder = UploadFolderLock::RunUploadFolder();
    if (folder.empty()) {
        session.Shutdown();
        return;
    }
    UploadFolderLock lock(folder);
    session.Shutdown();
}

}  // namespace testsupport
