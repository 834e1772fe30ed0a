// Decoding sound files whole to 44.1 kHz stereo PCM: each format the MMS player meets comes
// out with the length it has, and what is no sound is refused.
#include "platform/media/pcm_decoder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/media/tests/sound_fixtures.h"
#include "testsupport/temp_folders.h"

namespace vexa::media::test {
namespace {

class PcmDecoderTest : public vexa::test::TempFoldersTest {};

TEST_F(PcmDecoderTest, EachFormatDecodesToItsLength) {
    struct Case {
        const char* name;
        std::string path;
        std::int64_t expectMs;
        std::int64_t toleranceMs;
    };
    const std::vector<Case> cases = {
        {"wav", folders_.WriteFile("a.wav", WavBytes(8000, 1500)), 1500, 1},
        // 50 frames of 20 ms.
        {"amr", folders_.WriteFile("a.amr", AmrBytes(50)), 1000, 1},
        {"mp3", std::string(VEXA_MEDIA_TEST_DATA) + "/tone_1s.mp3", 1000, 60},
        // The note's release rings on for a little while after its end.
        {"mid", folders_.WriteFile("a.mid", MidiBytes(1000)), 1000, 600},
    };
    for (const Case& c : cases) {
        const std::optional<PcmBuffer> pcm = DecodeFileToPcm(c.path);
        ASSERT_TRUE(pcm) << c.name;
        EXPECT_EQ(pcm->sampleRate, kOutputRate) << c.name;
        EXPECT_EQ(pcm->channels, kOutputChannels) << c.name;
        EXPECT_EQ(pcm->samples.size() % 2, 0u) << c.name;
        EXPECT_NEAR(pcm->DurationMs(), c.expectMs, c.toleranceMs) << c.name;
        int peak = 0;
        for (const std::int16_t s : pcm->samples) {
            peak = std::max(peak, std::abs(static_cast<int>(s)));
        }
        EXPECT_GT(peak, 500) << c.name << ": decoded to silence";
    }
}

TEST_F(PcmDecoderTest, NoSoundIsRefused) {
    EXPECT_FALSE(DecodeFileToPcm(folders_.root() + "/missing.wav"));
    EXPECT_FALSE(DecodeFileToPcm(folders_.WriteFile("empty.mp3", "")));
    EXPECT_FALSE(DecodeFileToPcm(folders_.WriteFile("text.wav", "just some words, no sound")));
    // A MIDI header with nothing after it.
    EXPECT_FALSE(DecodeFileToPcm(folders_.WriteFile("cut.mid", "MThd\0\0\0\6")));
    EXPECT_TRUE(LooksLikeMidi("MThd...."));
    EXPECT_FALSE(LooksLikeMidi("MTh"));
}

}  // namespace
}  // namespace vexa::media::test
