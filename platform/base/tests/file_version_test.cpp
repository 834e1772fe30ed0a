// The version note of the suite's files: read and rewritten in ELF files of both classes and
// byte orders, found through sections or, without them, segments, and nothing in other files
// or in damaged ones.
#include "platform/base/file_version.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "testsupport/temp_folders.h"

namespace vexa::platform {
namespace {

using vexa::test::TempFolders;

// Writes numbers of a given byte order into a growing byte string.
class Bytes {
  public:
    explicit Bytes(bool bigEndian) : bigEndian_(bigEndian) {}
    // Little-endian order sends the lowest byte first. Put(0x0102, 2) appends 02 01 in that order
    // and 01 02 in big-endian order, where the first shift is 8 * (2 - 1 - 0) = 8.
    Bytes& Put(std::uint64_t value, std::size_t width) {
        for (std::size_t i = 0; i < width; ++i) {
            const std::size_t shift = 8 * (bigEndian_ ? width - 1 - i : i);
            text_ += static_cast<char>((value >> shift) & 0xFF);
        }
        return *this;
    }
    Bytes& Raw(const std::string& raw) {
        text_ += raw;
        return *this;
    }
    Bytes& PadTo(std::size_t size) {
        text_.resize(std::max(text_.size(), size), '\0');
        return *this;
    }
    const std::string& text() const { return text_; }

