// The thin layer over libavcodec's H.264 decoder: one decoder per stream, fed one frame at a
// time, giving back contiguous I420 pictures.
#pragma once

#include "platform/base/wintypes.h"

struct H264Decoder;

H264Decoder* H264DecoderOpen(DWORD userId);
void H264DecoderClose(H264Decoder* decoder);

// Decodes one frame. When a picture comes out (possibly one of an earlier frame), writes it as
// contiguous I420 (Y, U, V) of targetWidth x targetHeight into `i420`, scaling when the decoded
// picture has another size or layout (a target of 0 x 0 keeps the decoded size, halved until it
// fits `capacity`), sets *length to its size and answers 1. Answers 0, with *length 0, when no
// picture came out or it would not fit `capacity`.
int H264DecodeFrame(const BYTE* data, DWORD length, H264Decoder* decoder, BYTE* i420, DWORD capacity, DWORD* outLength,
                    DWORD targetWidth, DWORD targetHeight);
// Size of the last picture written into the caller's buffer (after scaling).
void H264DecoderOutputSize(const H264Decoder* decoder, DWORD* width, DWORD* height);
// Size of the last picture the decoder gave back (before scaling), 0 x 0 before the first.
void H264DecoderLastSize(const H264Decoder* decoder, DWORD* width, DWORD* height);
