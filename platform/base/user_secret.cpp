/*
 * Turns a secret into text that can be stored, and back, using libsodium's secretbox with a key
 * file in the user's configuration folder. The stored text is a marker followed by base64 of the
 * nonce, the authentication tag and the encrypted bytes. Protecting creates the key file when it
 * is missing, while unprotecting works with an existing one. Both initialise libsodium before
 * using it and return nothing on failure.
 */
#include "platform/base/user_secret.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <filesystem>
#include <vector>

#include "platform/base/known_folders.h"

namespace vexa::platform {
namespace {

using Key = std::array<unsigned char, crypto_secretbox_KEYBYTES>;

// Wipes the key from memory when it goes out of scope.
struct KeyHolder {
    Key bytes{};
    // sodium_memzero is used because a plain memset of a dying object may be optimised away.
    ~KeyHolder() { sodium_memzero(bytes.data(), bytes.size()); }
};

// A missing key may be created, an unusable one may not: texts sealed with the old key could not
// be opened with a new one.
enum class KeyState { kRead, kMissing, kUnusable };

bool SodiumReady() {
    // sodium_init returns 1 when it has run before, which is fine too.
    return sodium_init() >= 0;
}

KeyState ReadKey(const std::string& path, Key& key) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return errno == ENOENT ? KeyState::kMissing : KeyState::kUnusable;
    }
    struct stat info {};
    // Checked on the open descriptor, so the file examined is the one that is read.
    bool ok = fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
              info.st_size == static_cast<off_t>(key.size());
    if (ok) {
        size_t done = 0;
        while (done < key.size()) {
            const ssize_t n = read(fd, key.data() + done, key.size() - done);
            if (n < 0 && errno == EINTR) {
                continue;
            }
            // Zero means the file ended early, for instance because it was shortened after fstat;
            // the count below then marks the key unusable.
            if (n <= 0) {
                break;
            }
            done += static_cast<size_t>(n);
        }
        ok = done == key.size();
    }
    close(fd);
    return ok ? KeyState::kRead : KeyState::kUnusable;
}

bool EnsureKeyFolder(const std::string& folder) {
    std::error_code error;
    // The error is not looked at because mkdir fails next if the parent is still missing.
    std::filesystem::create_directories(std::filesystem::path(folder).parent_path(), error);
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        return false;
    }
    return true;
}

// Makes a new key file whole before it appears under its name: the key is written to a
// temporary file that is then linked to the name, which fails when another process was
// first, so that every process ends up with the same key.
bool CreateKeyFile(const std::string& path) {
    if (!EnsureKeyFolder(std::filesystem::path(path).parent_path().string())) {
        return false;
    }
    // The temporary file lies beside the final one, as a hard link cannot cross file systems.
    std::string temporary = path + ".XXXXXX";
    const int fd = mkostemp(temporary.data(), O_CLOEXEC);  // mode 0600
    if (fd < 0) {
        return false;
    }
    KeyHolder key;
    randombytes_buf(key.bytes.data(), key.bytes.size());
    // A short write counts as failure, and fsync puts the key on disk before it gets its final
    // name.
    const bool written =
        fchmod(fd, 0600) == 0 &&
        write(fd, key.bytes.data(), key.bytes.size()) == static_cast<ssize_t>(key.bytes.size()) &&
        fsync(fd) == 0;
    const bool closed = close(fd) == 0;
    // EEXIST is a success: another process has put its key there first.
    const bool linked =
        written && closed && (link(temporary.c_str(), path.c_str()) == 0 || errno == EEXIST);
    // After a successful link the file lives on under its final name; on failure this removes the
    // leftover.
    unlink(temporary.c_str());
    return linked;
}

bool LoadKey(bool createWhenMissing, Key& key) {
    const std::string path = UserSecretKeyFile();
    KeyState state = ReadKey(path, key);
    if (state == KeyState::kMissing && createWhenMissing && CreateKeyFile(path)) {
        // Read back from the file, since the key in place may be another process's and not the one
        // just generated.
        state = ReadKey(path, key);
    }
    return state == KeyState::kRead;
}

std::string ToBase64(const std::vector<unsigned char>& bytes) {
    // The length macro counts the terminating null, which is cut off again below.
    std::string text(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(text.data(), text.size(), bytes.data(), bytes.size(),
                      sodium_base64_VARIANT_ORIGINAL);
    text.resize(text.size() - 1);  // the terminating null
    return text;
}

std::optional<std::vector<unsigned char>> FromBase64(std::string_view text) {
    // Four characters hold three bytes, and the extra 3 cover an incomplete last group: 8
    // characters reserve 9 bytes and fill at most 6.
    std::vector<unsigned char> bytes(text.size() / 4 * 3 + 3);
    size_t length = 0;
    if (sodium_base642bin(bytes.data(), bytes.size(), text.data(), text.size(), nullptr, &length,
                          nullptr, sodium_base64_VARIANT_ORIGINAL) != 0) {
        return std::nullopt;
    }
    bytes.resize(length);
    return bytes;
}

}  // namespace

std::string UserSecretKeyFile() {
    return UserConfigFolder() + "/user.key";
}

bool IsProtectedText(std::string_view stored) {
    return stored.starts_with(kProtectedTextMarker);
}

std::optional<std::string> ProtectForUser(std::string_view secret) {
    KeyHolder key;
    if (!SodiumReady() || !LoadKey(true, key.bytes)) {
        return std::nullopt;
    }
    // Room for 24 bytes of nonce, 16 of tag and the secret: 5 bytes of secret give 45, or 60
    // characters of base64.
    std::vector<unsigned char> sealed(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES +
                                      secret.size());
    unsigned char* nonce = sealed.data();
    // A new nonce for each call; using one twice with the same key would reveal relations between
    // the secrets.
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES,
                          reinterpret_cast<const unsigned char*>(secret.data()), secret.size(),
                          nonce, key.bytes.data());
    return std::string(kProtectedTextMarker) + ToBase64(sealed);
}

std::optional<std::string> UnprotectForUser(std::string_view protectedText) {
    if (!IsProtectedText(protectedText) || !SodiumReady()) {
        return std::nullopt;
    }
    const auto sealed = FromBase64(protectedText.substr(kProtectedTextMarker.size()));
    // Guarantees that the subtractions below do not wrap. Exactly 40 bytes is allowed and stands
    // for an empty secret.
    if (!sealed || sealed->size() < crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES) {
        return std::nullopt;
    }
    KeyHolder key;
    if (!LoadKey(false, key.bytes)) {
        return std::nullopt;
    }
    const unsigned char* nonce = sealed->data();
    const unsigned char* box = nonce + crypto_secretbox_NONCEBYTES;
    const size_t boxSize = sealed->size() - crypto_secretbox_NONCEBYTES;
    std::string secret(boxSize - crypto_secretbox_MACBYTES, '\0');
    // The tag is verified as part of opening, so an altered text or a different key ends here
    // without a result.
    if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(secret.data()), box, boxSize,
                                   nonce, key.bytes.data()) != 0) {
        return std::nullopt;
    }
    return secret;
}

}  // namespace vexa::platform
