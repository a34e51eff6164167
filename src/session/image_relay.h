// The image-upload client that the session uses to put snapshot pictures on the image server.
// The calls and their results are fixed (0 success; get_imagefile_name answers -20 for a picture
// that already has its name on the server); what a client does inside is its own business.
// The session creates clients through a factory, so the program can install the HTTP uploader
// and tests a recording one.
#pragma once

#include <cstdint>
#include <string>

class CImageRelayInterface {
public:
    virtual ~CImageRelayInterface() = default;
    virtual int init(const char16_t* folder, unsigned int maxBytes, unsigned int timeoutMs, unsigned int blockSize,
                     int option, int retries, const char* kind);
    // nameOut has room for 512 bytes.
    virtual int get_imagefile_name(const char16_t* path, char* nameOut, char flag);
    virtual int upload_imagefile(const char* kind, const char* name, char flag, const char* host, std::uint16_t port);
    virtual int fini();

protected:
    std::u16string m_folder;
    bool m_ready = false;
};

constexpr int kImageAlreadyNamed = -20;

using ImageRelayFactory = CImageRelayInterface* (*)();
// Null restores the built-in client, which names a picture by the MD5 of its bytes, keeps a copy
// in the work folder and reports the upload as done without a server.
void SetImageRelayFactory(ImageRelayFactory factory);
CImageRelayInterface* CreateImageRelay();
