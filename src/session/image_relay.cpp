/*
 * Names a picture by the MD5 hex of its contents and copies it under that name into the folder
 * given to init, so equal pictures with equal extensions share one copy. Until init succeeds, and
 * again after fini, naming and uploading answer -1. An atomic factory pointer decides which client
 * CreateImageRelay returns.
 */
#include "session/image_relay.h"

#include "foundation/util/file_utils.h"
#include "platform/base/files.h"
#include "platform/base/text.h"

#include <atomic>
#include <cstring>

namespace {
std::atomic<ImageRelayFactory> g_factory{nullptr};
}

int CImageRelayInterface::init(const char16_t* folder, unsigned int, unsigned int, unsigned int, int, int, const char*)
{
    if (!folder || !*folder) return -1;
    m_folder = folder;
    m_ready = true;
    return 0;
}

int CImageRelayInterface::get_imagefile_name(const char16_t* path, char* nameOut, char)
{
    if (!m_ready || !path || !nameOut) return -1;
    const std::u16string source(path);
    const std::string digest = Md5HexOfFile(source);
    if (digest.empty()) return -2;
    std::string ext;
    const std::string narrow = plat::Utf16ToUtf8(source);
    const auto dot = narrow.find_last_of('.');
    const auto slash = narrow.find_last_of("/\\");
    // A dot counts only after the last slash, so "a.b/pic" gets no extension.
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) ext = narrow.substr(dot);
    const std::string name = digest + ext.substr(0, 8);
    std::strncpy(nameOut, name.c_str(), 511);
    nameOut[511] = '\0';
    const std::string target = plat::ResolvePath(m_folder) + "/" + name;
    // nameOut is already filled here, so the caller has the name even when the copy exists or the
    // copying fails.
    if (plat::FileExists(target)) return kImageAlreadyNamed;
    return plat::CopyFilePath(plat::ResolvePath(source), target, true) ? 0 : -3;
}

int CImageRelayInterface::upload_imagefile(const char*, const char* name, char, const char*, std::uint16_t)
{
    return m_ready && name && *name ? 0 : -1;
}

int CImageRelayInterface::fini()
{
    m_ready = false;
    return 0;
}

void SetImageRelayFactory(ImageRelayFactory factory) { g_factory = factory; }

CImageRelayInterface* CreateImageRelay()
{
    ImageRelayFactory f = g_factory.load();
    return f ? f() : new (std::nothrow) CImageRelayInterface;
}
