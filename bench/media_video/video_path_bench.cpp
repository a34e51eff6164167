// Prints:
//   video_path_cpu_vs_codecs <ratio>  CPU time of 300 176x144 pictures through encode, fragment,
//                                     loopback, reassembly and decode, over the CPU time of the
//                                     same encode and decode alone (the median of eleven
//                                     rounds of each, one after the other).
//   reassembly_datagrams_per_second <n>
#include "media/transport/media_packets.h"
#include "media/transport/media_transport.h"
#include "media/video/h264_decoder.h"
#include "media/video/picture_convert.h"
#include "media/video/video_encoder.h"
#include "media/video/video_stream_manager.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <thread>
#include <vector>

#include <malloc.h>

namespace {

constexpr int W = 176, H = 144, kPictures = 300;

double CpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec + ts.tv_nsec / 1e9;
}

std::vector<std::uint8_t> Picture(int frame)
{
    std::vector<std::uint8_t> p(I420Size(W, H));
    for (int r = 0; r < H; ++r)
        for (int c = 0; c < W; ++c)
            p[r * W + c] = static_cast<std::uint8_t>(90 + 60 * std::sin((c + r + frame * 4) / 9.0));
    for (std::size_t i = W * H; i < p.size(); ++i) p[i] = static_cast<std::uint8_t>(128 + ((i + frame) % 32));
    return p;
}

double CodecsAlone(const std::vector<std::vector<std::uint8_t>>& pics)
{
    CVideoEncoderX264 enc;
    VideoEncoderSettings s{0, 30, 128000, 0, 15};
    enc.Open(&s, kVideoColourI420);
    H264Decoder* dec = H264DecoderOpen(1);
    std::vector<std::uint8_t> out(256 * 1024), yuv(I420Size(W, H));
    const double start = CpuSeconds();
    for (const auto& p : pics) {
        DWORD len = 0, got = 0;
        enc.Encode(p.data(), DWORD(p.size()), out.data(), DWORD(out.size()), &len, nullptr);
        if (len) H264DecodeFrame(out.data(), len, dec, yuv.data(), DWORD(yuv.size()), &got, W, H);
    }
    const double cpu = CpuSeconds() - start;
    H264DecoderClose(dec);
    return cpu;
}

struct Counter {
    std::mutex lock;
    std::condition_variable cv;
    int pictures = 0;
};

void OnPicture(DWORD, DecodedPicture*, void* user, void*)
{
    auto* c = static_cast<Counter*>(user);
    std::lock_guard<std::mutex> g(c->lock);
    ++c->pictures;
    c->cv.notify_all();
}

void OnFrame(DWORD, const MediaFrame* f, int, void* user)
{
    static_cast<CVideoStreamManager*>(user)->InputFrame(f->Ssrc(), f->ReceivedBytes(), f->Data(), nullptr,
                                                        f->FirstSequence(), f->Timestamp(), kVideoTagH264);
}

double WholePath(const std::vector<std::vector<std::uint8_t>>& pics, int* delivered)
{
    CVideoStreamManager streams;  // decodes on the transport's thread, as soon as a frame is whole
    Counter counter;
    streams.pictureCallback = &OnPicture;
    streams.pictureCallbackUser = &counter;
    streams.AddStream(1, 800, kVideoCodecH264, 0);
    MediaTransport a, b;
    a.OpenSocket(1);
    b.OpenSocket(2);
    a.SetServer(0x7F000001, b.LocalPort());
    b.SetServer(0x7F000001, a.LocalPort());
    a.OpenSession(1);
    b.OpenSession(1);
    b.SetFrameCallback(&OnFrame, &streams);
    a.StartThreads();
    b.StartThreads();
    CVideoEncoderX264 enc;
    VideoEncoderSettings s{0, 30, 128000, 0, 15};
    enc.Open(&s, kVideoColourI420);
    std::vector<std::uint8_t> out(256 * 1024);
    const double start = CpuSeconds();
    for (int i = 0; i < kPictures; ++i) {
        DWORD len = 0;
        enc.Encode(pics[i].data(), DWORD(pics[i].size()), out.data(), DWORD(out.size()), &len, nullptr);
        if (len) a.SendMedia(out.data(), len, 1000 + 66 * i, kMediaPayloadH264);
        // Keep at most a few pictures in flight, as a camera at 15 pictures a second would.
        std::unique_lock<std::mutex> l(counter.lock);
        counter.cv.wait_for(l, std::chrono::seconds(2), [&] { return counter.pictures >= i - 2; });
    }
    {
        std::unique_lock<std::mutex> l(counter.lock);
        counter.cv.wait_for(l, std::chrono::seconds(5), [&] { return counter.pictures >= kPictures; });
        *delivered = counter.pictures;
    }
    const double cpu = CpuSeconds() - start;
    a.Close();
    b.Close();
    return cpu;
}

