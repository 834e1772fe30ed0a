// What the sample phone's messages are made of: the people it exchanges messages with, the
// texts, and a random source that gives the same sequence for the same seed everywhere.
#pragma once

#include <cstdint>
#include <random>
#include <string>

namespace vexa::phonesim {

// The sample's messages lie in the year before this instant (2024-06-01 00:00 UTC).
inline constexpr std::int64_t kSampleEndMs = 1717200000000;
inline constexpr std::int64_t kSampleSpanMs = 365LL * 24 * 3600 * 1000;

// The sample's peers: 300 mobile numbers, some written with the "+86" country prefix.
inline constexpr int kSamplePeers = 300;
std::string SamplePeerNumber(int peer);

class SampleRandom {
  public:
    explicit SampleRandom(std::uint32_t seed) : engine_(seed) {}
    // A number in [0, bound).
    std::uint32_t Below(std::uint32_t bound) {
        return static_cast<std::uint32_t>(engine_() % bound);
    }
    // A date in the sample's year, in milliseconds.
    std::int64_t Date() {
        const std::uint64_t offset = (static_cast<std::uint64_t>(engine_()) << 32 | engine_()) %
                                     static_cast<std::uint64_t>(kSampleSpanMs);
        return kSampleEndMs - static_cast<std::int64_t>(offset);
    }
    // One of the sample texts, Chinese and English.
    std::string Text();

  private:
    std::mt19937 engine_;
};

}  // namespace vexa::phonesim