  private:
    bool bigEndian_;
    std::string text_;
};

struct ElfShape {
    bool wide = true;
    bool bigEndian = false;
    bool sections = true;
    bool segments = true;
};

// Rounds up to a multiple of align, which must not be zero: 13 with align 4 gives 16 / 4 * 4 = 16,
// and 16 stays 16.
std::size_t AlignUp(std::size_t value, std::size_t align) {
    return (value + align - 1) / align * align;
}

// Lays out one ELF note: name size, content size and type as 4-byte numbers, then the name and the
// content, each padded. The name size counts the closing zero byte. For owner "GNU" and 16 content
// bytes, the header and name take 12 + 4 = 16 bytes, so at align 4 or 8 no padding is added and
// the note is 32 bytes long. Padding is counted from the note's own start, so a note must itself
// be placed at an aligned offset.
std::string Note(const ElfShape& shape, const std::string& owner, std::uint32_t type,
                 const std::string& desc, std::size_t align) {
    Bytes note(shape.bigEndian);
    note.Put(owner.size() + 1, 4)
        .Put(desc.size(), 4)
        .Put(type, 4)
        .Raw(owner)
        .Raw(std::string(1, '\0'));
    note.PadTo(AlignUp(note.text().size(), align)).Raw(desc);
    return note.PadTo(AlignUp(note.text().size(), align)).text();
}

std::string VersionDesc(const ElfShape& shape, const FileVersion& version) {
    Bytes desc(shape.bigEndian);
    for (const std::uint16_t part : version) {
        desc.Put(part, 2);
    }
    return desc.text();
}

// A small ELF file whose notes lie at 0x80, described by a section table (a null entry and the
// notes) and a segment table (one note segment), as `shape` asks.
std::string MakeElf(const ElfShape& shape, const std::string& notes, std::size_t align = 4) {
    const std::size_t word = shape.wide ? 8 : 4;
    // 0x80 lies past the larger header of 64 bytes. With 32 bytes of notes in the 64-bit class,
    // the sections start at 0xA0, the segments at 0xA0 + 2 * 64 = 0x120, and the file ends at
    // 0x158.
    const std::size_t notesAt = 0x80;
    const std::size_t sectionsAt = AlignUp(notesAt + notes.size(), 8);
    const std::size_t sectionEntry = shape.wide ? 64 : 40;
    const std::size_t segmentsAt = sectionsAt + 2 * sectionEntry;
    const std::size_t segmentEntry = shape.wide ? 56 : 32;

    Bytes file(shape.bigEndian);
    file.Raw("\177ELF").Put(shape.wide ? 2 : 1, 1).Put(shape.bigEndian ? 2 : 1, 1).Put(1, 1);
    file.PadTo(16).Put(3, 2).Put(62, 2).Put(1, 4).Put(0, word);  // type, machine, version, entry
    // A table that is switched off gets offset 0 here and count 0 below, but its bytes are still
    // written further down. A reader that finds the note through it has ignored the header.
    file.Put(shape.segments ? segmentsAt : 0, word).Put(shape.sections ? sectionsAt : 0, word);
    file.Put(0, 4).Put(shape.wide ? 64 : 52, 2);  // flags, header size
    file.Put(segmentEntry, 2).Put(shape.segments ? 1 : 0, 2);
    file.Put(sectionEntry, 2).Put(shape.sections ? 2 : 0, 2).Put(0, 2);
    file.PadTo(notesAt).Raw(notes).PadTo(sectionsAt);

    file.PadTo(sectionsAt + sectionEntry);               // the null section
    file.Put(0, 4).Put(7, 4).Put(2, word).Put(0, word);  // name, SHT_NOTE, SHF_ALLOC, address
    file.Put(notesAt, word).Put(notes.size(), word).Put(0, 4).Put(0, 4).Put(align, word);
    file.PadTo(segmentsAt);
    // The 64-bit program header has its flags right after the type, while the 32-bit one has them
    // after the sizes, so the two cannot share one sequence.
    if (shape.wide) {
        file.Put(4, 4).Put(4, 4).Put(notesAt, 8).Put(0, 8).Put(0, 8);
        file.Put(notes.size(), 8).Put(notes.size(), 8).Put(align, 8);
    } else {
        file.Put(4, 4).Put(notesAt, 4).Put(0, 4).Put(0, 4).Put(notes.size(), 4);
        file.Put(notes.size(), 4).Put(4, 4).Put(align, 4);
    }
    return file.PadTo(segmentsAt + segmentEntry).text();
}

std::string VersionNote(const ElfShape& shape, const FileVersion& version) {
    return Note(shape, kVersionNoteOwner, kVersionNoteType, VersionDesc(shape, version), 4);
}

// Reads from memory in place of a file. The string is captured by reference and must outlive the
// reader.
FileBytesReader MemoryReader(const std::string& bytes) {
    return [&bytes](std::uint64_t offset, void* out, std::size_t size) {
        // Subtracting after the offset check cannot wrap, unlike offset + size. With 100 bytes,
        // offset 96 and size 8, the test 8 > 4 refuses the read.
        if (offset > bytes.size() || size > bytes.size() - offset) {
            return false;
        }
        std::memcpy(out, bytes.data() + offset, size);
        return true;
    };
}

class FileVersionFiles : public ::testing::Test {
  protected:
    std::string Write(const std::string& name, const std::string& bytes) {
        return folders_.WriteFile(name, bytes);
    }
    TempFolders folders_;
};

TEST(FileVersionTexts, ParseAndPrint) {
    const struct {
        const char* text;
        std::optional<FileVersion> version;
    } cases[] = {
        {"1.0.1.0", FileVersion{1, 0, 1, 0}},
        {"65535.0.00012.7", FileVersion{65535, 0, 12, 7}},
        {"1.0.1", std::nullopt},
        {"1.0.1.0.0", std::nullopt},
        {"1..1.0", std::nullopt},
        {"1.0.1.", std::nullopt},
        {"65536.0.0.0", std::nullopt},
        {"123456.0.0.0", std::nullopt},
        {"1.0.1.0 ", std::nullopt},
        {"-1.0.1.0", std::nullopt},
        {"", std::nullopt},
    };
    // Leading zeros are accepted and not kept: 00012 becomes 12. Each part must fit 16 bits, so
    // 65535 passes and 65536 does not.
    for (const auto& c : cases) {
        EXPECT_EQ(ParseFileVersion(c.text), c.version) << c.text;
    }
    EXPECT_EQ(FileVersionText({65535, 0, 12, 7}), "65535.0.12.7");
}

// The three loops give eight files. Segments are present in all of them, so switching sections off
// forces the search through the segment table.
TEST_F(FileVersionFiles, ReadAndRewrittenInEveryClassAndByteOrder) {
    for (const bool wide : {true, false}) {
        for (const bool bigEndian : {false, true}) {
            for (const bool sections : {true, false}) {
                const ElfShape shape{wide, bigEndian, sections, true};
                const std::string trace = std::string(wide ? "64" : "32") +
                                          (bigEndian ? " big" : " little") +
                                          (sections ? " sections" : " segments only");
                // A foreign note before ours, aligned as the file's class aligns its notes.
                const std::size_t align = wide ? 8 : 4;
                const std::string notes = Note(shape, "GNU", 5, std::string(16, '\x01'), align) +
                                          Note(shape, kVersionNoteOwner, kVersionNoteType,
                                               VersionDesc(shape, {1, 2, 3, 4}), align);
                const std::string path = Write("elf", MakeElf(shape, notes, align));
                EXPECT_EQ(ReadFileVersion(path), (FileVersion{1, 2, 3, 4})) << trace;
                ASSERT_TRUE(WriteFileVersion(path, {2, 0, 65535, 9})) << trace;
                EXPECT_EQ(ReadFileVersion(path), (FileVersion{2, 0, 65535, 9})) << trace;
            }
        }
    }
}

TEST_F(FileVersionFiles, NothingForOtherFiles) {
    const ElfShape shape;
    const FileVersion version{1, 2, 3, 4};
    const std::string desc = VersionDesc(shape, version);
    // Each entry misses one thing: the ELF format, the owner, the type, two of the 8 content bytes
    // or both tables. The last holds a correct note that nothing points to.
    const struct {
        const char* name;
        std::string bytes;
    } files[] = {
        {"text", "1.0.2.0\n"},
        {"empty", ""},
        {"other owner", MakeElf(shape, Note(shape, "VexaZunarX", kVersionNoteType, desc, 4))},
        {"other type", MakeElf(shape, Note(shape, kVersionNoteOwner, 2, desc, 4))},
        {"short desc",
         MakeElf(shape, Note(shape, kVersionNoteOwner, kVersionNoteType, desc.substr(0, 6), 4))},
        {"no tables", MakeElf({true, false, false, false}, VersionNote(shape, version))},
    };
    for (const auto& file : files) {
        const std::string path = Write(file.name, file.bytes);
        EXPECT_EQ(ReadFileVersion(path), std::nullopt) << file.name;
        EXPECT_FALSE(WriteFileVersion(path, version)) << file.name;
        EXPECT_EQ(TempFolders::ReadFile(path), file.bytes) << file.name << " left as it was";
    }
    EXPECT_EQ(ReadFileVersion(folders_.root() + "/missing"), std::nullopt);
    EXPECT_EQ(ReadFileVersion(folders_.root()), std::nullopt) << "a folder";
    const std::string pipe = folders_.root() + "/pipe";
    // Opening a pipe for reading normally blocks until a writer comes, so a reader that did so
    // would hang the test here.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    EXPECT_EQ(ReadFileVersion(pipe), std::nullopt) << "a pipe is not waited on";
}

TEST(FileVersionDamage, CutOrOverrunningFilesGiveNothing) {
    const ElfShape shape;
    const std::string whole = MakeElf(shape, VersionNote(shape, {1, 2, 3, 4}));
    ASSERT_TRUE(FindVersionNote(MemoryReader(whole)));
    // A file cut anywhere before its note's end and its tables is refused, never overrun.
    for (std::size_t size = 0; size < whole.size(); ++size) {
        const std::string cut = whole.substr(0, size);
        const auto place = FindVersionNote(MemoryReader(cut));
        // Some cuts may lose only table bytes the search does not need; a place is then accepted
        // if the 8 version bytes end inside the cut.
        if (place) {
            EXPECT_LE(place->offset + 8, cut.size()) << size;
        }
    }
    // A note whose sizes run past its area, and tables far beyond the file's end.
    std::string overrun = whole;
    // The content size is the note's second 4-byte number; its low byte changes from 8 to 127.
    overrun[0x80 + 4] = '\x7f';  // desc size 0x7f...
    EXPECT_EQ(FindVersionNote(MemoryReader(overrun)), std::nullopt);
    std::string farTables = whole;
    // All bits set makes both offsets 2^64 - 1, where adding an entry size without a check would
    // wrap to a small offset.
    std::memset(farTables.data() + 32, 0xff, 16);  // e_phoff and e_shoff
    EXPECT_EQ(FindVersionNote(MemoryReader(farTables)), std::nullopt);
}

TEST(FileVersionOfTheSuite, ThisProgramCarriesTheProjectsVersion) {
    // The link in /proc leads to the running test program, which must carry the note itself.
    EXPECT_EQ(ReadFileVersion("/proc/self/exe"), ParseFileVersion(VEXA_SUITE_VERSION));
}

}  // namespace
}  // namespace vexa::platform
