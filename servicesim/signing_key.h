// The Ed25519 key with which the simulator signs the packages it offers. The key is made once
// per build tree (tools/make_signing_key.cpp) and never committed; its public half lies beside
// it for whoever checks the signatures. Both files hold hexadecimal text.
#pragma once

#include <array>
#include <optional>
#include <string>

namespace vexa::servicesim {

struct SigningKey {
    std::array<unsigned char, 64> secret{};  // libsodium's form: seed and public key
    std::array<unsigned char, 32> publicKey{};
};

// The key of the build tree, made at build time.
std::string DefaultSigningKeyPath();

// Nothing when the file is missing or holds no key.
std::optional<SigningKey> LoadSigningKey(const std::string& path);
// Makes a new key pair: the secret file with mode 0600, the public one with 0644. False when
// either cannot be written.
bool WriteNewSigningKey(const std::string& secretPath, const std::string& publicPath);
// The 64-byte detached signature of `message`.
std::string SignDetached(const SigningKey& key, const std::string& message);
// True when `signature` is the detached signature of `message` under `publicKey`.
bool VerifyDetached(const std::array<unsigned char, 32>& publicKey, const std::string& message,
                    const std::string& signature);

std::string ToHex(const unsigned char* bytes, std::size_t size);

}  // namespace vexa::servicesim
