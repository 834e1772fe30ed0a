// The pictures of the sample phone's photo library: small landscapes drawn from a seed and
// stored as JPEG files, in the albums a phone collects (camera, screenshots, a chat app,
// a trip, downloads, the memory card's camera).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vexa::phonesim {

struct SamplePicture {
    std::string path;  // UTF-8 phone path
    int width = 0;
    int height = 0;
    std::string jpeg;
};

// A few hundred pictures; the same seed gives the same pictures.
std::vector<SamplePicture> DrawSamplePictures(std::uint32_t seed);

}  // namespace vexa::phonesim
