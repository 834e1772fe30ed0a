// Sound files decoded whole into 16-bit PCM, the form the audio output plays: FFmpeg reads
// every format it knows (WAV, MP3, AMR, ...), WildMidi renders MIDI files, which FFmpeg cannot
// decode. No Qt here.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vexa::media {

// Interleaved signed 16-bit samples.
struct PcmBuffer {
    int sampleRate = 0;
    int channels = 0;
    std::vector<std::int16_t> samples;

    std::size_t Frames() const {
        return channels > 0 ? samples.size() / static_cast<std::size_t>(channels) : 0;
    }
    std::int64_t DurationMs() const {
        return sampleRate > 0 ? static_cast<std::int64_t>(Frames()) * 1000 / sampleRate : 0;
    }
};

// The rate and channel count every decoded file is converted to.
inline constexpr int kOutputRate = 44100;
inline constexpr int kOutputChannels = 2;

// Whether the bytes start like a standard MIDI file ("MThd").
bool LooksLikeMidi(const std::string& head);

// Decodes the whole file (UTF-8 path) to kOutputRate, kOutputChannels. Nothing when the file
// cannot be read, holds no audio stream, does not decode, or decodes to no sample at all.
std::optional<PcmBuffer> DecodeFileToPcm(const std::string& path);

}  // namespace vexa::media
