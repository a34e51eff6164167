// Arbitrary byte streams, cut at arbitrary points, through the receive framing (HandleInput over
// a socket pair) and, when the first byte asks for it, the decipher path.
//   byte 0: bit 0 cipher on, bit 1 max message 4096 instead of 16384
//   byte 1: piece length seed
//   rest:   the stream
#include "foundation/socket/nk_select_runner.h"
#include "foundation/socket/nk_sendcontrol.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>

namespace {

class FuzzHandler : public NK_SendControlHandler {
public:
    ~FuzzHandler() override { DetachFromRuntime(); }
    int Deliver(const std::uint8_t* message, int length) override
    {
        // Touch every byte the framing claims to hand over.
        std::uint32_t sum = 0;
        for (int i = 0; i < length; ++i) sum += message[i];
        checksum += sum;
        return length > 0 ? 0 : -1;
    }
    std::uint32_t checksum = 0;
};

NK_SelectRunner& Runner()
{
    static NK_SelectRunner* runner = [] {
        auto* r = new NK_SelectRunner;
        r->SetBufferSize(4096, 4096);  // small, so longer pieces take several reads
        return r;
    }();
    return *runner;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2) return 0;
    const bool cipher = data[0] & 1;
    NK_Socket_Source source;
    source.m_maxMessage = (data[0] & 2) ? 4096 : 16384;
    std::size_t piece = 1 + (data[1] % 97) * 53;
    data += 2;
    size -= 2;

    int sv[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, sv) != 0) return 0;
    int big = 1 << 20;
    setsockopt(sv[1], SOL_SOCKET, SO_SNDBUF, &big, sizeof big);
    {
        FuzzHandler handler;
        handler.Open(sv[0], &source, &Runner());
        if (cipher) {
            const std::uint8_t key[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
            handler.SetCipherKey(key, key);
        }
        std::size_t off = 0;
        while (off < size) {
            std::size_t n = size - off < piece ? size - off : piece;
            if (::send(sv[1], data + off, n, MSG_DONTWAIT) <= 0) break;
            off += n;
            if (handler.HandleInput() < 0) break;
            piece = 1 + (piece * 31 + 7) % 4099;
        }
    }
    ::close(sv[1]);
    return 0;
}
