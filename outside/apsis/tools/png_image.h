// Small PNG images of one colour, for icons of test and simulator APKs.
#pragma once

#include <cstdint>
#include <string>

namespace vexa::apsis {

// A width x height PNG (8-bit RGBA) filled with the colour 0xRRGGBBAA.
std::string SolidPng(std::uint32_t width, std::uint32_t height, std::uint32_t rgba);

}  // namespace vexa::apsis
