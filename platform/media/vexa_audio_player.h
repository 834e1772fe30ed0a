// The sound of an MMS slide: one local sound file opened, played, paused and closed, with a
// small state machine on top of the decoder and the audio output. The file is decoded whole
// when it is opened (MMS sounds are short); volume and balance are kept across files and
// applied to each one opened.
//
// The owner calls the player from its own thread, or from its play thread under its lock.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/base/win_types.h"
#include "platform/media/audio_output.h"
#include "platform/ui/window_messages.h"
#include "platform/ui/window_types.h"

class VexaAudioPlayer {
  public:
    enum State { kClosed = 0, kOpened = 1, kPlaying = 2, kPaused = 3, kStopped = 4 };
    // Posted to the notify window when the sound has played to its end (wParam 1, lParam
    // the player).
    static constexpr UINT kGraphEventMessage = WM_USER + 2;
    static constexpr WPARAM kEventComplete = 1;
    static constexpr int kMaxVolume = 10000;
    static constexpr int kMaxBalance = 10000;

    VexaAudioPlayer();
    ~VexaAudioPlayer();
    VexaAudioPlayer(const VexaAudioPlayer&) = delete;
    VexaAudioPlayer& operator=(const VexaAudioPlayer&) = delete;

    // Closes what is open, then decodes the file; true and state 1 when it plays. A failure
    // is logged and leaves the player closed.
    bool Open(HWND notifyWindow, const std::wstring& path);
    // From state 1 or 4: plays from the start position; state 2.
    bool Play();
    // From state 2: state 3.
    bool Pause();
    // From state 3: plays on where the sound was paused; state 2. (Play does not resume.)
    bool Run();
    // 0..10000 (full volume), clamped; remembered when a file is open, else false.
    bool SetVolume(int volume);
    // -10000 (left only) .. 10000 (right only), clamped; as SetVolume.
    bool SetBalance(int balance);
    // Stops a playing or paused sound (state 4) and releases the file; state 0.
    void Close();

    int GetState() const { return state_; }
    int GetVolume() const { return volume_; }
    int GetBalance() const { return balance_; }
    const std::wstring& GetPath() const { return path_; }
    bool HasGraph() const { return clip_ != nullptr; }
    // Media times in 100 ns units; 0 when closed.
    std::int64_t GetDuration() const { return duration_; }
    std::int64_t GetStartPosition() const { return start_; }
    std::int64_t GetStopPosition() const { return stop_; }
    // The decoded sound, null when closed.
    const vexa::media::PcmBuffer* Clip() const { return clip_.get(); }
    // Whether a device plays the sound; without one the player works silently.
    bool HasAudioDevice() const { return output_.HasDevice(); }
    const vexa::media::AudioOutput& Output() const { return output_; }

  private:
    void ApplyGains();

    int state_ = kClosed;
    std::wstring path_;
    int volume_ = kMaxVolume;
    int balance_ = 0;
    std::int64_t duration_ = 0;
    std::int64_t start_ = 0;
    std::int64_t stop_ = 0;
    std::shared_ptr<const vexa::media::PcmBuffer> clip_;
    HWND notify_ = nullptr;
    vexa::media::AudioOutput output_;
};
