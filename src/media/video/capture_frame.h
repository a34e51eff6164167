// What the camera capture hands to its frame callback for each picture, and the codes that name
// the camera's pixel formats and the encoder's input colour spaces.
#pragma once

#include "platform/base/wintypes.h"

// Pixel-format codes of the camera output.
enum CapturePixelFormat : DWORD {
    kCaptureFormatI420 = 1,
    kCaptureFormatYuy2 = 8,
    kCaptureFormatRgb24 = 21,
};

// Colour-space codes of the encoder input (chosen from the camera's pixel format).
enum VideoColourCode : DWORD {
    kVideoColourBgrBottomUp = 0,  // 24-bit B,G,R rows, bottom row first
    kVideoColourI420 = 1,
    kVideoColourYuyv = 6,
};

// Valid only during the callback; data points into the capture buffer.
struct CaptureFrame {
    const BYTE* data;
    DWORD width;
    DWORD height;
    DWORD length;  // size of the capture buffer, which may exceed the picture
    DWORD formatId;
};

class CSampleGrabberCB;
using CaptureFrameCallback = void (*)(CSampleGrabberCB* capture, const CaptureFrame* frame, void* user);

// The encoder colour-space code for a camera pixel-format code; other formats keep `current`.
inline DWORD ColourCodeForCaptureFormat(DWORD formatId, DWORD current)
{
    switch (formatId) {
    case kCaptureFormatYuy2: return kVideoColourYuyv;
    case kCaptureFormatI420: return kVideoColourI420;
    case kCaptureFormatRgb24: return kVideoColourBgrBottomUp;
    default: return current;
    }
}
