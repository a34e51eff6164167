// The wave-out graph on the file backend of wave-out: a file rendered and played whole, replayed
// from the start or from a position, stopped without a completion event, and the refusals of
// missing and unplayable files.
#include "platform/media/media_graph.h"

#include "media_graph_wav.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

using graphtest::AwaitEvent;

// Each test gets its own ramp file and a backend that records what is played, so the sound can be
// compared byte for byte without a device. The backend is declared before the scope that installs
// it, and so is destroyed after it.
class MediaGraph : public ::testing::Test {
protected:
    void SetUp() override
    {
        format = plat::MakePcmFormat(1, 22050, 16);
        // 4410 mono samples at 22050 per second, two bytes each, make 8820 bytes.
        pcm = graphtest::Ramp(4410);  // 0.2 s
        path = graphtest::TempPath("ramp.wav");
        ASSERT_TRUE(plat::WriteWavFile(path, format, pcm.data(), pcm.size()));
    }
    void TearDown() override { std::remove(path.c_str()); }

    // Widens byte by byte, which gives the right name only for an ASCII path.
    std::u16string Path16() const { return std::u16string(path.begin(), path.end()); }

    plat::WaveFileBackend backend;
    plat::ScopedAudioBackend scoped{backend};
    WAVEFORMATEX format{};
    std::vector<std::uint8_t> pcm;
    std::string path;
};

TEST_F(MediaGraph, PlaysTheFileWholeAndReportsCompletionOnce)
{
    auto graph = plat::CreateWaveOutGraph();
    long code = 0;
    LONG_PTR a = 0, b = 0;
    EXPECT_EQ(graph->Run(), E_FAIL);  // nothing rendered yet
    ASSERT_EQ(graph->RenderFile(Path16()), S_OK);
    double duration = 0;
    ASSERT_EQ(graph->get_Duration(&duration), S_OK);
    EXPECT_DOUBLE_EQ(duration, 0.2);
    // E_ABORT is the answer when no event is waiting; rendering alone posts none.
    EXPECT_EQ(graph->GetEvent(&code, &a, &b), E_ABORT);
    ASSERT_EQ(graph->put_CurrentPosition(0.0), S_OK);
    ASSERT_EQ(graph->Run(), S_OK);
    ASSERT_TRUE(AwaitEvent(*graph, EC_COMPLETE, 5000));
    // The wait above took the completion, and no second one follows it.
    EXPECT_EQ(graph->GetEvent(&code, &a, &b), E_ABORT);
    ASSERT_EQ(backend.PlaybackCount(), 1u);
    EXPECT_EQ(backend.Played(0), pcm);
}

TEST_F(MediaGraph, ReplaysFromTheStartOrFromAPositionOnTheSameDevice)
{
    auto graph = plat::CreateWaveOutGraph();
    ASSERT_EQ(graph->RenderFile(Path16()), S_OK);
    ASSERT_EQ(graph->Run(), S_OK);
    ASSERT_TRUE(AwaitEvent(*graph, EC_COMPLETE, 5000));
    // A finished graph can be moved and run again without a Stop in between.
    ASSERT_EQ(graph->put_CurrentPosition(0.1), S_OK);
    ASSERT_EQ(graph->Run(), S_OK);
    ASSERT_TRUE(AwaitEvent(*graph, EC_COMPLETE, 5000));
    ASSERT_EQ(graph->put_CurrentPosition(0.0), S_OK);
    ASSERT_EQ(graph->Run(), S_OK);
    ASSERT_TRUE(AwaitEvent(*graph, EC_COMPLETE, 5000));

    std::vector<std::uint8_t> expected = pcm;
    // The 4410 here counts bytes, not samples: 2205 frames of two bytes. The whole expected record
    // is 8820 + 4410 + 8820 = 22050 bytes.
    expected.insert(expected.end(), pcm.begin() + 4410, pcm.end());  // 0.1 s = 2205 frames
    expected.insert(expected.end(), pcm.begin(), pcm.end());
    // Three runs but one playback: the device opened by the first run serves the later ones, so
    // their bytes follow on in one record.
    ASSERT_EQ(backend.PlaybackCount(), 1u);
    EXPECT_EQ(backend.Played(0), expected);
    // A position past the end completes at once.
    ASSERT_EQ(graph->put_CurrentPosition(5.0), S_OK);
    // The seek past the end is accepted, and it is the run that ends straight away.
    ASSERT_EQ(graph->Run(), S_OK);
    EXPECT_TRUE(AwaitEvent(*graph, EC_COMPLETE, 5000));
    EXPECT_EQ(graph->put_CurrentPosition(-1.0), E_INVALIDARG);
}

