/*
 * Checks the byte stream that carries packages: writers append records in a fixed wire form and
 * readers take them back from a shared position. Integers are big-endian, and text and blocks
 * follow a four-byte count of bytes. Tests therefore write, seek to the start and read in the same
 * order. Typed reads that run short set a mark on the stream, while raw reads return what is left.
 */
#include "common/package_stream.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "korlib/connect/tests/scoped_time_zone.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// A stream without a buffer gives an empty vector, so it can be compared like any other.
Bytes Contents(const CPackageStream& stream) {
    const std::uint8_t* data = stream.GetBuffer();
    return data ? Bytes(data, data + stream.GetLength()) : Bytes{};
}

// A stream holding `bytes`, positioned at its start.
void Fill(CPackageStream& stream, const Bytes& bytes) {
    // Writing moves the position to the end of the data, so without the seek the first read would
    // find nothing. Meant for a fresh stream, as nothing is cleared here.
    stream.Write(bytes.data(), bytes.size());
    stream.SeekToBegin();
}

// The writer returns the number of bytes it wrote, which is checked against the size of the
// expected bytes.
struct WriteCase {
    const char* name;
    std::function<std::uint32_t(CPackageStream&)> write;
    Bytes expected;
};

TEST(PackageStreamWrite, EachRecordKindHasItsWireForm) {
    // Static, so that the lambdas below can use it without capturing it.
    static const std::uint8_t kThree[] = {1, 2, 3};
    // Text counts are UTF-8 bytes, not characters: U+4E2D takes three bytes and "a" one, so two
    // characters give a count of 4. A null block is written as empty whatever length is passed
    // with it.
    const std::vector<WriteCase> cases = {
        {"byte", [](auto& s) { return s.WriteByte(0xAB); }, {0xAB}},
        {"int32 negative", [](auto& s) { return s.WriteInt32(-2); }, {0xFF, 0xFF, 0xFF, 0xFE}},
        {"int32 order", [](auto& s) { return s.WriteInt32(0x01020304); }, {1, 2, 3, 4}},
        {"int64 one", [](auto& s) { return s.WriteInt64(1); }, {0, 0, 0, 0, 0, 0, 0, 1}},
        {"int64 order",
         [](auto& s) { return s.WriteInt64(0x0102030405060708); },
         {1, 2, 3, 4, 5, 6, 7, 8}},
        {"bool true", [](auto& s) { return s.WriteBool(true); }, {1}},
        {"bool false", [](auto& s) { return s.WriteBool(false); }, {0}},
        {"bytes", [](auto& s) { return s.WriteBytes(kThree, 3); }, {0, 0, 0, 3, 1, 2, 3}},
        {"no bytes", [](auto& s) { return s.WriteBytes(kThree, 0); }, {0, 0, 0, 0}},
        {"null bytes with a length",
         [](auto& s) { return s.WriteBytes(nullptr, 5); },
         {0, 0, 0, 0}},
        {"null text", [](auto& s) { return s.WriteString(nullptr); }, {0, 0, 0, 0}},
        {"empty text", [](auto& s) { return s.WriteString(L""); }, {0, 0, 0, 0}},
        {"e acute", [](auto& s) { return s.WriteString(L"\u00E9"); }, {0, 0, 0, 2, 0xC3, 0xA9}},
        {"chinese and ascii",
         [](auto& s) { return s.WriteString(L"\u4E2Da"); },
         {0, 0, 0, 4, 0xE4, 0xB8, 0xAD, 'a'}},
    };
    for (const WriteCase& c : cases) {
        SCOPED_TRACE(c.name);
        CPackageStream stream;
        EXPECT_EQ(c.write(stream), c.expected.size());
        EXPECT_EQ(Contents(stream), c.expected);
    }
}

// The fields take 1 + 1 + 8 + 1 + 4 = 15 bytes: module 49 is 0x31, operation 0, then the length 15
// in eight bytes, status 1 and the count in four.
TEST(PackageStreamHeader, PingHeaderIsFifteenBytesInFieldOrder) {
    CPackageStream stream;
    EXPECT_EQ(WritePackageHeader(stream, PackageHeader{49, 0, 15, 1, 0}), 15u);
    EXPECT_EQ(Contents(stream), (Bytes{0x31, 0, 0, 0, 0, 0, 0, 0, 0, 0x0F, 0x01, 0, 0, 0, 0}));
}

