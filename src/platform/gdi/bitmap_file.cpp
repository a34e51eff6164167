#include "platform/gdi/bitmap_file.h"

#include "platform/base/files.h"
#include "platform/base/sync.h"
#include "platform/base/sys_error.h"
#include "platform/gdi/gdi_internal.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageWriter>
#include <QString>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plat {
namespace {

constexpr DWORD kPathNotFound = 3;
constexpr DWORD kInvalidParameter = 87;

DWORD Fail(DWORD code)
{
    SetLastError(code);
    return code;
}

// The writer's format for the file's extension ("jpg" for ".JPEG" too); empty when there is none.
QByteArray FormatOfExtension(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    const std::size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
    QByteArray ext = QByteArray::fromStdString(path.substr(dot + 1)).toLower();
    if (ext == "jpeg") ext = "jpg";
    if (ext == "tif") ext = "tiff";
    return QImageWriter::supportedImageFormats().contains(ext) ? ext : QByteArray();
}

}  // namespace

DWORD SaveBitmapToFile(HBITMAP bitmap, const std::u16string& path, int quality)
{
    if (!bitmap || path.empty()) return Fail(kInvalidParameter);
    const std::string real = ResolvePath(std::u16string_view(path));
    const QByteArray format = FormatOfExtension(real);
    if (format.isEmpty()) return Fail(kInvalidParameter);

    // Encoded in memory first: a writer error then never leaves half a file behind.
    QByteArray encoded;
    {
        QBuffer buffer(&encoded);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, format);
        writer.setQuality(quality);
        // The file holds the picture's logical pixels, whatever screen it was composed for.
        if (!writer.write(bitmap->LogicalImage().convertToFormat(QImage::Format_RGB888)))
            return Fail(kInvalidParameter);
    }

    const int fd = ::open(real.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        // The file is created here, so a missing name means a missing folder.
        if (errno == ENOENT || errno == ENOTDIR) return Fail(kPathNotFound);
        return SetLastErrorFromErrno();
    }
    const char* data = encoded.constData();
    std::size_t left = static_cast<std::size_t>(encoded.size());
    int err = 0;
    while (left > 0) {
        const ssize_t n = ::write(fd, data, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            err = errno;
            break;
        }
        data += n;
        left -= static_cast<std::size_t>(n);
    }
    if (::close(fd) != 0 && err == 0 && errno != EINTR) err = errno;
    if (err == 0) {
        SetLastError(0);
        return 0;
    }
    // Only a regular file is removed: a link or a device named by the path stays.
    struct stat st { };
    if (::lstat(real.c_str(), &st) == 0 && S_ISREG(st.st_mode)) ::unlink(real.c_str());
    return Fail(SystemErrorFromErrno(err));
}

}  // namespace plat