TEST_F(MediaGraph, AStopOrASeekIsNoCompletion)
{
    auto graph = plat::CreateWaveOutGraph();
    ASSERT_EQ(graph->RenderFile(Path16()), S_OK);
    // Holding the playback keeps the short tone from finishing by itself, which would post a
    // completion before the seek and the stop are reached.
    backend.HoldPlayback(true);
    ASSERT_EQ(graph->Run(), S_OK);
    // Seeking while running throws the queued rest away and plays on from the new place.
    ASSERT_EQ(graph->put_CurrentPosition(0.0), S_OK);
    ASSERT_EQ(graph->Stop(), S_OK);
    long code = 0;
    LONG_PTR a = 0, b = 0;
    EXPECT_EQ(graph->GetEvent(&code, &a, &b), E_ABORT);
    backend.HoldPlayback(false);
    // No new seek is needed: the position set before the stop still holds, so the file plays from
    // its start.
    ASSERT_EQ(graph->Run(), S_OK);
    EXPECT_TRUE(AwaitEvent(*graph, EC_COMPLETE, 5000));
    EXPECT_EQ(graph->GetEvent(&code, &a, &b), E_ABORT);
    // The record holds the ramp once, so the data queued before the seek and before the stop left
    // nothing in it.
    EXPECT_EQ(backend.Played(0), pcm);
}

TEST_F(MediaGraph, MissingAndUnplayableFilesAreRefused)
{
    auto graph = plat::CreateWaveOutGraph();
    EXPECT_EQ(graph->RenderFile(u"/nonexistent/orma/sound.wav"), VFW_E_NOT_FOUND);
    const std::string junk = graphtest::TempPath("junk.wav");
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // graph opens the file.
    std::ofstream(junk) << "RIFF but not really a wave file";
    EXPECT_EQ(graph->RenderFile(std::u16string(junk.begin(), junk.end())), VFW_E_UNSUPPORTED_STREAM);
    std::remove(junk.c_str());
    // A refused file leaves what was rendered before.
    ASSERT_EQ(graph->RenderFile(Path16()), S_OK);
    EXPECT_EQ(graph->RenderFile(u"/nonexistent/orma/sound.wav"), VFW_E_NOT_FOUND);
    ASSERT_EQ(graph->Run(), S_OK);
    EXPECT_TRUE(AwaitEvent(*graph, EC_COMPLETE, 5000));
    // A device that refuses the format: Run fails, nothing is queued.
    auto other = plat::CreateWaveOutGraph();
    // A fresh graph is needed, as one that has run keeps its device. Rendering succeeds here; the
    // format is refused only when Run opens the device.
    ASSERT_EQ(other->RenderFile(Path16()), S_OK);
    backend.RefuseFormats(true);
    EXPECT_EQ(other->Run(), E_FAIL);
    backend.RefuseFormats(false);
}

TEST_F(MediaGraph, AnInstalledFactoryMakesTheGraphs)
{
    int made = 0;
    // The factory holds a reference to the local counter, so it must be taken out again before
    // this test returns.
    plat::SetMediaGraphFactory([&] {
        ++made;
        return plat::CreateWaveOutGraph();
    });
    auto graph = plat::CreateMediaGraph();
    EXPECT_NE(graph, nullptr);
    EXPECT_EQ(made, 1);
    // An empty function brings back the built-in choice; the unchanged count shows that the old
    // factory is no longer called.
    plat::SetMediaGraphFactory({});
    graph = plat::CreateMediaGraph();
    EXPECT_EQ(made, 1);
}

}  // namespace
