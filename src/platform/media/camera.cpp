/*
 * Chooses the process's camera backend: an installed pointer wins, otherwise a default is built on
 * first need and kept until the process exits.
 */
#include "platform/media/camera.h"

#include "platform/media/camera_synthetic.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace plat {

namespace {

std::atomic<ICameraBackend*> g_installed{nullptr};

ICameraBackend& DefaultBackend()
{
    static std::once_flag once;
    static std::unique_ptr<ICameraBackend> backend;
    std::call_once(once, [] {
        // Read once, at the first call that finds nothing installed; any value but "synthetic"
        // gives V4L2, also when unset.
        const char* which = std::getenv("ORMA_CAMERA");
        if (which != nullptr && std::strcmp(which, "synthetic") == 0) {
            backend = std::make_unique<SyntheticCameraBackend>();
        } else {
            backend = MakeV4l2Backend("/dev");
        }
    });
    return *backend;
}

}  // namespace

ICameraBackend& CameraBackend()
{
    ICameraBackend* b = g_installed.load();
    return b != nullptr ? *b : DefaultBackend();
}

void SetCameraBackend(ICameraBackend* backend) { g_installed = backend; }

}  // namespace plat
