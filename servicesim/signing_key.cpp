/*
 * Loads, makes and applies Ed25519 key pairs with libsodium, keeping them on disk as hexadecimal
 * text. Loading and making a key both initialise the library first, while signing and verifying
 * rely on that having happened, so a process gets its key before it signs. Only the secret file is
 * read back; the public half is derived from it, so the two cannot disagree in memory.
 */
#include "servicesim/signing_key.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#ifndef VEXA_SERVICESIM_KEY_FILE
#define VEXA_SERVICESIM_KEY_FILE ""
#endif

namespace vexa::servicesim {
namespace {

// Spaces and line breaks between digits are skipped, which lets the newline at the end of a key
// file pass. With no end pointer given, libsodium fails on any other stray character, and the
// count refuses short text: a 64-byte secret needs exactly 128 digits.
bool FromHex(const std::string& text, unsigned char* out, std::size_t size) {
    std::size_t written = 0;
    const int result =
        sodium_hex2bin(out, size, text.data(), text.size(), " \r\n", &written, nullptr);
    return result == 0 && written == size;
}

bool WriteWithMode(const std::string& path, const std::string& content, mode_t mode) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
    if (fd < 0) {
        return false;
    }
    // The mode given to open is narrowed by the umask and ignored for a file that already exists,
    // so fchmod sets it before any content is written. A short write counts as failure.
    const bool written = ::fchmod(fd, mode) == 0 && ::write(fd, content.data(), content.size()) ==
                                                        static_cast<ssize_t>(content.size());
    // Closing comes first in the expression so that the descriptor is released even after a failed
    // write.
    return ::close(fd) == 0 && written;
}

}  // namespace

std::string DefaultSigningKeyPath() {
    return VEXA_SERVICESIM_KEY_FILE;
}

std::string ToHex(const unsigned char* bytes, std::size_t size) {
    // libsodium also writes a terminating null, so 32 bytes need 65 characters; the last is
    // dropped again to leave 64.
    std::string hex(size * 2 + 1, '\0');
    sodium_bin2hex(hex.data(), hex.size(), bytes, size);
    hex.pop_back();
    return hex;
}

std::optional<SigningKey> LoadSigningKey(const std::string& path) {
    if (sodium_init() < 0) {
        return std::nullopt;
    }
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    SigningKey key;
    if (!file || !FromHex(text.str(), key.secret.data(), key.secret.size())) {
        return std::nullopt;
    }
    crypto_sign_ed25519_sk_to_pk(key.publicKey.data(), key.secret.data());
    return key;
}

bool WriteNewSigningKey(const std::string& secretPath, const std::string& publicPath) {
    if (sodium_init() < 0) {
        return false;
    }
    SigningKey key;
    crypto_sign_keypair(key.publicKey.data(), key.secret.data());
    const bool written =
        WriteWithMode(secretPath, ToHex(key.secret.data(), key.secret.size()) + "\n", 0600) &&
        WriteWithMode(publicPath, ToHex(key.publicKey.data(), key.publicKey.size()) + "\n", 0644);
    sodium_memzero(key.secret.data(), key.secret.size());
    return written;
}

std::string SignDetached(const SigningKey& key, const std::string& message) {
    std::string signature(crypto_sign_BYTES, '\0');
    crypto_sign_detached(reinterpret_cast<unsigned char*>(signature.data()), nullptr,
                         reinterpret_cast<const unsigned char*>(message.data()), message.size(),
                         key.secret.data());
    return signature;
}

bool VerifyDetached(const std::array<unsigned char, 32>& publicKey, const std::string& message,
                    const std::string& signature) {
    // The length is tested first because the verify call takes no signature length and reads 64
    // bytes regardless.
    return signature.size() == crypto_sign_BYTES &&
           crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(signature.data()),
                                       reinterpret_cast<const unsigned char*>(message.data()),
                                       message.size(), publicKey.data()) == 0;
}

}  // namespace vexa::servicesim
