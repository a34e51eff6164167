// Reads AVI files back through the independent reference: ffprobe and ffmpeg.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

namespace avitest {

// Runs a command, returns its standard output (standard error goes with it when `withErr`).
inline std::string Run(const std::string& cmd, bool withErr = false)
{
    std::string out;
    FILE* p = ::popen((cmd + (withErr ? " 2>&1" : " 2>/dev/null")).c_str(), "r");
    if (!p) return out;
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    ::pclose(p);
    return out;
}

inline std::string Quote(const std::string& s) { return "'" + s + "'"; }

// key=value lines of one stream ("v:0", "a:0"), frames counted by decoding.
inline std::map<std::string, std::string> ProbeStream(const std::string& file, const std::string& sel)
{
    std::map<std::string, std::string> kv;
    const std::string out = Run("ffprobe -v error -count_frames -select_streams " + sel +
                                " -show_entries stream=codec_name,codec_tag_string,r_frame_rate,nb_read_frames,"
                                "sample_rate,channels,duration,duration_ts,nb_frames,width,height,time_base"
                                " -of default=noprint_wrappers=1 " +
                                Quote(file));
    std::size_t pos = 0;
    while (pos < out.size()) {
        std::size_t end = out.find('\n', pos);
        if (end == std::string::npos) end = out.size();
        const std::string line = out.substr(pos, end - pos);
        const std::size_t eq = line.find('=');
        if (eq != std::string::npos) kv[line.substr(0, eq)] = line.substr(eq + 1);
        pos = end + 1;
    }
    return kv;
}

// Sum of the stream's packet durations in its time base (for PCM: the samples it holds).
inline long long PacketDurationSum(const std::string& file, const std::string& sel)
{
    const std::string out =
        Run("ffprobe -v error -select_streams " + sel + " -show_entries packet=duration -of csv=p=0 " + Quote(file));
    long long sum = 0;
    std::size_t pos = 0;
    while (pos < out.size()) {
        sum += std::atoll(out.c_str() + pos);
        const std::size_t end = out.find('\n', pos);
        if (end == std::string::npos) break;
        pos = end + 1;
    }
    return sum;
}

// Whatever ffmpeg complains of while decoding the whole file (empty: decoded cleanly).
inline std::string DecodeErrors(const std::string& file)
{
    return Run("ffmpeg -nostdin -v error -i " + Quote(file) + " -f null -", true);
}

// The first video frame decoded to packed RGB24.
inline std::string FirstFrameRgb(const std::string& file)
{
    return Run("ffmpeg -nostdin -v error -i " + Quote(file) + " -frames:v 1 -f rawvideo -pix_fmt rgb24 -");
}

}  // namespace avitest
