// What the bulk channels share on their reader threads: taking in every waiting byte and
// reading a package header off the front of the received bytes.
#pragma once

#include <cstdint>
#include <vector>

#include "common/package_header.h"

// Receives every byte waiting on the socket onto the end of `received`; false when none came.
bool ReceiveWaiting(int socket, std::vector<std::uint8_t>& received);
// The header at the front of `bytes`, which hold at least kPackageHeaderSize bytes.
PackageHeader ParseHeaderBytes(const std::uint8_t* bytes);
