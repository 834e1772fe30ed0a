// The downloaded update package, mapped from its open file once: the signature is checked
// over exactly the bytes that are then unpacked.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vexa::renovix {

using UpdatePublicKey = std::array<unsigned char, 32>;

class MappedPackage {
  public:
    // Nothing when the file is empty or cannot be mapped.
    static std::optional<MappedPackage> Map(int fd);
    ~MappedPackage();
    MappedPackage(MappedPackage&& other) noexcept;
    MappedPackage& operator=(MappedPackage&&) = delete;
    MappedPackage(const MappedPackage&) = delete;
    MappedPackage& operator=(const MappedPackage&) = delete;

    std::string_view Bytes() const { return {static_cast<const char*>(data_), size_}; }

  private:
    MappedPackage(void* data, std::size_t size) : data_(data), size_(size) {}
    void* data_ = nullptr;
    std::size_t size_ = 0;
};

// 64 hexadecimal digits (blanks around allowed); nothing otherwise.
std::optional<UpdatePublicKey> ParseUpdatePublicKey(std::wstring_view hex);
// The key of the settings ([config] UpdatePublicKey); nothing when it is missing or malformed.
std::optional<UpdatePublicKey> ReadUpdatePublicKey();

// True when `signature` is the Ed25519 detached signature of `bytes` under `key`.
bool VerifyPackageSignature(std::string_view bytes, std::string_view signature,
                            const UpdatePublicKey& key);

}  // namespace vexa::renovix