TEST(PackageStreamHeader, ReadsBackEveryFieldAtFullWidth) {
    CPackageStream stream;
    // Every field has its top bit set, so a sign extension or a narrower type on the way would
    // change the value.
    WritePackageHeader(stream, PackageHeader{0xFE, 0x81, 0x8102030405060708, 0xF0, 0xFFFFFFFE});
    stream.SeekToBegin();
    const PackageHeader header = ReadPackageHeader(stream);
    EXPECT_EQ(header.module, 0xFE);
    EXPECT_EQ(header.operation, 0x81);
    EXPECT_EQ(header.length, 0x8102030405060708u);
    EXPECT_EQ(header.status, 0xF0);
    EXPECT_EQ(header.count, 0xFFFFFFFEu);
    EXPECT_FALSE(stream.HasReadPastEnd());
}

TEST(PackageStreamRead, RecordRoundTrip) {
    static const std::uint8_t kBlock[] = {0, 0xFF, 7};
    CPackageStream stream;
    stream.WriteByte(200);
    stream.WriteInt32(-123456);
    stream.WriteInt64(-9876543210123);
    stream.WriteBool(true);
    stream.WriteBytes(kBlock, 3);
    stream.WriteString(L"\u5F20\u4E09 Zh\u00E0ng");
    stream.WriteString(L"");
    stream.SeekToBegin();

    EXPECT_EQ(stream.ReadByte(), 200);
    EXPECT_EQ(stream.ReadInt32(), -123456);
    EXPECT_EQ(stream.ReadInt64(), -9876543210123);
    EXPECT_TRUE(stream.ReadBool());
    // ReadBytes allocates the block with new[] and the caller owns it, unlike the text from
    // ReadString, which is not freed here.
    std::uint8_t* block = nullptr;
    ASSERT_EQ(stream.ReadBytes(&block), 3u);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(Bytes(block, block + 3), Bytes(kBlock, kBlock + 3));
    delete[] block;
    EXPECT_STREQ(stream.ReadString(), L"\u5F20\u4E09 Zh\u00E0ng");
    EXPECT_STREQ(stream.ReadString(), L"");
    // Ending exactly at the length shows that each reader consumed just what its writer produced.
    EXPECT_EQ(stream.GetPosition(), stream.GetLength());
    EXPECT_FALSE(stream.HasReadPastEnd());
}

TEST(PackageStreamRead, CountsOutsideTheRangeConsumeOnlyTheCount) {
    // Each count is followed by a byte 0x5A that must still be the next byte read.
    for (const Bytes& count : {Bytes{1, 0, 0, 0}, Bytes{0xFF, 0xFF, 0xFF, 0xFF}}) {
        CPackageStream text;
        Bytes bytes = count;
        bytes.push_back(0x5A);
        Fill(text, bytes);
        EXPECT_STREQ(text.ReadString(), L"");
        EXPECT_EQ(text.GetPosition(), 4u);
        EXPECT_EQ(text.ReadByte(), 0x5A);

        CPackageStream block;
        Fill(block, bytes);
        // Starts as a non-null pointer, never followed, so that the check below proves ReadBytes
        // cleared it.
        std::uint8_t* out = reinterpret_cast<std::uint8_t*>(&block);
        const std::uint32_t n = block.ReadBytes(&out);
        // The count comes back as it was read although there is no block, so callers must test the
        // pointer before using the length.
        EXPECT_EQ(n,
                  (std::uint32_t{count[0]} << 24) | (count[1] << 16) | (count[2] << 8) | count[3]);
        EXPECT_EQ(out, nullptr);
        EXPECT_EQ(block.GetPosition(), 4u);
        // A count out of range does not set the mark, unlike a count in range whose bytes are
        // missing.
        EXPECT_FALSE(text.HasReadPastEnd() || block.HasReadPastEnd());
    }
}

