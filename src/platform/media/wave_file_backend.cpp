/*
 * Serves prepared PCM to capture streams, records what playback streams write, and converts both
 * from and to RIFF/WAVE files. One Shared block, guarded by its mutex, holds the settings and the
 * recordings; the backend and its playback streams own it jointly. A capture stream instead takes
 * its own copy of the PCM when it opens and needs no lock. Opening a playback stream adds an empty
 * slot to the recordings, Write appends to that slot, and closing the stream may save it as a
 * file.
 */
#include "platform/media/wave_file_backend.h"

#include <chrono>
#include <cstring>
#include <fstream>
#include <iterator>

namespace plat {
namespace {

std::uint32_t Le32(const std::uint8_t* p)
{
    // Only the top byte needs the cast: a value of 0x80 or more shifted by 24 would not fit in an
    // int. Example: bytes 44 AC 00 00 give 0xAC44, which is 44100.
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
std::uint16_t Le16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
void Put32(std::vector<std::uint8_t>& v, std::uint32_t x)
{
    for (int i = 0; i < 4; ++i) v.push_back(static_cast<std::uint8_t>(x >> (8 * i)));
}
void Put16(std::vector<std::uint8_t>& v, std::uint16_t x)
{
    v.push_back(static_cast<std::uint8_t>(x));
    v.push_back(static_cast<std::uint8_t>(x >> 8));
}

// Leaves out nBlockAlign and nAvgBytesPerSec, which for PCM follow from the channels, sample size
// and rate.
bool SameFormat(const WAVEFORMATEX& a, const WAVEFORMATEX& b)
{
    return a.wFormatTag == b.wFormatTag && a.nChannels == b.nChannels && a.nSamplesPerSec == b.nSamplesPerSec &&
           a.wBitsPerSample == b.wBitsPerSample;
}

class FileCapture : public IPcmCapture {
public:
    FileCapture(std::vector<std::uint8_t> pcm, unsigned frameBytes) : pcm_(std::move(pcm)), frameBytes_(frameBytes) { }
    // Does not rewind: a stream stopped and started again goes on from pos_.
    bool Start() override { return true; }
    void Stop() override { }
    int Read(void* data, std::uint32_t bytes, const std::atomic<bool>& abort) override
    {
        if (abort) return 0;
        // pos_ never passes the end, so the subtraction cannot wrap. Rounding down to whole frames
        // comes next: with 10 bytes left and 4-byte frames a read returns 8, and the following one
        // finds 2, rounds to 0 and reports the end.
        std::size_t n = std::min<std::size_t>(bytes, pcm_.size() - pos_);
        n -= n % frameBytes_;
        if (n == 0) return 0;
        std::memcpy(data, pcm_.data() + pos_, n);
        pos_ += n;
        return static_cast<int>(n);
    }

private:
    std::vector<std::uint8_t> pcm_;
    std::size_t pos_ = 0;
    unsigned frameBytes_;
};

class FilePlayback : public IPcmPlayback {
public:
    FilePlayback(std::shared_ptr<WaveFileBackend::Shared> s, std::size_t index, WAVEFORMATEX f)
        : s_(std::move(s)), index_(index), format_(f)
    { }
    ~FilePlayback() override
    {
        std::string folder;
        std::vector<std::uint8_t> pcm;
        {
            // Copies the recording under the lock and writes the file after releasing it, so a
            // slow disk does not hold up other streams. The folder is looked up here, at closing,
            // not when the stream was opened.
            std::lock_guard<std::mutex> lk(s_->m);
            folder = s_->folder;
            if (!folder.empty()) pcm = s_->played[index_];
        }
        if (!folder.empty())
            WriteWavFile(folder + "/play-" + std::to_string(index_) + ".wav", format_, pcm.data(), pcm.size());
    }
    bool Write(const void* data, std::uint32_t bytes, const std::atomic<bool>& abort) override
    {
        std::unique_lock<std::mutex> lk(s_->m);
        // The abort flag is not a condition of this lock, so a held write re-checks it often.
        while (s_->hold) {
            if (abort) return false;
            // The wait releases the mutex, which lets HoldPlayback take it to clear the flag; its
            // notify then ends the wait early.
            s_->cv.wait_for(lk, std::chrono::milliseconds(2));
        }
        if (abort) return false;
        const auto* p = static_cast<const std::uint8_t*>(data);
        // Looks the slot up by index each time, because opening another stream can reallocate the
        // outer vector and would leave a kept reference dangling. Slots are never removed, so the
        // index stays valid.
        s_->played[index_].insert(s_->played[index_].end(), p, p + bytes);
        return true;
    }
    // Write has stored everything by the time it returns, so there is nothing to wait for or to
    // discard; Drop leaves the recorded bytes in place.
    void WaitPlayed(const std::atomic<bool>&, bool (*)(void*), void*) override { }
    void Drop() override { }

private:
    std::shared_ptr<WaveFileBackend::Shared> s_;
    std::size_t index_;
    WAVEFORMATEX format_;
};

}  // namespace

// Walks the chunks up to the first "data" chunk, which must come after a valid "fmt ". pcm changes
// only on success, but format may already be overwritten when this returns false.
bool ParseWav(const std::uint8_t* data, std::size_t size, WAVEFORMATEX& format, std::vector<std::uint8_t>& pcm)
{
    if (!data || size < 12 || std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "WAVE", 4) != 0) return false;
    bool haveFmt = false;
    std::size_t pos = 12;
    // pos never exceeds size, since each step is checked against what remains, so the unsigned
    // subtraction cannot wrap.
    while (size - pos >= 8) {
        const std::uint8_t* chunk = data + pos;
        const std::uint32_t len = Le32(chunk + 4);
        if (len > size - pos - 8) return false;
        const std::uint8_t* body = chunk + 8;
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            if (len < 16) return false;
            format = WAVEFORMATEX{};
            format.wFormatTag = Le16(body);
            format.nChannels = Le16(body + 2);
            format.nSamplesPerSec = Le32(body + 4);
            format.nAvgBytesPerSec = Le32(body + 8);
            format.nBlockAlign = Le16(body + 12);
            format.wBitsPerSample = Le16(body + 14);
            if (!IsPlainPcmFormat(format)) return false;
            haveFmt = true;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            if (!haveFmt) return false;
            // Drops a trailing partial frame: 4098 bytes with a block of 4 keep 4096.
            pcm.assign(body, body + (len - len % format.nBlockAlign));
            return true;
        }
        // Chunks are padded to even lengths.
        const std::size_t step = 8 + static_cast<std::size_t>(len) + (len & 1);
        // A chunk of 5 bytes takes 8 + 5 + 1 = 14. If the file ends without the padding byte, no
        // further chunk can follow.
        if (step > size - pos) break;
        pos += step;
    }
    return false;
}

