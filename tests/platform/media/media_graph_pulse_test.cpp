// The wave-out graph in real time: a short tone through ALSA's default device into the
// PulseAudio null sink (tools/start-pulse.sh), played to its end twice.
#include "platform/media/media_graph.h"

#include "media_graph_wav.h"

#include <gtest/gtest.h>

namespace {

TEST(MediaGraphPulse, ATonePlaysToItsEndThroughTheNullSink)
{
    const WAVEFORMATEX format = plat::MakePcmFormat(2, 22050, 16);
    const std::vector<std::uint8_t> pcm = graphtest::Ramp(22050 / 4 * 2);  // 0.25 s, two channels
    const std::string path = graphtest::TempPath("tone.wav");
    ASSERT_TRUE(plat::WriteWavFile(path, format, pcm.data(), pcm.size()));
    auto graph = plat::CreateWaveOutGraph();
    ASSERT_EQ(graph->RenderFile(std::u16string(path.begin(), path.end())), S_OK);
    for (int round = 0; round < 2; ++round) {
        ASSERT_EQ(graph->put_CurrentPosition(0.0), S_OK);
        ASSERT_EQ(graph->Run(), S_OK) << "no sound device: is PulseAudio running (tools/start-pulse.sh)?";
        EXPECT_TRUE(graphtest::AwaitEvent(*graph, EC_COMPLETE, 10000)) << round;
    }
    graph.reset();
    std::remove(path.c_str());
}

}  // namespace
