// Small sound files written by the tests and benchmarks themselves: PCM WAV, AMR-NB and a
// standard MIDI file. Debian's FFmpeg has no AMR-NB encoder, so the AMR file is made of
// 12.2 kbit/s frames with seeded random payloads: every bit pattern is a valid frame of that
// mode, so it decodes as noise of exactly 20 ms per frame.
#pragma once

#include <cmath>
#include <cstdint>
#include <fstream>
#include <random>
#include <string>

namespace vexa::media::test {

inline void WriteLe(std::string& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    }
}
inline void WriteBe(std::string& out, std::uint32_t value, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) {
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    }
}

inline bool WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

// Mono 16-bit PCM: a 440 Hz tone.
inline std::string WavBytes(int sampleRate, int milliseconds) {
    const std::uint32_t frames = static_cast<std::uint32_t>(sampleRate) * milliseconds / 1000;
    std::string out = "RIFF";
    WriteLe(out, 36 + frames * 2, 4);
    out += "WAVEfmt ";
    WriteLe(out, 16, 4);
    WriteLe(out, 1, 2);  // PCM
    WriteLe(out, 1, 2);  // mono
    WriteLe(out, static_cast<std::uint32_t>(sampleRate), 4);
    WriteLe(out, static_cast<std::uint32_t>(sampleRate) * 2, 4);
    WriteLe(out, 2, 2);
    WriteLe(out, 16, 2);
    out += "data";
    WriteLe(out, frames * 2, 4);
    for (std::uint32_t i = 0; i < frames; ++i) {
        const double v = 8000.0 * std::sin(2 * M_PI * 440.0 * i / sampleRate);
        WriteLe(out, static_cast<std::uint16_t>(static_cast<std::int16_t>(v)), 2);
    }
    return out;
}

// AMR-NB storage format, `frames` frames of 20 ms.
inline std::string AmrBytes(int frames, std::uint32_t seed = 7) {
    std::string out = "#!AMR\n";
    std::mt19937 random(seed);
    constexpr int kMode = 7;  // 12.2 kbit/s: 31 payload bytes
    for (int f = 0; f < frames; ++f) {
        out.push_back(static_cast<char>((kMode << 3) | 0x04));
        for (int i = 0; i < 31; ++i) {
            out.push_back(static_cast<char>(random() & 0xFF));
        }
    }
    return out;
}

// Format 0, 480 ticks a quarter at the default 120 beats a minute (1 ms = 0.96 ticks): one
// note held for `milliseconds`.
inline std::string MidiBytes(int milliseconds) {
    std::string track;
    auto delta = [&track](std::uint32_t ticks) {
        std::string bytes;
        bytes.push_back(static_cast<char>(ticks & 0x7F));
        while (ticks >>= 7) {
            bytes.insert(bytes.begin(), static_cast<char>((ticks & 0x7F) | 0x80));
        }
        track += bytes;
    };
    delta(0);
    track += std::string("\x90\x3C\x64", 3);  // note on, middle C
    delta(static_cast<std::uint32_t>(milliseconds) * 96 / 100);
    track += std::string("\x80\x3C\x40", 3);  // note off
    delta(0);
    track += std::string("\xFF\x2F\x00", 3);  // end of track
    std::string out = "MThd";
    WriteBe(out, 6, 4);
    WriteBe(out, 0, 2);
    WriteBe(out, 1, 2);
    WriteBe(out, 480, 2);
    out += "MTrk";
    WriteBe(out, static_cast<std::uint32_t>(track.size()), 4);
    return out + track;
}

}  // namespace vexa::media::test