double ReassemblyRate()
{
    MediaTransport t;
    constexpr DWORD kPeer = 7;
    t.OpenSession(kPeer);
    int frames = 0;
    t.SetFrameCallback([](DWORD, const MediaFrame*, int, void* u) { ++*static_cast<int*>(u); }, &frames);
    constexpr int kFrames = 20000, kFragments = 8;
    const DWORD frameLength = kFragments * kMediaFragmentSize - 100;
    std::vector<std::uint8_t> dg(kMediaMaxDatagram, 0x33);
    using namespace media_wire;
    auto* h = reinterpret_cast<MediaPacketHeader*>(dg.data());
    std::memset(h, 0, sizeof(*h));
    h->flags = kMediaHeaderFlags;
    PutBe32(h->ssrc, kPeer);
    PutBe16(h->extensionProfile, kMediaExtensionProfile);
    PutBe16(h->frameLength, WORD(frameLength));
    PutBe16(h->fragmentSize, WORD(kMediaFragmentSize));
    WORD seq = 0;
    const auto start = std::chrono::steady_clock::now();
    for (int f = 0; f < kFrames; ++f) {
        PutBe32(h->timestamp, 1000 + f * 66);
        for (int i = 0; i < kFragments; ++i) {
            const DWORD payload = i == kFragments - 1 ? frameLength - i * kMediaFragmentSize : kMediaFragmentSize;
            h->markerAndType = static_cast<BYTE>(2 | (i == kFragments - 1 ? 0x80 : 0));
            PutBe16(h->sequence, ++seq);
            PutBe16(h->fragmentOffset, WORD(i * kMediaFragmentSize));
            t.HandleDatagram(dg.data(), kMediaHeaderSize + payload, 0x7F000001, 9);
        }
    }
    const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (frames != kFrames) {
        std::fprintf(stderr, "reassembly delivered %d of %d frames\n", frames, kFrames);
        return 0;
    }
    return kFrames * kFragments / secs;
}

}  // namespace

int main()
{
    // The figure had swung between 1.0 and 1.4 from run to run: the path was measured once, cold,
    // against codecs measured warm, so the page faults of its first encoder, decoder and
    // buffers (dear and uneven on a busy virtual machine) counted for the path alone, and
    // whatever else the machine did at that moment decided the rest. Now freed memory stays
    // with the process (as in a client that has been streaming a while), each side runs once
    // untimed, then the two alternate and the median of the rounds' ratios counts.
    mallopt(M_TRIM_THRESHOLD, 512 << 20);
    mallopt(M_MMAP_THRESHOLD, 64 << 20);
    std::vector<std::vector<std::uint8_t>> pics;
    for (int i = 0; i < kPictures; ++i) pics.push_back(Picture(i));
    int delivered = 0;
    CodecsAlone(pics);
    WholePath(pics, &delivered);
    std::vector<double> ratios;
    for (int round = 0; round < 11; ++round) {
        const double alone = CodecsAlone(pics);
        const double path = WholePath(pics, &delivered);
        if (delivered != kPictures) {
            std::fprintf(stderr, "the path delivered %d of %d pictures: not the path measured\n", delivered, kPictures);
            return 1;
        }
        ratios.push_back(path / alone);
    }
    std::sort(ratios.begin(), ratios.end());
    std::printf("video_path_cpu_vs_codecs %.3f\n", ratios[ratios.size() / 2]);
    if (std::getenv("ORMA_BENCH_DETAIL")) {
        std::printf("# rounds:");
        for (double r : ratios) std::printf(" %.3f", r);
        std::printf("\n");
    }
    const double rate = ReassemblyRate();
    if (!(rate > 0)) return 1;
    std::printf("reassembly_datagrams_per_second %.0f\n", rate);
    return 0;
}
