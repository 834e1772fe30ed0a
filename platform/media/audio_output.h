// Plays decoded PCM through the default audio device with QAudioSink, with a gain per
// channel. A PC without an audio device is a normal state: the output then plays nothing
// and says so (HasDevice), and everything else behaves as with a device.
//
// The sink lives on the thread that made the output (the user-interface thread); calls
// from other threads are handed to that thread and return at once.
#pragma once

#include <QObject>

#include <atomic>
#include <functional>
#include <memory>

#include "platform/media/pcm_decoder.h"

class QAudioSink;

namespace vexa::media {

class PcmSource;

class AudioOutput {
  public:
    AudioOutput();
    ~AudioOutput();
    AudioOutput(const AudioOutput&) = delete;
    AudioOutput& operator=(const AudioOutput&) = delete;

    // Whether a default audio output device exists.
    static bool DefaultDeviceExists();
    bool HasDevice() const { return hasDevice_; }

    // Plays the clip from its start; an earlier clip stops.
    void Start(std::shared_ptr<const PcmBuffer> clip);
    void Pause();
    void Resume();
    void Stop();
    // Linear gains, 0..1, applied to every sample from now on.
    void SetGains(float left, float right);
    float LeftGain() const { return left_.load(); }
    float RightGain() const { return right_.load(); }

    // Called (on the output's thread) once the clip has played to its end.
    void OnFinished(std::function<void()> finished) { finished_ = std::move(finished); }

    // Frames handed to the device so far for the current clip.
    std::size_t FramesFed() const;

  private:
    // Runs the call on the output's thread: at once when already there.
    void OnOwnThread(std::function<void()> call);
    void StartHere(std::shared_ptr<const PcmBuffer> clip);
    void StopHere();

    QObject context_;
    bool hasDevice_ = false;
    std::unique_ptr<QAudioSink> sink_;
    std::unique_ptr<PcmSource> source_;
    std::atomic<float> left_{1.0f};
    std::atomic<float> right_{1.0f};
    std::function<void()> finished_;
};

}  // namespace vexa::media
