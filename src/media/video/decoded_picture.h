// The picture that the video stream manager hands to its decoded-picture callback.
#pragma once

#include "platform/base/wintypes.h"

#include <memory>

// Stream-side results (HRESULT values).
constexpr HRESULT kVideoOk = 0;
constexpr HRESULT kVideoFail = static_cast<HRESULT>(0x80004005u);  // E_FAIL

struct DecodedPicture {
    static constexpr DWORD kCapacity = 307200;

    DecodedPicture() : storage(new BYTE[kCapacity]()), data(storage.get()) { }
    DecodedPicture(const DecodedPicture&) = delete;
    DecodedPicture& operator=(const DecodedPicture&) = delete;

    std::unique_ptr<BYTE[]> storage;
    DWORD kind = 0;      // always 0
    DWORD reserved = 0;  // always 0
    BYTE* data;          // kCapacity bytes
    DWORD capacity = kCapacity;
    DWORD length = 0;     // bytes of picture in data
    DWORD timestamp = 0;  // the frame's time stamp
};

// Called on the video stream thread with the stream manager's lock held: it must not call back
// into the manager. `window` is what AttachWindow stored for the user.
using DecodedPictureCallback = void (*)(DWORD userId, DecodedPicture* picture, void* user, void* window);
