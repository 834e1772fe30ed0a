// Writes the seed corpora of the APK reader's fuzz targets from the APK writer's output:
//   build-asan/fuzz/apsis_make_seeds fuzz/apsis
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "outside/apsis/tools/png_image.h"
#include "outside/apsis/tools/test_apk.h"

namespace {

using namespace vexa::apsis;

// Turns seven APK descriptions into seed files. Seeds builds the descriptions, and main encodes
// each one as a lone manifest, a lone resource table and a whole APK, so that every decoder gets
// input it can read directly. The seed's name becomes the file name in each corpus folder, so
// names must differ from one another.
struct Seed {
    const char* name;
    TestApk apk;
};

std::vector<Seed> Seeds() {
    TestApk full;
    full.packageName = "com.example.notes";
    full.versionCode = 42;
    full.versionName = "1.4.2";
    full.label = "手机祖纳记事本";
    full.minSdkVersion = 8;
    full.permissions = {"android.permission.INTERNET", "android.permission.READ_SMS"};
    full.iconPng = SolidPng(4, 4, 0xFF0000FF);

    // Variants are copies, so the order counts: what full holds by now reaches utf16, resources
    // and fallback, and what resources gains below also reaches sparse and offset16.
    TestApk utf16 = full;
    utf16.encoding = PoolEncoding::kUtf16;
    utf16.versionCodeHex = true;

    TestApk bare;
    bare.packageName = "a.b";

    TestApk resources = full;
    resources.labelResources = {{"", "", "Notes"}, {"zh", "CN", "记事本"}};
    resources.iconResources = {{160, "res/drawable-mdpi/icon.png", SolidPng(2, 2, 0xFF)},
                               {480, "res/drawable-xxhdpi/icon.png", SolidPng(6, 6, 0xFF)}};
    // The pair 1, 1 must stay the same here and in the next line's entry, so that the version name
    // points at the resource holding "2.0".
    resources.versionNameResource = TestResourceId(1, 1);
    resources.extraResources = {{1, 1, {{"", "", 0, kValueString, 0, "2.0"}}}};

    TestApk sparse = resources;
    sparse.encoding = PoolEncoding::kUtf16;
    sparse.tableLayout = EntryLayout::kSparse;

    TestApk offset16 = resources;
    offset16.tableLayout = EntryLayout::kOffset16;
    offset16.compactTableEntries = true;

    TestApk fallback = full;
    // Clearing the inherited icon leaves app_icon.png as the only picture in this description.
    fallback.iconPng.clear();
    fallback.extraFiles = {{"res/drawable-hdpi/app_icon.png", SolidPng(3, 3, 0xFF), true}};

    return {{"full_utf8", full},          {"full_utf16", utf16},
            {"only_package", bare},       {"resources_dense", resources},
            {"resources_sparse", sparse}, {"resources_offset16_compact", offset16},
            {"icon_fallback", fallback}};
}

// The folder must already exist: ofstream creates the file but no directories, and after a failed
// open the write does nothing and the result is false.
bool Write(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

std::string AsString(const std::vector<std::uint8_t>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <fuzz/apsis folder>\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    bool written = true;
    for (const Seed& seed : Seeds()) {
        // The &= evaluates its right side even after a failure, so the remaining seeds are still
        // written and main reports once at the end.
        written &=
            Write(folder + "/xml_corpus/" + seed.name, AsString(EncodeTestManifest(seed.apk)));
        const std::vector<std::uint8_t> table = EncodeTestResourceTable(seed.apk);
        if (!table.empty()) {
            written &= Write(folder + "/table_corpus/" + seed.name, AsString(table));
        }
        written &= WriteTestApk(folder + "/apk_corpus/" + seed.name + ".apk", seed.apk);
    }
    if (!written) {
        std::fprintf(stderr, "%s: cannot write the seeds into %s\n", argv[0], folder.c_str());
        return 1;
    }
    return 0;
}
