/*
 * Plays a clip by letting the sink pull from it. Start, Pause, Resume and Stop run on the thread
 * context_ belongs to; StartHere clears the previous run, wraps the clip in a PcmSource and hands
 * that to a new sink, whose reads drive readData. The gains and the fed count are atomics, so they
 * cross threads without that hand-over. With no usable device a source exists but no sink, so the
 * fed count stays 0.
 */
#include "platform/media/audio_output.h"

#include <QAudioFormat>
#include <QAudioSink>
#include <QCoreApplication>
#include <QIODevice>
#include <QMediaDevices>
#include <QThread>

#include <algorithm>
#include <cstring>

namespace vexa::media {

// The clip as a readable device: the sink pulls samples from it, scaled by the gains.
class PcmSource : public QIODevice {
  public:
    PcmSource(std::shared_ptr<const PcmBuffer> clip, const std::atomic<float>& left,
              const std::atomic<float>& right)
        : clip_(std::move(clip)), left_(left), right_(right) {}

    bool isSequential() const override { return true; }
    bool AtEnd() const { return fed_.load() >= clip_->Frames(); }
    std::size_t Fed() const { return fed_.load(); }

  protected:
    qint64 readData(char* data, qint64 maxSize) override {
        const std::size_t frameBytes = sizeof(std::int16_t) * kOutputChannels;
        const std::size_t start = fed_.load();
        // Whole frames only: room for 10 bytes takes 2 frames of 4 bytes; at the clip's end this
        // is 0.
        const std::size_t frames =
            std::min(static_cast<std::size_t>(maxSize) / frameBytes, clip_->Frames() - start);
        // Read once per call, so a new gain takes effect at the next read and not within a block.
        const float gains[2] = {left_.load(), right_.load()};
        auto* out = reinterpret_cast<std::int16_t*>(data);
        const std::int16_t* in = clip_->samples.data() + start * kOutputChannels;
        for (std::size_t i = 0; i < frames * kOutputChannels; ++i) {
            out[i] = static_cast<std::int16_t>(static_cast<float>(in[i]) * gains[i % 2]);
        }
        fed_.store(start + frames);
        return static_cast<qint64>(frames * frameBytes);
    }
    qint64 writeData(const char*, qint64) override { return -1; }

  private:
    std::shared_ptr<const PcmBuffer> clip_;
    const std::atomic<float>& left_;
    const std::atomic<float>& right_;
    std::atomic<std::size_t> fed_{0};
};

namespace {

QAudioFormat OutputFormat() {
    QAudioFormat format;
    format.setSampleRate(kOutputRate);
    format.setChannelCount(kOutputChannels);
    format.setSampleFormat(QAudioFormat::Int16);
    return format;
}

}  // namespace

AudioOutput::AudioOutput() : hasDevice_(DefaultDeviceExists()) {}

AudioOutput::~AudioOutput() {
    // Left to member order, the gains would die before the source that refers to them, and the
    // source before the sink that reads it.
    StopHere();
}

bool AudioOutput::DefaultDeviceExists() {
    return !QMediaDevices::defaultAudioOutput().isNull();
}

void AudioOutput::OnOwnThread(std::function<void()> call) {
    if (QThread::currentThread() == context_.thread()) {
        call();
    } else {
        QMetaObject::invokeMethod(&context_, std::move(call), Qt::QueuedConnection);
    }
}

void AudioOutput::Start(std::shared_ptr<const PcmBuffer> clip) {
    OnOwnThread([this, clip = std::move(clip)]() mutable { StartHere(std::move(clip)); });
}

void AudioOutput::StartHere(std::shared_ptr<const PcmBuffer> clip) {
    // Runs for a null clip too, so Start with null acts as Stop.
    StopHere();
    if (!clip) {
        return;
    }
    source_ = std::make_unique<PcmSource>(std::move(clip), left_, right_);
    source_->open(QIODevice::ReadOnly);
    if (!hasDevice_) {
        return;
    }
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (!device.isFormatSupported(OutputFormat())) {
        // Nothing sets this back to true, so later starts end at the check above.
        hasDevice_ = false;
        return;
    }
    sink_ = std::make_unique<QAudioSink>(device, OutputFormat());
    QObject::connect(
        sink_.get(), &QAudioSink::stateChanged, &context_, [this](QAudio::State state) {
            // The sink also turns idle when it runs short of data, so the source must be at its
            // end before the clip counts as finished.
            if (state == QAudio::IdleState && source_ && source_->AtEnd() && finished_) {
                finished_();
            }
        });
    sink_->start(source_.get());
}

void AudioOutput::Pause() {
    OnOwnThread([this] {
        if (sink_) {
            sink_->suspend();
        }
    });
}

void AudioOutput::Resume() {
    OnOwnThread([this] {
        if (sink_) {
            sink_->resume();
        }
    });
}

void AudioOutput::Stop() {
    OnOwnThread([this] { StopHere(); });
}

void AudioOutput::StopHere() {
    if (sink_) {
        // Disconnected first so that stopping raises no call to finished_; the sink goes before
        // the source it reads from.
        sink_->disconnect(&context_);
        sink_->stop();
        sink_.reset();
    }
    source_.reset();
}

void AudioOutput::SetGains(float left, float right) {
    left_.store(std::clamp(left, 0.0f, 1.0f));
    right_.store(std::clamp(right, 0.0f, 1.0f));
}

std::size_t AudioOutput::FramesFed() const {
    return source_ ? source_->Fed() : 0;
}

}  // namespace vexa::media
