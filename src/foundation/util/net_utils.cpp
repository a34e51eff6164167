/*
 * Finds the program's own folder, downloads over HTTP, encodes URL text, resolves host names and
 * reads an adapter address. The functions share no state apart from the resolver's per-thread
 * error text. A download works through the callbacks of TempFileReceiver: OnStatus creates the
 * temporary file, OnBody appends to it and KeepGoing polls the cancel flag. DownloadUrlToFile then
 * calls Commit to rename the file into place; without that call the receiver's destructor removes
 * it.
 */
#include "foundation/util/net_utils.h"

#include "platform/base/files.h"
#include "platform/base/random.h"
#include "platform/base/text.h"
#include "platform/net/http.h"
#include "platform/sys/mac_address.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

std::u16string GetModuleDirectory()
{
    std::string folder = plat::ModuleFolder();
    // The platform answers "." when the executable's path cannot be read; the root folder
    // leaves nothing once its separator is cut.
    if (folder == "." || folder == "/") return {};
    while (!folder.empty() && folder.back() == '/') folder.pop_back();
    return plat::Utf8ToUtf16(folder);
}

namespace {

// Writes the body into a temporary file beside the target; the caller renames it into place.
class TempFileReceiver : public plat::IHttpReceiver {
public:
    TempFileReceiver(std::string target, const std::atomic<bool>* cancel) : target_(std::move(target)), cancel_(cancel)
    { }
    ~TempFileReceiver() override { Discard(); }

    bool OnStatus(int status) override
    {
        // Refusing here, before Create, keeps the body of an error reply off the disk.
        if (status != 200) return false;
        return Create();
    }

    bool KeepGoing() override { return !cancel_ || !cancel_->load(); }

    bool OnBody(const char* data, std::size_t length) override
    {
        // A write may take fewer bytes than asked, so the loop advances by the count written. An
        // interrupted call wrote nothing and is repeated.
        while (length > 0) {
            const ssize_t n = ::write(fd_, data, length);
            if (n < 0) {
                if (errno == EINTR) continue;
                return false;
            }
            data += n;
            length -= static_cast<std::size_t>(n);
        }
        return true;
    }

    // Makes the complete body the target file.
    bool Commit()
    {
        if (fd_ < 0) return false;
        // Flushing and closing come before the rename, so a write error reported late still leaves
        // the old target in place. Resetting fd_ and temp_ keeps Discard from closing or unlinking
        // a second time.
        const bool synced = ::fsync(fd_) == 0;
        const bool closed = ::close(fd_) == 0;
        fd_ = -1;
        if (!synced || !closed || ::rename(temp_.c_str(), target_.c_str()) != 0) {
            ::unlink(temp_.c_str());
            temp_.clear();
            return false;
        }
        temp_.clear();
        return true;
    }

private:
    bool Create()
    {
        // The temporary file shares the target's folder because rename cannot cross file systems.
        // A target of /a/b.txt splits into /a/ and b.txt, giving /a/.b.txt.part- and 12
        // hexadecimal digits. A target ending in a slash has no base name and fails.
        const std::size_t slash = target_.rfind('/');
        const std::string folder = slash == std::string::npos ? std::string(".") : target_.substr(0, slash + 1);
        const std::string base = slash == std::string::npos ? target_ : target_.substr(slash + 1);
        if (base.empty()) return false;
        for (int attempt = 0; attempt < 8; ++attempt) {
            unsigned char r[6];
            if (!plat::SystemRandomBytes(r, sizeof(r))) return false;
            char suffix[16];
            std::snprintf(suffix, sizeof(suffix), "%02x%02x%02x%02x%02x%02x", r[0], r[1], r[2], r[3], r[4], r[5]);
            std::string candidate =
                (slash == std::string::npos ? std::string() : folder) + "." + base + ".part-" + suffix;
            // O_EXCL makes open fail on an existing name instead of writing into that file. Just
            // this failure draws a new suffix, with 8 attempts in total.
            fd_ = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (fd_ >= 0) {
                temp_ = std::move(candidate);
                return true;
            }
            if (errno != EEXIST) return false;
        }
        return false;
    }

    void Discard()
    {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
        if (!temp_.empty()) ::unlink(temp_.c_str());
        temp_.clear();
    }

    std::string target_;
    const std::atomic<bool>* cancel_;
    std::string temp_;
    int fd_ = -1;
};

}  // namespace

