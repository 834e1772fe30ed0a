// vexa::Photo as other programs see it through libkorlib.so: its setters, the thumbnail
// block it keeps a copy of, and its record checked against the simulator's own codec.
#include "common/photo.h"

#include <gtest/gtest.h>

#include <string>

#include "common/package_stream.h"
#include "phonesim/wire_codec.h"

namespace {

using vexa::Photo;
using vexa::phonesim::WireReader;
using vexa::phonesim::WireWriter;

// Tests a Photo on its own in memory, without a session. Records written by Photo are read with
// the simulator's WireReader, and records built with WireWriter are read by Photo, so the layout
// is checked against a second implementation. Fill supports the reading side: it writes the bytes
// and goes back to the start, so that Deserialize begins at the first of them.
void Fill(CPackageStream& stream, const std::string& bytes) {
    stream.Write(bytes.data(), bytes.size());
    stream.SeekToBegin();
}

TEST(PhotoTest, ANewPhotoIsEmptyAndSettersKeepCopies) {
    Photo photo;
    EXPECT_EQ(photo.GetId(), 0u);
    EXPECT_STREQ(photo.GetPathName(), L"");
    EXPECT_STREQ(photo.GetThumbPath(), L"");
    EXPECT_EQ(photo.GetFormat(), Photo::format_unknown);
    EXPECT_EQ(photo.GetThumbData(), nullptr);

    std::wstring path = L"/sdcard/DCIM/Camera/一.jpg";
    EXPECT_TRUE(photo.SetPathName(path.c_str()));
    // Changing the source afterwards shows that the photo holds its own text.
    path[1] = L'x';
    EXPECT_STREQ(photo.GetPathName(), L"/sdcard/DCIM/Camera/一.jpg");
    EXPECT_TRUE(photo.SetPathName(nullptr));
    EXPECT_STREQ(photo.GetPathName(), L"");

    unsigned char bytes[] = {0xFF, 0xD8, 0xFF};
    EXPECT_TRUE(photo.SetThumbData(bytes, sizeof bytes));
    bytes[0] = 0;
    ASSERT_EQ(photo.GetThumbSize(), 3u);
    EXPECT_NE(photo.GetThumbData(), bytes);
    EXPECT_EQ(photo.GetThumbData()[0], 0xFF);
    // A null block or a size of 0 leaves none.
    EXPECT_TRUE(photo.SetThumbData(nullptr, 3));
    EXPECT_EQ(photo.GetThumbData(), nullptr);
    EXPECT_EQ(photo.GetThumbSize(), 0u);
    // Stores a block again, so the call with size 0 has something to remove.
    ASSERT_TRUE(photo.SetThumbData(bytes, sizeof bytes));
    EXPECT_TRUE(photo.SetThumbData(bytes, 0));
    EXPECT_EQ(photo.GetThumbSize(), 0u);
}

TEST(PhotoTest, TheRecordTravelsWithoutTheThumbnail) {
    Photo photo;
    photo.SetPathName(L"/sdcard/Pictures/旅行/湖.jpg");
    // The largest 32-bit size. The record has 64 bits for it, so it must arrive as 4294967295 and
    // not as -1.
    photo.SetSize(0xFFFFFFFF);
    photo.SetWidth(640);
    photo.SetHeight(480);
    photo.SetFormat(static_cast<Photo::Format>(0x1FF));  // one byte on the wire
    photo.SetThumbPath(L"/sdcard/DCIM/.thumbnails/5.jpg");
    const unsigned char thumbnail[] = {1, 2};
    photo.SetThumbData(thumbnail, sizeof thumbnail);

    CPackageStream stream;
    const std::uint32_t written = photo.Serialize(&stream);
    EXPECT_EQ(written, stream.GetLength());
    EXPECT_EQ(photo.Serialize(nullptr), 0u);
    WireReader reader(
        std::string_view(reinterpret_cast<const char*>(stream.GetBuffer()), stream.GetLength()));
    // Starts at -1 so that the expected id of 0 must really have been read.
    std::int64_t id = -1, size = 0;
    std::int32_t width = 0, height = 0;
    std::uint8_t format = 0;
    std::string path, thumbPath;
    // The reads stop at the first failure, and their order is the order of the fields in the
    // record.
    ASSERT_TRUE(reader.Int64(id) && reader.Text(path) && reader.Int64(size) &&
                reader.Int32(width) && reader.Int32(height) && reader.Byte(format) &&
                reader.Text(thumbPath));
    // Nothing may follow the thumbnail path, which shows that the two thumbnail bytes were left
    // out.
    EXPECT_TRUE(reader.AtEnd());
    EXPECT_EQ(id, 0);
    EXPECT_EQ(path, "/sdcard/Pictures/旅行/湖.jpg");
    EXPECT_EQ(size, 0xFFFFFFFF);
    EXPECT_EQ(width, 640);
    // Only the low byte of 0x1FF is written, which is 0xFF.
    EXPECT_EQ(format, 0xFF);
    EXPECT_EQ(thumbPath, "/sdcard/DCIM/.thumbnails/5.jpg");

    // Read back: the fields change, the thumbnail stays; the size keeps its low 32 bits.
    const std::string record = WireWriter()
                                   .Int64(42)
                                   .Text("/sdcard/b.jpg")
                                   .Int64(0x3'0000'0010)
                                   .Int32(8)
                                   .Int32(6)
                                   .Byte(1)
                                   .Text("")
                                   .Take();
    CPackageStream in;
    Fill(in, record);
    ASSERT_TRUE(photo.Deserialize(&in));
    EXPECT_EQ(photo.GetId(), 42u);
    EXPECT_STREQ(photo.GetPathName(), L"/sdcard/b.jpg");
    // Of 0x3'0000'0010 the low 32 bits are 0x10.
    EXPECT_EQ(photo.GetSize(), 0x10u);
    EXPECT_EQ(photo.GetWidth(), 8u);
    EXPECT_EQ(photo.GetFormat(), static_cast<Photo::Format>(1));
    EXPECT_STREQ(photo.GetThumbPath(), L"");
    // These are the two bytes set before writing; reading a record does not clear them.
    EXPECT_EQ(photo.GetThumbSize(), 2u);

    // A record that breaks off changes nothing.
    CPackageStream cut;
    // The cut falls in the last field, after a complete id and path. A Deserialize that stored
    // fields as it went would leave id 42 behind.
    Fill(cut, record.substr(0, record.size() - 2));
    Photo untouched;
    EXPECT_FALSE(untouched.Deserialize(&cut));
    EXPECT_FALSE(untouched.Deserialize(nullptr));
    EXPECT_EQ(untouched.GetId(), 0u);
    EXPECT_STREQ(untouched.GetPathName(), L"");
}

}  // namespace
