/*
 * Turns a TestApk description into an APK: ManifestTree makes the element tree, EncodeBinaryXml
 * and EncodeResourceTable compile the two binary parts, TestApkFiles lists the archive entries and
 * WriteZip writes them with minizip. The manifest and the table are built separately from the same
 * description, so they must agree on the ids of the label and icon resources and on which icon is
 * used. Nothing touches the disk until WriteZip.
 */
#include "outside/apsis/tools/test_apk.h"

#include <zip.h>

#include <cstdio>

#include "outside/apsis/tools/binary_xml_encoder.h"

namespace vexa::apsis {

namespace {

// Resource ids of the android attributes. Android looks these attributes up by id, so the names
// alone would not do.
constexpr std::uint32_t kLabelId = 0x01010001;
constexpr std::uint32_t kIconId = 0x01010002;
constexpr std::uint32_t kNameId = 0x01010003;
constexpr std::uint32_t kMinSdkVersionId = 0x0101020C;
constexpr std::uint32_t kVersionCodeId = 0x0101021B;
constexpr std::uint32_t kVersionNameId = 0x0101021C;

std::string AsString(const std::vector<std::uint8_t>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

XmlElementSpec ManifestTree(const TestApk& apk) {
    XmlElementSpec manifest{"manifest", {}, {}};
    // A resource reference wins over a literal value, and with neither the attribute is left out.
    // The version name below follows the same order.
    if (apk.versionCodeResource) {
        manifest.attributes.push_back(XmlAttributeSpec::Typed(
            "versionCode", kVersionCodeId, kValueReference, apk.versionCodeResource));
    } else if (apk.versionCode) {
        manifest.attributes.push_back(XmlAttributeSpec::Typed(
            "versionCode", kVersionCodeId, apk.versionCodeHex ? kValueIntHex : kValueIntDec,
            static_cast<std::uint32_t>(*apk.versionCode)));
    }
    if (apk.versionNameResource) {
        manifest.attributes.push_back(XmlAttributeSpec::Typed(
            "versionName", kVersionNameId, kValueReference, apk.versionNameResource));
    } else if (apk.versionName) {
        manifest.attributes.push_back(
            XmlAttributeSpec::String("versionName", kVersionNameId, *apk.versionName));
    }
    // Unlike the attributes above, this one has no namespace and no resource id.
    manifest.attributes.push_back(
        XmlAttributeSpec::String("package", 0, apk.packageName, /*android=*/false));

    if (apk.minSdkVersion) {
        manifest.children.push_back(
            {"uses-sdk",
             {XmlAttributeSpec::Typed("minSdkVersion", kMinSdkVersionId, kValueIntDec,
                                      static_cast<std::uint32_t>(*apk.minSdkVersion))},
             {}});
    }
    for (const std::string& permission : apk.permissions) {
        manifest.children.push_back(
            {"uses-permission", {XmlAttributeSpec::String("name", kNameId, permission)}, {}});
    }

    XmlElementSpec application{"application", {}, {}};
    // The reference is 0x7F010000, type 1 entry 0, which is where EncodeTestResourceTable puts the
    // label; the icon below is 0x7F020000, type 2 entry 0.
    if (!apk.labelResources.empty()) {
        application.attributes.push_back(
            XmlAttributeSpec::Typed("label", kLabelId, kValueReference, kTestLabelResource));
    } else if (apk.label) {
        application.attributes.push_back(XmlAttributeSpec::String("label", kLabelId, *apk.label));
    }
    if (!apk.iconResources.empty()) {
        application.attributes.push_back(
            XmlAttributeSpec::Typed("icon", kIconId, kValueReference, kTestIconResource));
    } else if (!apk.iconPng.empty()) {
        application.attributes.push_back(XmlAttributeSpec::String("icon", kIconId, apk.iconPath));
    }
    manifest.children.push_back(std::move(application));
    return manifest;
}

}  // namespace

std::vector<std::uint8_t> EncodeTestManifest(const TestApk& apk) {
    return EncodeBinaryXml(ManifestTree(apk), apk.encoding);
}

std::vector<std::uint8_t> EncodeTestResourceTable(const TestApk& apk) {
    if (apk.labelResources.empty() && apk.iconResources.empty() && apk.extraResources.empty()) {
        return {};
    }
    ResourceTableSpec table;
    table.encoding = apk.encoding;
    table.layout = apk.tableLayout;
    table.compactEntries = apk.compactTableEntries;
    ResourceSpec label{1, 0, {}};
    // A nonzero reference changes both type and data. The text is still passed on, but the table
    // encoder reads it for string values alone.
    for (const LabelResource& resource : apk.labelResources) {
        label.values.push_back({resource.language, resource.country, 0,
                                resource.reference ? kValueReference : kValueString,
                                resource.reference, resource.text});
    }
    ResourceSpec icon{2, 0, {}};
    for (const IconResource& resource : apk.iconResources) {
        // An icon resource is a string holding the path of a file in the archive; TestApkFiles
        // adds that file under the same path.
        icon.values.push_back({"", "", resource.density, kValueString, 0, resource.path});
    }
    // Label and icon go in even without values. They stand before the extra resources, so where an
    // extra one repeats their id and configuration, their value wins.
    table.resources = {label, icon};
    table.resources.insert(table.resources.end(), apk.extraResources.begin(),
                           apk.extraResources.end());
    return EncodeResourceTable(table);
}

std::vector<ZipFile> TestApkFiles(const TestApk& apk) {
    std::vector<ZipFile> files{{"AndroidManifest.xml", AsString(EncodeTestManifest(apk))}};
    const std::vector<std::uint8_t> table = EncodeTestResourceTable(apk);
    if (!table.empty()) {
        // Android keeps the table uncompressed.
        files.push_back({"resources.arsc", AsString(table), /*stored=*/true});
    }
    // The same choice as in ManifestTree: with icon resources the manifest refers to the table,
    // and iconPng is not packed.
    if (!apk.iconPng.empty() && apk.iconResources.empty()) {
        files.push_back({apk.iconPath, apk.iconPng, true});
    }
    for (const IconResource& icon : apk.iconResources) {
        files.push_back({icon.path, icon.png, true});
    }
    files.insert(files.end(), apk.extraFiles.begin(), apk.extraFiles.end());
    return files;
}

bool WriteZip(const std::string& path, const std::vector<ZipFile>& files) {
    zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    if (!zip) {
        return false;
    }
    bool written = true;
    for (const ZipFile& file : files) {
        zip_fileinfo info{};
        // The month counts from 0, so the 0 before the year is January.
        info.tmz_date = {0, 0, 12, 1, 0, 2024};  // 2024-01-01 12:00:00
        const int method = file.stored ? 0 : Z_DEFLATED;
        const int level = file.stored ? 0 : Z_BEST_COMPRESSION;
        // The && chain stops at the first failing step. Each entry has to be closed before the
        // next one is opened.
        written = zipOpenNewFileInZip64(zip, file.name.c_str(), &info, nullptr, 0, nullptr, 0,
                                        nullptr, method, level, 0) == ZIP_OK &&
                  zipWriteInFileInZip(zip, file.bytes.data(),
                                      static_cast<unsigned>(file.bytes.size())) == ZIP_OK &&
                  zipCloseFileInZip(zip) == ZIP_OK;
        if (!written) {
            break;
        }
    }
    // zipClose stands first so that it runs after a failed entry too; with the operands swapped
    // the handle would leak. It must also precede the removal, since Windows normally refuses to
    // delete an open file.
    written = zipClose(zip, nullptr) == ZIP_OK && written;
    if (!written) {
        std::remove(path.c_str());
    }
    return written;
}

bool WriteTestApk(const std::string& path, const TestApk& apk) {
    return WriteZip(path, TestApkFiles(apk));
}

bool WriteTestApk(const std::string& path, const std::string& packageName, std::int32_t versionCode,
                  const std::string& versionName, const std::string& label,
                  const std::vector<std::string>& permissions, const std::string& iconPng) {
    TestApk apk;
    apk.packageName = packageName;
    apk.versionCode = versionCode;
    apk.versionName = versionName;
    // Set even when the text is empty, so the manifest then has an empty label, whereas an empty
    // iconPng leaves the icon out. minSdkVersion stays unset, so there is no uses-sdk element.
    apk.label = label;
    apk.permissions = permissions;
    apk.iconPng = iconPng;
    return WriteTestApk(path, apk);
}

}  // namespace vexa::apsis