BOOL DownloadUrlToFile(const std::u16string& url, const std::u16string& filePath, DWORD timeoutMs,
                       const std::atomic<bool>* cancel)
{
    if (url.empty() || filePath.empty()) return FALSE;
    if (cancel && cancel->load()) return FALSE;
    TempFileReceiver receiver(plat::ResolvePath(filePath), cancel);
    int status = 0;
    const int result = plat::HttpGet(plat::Utf16ToUtf8(url), timeoutMs, receiver, &status);
    // On this early return the receiver's destructor deletes the partial file.
    if (result != plat::kHttpOk || status != 200) return FALSE;
    return receiver.Commit() ? TRUE : FALSE;
}

std::string UrlEncode(std::string_view text)
{
    static const char kDigits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size() * 3);
    for (const char ch : text) {
        // The unsigned byte is split into two four-bit halves that index kDigits: '/' is 0x2F,
        // giving 2 and 15, so "a b/c" becomes "a+b%2Fc". Where char is signed, a byte above 127
        // would otherwise give a negative index.
        const auto c = static_cast<unsigned char>(ch);
        if (plat::IsAsciiAlnum(c)) {
            out.push_back(ch);
        } else if (plat::IsAsciiSpace(c)) {
            out.push_back('+');
        } else {
            out.push_back('%');
            out.push_back(kDigits[c >> 4]);
            out.push_back(kDigits[c & 15]);
        }
    }
    return out;
}

namespace {
// Each thread keeps its own last resolver text, so failures on two threads never mix.
thread_local std::u16string t_resolveError;
}  // namespace

// The reference is to the calling thread's own text, which its next ResolveHostToAddress call
// clears.
const std::u16string& LastResolveErrorText() { return t_resolveError; }

int ResolveHostToAddress(const std::u16string& host, int port, std::set<std::u16string>& out)
{
    t_resolveError.clear();
    const std::string name = plat::Utf16ToUtf8(host);
    const std::string service = std::to_string(port);
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    // Fixing the socket type and protocol keeps getaddrinfo from listing an address once per
    // socket type.
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    addrinfo* results = nullptr;
    const int rc = ::getaddrinfo(name.c_str(), service.c_str(), &hints, &results);
    if (rc != 0) {
        // EAI_SYSTEM means the cause is in errno, which has to be read before another call changes
        // it.
        const char* text = rc == EAI_SYSTEM ? std::strerror(errno) : ::gai_strerror(rc);
        t_resolveError = plat::Utf8ToUtf16(text != nullptr ? text : "");
        return rc;
    }
    for (const addrinfo* ai = results; ai != nullptr; ai = ai->ai_next) {
        char text[INET6_ADDRSTRLEN] = {};
        if (ai->ai_family == AF_INET && ai->ai_addrlen >= sizeof(sockaddr_in)) {
            const auto* sin = reinterpret_cast<const sockaddr_in*>(ai->ai_addr);
            if (::inet_ntop(AF_INET, &sin->sin_addr, text, sizeof(text)) != nullptr)
                out.insert(plat::Utf8ToUtf16(text));
        } else if (ai->ai_family == AF_INET6 && ai->ai_addrlen >= sizeof(sockaddr_in6)) {
            const auto* sin6 = reinterpret_cast<const sockaddr_in6*>(ai->ai_addr);
            if (::inet_ntop(AF_INET6, &sin6->sin6_addr, text, sizeof(text)) != nullptr)
                out.insert(plat::Utf8ToUtf16(text));
        }
        // Other families carry no address the program can use.
    }
    ::freeaddrinfo(results);
    return 0;
}

std::u16string GetMacAddress(BYTE* firstFour, BYTE* lastTwo)
{
    std::uint8_t a[6];
    if (!plat::FirstAdapterMac(a)) return {};
    char text[18];
    // Six digit pairs and five colons make 17 characters, and the terminator fills the 18th.
    std::snprintf(text, sizeof(text), "%02X:%02X:%02X:%02X:%02X:%02X", a[0], a[1], a[2], a[3], a[4], a[5]);
    if (firstFour != nullptr) std::memcpy(firstFour, a, 4);
    if (lastTwo != nullptr) std::memcpy(lastTwo, a + 4, 2);
    return plat::Utf8ToUtf16(text);
}
