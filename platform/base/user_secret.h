// Per-user protection of small secrets (a stored password): what one user protects only the
// same user can open again. The key is 32 random bytes in a key file of mode 0600 in the
// user's configuration folder, made on first use; a secret is sealed with an authenticated
// cipher (XSalsa20-Poly1305) under a fresh random nonce, so a changed or foreign text is
// refused rather than opened wrongly.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vexa::platform {

// Every protected text starts with this marker and goes on in Base64.
inline constexpr std::string_view kProtectedTextMarker = "enc1:";

// Whether a stored text is in the protected form (as opposed to a clear text).
bool IsProtectedText(std::string_view stored);

// Seals the secret's bytes for the current user: the marker, then Base64 of nonce and
// sealed bytes. Creates the user's key file when it is missing. Nothing when the key file
// cannot be read or created (or is damaged).
std::optional<std::string> ProtectForUser(std::string_view secret);

// Opens a text made by ProtectForUser for the current user. Nothing when the text is not in
// the protected form, is damaged or changed, or was sealed with another key (another user,
// a lost key file). Never creates a key file.
std::optional<std::string> UnprotectForUser(std::string_view protectedText);

// The key file: "user.key" in UserConfigFolder().
std::string UserSecretKeyFile();

}  // namespace vexa::platform
