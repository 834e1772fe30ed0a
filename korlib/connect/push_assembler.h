// Cuts the byte stream of the push connection into packages. Bytes arrive in pieces of any
// size: a package may span several reads, and one read may carry the end of one package
// and the start of the next, or several whole packages.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "common/package_header.h"

struct PushedPackage {
    PackageHeader header;
    std::vector<std::uint8_t> body;  // header.length - 15 bytes
};

class PushPackageAssembler {
  public:
    void Append(const std::uint8_t* bytes, std::size_t size);
    // The next complete package in arrival order; nothing while none is complete. A header
    // whose length is below 15 or above kMaxPackageLength breaks the stream: everything
    // received so far is dropped.
    std::optional<PushedPackage> Next();
    // Drops every byte received so far.
    void Reset();
    // Bytes received and not yet taken as a package.
    std::size_t Pending() const { return buffer_.size() - start_; }

  private:
    std::vector<std::uint8_t> buffer_;
    std::size_t start_ = 0;  // where the next package begins in buffer_
};