TEST(PackageStreamRead, EmptyBlockGivesNoBuffer) {
    CPackageStream stream;
    Fill(stream, {0, 0, 0, 0});
    // Non-null at first, so a pointer left untouched would be noticed.
    std::uint8_t* out = reinterpret_cast<std::uint8_t*>(&stream);
    EXPECT_EQ(stream.ReadBytes(&out), 0u);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(stream.GetPosition(), 4u);
}

// A read that needs more bytes than the stream has left yields nothing, consumes nothing
// and marks the stream; it never touches memory past the stream's end.
TEST(PackageStreamRead, ShortReadsYieldNothingAndMarkTheStream) {
    // positionAfter is 0 when the value or the count itself is cut short, and 4 when the count was
    // read but its bytes are missing.
    struct ShortCase {
        const char* name;
        Bytes bytes;
        std::function<bool(CPackageStream&)> readGivesNothing;
        std::size_t positionAfter;
    };
    const std::vector<ShortCase> cases = {
        {"byte", {}, [](auto& s) { return s.ReadByte() == 0; }, 0},
        {"bool", {}, [](auto& s) { return !s.ReadBool(); }, 0},
        {"int32", {1, 2, 3}, [](auto& s) { return s.ReadInt32() == 0; }, 0},
        {"int64", {1, 2, 3, 4, 5, 6, 7}, [](auto& s) { return s.ReadInt64() == 0; }, 0},
        {"text count", {0, 0}, [](auto& s) { return *s.ReadString() == L'\0'; }, 0},
        {"text bytes", {0, 0, 0, 5, 'a', 'b'}, [](auto& s) { return *s.ReadString() == L'\0'; }, 4},
        {"block bytes",
         {0, 0, 0, 5, 1, 2},
         [](auto& s) {
             std::uint8_t* out = nullptr;
             return s.ReadBytes(&out) == 0 && out == nullptr;
         },
         4},
        {"time",
         {0, 0, 0, 0},
         [](auto& s) {
             // A time needs eight bytes and four are there. The fields of t are not looked at
             // after the failed read; the mark is what tells the failure.
             SYSTEMTIME t;
             s.ReadTime(&t);
             return s.HasReadPastEnd();
         },
         0},
    };
    for (const ShortCase& c : cases) {
        SCOPED_TRACE(c.name);
        CPackageStream stream;
        Fill(stream, c.bytes);
        EXPECT_TRUE(c.readGivesNothing(stream));
        EXPECT_TRUE(stream.HasReadPastEnd());
        EXPECT_EQ(stream.GetPosition(), c.positionAfter);
    }
}

TEST(ReadStringToBuffer, CopiesAtMostMaxCharactersAndAlwaysTerminates) {
    struct BufferCase {
        const char* name;
        Bytes bytes;
        int max;
        bool result;
        std::wstring text;  // what dst holds afterwards; it starts as "keep"
    };
    // max leaves out the terminator, so 255 fits the array of 256. It counts characters: three
    // bytes give the two characters of "fits". The two failures differ in what they leave: a count
    // out of range keeps the old text, while missing bytes empty it.
    const std::vector<BufferCase> cases = {
        {"empty", {0, 0, 0, 0}, 255, true, L""},
        {"fits", {0, 0, 0, 3, 'a', 0xC3, 0xA9}, 255, true, L"a\u00E9"},
        {"cut to max", {0, 0, 0, 6, 'a', 'b', 'c', 'd', 'e', 'f'}, 3, true, L"abc"},
        {"count too large", {1, 0, 0, 0, 'a'}, 255, false, L"keep"},
        {"bytes missing", {0, 0, 0, 9, 'a'}, 255, false, L""},
    };
    for (const BufferCase& c : cases) {
        SCOPED_TRACE(c.name);
        CPackageStream stream;
        Fill(stream, c.bytes);
        wchar_t dst[256] = L"keep";
        EXPECT_EQ(ReadStringToBuffer(stream, dst, c.max), c.result);
        EXPECT_EQ(std::wstring(dst), c.text);
    }
}

