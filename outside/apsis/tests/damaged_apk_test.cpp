// Damaged APKs, each refused for its own reason: through the exported function (which
// returns null) and through the reader directly, which also says why.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "outside/apsis/apk_archive.h"
#include "outside/apsis/apk_reader.h"
#include "outside/apsis/apsis.h"
#include "outside/apsis/chunk_reader.h"
#include "outside/apsis/tests/apk_test_util.h"
#include "outside/apsis/tools/binary_xml_encoder.h"
#include "outside/apsis/tools/png_image.h"
#include "outside/apsis/tools/test_apk.h"
#include "testsupport/temp_folders.h"

namespace vexa::apsis {
namespace {

// A file that cannot be opened gives an empty string, because the stream iterators then meet at
// once.
std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The temporary stream truncates an existing file, and closes it at the end of the statement, so
// the bytes are on disk before the path is parsed.
void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}

// Copies through memcpy because a field may sit at any alignment. Nothing checks the range: the
// caller must know that at + 4 lies within the bytes.
std::uint32_t Get32(const std::string& bytes, std::size_t at) {
    std::uint32_t value = 0;
    std::memcpy(&value, bytes.data() + at, 4);
    return value;
}
void Put32(std::string& bytes, std::size_t at, std::uint32_t value) {
    std::memcpy(bytes.data() + at, &value, 4);
}
void Put16(std::string& bytes, std::size_t at, std::uint16_t value) {
    std::memcpy(bytes.data() + at, &value, 2);
}

// Offsets of the chunks laid end to end from start to end, with their types.
std::vector<std::pair<std::size_t, std::uint16_t>> Chunks(const std::string& bytes,
                                                          std::size_t start, std::size_t end) {
    // Steps by the size each chunk states at offset 4, after its 2-byte type and 2-byte header
    // size. A size of zero would never advance, so search for chunks before damaging the bytes, as
    // the cases below do.
    std::vector<std::pair<std::size_t, std::uint16_t>> chunks;
    for (std::size_t at = start; at + 8 <= end; at += Get32(bytes, at + 4)) {
        std::uint16_t type;
        std::memcpy(&type, bytes.data() + at, 2);
        chunks.emplace_back(at, type);
    }
    return chunks;
}

// A missing type fails the test but does not stop it; the caller then goes on patching from offset
// 0.
std::size_t FirstChunk(const std::string& bytes, std::size_t start, std::size_t end,
                       std::uint16_t type) {
    for (const auto& [at, found] : Chunks(bytes, start, end)) {
        if (found == type) {
            return at;
        }
    }
    ADD_FAILURE() << "no chunk of type " << type;
    return 0;
}

// Starts at 8 to step inside the document chunk, past its own header. Zero therefore cannot be a
// real hit; it means the type was not found, and no failure is reported.
std::size_t LastChunk(const std::string& bytes, std::uint16_t type) {
    std::size_t last = 0;
    for (const auto& [at, found] : Chunks(bytes, 8, bytes.size())) {
        if (found == type) {
            last = at;
        }
    }
    return last;
}

// The common starting point: a case changes one thing in it, so that a refusal can be put down to
// that change.
TestApk GoodApk() {
    TestApk apk;
    apk.packageName = "com.example.notes";
    apk.versionCode = 7;
    apk.versionName = "1.0";
    apk.label = "Notes";
    apk.permissions = {"android.permission.INTERNET"};
    apk.iconPng = SolidPng(8, 8, 0x336699FF);
    return apk;
}

std::string GoodManifest() {
    const std::vector<std::uint8_t> bytes = EncodeTestManifest(GoodApk());
    return std::string(bytes.begin(), bytes.end());
}

// Zip entries' headers: local ones ("PK\3\4") and those of the central directory ("PK\1\2").
constexpr char kLocalHeader[] = "PK\x03\x04";
constexpr char kCentralHeader[] = "PK\x01\x02";

// Patches a field of the first entry's local header and central header.
void PatchFirstEntry(std::string& zip, std::size_t localField, std::size_t centralField,
                     std::uint32_t value, bool sixteenBits = false) {
    // The assertions leave only this function, so after a failed search the caller still carries
    // on with an unpatched zip.
    const std::size_t local = zip.find(kLocalHeader);
    const std::size_t central = zip.find(kCentralHeader);
    ASSERT_NE(local, std::string::npos);
    ASSERT_NE(central, std::string::npos);
    // Both headers get the same value, so the result does not depend on which of the two a reader
    // believes.
    for (const std::size_t at : {local + localField, central + centralField}) {
        if (sixteenBits) {
            Put16(zip, at, static_cast<std::uint16_t>(value));
        } else {
            Put32(zip, at, value);
        }
    }
}
// The uncompressed size lies 22 bytes into a local header but 24 into a central one, whose extra
// version field shifts what follows by two.
void DeclareUncompressedSize(std::string& zip, std::uint32_t size) {
    PatchFirstEntry(zip, 22, 24, size);
}

// The helpers are public because the lambdas of the damage table call them from outside the class.
class DamagedApkTest : public vexa::test::TempFoldersTest {
  public:
    // Hands back the zip as bytes so that a case can damage it in memory. The path is reused by
    // each call, but strings returned earlier are unaffected.
    std::string Zip(const std::vector<ZipFile>& files) {
        const std::string path = folders_.root() + "/made.zip";
        EXPECT_TRUE(WriteZip(path, files));
        return ReadBytes(path);
    }
    // Relies on TestApkFiles listing the manifest first; the other files stay as they were.
    std::string ApkWithManifest(const std::string& manifest) {
        std::vector<ZipFile> files = TestApkFiles(GoodApk());
        files.front().bytes = manifest;
        return Zip(files);
    }
    // The manifest is encoded afresh for each call, so damage from one case cannot leak into the
    // next.
    std::string ApkWithManifest(std::function<void(std::string&)> damage) {
        std::string manifest = GoodManifest();
        damage(manifest);
        return ApkWithManifest(manifest);
    }
};

struct DamageCase {
    // Also the stem of the case's file name, so it must be unique and free of characters a path
    // cannot hold.
    const char* name;
    std::function<std::string(DamagedApkTest&)> apk;
    const char* reason;  // null: not even a zip archive
};

// Rows run from bytes that are no archive, through broken manifests and lying zip headers, to
// broken resource tables. A reason is a fragment of the reader's message, so several rows can
// share one.
std::vector<DamageCase> DamageCases() {
    using T = DamagedApkTest;
    return {
        {"NotAZip", [](T&) { return std::string("plain text, not an archive\n"); }, nullptr},
        {"EmptyFile", [](T&) { return std::string(); }, nullptr},
        {"ZipWithoutManifest",
         [](T& t) {
             return t.Zip({{"classes.dex", "dex\n035"}});
         },
         "has no AndroidManifest.xml"},
        {"TextXmlManifest",
         [](T& t) { return t.ApkWithManifest(std::string("<manifest package=\"a.b\"/>")); },
         "not well-formed binary XML"},
        {"TruncatedManifest",
         [](T& t) { return t.ApkWithManifest([](std::string& m) { m.resize(m.size() * 3 / 5); }); },
         "not well-formed binary XML"},
        {"ChunkCutInsideDocument",
         // The document's size is made to match the cut, so only an inner chunk overflows.
         [](T& t) {
             return t.ApkWithManifest([](std::string& m) {
                 // The cut keeps 12 bytes of the last start element: its 8-byte chunk header
                 // survives, but the stated size runs past the end. The resize has to come first,
                 // since the next line stores the new length.
                 m.resize(LastChunk(m, kChunkXmlStartElement) + 12);
                 Put32(m, 4, static_cast<std::uint32_t>(m.size()));
             });
         },
         "not well-formed binary XML"},
        {"LyingStringCount",
         [](T& t) { return t.ApkWithManifest([](std::string& m) { Put32(m, 16, 0x0FFFFFFF); }); },
         "not well-formed binary XML"},
        {"StringCountOneTooMany",
         [](T& t) {
             // The string pool follows the 8-byte document header and keeps its count 8 bytes in,
             // hence offset 16. One extra string still fits inside the file, so a check against
             // the file's length alone would miss it.
             return t.ApkWithManifest([](std::string& m) { Put32(m, 16, Get32(m, 16) + 1); });
         },
         "not well-formed binary XML"},
        {"StringDataBeyondPool",
         [](T& t) { return t.ApkWithManifest([](std::string& m) { Put32(m, 28, 0xFFFF0000); }); },
         "not well-formed binary XML"},
        {"HugeDocumentSize",
         [](T& t) { return t.ApkWithManifest([](std::string& m) { Put32(m, 4, 0xFFFFFFF0); }); },
         "not well-formed binary XML"},
        {"HugeElementSize",
         [](T& t) {
             return t.ApkWithManifest([](std::string& m) {
                 // Offset 4 of a chunk is its size. This value is the largest that stays positive
                 // as a signed 32-bit number, so a sign test would not catch it.
                 Put32(m, FirstChunk(m, 8, m.size(), kChunkXmlStartElement) + 4, 0x7FFFFFFF);
             });
         },
         "not well-formed binary XML"},
        {"LyingAttributeCount",
         [](T& t) {
             return t.ApkWithManifest([](std::string& m) {
                 // The count follows the 16-byte node header and 12 bytes of namespace, name,
                 // attribute start and attribute size. At 20 bytes each, 65535 attributes would
                 // need 1310700 bytes.
                 Put16(m, FirstChunk(m, 8, m.size(), kChunkXmlStartElement) + 16 + 12, 0xFFFF);
             });
         },
         "not well-formed binary XML"},
        {"EndWithoutStart",
         [](T& t) {
             return t.ApkWithManifest([](std::string& m) {
                 // Both kinds of chunk are 24 bytes long, so changing the type is enough. The
                 // document then ends an element after its root is already closed.
                 Put16(m, LastChunk(m, kChunkXmlEndNamespace), kChunkXmlEndElement);
             });
         },
         "not well-formed binary XML"},
        {"UnclosedElement",
         [](T& t) {
             return t.ApkWithManifest([](std::string& m) {
                 // The last end element is the root's, so the manifest is still open when the
                 // document runs out.
                 Put16(m, LastChunk(m, kChunkXmlEndElement), kChunkXmlEndNamespace);
             });
         },
         "not well-formed binary XML"},
        {"PackageStringIndexOutOfRange",
         // The package is the manifest element's third attribute.
         [](T& t) {
             return t.ApkWithManifest([](std::string& m) {
                 const std::size_t attribute =
                     FirstChunk(m, 8, m.size(), kChunkXmlStartElement) + 16 + 20 + 2 * 20;
                 // The raw value is at 8 and the typed data at 16 within an attribute. Both are
                 // changed, so the index is bad whichever one the reader uses.
                 Put32(m, attribute + 8, 0x00FFFFFF);
                 Put32(m, attribute + 16, 0x00FFFFFF);
             });
         },
         "string index is out of range"},
        {"RootIsNotManifest",
         [](T& t) {
             // The XML itself is well-formed, so this gets past decoding and fails on the root's
             // name.
             const std::vector<std::uint8_t> xml = EncodeBinaryXml(
                 {"application", {XmlAttributeSpec::String("label", 0x01010001, "x")}, {}},
                 PoolEncoding::kUtf8);
             return t.ApkWithManifest(std::string(xml.begin(), xml.end()));
         },
         "is not a manifest"},
        {"NoPackage",
         [](T& t) {
             TestApk apk = GoodApk();
             apk.packageName.clear();
             return t.Zip(TestApkFiles(apk));
         },
         "names no package"},
        {"ManifestOverLimit",
         [](T& t) {
             // One byte over the limit. The zeros are no XML either, so the expected reason also
             // shows that size is judged before content.
             return t.Zip({{"AndroidManifest.xml", std::string(kManifestLimit + 1, 0)}});
         },
         "too large"},
        {"ZipBombDeclaredSmall",
         // Inflating stops at the declared size, and the checksum then fails.
         [](T& t) {
             std::string zip = t.Zip({{"AndroidManifest.xml", std::string(16 << 20, 0)}});
             DeclareUncompressedSize(zip, 2000);
             return zip;
         },
         "cannot be unpacked"},
        {"HugeDeclaredEntrySize",
         [](T& t) {
             // The manifest inside is good and small; the declared size alone has to bring the
             // refusal.
             std::string zip = t.Zip({{"AndroidManifest.xml", GoodManifest()}});
             DeclareUncompressedSize(zip, 0xFFFFFFF0);
             return zip;
         },
         "too large"},
        {"EntryLongerThanDeclared",
         [](T& t) {
             std::string zip = t.Zip({{"AndroidManifest.xml", GoodManifest(), true}});
             // Declares 64 bytes more than the entry holds, so unpacking comes up short.
             DeclareUncompressedSize(zip, static_cast<std::uint32_t>(GoodManifest().size() + 64));
             return zip;
         },
         "cannot be unpacked"},
        {"CorruptCompressedData",
         [](T& t) {
             std::string zip = t.Zip({{"AndroidManifest.xml", GoodManifest()}});
             // A local header has 30 fixed bytes, then the 19-byte name, so the data starts 49
             // bytes in.
             const std::size_t data =
                 zip.find(kLocalHeader) + 30 + std::strlen("AndroidManifest.xml");
             // Changes 32 bytes, 8 to 39 of the data. XOR with a nonzero value is sure to alter
             // each of them.
             for (std::size_t i = 8; i < 40; ++i) {
                 zip[data + i] = static_cast<char>(zip[data + i] ^ 0x5A);
             }
             return zip;
         },
         "cannot be unpacked"},
        {"EncryptedManifest",
         [](T& t) {
             std::string zip = t.Zip({{"AndroidManifest.xml", GoodManifest()}});
             // Bit 0 of the flags marks an entry as encrypted. The write must be 16 bits wide,
             // because the compression method comes right after the flags.
             PatchFirstEntry(zip, 6, 8, 1, /*sixteenBits=*/true);
             return zip;
         },
         "cannot be unpacked"},
        {"TruncatedResourceTable",
         [](T& t) {
             TestApk apk = GoodApk();
             // Moves the label into a resource table, which is then the second file of the APK.
             apk.labelResources = {{"", "", "Notes"}};
             std::vector<ZipFile> files = TestApkFiles(apk);
             files[1].bytes.resize(files[1].bytes.size() / 2);
             return t.Zip(files);
         },
         "resource table is damaged"},
        {"ResourceEntryOutsideChunk",
         [](T& t) {
             TestApk apk = GoodApk();
             apk.labelResources = {{"", "", "Notes"}};
             std::vector<ZipFile> files = TestApkFiles(apk);
             std::string& table = files[1].bytes;
             // The table's own header is 12 bytes, one field longer than a plain chunk header. The
             // package's header takes 288, after which its inner chunks begin.
             const std::size_t package = FirstChunk(table, 12, table.size(), kChunkTablePackage);
             const std::size_t type = FirstChunk(
                 table, package + 288, package + Get32(table, package + 4), kChunkTableType);
             // The header's length is read from the chunk because the configuration inside it can
             // vary in size. The entry offsets follow it, and the first is sent far outside the
             // chunk.
             std::uint16_t headerSize;
             std::memcpy(&headerSize, table.data() + type + 2, 2);
             Put32(table, type + headerSize, 0x00FFFFF0);
             return t.Zip(files);
         },
         "resource entry is damaged"},
    };
}

TEST_F(DamagedApkTest, EachDamagedApkIsRefused) {
    for (const DamageCase& row : DamageCases()) {
        SCOPED_TRACE(row.name);
        const std::string bytes = row.apk(*this);
        const std::string path = folders_.root() + "/" + row.name + ".apk";
        WriteBytes(path, bytes);
        EXPECT_FALSE(test::ParseFile(path));

        // The archive is given a pointer into bytes, which is declared earlier and so outlives it.
        const auto archive = ApkArchive::OpenMemory(
            {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
        // With no archive there is no reader to ask for a reason, so the row ends here.
        if (!row.reason) {
            EXPECT_FALSE(archive);
            continue;
        }
        // Unlike the expectations around it, this ends the whole test, and later rows do not run.
        ASSERT_TRUE(archive);
        std::string why;
        EXPECT_FALSE(ReadApk(*archive, &why));
        EXPECT_NE(why.find(row.reason), std::string::npos) << why;
    }
}

// The same kinds of damage, undone, give a readable APK: the table above fails for the
// damage and not for something else of the way it is made.
TEST_F(DamagedApkTest, TheUndamagedApkIsRead) {
    // Takes the same route as the manifest cases, replacing the manifest, zipping and rewriting
    // the bytes, but with no damage.
    const std::string path = folders_.root() + "/good.apk";
    WriteBytes(path, ApkWithManifest(GoodManifest()));
    const test::ApkInfoPtr info = test::ParseFile(path);
    ASSERT_TRUE(info);
    EXPECT_EQ(test::Narrow(info->GetPackageName()), "com.example.notes");
}

// An icon over the limit is passed over; the APK is still read.
TEST_F(DamagedApkTest, OversizedIconIsLeftOut) {
    TestApk apk = GoodApk();
    // One byte over the limit.
    apk.iconPng = std::string(kIconLimit + 1, 'i');
    const std::string path = folders_.root() + "/big-icon.apk";
    ASSERT_TRUE(WriteTestApk(path, apk));
    const test::ApkInfoPtr info = test::ParseFile(path);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->GetIconSize(), 0u);
    EXPECT_EQ(info->GetIconData(), nullptr);
    // Narrow turns null into "<null>", so this asks for a path that is empty rather than null.
    EXPECT_EQ(test::Narrow(info->GetIconPath()), "");
}

TEST_F(DamagedApkTest, PathsThatAreNoApkFile) {
    // Called directly, since the helper takes a string and cannot pass null.
    EXPECT_EQ(libApsis_ParseFile(nullptr), nullptr);
    EXPECT_FALSE(test::ParseFile(folders_.root() + "/missing.apk"));
    EXPECT_FALSE(test::ParseFile(folders_.root()));  // a folder
    // Also direct, because a unique_ptr does not call its deleter for null. There is nothing to
    // compare: the test passes if the call returns.
    libApsis_FreeInfo(nullptr);
}

}  // namespace
}  // namespace vexa::apsis
