// Deterministic choices for the sample phone's data: the same seed gives the same phone.
#pragma once

#include <cstdint>
#include <iterator>
#include <string>

namespace vexa::phonesim {

class SampleValues {
  public:
    explicit SampleValues(std::uint32_t seed) : state_(seed * 2654435761u + 1) {}

    // A number in 0 .. bound - 1 (0 for a bound of 0).
    std::uint32_t Below(std::uint32_t bound) {
        state_ = state_ * 6364136223846793005u + 1442695040888963407u;
        return bound == 0 ? 0 : static_cast<std::uint32_t>(state_ >> 33) % bound;
    }
    template <typename Choices>
    const auto& Pick(const Choices& choices) {
        return choices[Below(static_cast<std::uint32_t>(std::size(choices)))];
    }
    // A mainland mobile number of 11 digits.
    std::string MobileNumber() {
        std::string number = "13";
        for (int i = 0; i < 9; ++i) {
            number += static_cast<char>('0' + Below(10));
        }
        return number;
    }

  private:
    std::uint64_t state_;
};

// 2024-03-01 08:00 UTC, where the sample phone's history begins.
inline constexpr std::int64_t kSampleEpochMs = 1709280000000;

}  // namespace vexa::phonesim
