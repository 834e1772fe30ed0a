// The decoders of the store's enciphered download addresses, against the published vectors
// and the simulated store's encipherer.
#include <gtest/gtest.h>

#include <string>

#include "servicesim/services/store_cipher.h"
#include "store/base64.h"
#include "store/file_url_cipher.h"
#include "store/md5.h"
#include "store/tea_cipher.h"

namespace vexa::tivola {
namespace {

using servicesim::Base64Encode;
using servicesim::EncipherFileUrl;
using servicesim::PlainStreamOf;
using servicesim::StoreKey;
using servicesim::TeaEncipherChained;

// Sixteen characters, one for each byte of a TEA key.
constexpr char kPhrase[] = "0123456789abcdef";

// Writes the high half of each byte first and in lower case, as the expected digests are written:
// 0xd4 gives "d4".
std::string Hex(const Md5Digest& digest) {
    static const char kDigits[] = "0123456789abcdef";
    std::string hex;
    for (const std::uint8_t byte : digest) {
        hex += kDigits[byte >> 4];
        hex += kDigits[byte & 15];
    }
    return hex;
}

// The plain texts of one to six bytes cover two, one and no padding symbols, each in a single
// group and in two groups.
TEST(Base64, DecodesTheVectorsOfRfc4648WithAnyPadding) {
    const std::pair<const char*, const char*> vectors[] = {
        {"Zg==", "f"},        {"Zm8=", "fo"},        {"Zm9v", "foo"},
        {"Zm9vYg==", "foob"}, {"Zm9vYmE=", "fooba"}, {"Zm9vYmFy", "foobar"},
    };
    for (const auto& [text, plain] : vectors) {
        EXPECT_EQ(Base64Decode(text), std::optional<std::string>(plain)) << text;
        // Blanks, line breaks and other bytes outside the alphabet are skipped.
        std::string spread;
        for (const char c : std::string(text)) {
            spread += c;
            // The '-' belongs to the URL-safe base64 alphabet. Skipping it shows that the decoder
            // knows the standard alphabet, where '+' and '/' are the last two symbols.
            spread += " \r\n\t-";
        }
        EXPECT_EQ(Base64Decode(spread), std::optional<std::string>(plain)) << spread;
    }
    // These are the symbols with values 62 and 63: the bits 111110 111111 111110 111111 regroup
    // into the bytes fb, ff and bf.
    EXPECT_EQ(Base64Decode("+/+/"), std::optional<std::string>("\xfb\xff\xbf"));
}

TEST(Base64, FailsWithoutWholeGroupsOfFourSymbols) {
    // The cases hold no symbols, three, five, three with padding, and none again, since '!' is
    // skipped.
    for (const char* text : {"", "  \r\n", "Zm9", "Zm9vY", "Zg=", "!!!!"}) {
        EXPECT_EQ(Base64Decode(text), std::nullopt) << text;
        // This variant reports failure as an empty string, which tv_get_link_address then takes as
        // a link without an address.
        EXPECT_EQ(Base64DecodeToString(text), "") << text;
    }
    // '=' inside a text counts as six zero bits.
    EXPECT_EQ(Base64Decode("A=A=QUJD"), std::optional<std::string>(std::string("\0\0\0ABC", 6)));
}

// The inputs run from empty to 80 bytes, so the last one needs more than one 64-byte block.
TEST(Md5, GivesTheDigestsOfRfc1321sSuite) {
    const std::pair<const char*, const char*> suite[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& [text, digest] : suite) {
        EXPECT_EQ(Hex(Md5(text)), digest) << text;
    }
    // Fed in pieces that cross the 64-byte blocks, the digest is the same.
    const std::string text(200, 'x');
    Md5Context context;
    Md5Init(context);
    // Seven does not divide 64: nine pieces fill 63 bytes and the tenth spans the block boundary.
    // The last piece has just 4 bytes, as 200 = 28 * 7 + 4.
    for (std::size_t at = 0; at < text.size(); at += 7) {
        const std::string piece = text.substr(at, 7);
        Md5Update(context, reinterpret_cast<const std::uint8_t*>(piece.data()), piece.size());
    }
    EXPECT_EQ(Md5Final(context), Md5(text));
}

// The filler makes the size plus 10 a multiple of 8, so the sizes 0 to 40 call for each filler
// length from 0 to 7. Size 0 needs filler 6 for 16 bytes, size 6 needs none, and size 7 needs 7
// for 24 bytes.
TEST(TeaChained, RoundTripsEveryPayloadLengthAndFillerLength) {
    const TeaKey key = StoreKey(kPhrase);
    for (std::size_t size = 0; size <= 40; ++size) {
        std::string payload;
        for (std::size_t i = 0; i < size; ++i) {
            payload += static_cast<char>('A' + (i * 7 + size) % 26);
        }
        // The payload must come back the same whatever the noise byte is.
        for (const std::uint8_t noise : {0x00, 0x5A, 0xFF}) {
            const std::string cipher = TeaEncipherChained(PlainStreamOf(payload, noise), key);
            ASSERT_EQ(cipher.size() % 8, 0u);
            EXPECT_EQ(TeaDecipherChained(cipher, key), std::optional<std::string>(payload))
                << size << " bytes, noise " << int(noise);
        }
    }
    const std::string address = "http://127.0.0.1:8080/store/apk/a.apk?x=1&y=2";
    EXPECT_EQ(DecryptFileUrl(EncipherFileUrl(address, kPhrase), kPhrase), address);
    // A wrong phrase gives an empty address, not a garbled one.
    EXPECT_EQ(DecryptFileUrl(EncipherFileUrl(address, kPhrase), "another phrase!!"), "");
}

// A fixed cipher text catches a mistake that the simulator and the decoder might share, which a
// round trip between the two would not show.
TEST(TeaChained, DeciphersAnAddressEncipheredApartFromTheSimulator) {
    // Made by a separate encipherer written from the store's description of the mode.
    EXPECT_EQ(DecryptFileUrl("NOLcJn29H9L2+ER8x6MwedG74AjDSzeRRoW9jQkR4lFFCsqwthR1uHxuttLS+9q8"
                             "kustFt4DBA26JiZRumwtEjM3FLvrPmWP",
                             "fuzz-pass-phrase"),
              "http://127.0.0.1:8080/store/apk/com.android.browser.apk");
}

TEST(TeaChained, RefusesLengthsThatCannotHoldAStream) {
    const TeaKey key = StoreKey(kPhrase);
    // 0 and 8 are multiples of 8 but too short for a stream; 7, 15, 20 and 23 are not multiples of
    // 8.
    for (const std::size_t size : {0u, 7u, 8u, 15u, 20u, 23u}) {
        EXPECT_EQ(TeaDecipherChained(std::string(size, 'c'), key), std::nullopt) << size;
    }
    // These two are valid base64, so it is the length of the decoded bytes that is refused. The
    // next two yield no cipher bytes at all.
    EXPECT_EQ(DecryptFileUrl(Base64Encode(std::string(8, 'c')), kPhrase), "");
    EXPECT_EQ(DecryptFileUrl(Base64Encode(std::string(20, 'c')), kPhrase), "");
    EXPECT_EQ(DecryptFileUrl("", kPhrase), "");
    EXPECT_EQ(DecryptFileUrl("not base64!", kPhrase), "");
}

// A 16-byte stream whose first byte has the low bits `filler`, then zeros.
std::string SixteenByteStream(std::uint8_t filler) {
    // 0xA0 has its low three bits clear, so a filler from 0 to 7 survives the OR: 6 gives 0xA6,
    // and 0xA6 & 7 is 6 again.
    std::string plain(16, '\0');
    plain[0] = static_cast<char>(0xA0 | filler);
    plain[1] = 'f';
    return plain;
}

// Both sides of the limit at 16 bytes: filler 6 fits exactly, as 1 + 6 + 2 + 0 + 7 = 16, and
// filler 7 would need 17.
TEST(TeaChained, TheFillerLengthMustLeaveRoomForThePayload) {
    const TeaKey key = StoreKey(kPhrase);
    // f = 6: one filler, salt ... n = 0, an empty address.
    std::string six = SixteenByteStream(6);
    // Bytes 1 to 8 become six filler and two salt bytes, which leaves bytes 9 to 15 as the zero
    // trailer.
    six.replace(1, 8, "ffffffss");
    EXPECT_EQ(TeaDecipherChained(TeaEncipherChained(six, key), key),
              std::optional<std::string>(""));
    // f = 7 would make n = -1.
    EXPECT_EQ(TeaDecipherChained(TeaEncipherChained(SixteenByteStream(7), key), key), std::nullopt);
}

TEST(TeaChained, ATrailerByteThatIsNotZeroFails) {
    const TeaKey key = StoreKey(kPhrase);
    const std::string good = PlainStreamOf("http://a/b", 0x11);
    // One trailer byte is spoiled at a time, so a check that passed over one of the seven
    // positions would be noticed.
    for (std::size_t trailer = good.size() - 7; trailer < good.size(); ++trailer) {
        std::string bad = good;
        bad[trailer] = 1;
        EXPECT_EQ(TeaDecipherChained(TeaEncipherChained(bad, key), key), std::nullopt) << trailer;
    }
}

// The cipher layer returns the 15 bytes whole, with the NUL and the tail. It is DecryptFileUrl
// that cuts the address to the 10 characters before the NUL.
TEST(TeaChained, ANulInThePayloadEndsTheAddress) {
    const std::string payload("http://a/b\0tail", 15);
    EXPECT_EQ(TeaDecipherChained(TeaEncipherChained(PlainStreamOf(payload), StoreKey(kPhrase)),
                                 StoreKey(kPhrase)),
              std::optional<std::string>(payload));
    EXPECT_EQ(DecryptFileUrl(EncipherFileUrl(payload, kPhrase), kPhrase), "http://a/b");
}

}  // namespace
}  // namespace vexa::tivola
