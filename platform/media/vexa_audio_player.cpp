/*
 * Ties a decoded clip to the audio output: the clip pointer and the state value together decide
 * which calls are accepted, and a refused call returns false and changes nothing. Open begins with
 * Close, so nothing of an earlier sound is left when a new file is decoded. Volume and balance
 * meet in ApplyGains, which turns them into one gain per side. The end of a sound comes back
 * through the output's callback and goes on to the window as a posted message.
 */
#include "platform/media/vexa_audio_player.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "outside/jotter/jotter.h"
#include "platform/base/text_convert.h"
#include "platform/ui/wnd.h"

namespace {

// A level in hundredths of a decibel (0 full, -10000 silent) as a linear gain.
float GainOfLevel(int hundredthsOfDb) {
    // At -10000 the formula would still give 0.00001, so silence is set outright. Lower levels,
    // reached when the balance is taken off an already low volume, end here too.
    if (hundredthsOfDb <= -10000) {
        return 0.0f;
    }
    // An amplitude falls tenfold per 20 dB, that is per 2000 hundredths: -2000 gives 0.1 and -600
    // about 0.5.
    return static_cast<float>(std::pow(10.0, hundredthsOfDb / 2000.0));
}

}  // namespace

VexaAudioPlayer::VexaAudioPlayer() {
    // The state is not changed here, so a sound that has run out still counts as playing until
    // Close.
    output_.OnFinished([this] {
        if (notify_ && state_ == kPlaying) {
            ::PostMessage(notify_, kGraphEventMessage, kEventComplete,
                          reinterpret_cast<LPARAM>(this));
        }
    });
}

VexaAudioPlayer::~VexaAudioPlayer() {
    Close();
}

bool VexaAudioPlayer::Open(HWND notifyWindow, const std::wstring& path) {
    Close();
    const std::string file = vexa::text::WideToUtf8(path);
    std::error_code error;
    if (path.empty() || !std::filesystem::is_regular_file(file, error)) {
        LOG_Error("[Constrols] PathFileExists failed. (%s:%d)", __FILE__, __LINE__);
        Close();
        return false;
    }
    std::optional<vexa::media::PcmBuffer> pcm = vexa::media::DecodeFileToPcm(file);
    if (!pcm) {
        LOG_Error("[Constrols] RenderFile failed.(%s:%d)", __FILE__, __LINE__);
        Close();
        return false;
    }
    clip_ = std::make_shared<const vexa::media::PcmBuffer>(std::move(*pcm));
    notify_ = notifyWindow;
    state_ = kOpened;
    path_ = path;
    // Widened to 64 bits and multiplied before the division, which keeps the fraction of a second:
    // 22050 frames at 44100 Hz give 5,000,000 units, half a second.
    duration_ = static_cast<std::int64_t>(clip_->Frames()) * 10'000'000 / clip_->sampleRate;
    start_ = 0;
    stop_ = duration_;
    ApplyGains();
    if (!output_.HasDevice()) {
        static bool told = false;
        if (!told) {
            told = true;
            LOG_Info("[VexaAudioPlayer] no audio output device: sounds play silently.");
        }
    }
    return true;
}

bool VexaAudioPlayer::Play() {
    if (!clip_ || (state_ != kOpened && state_ != kStopped)) {
        return false;
    }
    output_.Start(clip_);
    state_ = kPlaying;
    return true;
}

bool VexaAudioPlayer::Pause() {
    if (!clip_ || state_ != kPlaying) {
        return false;
    }
    output_.Pause();
    state_ = kPaused;
    return true;
}

bool VexaAudioPlayer::Run() {
    if (!clip_ || state_ != kPaused) {
        return false;
    }
    output_.Resume();
    state_ = kPlaying;
    return true;
}

bool VexaAudioPlayer::SetVolume(int volume) {
    if (!clip_) {
        return false;
    }
    volume_ = std::clamp(volume, 0, kMaxVolume);
    ApplyGains();
    return true;
}

bool VexaAudioPlayer::SetBalance(int balance) {
    if (!clip_) {
        return false;
    }
    balance_ = std::clamp(balance, -kMaxBalance, kMaxBalance);
    ApplyGains();
    return true;
}

void VexaAudioPlayer::ApplyGains() {
    // The volume is a level below full (value - 10000); the balance lowers the other side.
    const int level = volume_ - kMaxVolume;
    // With full volume and balance 2000 the left level is -2000 (gain 0.1) and the right stays 0
    // (gain 1.0); a negative balance lowers the right side instead.
    const float left = GainOfLevel(level - std::max(balance_, 0));
    const float right = GainOfLevel(level - std::max(-balance_, 0));
    output_.SetGains(left, right);
}

void VexaAudioPlayer::Close() {
    if (clip_ && (state_ == kPlaying || state_ == kPaused)) {
        state_ = kStopped;
    }
    // The output is stopped before the player gives up its own reference to the clip.
    output_.Stop();
    clip_.reset();
    notify_ = nullptr;
    state_ = kClosed;
    path_.clear();
    duration_ = start_ = stop_ = 0;
}
