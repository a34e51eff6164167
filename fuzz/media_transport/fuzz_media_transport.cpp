// Feeds arbitrary datagrams into the transport's receive path. The input is a sequence of
// records: one byte choosing the source (even: the server, odd: a stranger), two bytes of
// length, then that many datagram bytes.
#include "media/transport/media_transport.h"

#include <cstddef>
#include <cstdint>

namespace {
constexpr DWORD kServer = 0x7F000001;
constexpr WORD kServerPort = 4000;
void Sink(DWORD, const MediaFrame* f, int, void*)
{
    volatile BYTE x = 0;
    for (DWORD i = 0; i < f->ReceivedBytes(); i += 97) x = x ^ f->Data()[i];
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    MediaTransport t;  // no socket: sends fail quietly, the history still fills
    t.SetServer(kServer, kServerPort);
    t.OpenSession(1);
    t.OpenSession(2);
    t.SetFrameCallback(&Sink, nullptr);
    static const BYTE frame[3000] = {1, 2, 3};
    t.SendMedia(frame, sizeof(frame), 500, 2);  // fails: no own session yet
    t.OpenSession(0);
    t.SendMedia(frame, sizeof(frame), 500, 2);
    std::size_t pos = 0;
    while (pos + 3 <= size) {
        const bool fromServer = (data[pos] & 1) == 0;
        std::size_t len = (std::size_t(data[pos + 1]) << 8) | data[pos + 2];
        pos += 3;
        if (len > size - pos) len = size - pos;
        t.HandleDatagram(data + pos, len, fromServer ? kServer : kServer + 1, fromServer ? kServerPort : 5000);
        pos += len;
    }
    return 0;
}
