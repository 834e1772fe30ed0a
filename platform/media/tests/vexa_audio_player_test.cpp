// The MMS sound player's state machine, its volume and balance, on decoded files; with or
// without an audio device (the tests' machines usually have none).
#include "platform/media/vexa_audio_player.h"

#include <gtest/gtest.h>

#include <functional>

#include "platform/base/text_convert.h"
#include "platform/media/tests/sound_fixtures.h"
#include "testsupport/temp_folders.h"

namespace vexa::media::test {
namespace {

class AudioPlayerTest : public vexa::test::TempFoldersTest {
  protected:
    // Writes a mono WAV of 8000 Hz and returns its path widened, the form Open takes.
    std::wstring Wav(const std::string& name, int ms = 500) {
        return vexa::text::Utf8ToWide(folders_.WriteFile(name, WavBytes(8000, ms)));
    }
};

// One player goes through all the rows, so each starts in the state the row before left and their
// order matters. In the state column 0 is no file, 1 opened, 2 playing and 3 paused. The rows pin
// that Play starts from opened but not from paused, that a paused player goes on through Run, and
// that a refused call leaves the state alone, except Open, which closes the old file even when the
// new one is missing.
TEST_F(AudioPlayerTest, StateMachineTable) {
    struct Step {
        const char* what;
        std::function<bool(VexaAudioPlayer&)> call;
        bool result;
        int state;
    };
    const std::wstring file = Wav("one.wav");
    const std::wstring missing = vexa::text::Utf8ToWide(folders_.root() + "/none.wav");
    const std::vector<Step> steps = {
        {"play without file", [](VexaAudioPlayer& p) { return p.Play(); }, false, 0},
        {"pause without file", [](VexaAudioPlayer& p) { return p.Pause(); }, false, 0},
        {"open missing", [&](VexaAudioPlayer& p) { return p.Open(nullptr, missing); }, false, 0},
        {"open", [&](VexaAudioPlayer& p) { return p.Open(nullptr, file); }, true, 1},
        {"pause while opened", [](VexaAudioPlayer& p) { return p.Pause(); }, false, 1},
        {"play", [](VexaAudioPlayer& p) { return p.Play(); }, true, 2},
        {"play twice", [](VexaAudioPlayer& p) { return p.Play(); }, false, 2},
        {"pause", [](VexaAudioPlayer& p) { return p.Pause(); }, true, 3},
        {"play while paused", [](VexaAudioPlayer& p) { return p.Play(); }, false, 3},
        {"run resumes", [](VexaAudioPlayer& p) { return p.Run(); }, true, 2},
        {"run while playing", [](VexaAudioPlayer& p) { return p.Run(); }, false, 2},
        {"open again closes first", [&](VexaAudioPlayer& p) { return p.Open(nullptr, file); }, true,
         1},
        {"open missing closes", [&](VexaAudioPlayer& p) { return p.Open(nullptr, missing); }, false,
         0},
    };
    VexaAudioPlayer player;
    for (const Step& step : steps) {
        EXPECT_EQ(step.call(player), step.result) << step.what;
        EXPECT_EQ(player.GetState(), step.state) << step.what;
    }
    // The last row failed to open a file, so nothing of the earlier one may remain.
    EXPECT_FALSE(player.HasGraph());
    EXPECT_TRUE(player.GetPath().empty());
    EXPECT_EQ(player.GetDuration(), 0);
}

TEST_F(AudioPlayerTest, OpenSetsPositionsAndCloseClearsThem) {
    VexaAudioPlayer player;
    ASSERT_TRUE(player.Open(nullptr, Wav("half.wav", 500)));
    // 500 ms * 10000 units per ms.
    EXPECT_EQ(player.GetDuration(), 5'000'000);  // 100 ns units
    EXPECT_EQ(player.GetStartPosition(), 0);
    EXPECT_EQ(player.GetStopPosition(), player.GetDuration());
    ASSERT_NE(player.Clip(), nullptr);
    // 4000 frames at 8000 Hz become 22050 at 44100 Hz, exactly half a second.
    EXPECT_EQ(player.Clip()->Frames(), static_cast<std::size_t>(kOutputRate / 2));
    ASSERT_TRUE(player.Play());
    // Closed while playing, so Close has to work without a Pause first.
    player.Close();
    EXPECT_EQ(player.GetState(), VexaAudioPlayer::kClosed);
    EXPECT_EQ(player.GetStopPosition(), 0);
    EXPECT_EQ(player.Clip(), nullptr);
    // A closed player plays again only after an open.
    EXPECT_FALSE(player.Play());
}

TEST_F(AudioPlayerTest, VolumeAndBalanceAreClampedAndKeptAcrossFiles) {
    VexaAudioPlayer player;
    // Nothing changes without a file.
    EXPECT_FALSE(player.SetVolume(3000));
    EXPECT_FALSE(player.SetBalance(-3000));
    // The refused calls left the starting values: full volume and centred balance.
    EXPECT_EQ(player.GetVolume(), 10000);
    EXPECT_EQ(player.GetBalance(), 0);

    ASSERT_TRUE(player.Open(nullptr, Wav("a.wav")));
    struct Case {
        int volume, storedVolume, balance, storedBalance;
    };
    // Values above, below and inside the ranges, 0..10000 for volume and -10000..10000 for
    // balance. The last row leaves 5000 and 300, which the part after the loop relies on.
    for (const Case c : {Case{20000, 10000, 20000, 10000}, Case{-5, 0, -10001, -10000},
                         Case{5000, 5000, 300, 300}}) {
        EXPECT_TRUE(player.SetVolume(c.volume));
        EXPECT_TRUE(player.SetBalance(c.balance));
        EXPECT_EQ(player.GetVolume(), c.storedVolume);
        EXPECT_EQ(player.GetBalance(), c.storedBalance);
    }
    // Full volume is unity gain; -50 dB on both sides, the balance lowering the left by 3 dB.
    player.Close();
    ASSERT_TRUE(player.Open(nullptr, Wav("b.wav")));
    EXPECT_EQ(player.GetVolume(), 5000);
    EXPECT_EQ(player.GetBalance(), 300);
    // Both scales count hundredths of a decibel: volume 5000 is (5000 - 10000) / 100 = -50 dB, and
    // 10^(-50/20) = 0.00316. Balance 300 takes 3 dB from the left, a factor of 10^(-3/20) =
    // 0.7079. Both must hold here without a new SetVolume or SetBalance call.
    EXPECT_NEAR(player.Output().RightGain(), 0.00316f, 0.0001f);
    EXPECT_NEAR(player.Output().LeftGain(), 0.00316f * 0.7079f, 0.0001f);

    ASSERT_TRUE(player.SetVolume(10000));
    ASSERT_TRUE(player.SetBalance(0));
    EXPECT_FLOAT_EQ(player.Output().LeftGain(), 1.0f);
    EXPECT_FLOAT_EQ(player.Output().RightGain(), 1.0f);
    // Volume 0 must be true silence: -100 dB by the same formula would be 0.00001, which
    // EXPECT_FLOAT_EQ tells from 0.
    ASSERT_TRUE(player.SetVolume(0));
    EXPECT_FLOAT_EQ(player.Output().LeftGain(), 0.0f);
}

}  // namespace
}  // namespace vexa::media::test