TEST(PackageStreamBytes, GrowsKeepsContentAndDetachesItsBuffer) {
    Bytes written(5000);
    for (std::size_t i = 0; i < written.size(); ++i) {
        // The low byte of i * 7 repeats only every 256 bytes, so a block lost or shifted while the
        // buffer grows would usually show.
        written[i] = static_cast<std::uint8_t>(i * 7);
    }
    CPackageStream stream;
    stream.Write(written.data(), 1000);
    // Four times the size of the first write, to make the stream hold more than it did while
    // keeping the first 1000 bytes.
    stream.Write(written.data() + 1000, 4000);
    EXPECT_EQ(stream.GetLength(), 5000u);

    // Overwriting in the middle keeps the length.
    stream.SeekToBegin();
    stream.WriteByte(0xEE);
    written[0] = 0xEE;
    EXPECT_EQ(stream.GetLength(), 5000u);

    stream.SeekToBegin();
    Bytes read(6000);
    // A raw read larger than the rest is not refused: asking for 6000 gives the 5000 there are,
    // and the next read gives 0.
    EXPECT_EQ(stream.Read(read.data(), read.size()), 5000u);
    read.resize(5000);
    EXPECT_EQ(read, written);
    EXPECT_EQ(stream.Read(read.data(), 1), 0u);

    // The buffer now belongs to the caller, who frees it with delete[], and the stream is left
    // empty at position 0.
    std::uint8_t* detached = stream.Detach();
    ASSERT_NE(detached, nullptr);
    EXPECT_EQ(Bytes(detached, detached + 5000), written);
    delete[] detached;
    EXPECT_EQ(stream.GetLength(), 0u);
    EXPECT_EQ(stream.GetPosition(), 0u);
    EXPECT_EQ(stream.Read(read.data(), 1), 0u);
}

TEST(PackageStreamTime, LocalTimeTravelsAsMillisecondsSince1970Utc) {
    // POSIX zone texts count westward, so "CST-8" is eight hours ahead of UTC and 08:00 local is
    // 00:00 UTC.
    vexa::test::ScopedTimeZone utcPlus8("CST-8");
    struct TimeCase {
        SYSTEMTIME local;
        std::int64_t milliseconds;
    };
    // The last case is 23:59:59.500 UTC on the day before, or -500 ms. Rounding toward zero would
    // split it into second 0 and -500 ms; rounding down gives second -1 and 500 ms, which is what
    // the fields can hold.
    const TimeCase cases[] = {
        // 2000-01-01 was a Saturday.
        {{2000, 1, 6, 1, 8, 0, 0, 0}, 946684800000},
        {{2012, 3, 6, 3, 14, 5, 9, 250}, 1330754709250},
        // Half a second before 1970 UTC: the milliseconds stay positive.
        {{1970, 1, 4, 1, 7, 59, 59, 500}, -500},
    };
    for (const TimeCase& c : cases) {
        SCOPED_TRACE(c.milliseconds);
        CPackageStream stream;
        EXPECT_EQ(stream.WriteTime(c.local), 8u);
        stream.SeekToBegin();
        EXPECT_EQ(stream.ReadInt64(), c.milliseconds);
        stream.SeekToBegin();
        SYSTEMTIME back;
        // ReadTime returns the pointer it was given.
        EXPECT_EQ(stream.ReadTime(&back), &back);
        EXPECT_EQ(back.wYear, c.local.wYear);
        EXPECT_EQ(back.wMonth, c.local.wMonth);
        // The eight bytes carry only milliseconds, so the weekday has to be worked out again from
        // the date.
        EXPECT_EQ(back.wDayOfWeek, c.local.wDayOfWeek);
        EXPECT_EQ(back.wDay, c.local.wDay);
        EXPECT_EQ(back.wHour, c.local.wHour);
        EXPECT_EQ(back.wMinute, c.local.wMinute);
        EXPECT_EQ(back.wSecond, c.local.wSecond);
        EXPECT_EQ(back.wMilliseconds, c.local.wMilliseconds);
    }
}

TEST(PackageStreamLifetime, ReleaseDestroysAHeapStream) {
    // Release frees the object itself, so the stream must come from new and must not be deleted or
    // used afterwards. The text gives it a buffer that has to go as well.
    vexa::ISerializeStream* stream = new CPackageStream;
    stream->WriteString(L"freed by Release");
    stream->Release();  // the leak checker of the sanitizer build catches a miss
}

}  // namespace