bool ReadWavFile(const std::string& path, WAVEFORMATEX& format, std::vector<std::uint8_t>& pcm)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return ParseWav(bytes.data(), bytes.size(), format, pcm);
}

bool WriteWavFile(const std::string& path, const WAVEFORMATEX& f, const std::uint8_t* pcm, std::size_t bytes)
{
    // The RIFF length counts 36 bytes besides the samples: 4 for "WAVE", 24 for the "fmt " chunk
    // and 8 for the "data" header. The sum must fit in 32 bits.
    if (bytes > 0xFFFFFFFFu - 36) return false;
    std::vector<std::uint8_t> v;
    v.insert(v.end(), {'R', 'I', 'F', 'F'});
    Put32(v, static_cast<std::uint32_t>(36 + bytes));
    v.insert(v.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    Put32(v, 16);
    Put16(v, f.wFormatTag);
    Put16(v, f.nChannels);
    Put32(v, f.nSamplesPerSec);
    Put32(v, f.nAvgBytesPerSec);
    Put16(v, f.nBlockAlign);
    Put16(v, f.wBitsPerSample);
    v.insert(v.end(), {'d', 'a', 't', 'a'});
    Put32(v, static_cast<std::uint32_t>(bytes));
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(reinterpret_cast<const char*>(v.data()), static_cast<std::streamsize>(v.size()));
    if (bytes) out.write(reinterpret_cast<const char*>(pcm), static_cast<std::streamsize>(bytes));
    return static_cast<bool>(out);
}

WaveFileBackend::~WaveFileBackend() = default;

void WaveFileBackend::SetCaptureData(std::vector<std::uint8_t> pcm)
{
    std::lock_guard<std::mutex> lk(shared_->m);
    // Capture streams already open keep the copy they took.
    shared_->capture = std::move(pcm);
    shared_->captureIsFile = false;
}

bool WaveFileBackend::SetCaptureFile(const std::string& wavPath)
{
    WAVEFORMATEX f{};
    std::vector<std::uint8_t> pcm;
    // Read before the lock is taken; on failure the earlier capture data and format stay in force.
    if (!ReadWavFile(wavPath, f, pcm)) return false;
    std::lock_guard<std::mutex> lk(shared_->m);
    shared_->capture = std::move(pcm);
    shared_->captureFormat = f;
    shared_->captureIsFile = true;
    return true;
}

void WaveFileBackend::HoldPlayback(bool hold)
{
    std::lock_guard<std::mutex> lk(shared_->m);
    shared_->hold = hold;
    // Wakes writers waiting in FilePlayback::Write.
    shared_->cv.notify_all();
}

void WaveFileBackend::RefuseFormats(bool refuse)
{
    std::lock_guard<std::mutex> lk(shared_->m);
    shared_->refuse = refuse;
}

void WaveFileBackend::SetOutputFolder(std::string folder)
{
    std::lock_guard<std::mutex> lk(shared_->m);
    shared_->folder = std::move(folder);
}

std::size_t WaveFileBackend::PlaybackCount()
{
    std::lock_guard<std::mutex> lk(shared_->m);
    return shared_->played.size();
}

std::vector<std::uint8_t> WaveFileBackend::Played(std::size_t index)
{
    std::lock_guard<std::mutex> lk(shared_->m);
    // Returns a copy, as the stream may still be appending. An index out of range gives the same
    // empty result as a stream with nothing written.
    return index < shared_->played.size() ? shared_->played[index] : std::vector<std::uint8_t>{};
}

std::size_t WaveFileBackend::CaptureCount()
{
    std::lock_guard<std::mutex> lk(shared_->m);
    return shared_->captures;
}

bool WaveFileBackend::Supports(const WAVEFORMATEX& format, bool capture)
{
    std::lock_guard<std::mutex> lk(shared_->m);
    if (shared_->refuse || !IsPlainPcmFormat(format)) return false;
    // Only capture from a file ties the format down; raw data and playback accept any plain PCM.
    return !(capture && shared_->captureIsFile && !SameFormat(format, shared_->captureFormat));
}

std::unique_ptr<IPcmCapture> WaveFileBackend::OpenCapture(const WAVEFORMATEX& format)
{
    // Must come before the lock below: Supports takes the same non-recursive mutex.
    if (!Supports(format, true)) return nullptr;
    std::lock_guard<std::mutex> lk(shared_->m);
    ++shared_->captures;
    return std::make_unique<FileCapture>(shared_->capture, format.nBlockAlign);
}

std::unique_ptr<IPcmPlayback> WaveFileBackend::OpenPlayback(const WAVEFORMATEX& format)
{
    if (!Supports(format, false)) return nullptr;
    std::lock_guard<std::mutex> lk(shared_->m);
    // Adding the slot and taking its index under one lock keeps two simultaneous opens from
    // sharing a slot.
    shared_->played.emplace_back();
    return std::make_unique<FilePlayback>(shared_, shared_->played.size() - 1, format);
}

}  // namespace plat
