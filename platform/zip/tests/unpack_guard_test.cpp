/*
 * Drives the guard as an unpacker would: BeginMember for a member, Admit for each piece with its
 * packed and unpacked byte counts, then stop() for the reason of a refusal. Free space is mostly a
 * fixed answer, so gigabytes can be declared without writing any; the last test asks a real
 * folder. A refusal is final for its guard, so new scenarios start with a new one.
 */
#include "platform/zip/unpack_guard.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "testsupport/temp_folders.h"

namespace {

using vexa::platform::UnpackGuard;
using vexa::platform::UnpackLimits;
using vexa::platform::UnpackStop;

constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;
constexpr std::uint64_t kGiB = std::uint64_t{1} << 30;

// Gives the same answer on every call, however much was admitted; nullopt stands for free space
// that cannot be told.
UnpackGuard::FreeSpace Free(std::optional<std::uint64_t> bytes) {
    return [bytes] { return bytes; };
}

TEST(UnpackGuard, AMemberIsCheckedAgainstFreeSpaceAndItsPackedBytesBeforeItIsMade) {
    // With 100 MiB free, 68 MiB begins and one byte more does not, so 32 MiB stay in reserve. The
    // small member unpacks to over 10000 times its packed size and still begins, because the ratio
    // has an allowance. The size at the top of the range would wrap to a small number if the
    // reserve were added to it, and must still be refused.
    const struct {
        const char* what;
        std::optional<std::uint64_t> free;
        std::uint64_t declared;
        std::uint64_t packedBound;
        bool begins;
        UnpackStop stop;
    } cases[] = {
        {"a member that fits", 10 * kGiB, 50 * kMiB, 20 * kMiB, true, UnpackStop::kNone},
        {"an empty member on a full disk", 0, 0, 0, true, UnpackStop::kNone},
        {"a small member of repeated bytes", 10 * kGiB, kMiB, 100, true, UnpackStop::kNone},
        {"4 GiB declared in 9.9 MB", 100 * kGiB, 4 * kGiB - 1, 9900000, false,
         UnpackStop::kTooCompressed},
        {"more than the disk holds", 100 * kMiB, 90 * kMiB, 90 * kMiB, false, UnpackStop::kNoSpace},
        {"all but the reserve", 100 * kMiB, 68 * kMiB, 90 * kMiB, true, UnpackStop::kNone},
        {"into the reserve", 100 * kMiB, 68 * kMiB + 1, 90 * kMiB, false, UnpackStop::kNoSpace},
        {"free space unknown", std::nullopt, 1, 1, false, UnpackStop::kNoSpace},
        {"a size at the top of the range", 100 * kGiB, ~std::uint64_t{0}, ~std::uint64_t{0}, false,
         UnpackStop::kNoSpace},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        UnpackGuard guard(Free(c.free), nullptr);
        EXPECT_EQ(guard.BeginMember(c.declared, c.packedBound), c.begins);
        EXPECT_EQ(guard.stop(), c.stop);
    }
}

TEST(UnpackGuard, AMemberStopsAtItsDeclaredSize) {
    UnpackGuard guard(Free(kGiB), nullptr);
    ASSERT_TRUE(guard.BeginMember(100, 1000));
    EXPECT_TRUE(guard.Admit(10, 60));
    // 60 + 40 reaches the declared 100 exactly, which is allowed; the single byte after it is the
    // overrun.
    EXPECT_TRUE(guard.Admit(10, 40));
    EXPECT_FALSE(guard.Admit(10, 1));
    EXPECT_EQ(guard.stop(), UnpackStop::kOverrun);
    // Once stopped, nothing more goes.
    EXPECT_FALSE(guard.BeginMember(0, 0));
    EXPECT_FALSE(guard.Admit(0, 0));

    UnpackGuard next(Free(kGiB), nullptr);
    ASSERT_TRUE(next.BeginMember(100, 1000));
    // One piece can overrun by itself: 101 bytes against 100 declared.
    EXPECT_FALSE(next.Admit(10, 101));
    EXPECT_EQ(next.stop(), UnpackStop::kOverrun);
}

TEST(UnpackGuard, AMemberThatInflatesFarBeyondItsPackedBytesIsStoppedEarly) {
    // Declared honestly inside a long archive, each piece 20480 bytes from 40 packed ones.
    UnpackGuard guard(Free(100 * kGiB), nullptr);
    // The packed bound equals the declared size, so the start gives no ground for refusal and only
    // the running counts in Admit can stop it. Each piece unpacks 512 to 1.
    ASSERT_TRUE(guard.BeginMember(4 * kGiB, 4 * kGiB));
    std::uint64_t written = 0;
    std::uint64_t packed = 0;
    while (guard.Admit(40, 20480)) {
        written += 20480;
        packed += 40;
    }
    EXPECT_EQ(guard.stop(), UnpackStop::kTooCompressed);
    const UnpackLimits limits;
    // The refused piece is not in packed, though its 40 bytes may count towards the limit, hence
    // the + 40.
    EXPECT_LE(written, limits.ratioAllowance + limits.maxRatio * (packed + 40));
    // The guard must not stop before the allowance is used.
    EXPECT_GE(written, limits.ratioAllowance);

    // Many small members of repeated bytes count together.
    UnpackGuard many(Free(100 * kGiB), nullptr);
    std::uint64_t members = 0;
    // Each member is far too small to be refused alone, so the stop shows that the counts carry
    // over between members.
    while (many.BeginMember(20480, 40 * 1000) && many.Admit(40, 20480)) {
        ++members;
    }
    EXPECT_EQ(many.stop(), UnpackStop::kTooCompressed);
    EXPECT_LE(members * 20480, limits.ratioAllowance + limits.maxRatio * 40 * (members + 1));

    // Pieces of ordinary text go on to the end.
    UnpackGuard text(Free(100 * kGiB), nullptr);
    ASSERT_TRUE(text.BeginMember(40 * kMiB, 5 * kMiB));
    // 4096 pieces make exactly the declared 40 MiB out of 4 MiB packed, a ratio of 10.
    for (int i = 0; i < 4096; ++i) {
        ASSERT_TRUE(text.Admit(1024, 10240)) << i;
    }
}

TEST(UnpackGuard, ACancelStopsBetweenTwoPieces) {
    std::atomic<bool> cancel{false};
    UnpackGuard guard(Free(kGiB), &cancel);
    ASSERT_TRUE(guard.BeginMember(kMiB, kMiB));
    EXPECT_TRUE(guard.Admit(1000, 1000));
    // The guard holds a pointer to the flag, so a change made after its construction is seen at
    // the next call.
    cancel = true;
    EXPECT_FALSE(guard.Admit(1000, 1000));
    EXPECT_EQ(guard.stop(), UnpackStop::kCancelled);

    // The flag is still set, so even an empty member is refused at the start.
    UnpackGuard before(Free(kGiB), &cancel);
    EXPECT_FALSE(before.BeginMember(0, 0));
    EXPECT_EQ(before.stop(), UnpackStop::kCancelled);
}

TEST(UnpackGuard, TheFreeSpaceOfARealFolderIsKnown) {
    vexa::test::TempFolders folders;
    const int folder = ::open(folders.root().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(folder, 0);
    // Unknown free space becomes 0 here and fails the check too.
    EXPECT_GT(vexa::platform::FreeBytesOf(folder).value_or(0), 0u);
    UnpackGuard guard(folder);
    EXPECT_TRUE(guard.BeginMember(1, 1));
    ::close(folder);
    // A descriptor that is not open gives no value rather than 0.
    EXPECT_FALSE(vexa::platform::FreeBytesOf(-1).has_value());
}

}  // namespace
