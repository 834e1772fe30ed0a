/*
 * Maps the package read-only, turns the configured hexadecimal text into a public key and checks a
 * detached signature with libsodium. The caller passes the view from Bytes() to
 * VerifyPackageSignature, and that view is valid only while its MappedPackage lives.
 */
#include "updater/renovix/package_file.h"

#include <sodium.h>
#include <sys/mman.h>
#include <sys/stat.h>

#include "platform/base/text_convert.h"
#include "settings/QLM.h"

namespace vexa::renovix {

std::optional<MappedPackage> MappedPackage::Map(int fd) {
    struct stat status {};
    // An empty file is turned away here because mmap rejects a length of 0.
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || status.st_size <= 0) {
        return std::nullopt;
    }
    const auto size = static_cast<std::size_t>(status.st_size);
    // The mapping does not depend on the descriptor staying open.
    void* data = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    if (data == MAP_FAILED) {
        return std::nullopt;
    }
    return MappedPackage(data, size);
}

MappedPackage::~MappedPackage() {
    if (data_) {
        ::munmap(data_, size_);
    }
}

MappedPackage::MappedPackage(MappedPackage&& other) noexcept
    : data_(other.data_), size_(other.size_) {
    // The source gives up the mapping, so only one destructor unmaps it; Map itself moves its
    // temporary into the optional.
    other.data_ = nullptr;
    other.size_ = 0;
}

std::optional<UpdatePublicKey> ParseUpdatePublicKey(std::wstring_view hex) {
    std::string text = text::WideToUtf8(hex);
    // For text of blanks alone the search gives npos and this erases everything; the next line
    // then works on an empty string.
    text.erase(0, text.find_first_not_of(" \t\r\n"));
    text.erase(text.find_last_not_of(" \t\r\n") + 1);
    UpdatePublicKey key{};
    std::size_t written = 0;
    const char* end = nullptr;
    // Given an end pointer, sodium_hex2bin stops at a character that is no digit without reporting
    // an error. A bad character at position 10 of 64 leaves written at 5, which the last test
    // catches.
    if (text.size() != key.size() * 2 ||
        sodium_hex2bin(key.data(), key.size(), text.data(), text.size(), nullptr, &written, &end) !=
            0 ||
        written != key.size()) {
        return std::nullopt;
    }
    return key;
}

std::optional<UpdatePublicKey> ReadUpdatePublicKey() {
    wchar_t hex[160] = {};
    if (!QLM_GetUpdatePublicKey(hex, 160)) {
        return std::nullopt;
    }
    return ParseUpdatePublicKey(hex);
}

bool VerifyPackageSignature(std::string_view bytes, std::string_view signature,
                            const UpdatePublicKey& key) {
    // sodium_init may be called repeatedly; only a negative result is a failure. The verify call
    // takes no signature length, so a shorter one would be read past its end.
    if (sodium_init() < 0 || signature.size() != crypto_sign_BYTES) {
        return false;
    }
    return crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(signature.data()),
                                       reinterpret_cast<const unsigned char*>(bytes.data()),
                                       bytes.size(), key.data()) == 0;
}

}  // namespace vexa::renovix
