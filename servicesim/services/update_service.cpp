/*
 * Serves update manifests, packages and detached signatures from a map of path to file. The
 * constructor fills the map with the sample cases through AddPackage, AddMissignedPackage and
 * SetManifest, which all end in Serve. Register then adds a route for each stored path and keeps
 * the routes, so that files set later get theirs at once. Each request looks its path up again in
 * Answer, under the same mutex that guards the map.
 */
#include "servicesim/services/update_service.h"

#include "platform/base/xml_escape.h"

namespace vexa::servicesim {
namespace {

constexpr char kXml[] = "text/xml; charset=utf-8";
constexpr char kZip[] = "application/zip";
constexpr char kOctets[] = "application/octet-stream";

// The post-update script as the maker writes it: UTF-16LE after the mark FF FE.
std::string ScriptBytes(const std::string& ascii) {
    // Each character is followed by a zero byte, so "M" becomes 4D 00. This holds for ASCII input
    // only.
    std::string bytes = "\xFF\xFE";
    for (const char c : ascii) {
        bytes += c;
        bytes += '\0';
    }
    return bytes;
}

}  // namespace

// The entries mix both separators and mark "skin" as a folder in both ways, by mode and by folder
// bit. "plugins" has no entry of its own, so whoever unpacks the archive must create that folder.
std::vector<UpdatePackageEntry> SampleUpdateEntries() {
    std::vector<UpdatePackageEntry> entries = {
        {"readme.txt", "VexaPhoneZunari 1.0.2.0\n"},
        {"skin", "", kUnixFolderMode, true},
        {"skin\\config.txt", "skin of 1.0.2.0\n"},
        {"plugins/extra.txt", "a file new in 1.0.2.0\n"},
        {"UpdateRun.vbs", ScriptBytes("MsgBox \"VexaPhoneZunari 1.0.2.0\"\r\n")},
    };
    return entries;
}

// Each package lists id, version and, if wanted, a description; fewer than two strings make at()
// throw. "{base}" stays in the text until Answer fills it in.
std::string UpdateManifestText(const std::vector<std::vector<std::string>>& packages) {
    std::string text =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<application>\n"
        "  <baseLocation>{base}</baseLocation>\n";
    for (const auto& package : packages) {
        text += "  <package id=\"" + vexa::text::XmlEscape(package.at(0)) + "\" version=\"" +
                vexa::text::XmlEscape(package.at(1)) + "\" force=\"false\">";
        if (package.size() > 2) {
            text += "<desc>" + vexa::text::XmlEscape(package[2]) + "</desc>";
        }
        text += "</package>\n";
    }
    return text + "</application>\n";
}

UpdateService::UpdateService(const std::optional<SigningKey>& key)
    : key_(key), samplePackage_(MakeUpdatePackage(SampleUpdateEntries())) {
    const std::string notes = "1. 修复已知问题\n2. 提升连接速度";
    AddPackage(kSampleUpdatePackage, samplePackage_);
    AddPackage(kStallingUpdatePackage, samplePackage_);
    // With `sign` false no ".sig" path is stored, even when there is a key.
    AddPackage("VexaPhoneZunari-1.0.2.0-unsigned.zip", samplePackage_, false);
    // The signature covers the package with "tampered" appended, while the package is served
    // without it, so verification fails although the signature itself is well formed.
    AddMissignedPackage("VexaPhoneZunari-1.0.2.0-badsig.zip", samplePackage_,
                        samplePackage_ + "tampered");
    SetManifest("manifest.xml",
                UpdateManifestText({{"VexaPhoneZunari-1.0.3.0.zip", "1.0.3.0", "later"},
                                    {kSampleUpdatePackage, kSampleUpdateVersion, notes}}));
    SetManifest("manifest_same.xml",
                UpdateManifestText({{"VexaPhoneZunari-1.0.1.0.zip", kSampleRunningVersion}}));
    // The closing tag of the application element is left out, so the text is not well-formed XML.
    SetManifest("manifest_broken.xml", "<application><baseLocation>{base}</baseLocation>");
    // Well-formed, but without a baseLocation, so the package id has no address to go with.
    SetManifest("manifest_nobase.xml",
                "<application><package id=\"a.zip\" version=\"9.0.0.0\"/></application>");
    SetManifest("manifest_badsig.xml",
                UpdateManifestText({{"VexaPhoneZunari-1.0.2.0-badsig.zip", kSampleUpdateVersion}}));
    SetManifest(
        "manifest_unsigned.xml",
        UpdateManifestText({{"VexaPhoneZunari-1.0.2.0-unsigned.zip", kSampleUpdateVersion}}));
    SetManifest("manifest_stall.xml",
                UpdateManifestText({{kStallingUpdatePackage, kSampleUpdateVersion}}));
    // Built piece by piece: g++ 12 at -O2 takes a + on a temporary string for an overflow.
    std::string moved = kUpdateFolder;
    moved += "manifest_moved.xml";
    // Stored through Serve directly, because SetManifest stores everything with status 200.
    Serve(moved, File{302, kXml, "moved"});
}

void UpdateService::AddPackage(const std::string& id, const std::string& bytes, bool sign) {
    const std::string path = kUpdatePackageFolder + id;
    Serve(path, File{200, kZip, bytes});
    if (sign && key_) {
        Serve(path + ".sig", File{200, kOctets, SignDetached(*key_, bytes)});
    }
}

void UpdateService::AddMissignedPackage(const std::string& id, const std::string& bytes,
                                        const std::string& signedBytes) {
    const std::string path = kUpdatePackageFolder + id;
    Serve(path, File{200, kZip, bytes});
    if (key_) {
        Serve(path + ".sig", File{200, kOctets, SignDetached(*key_, signedBytes)});
    }
}

void UpdateService::SetManifest(const std::string& name, const std::string& text) {
    Serve(kUpdateFolder + name, File{200, kXml, text});
}

void UpdateService::Serve(const std::string& path, File file) {
    std::lock_guard lock(mutex_);
    // The file is stored before its route is added, so a request on the new route finds it. For a
    // path already served, the next request gets the new content.
    files_[path] = std::move(file);
    if (routes_) {
        routes_->Add("GET", path,
                     [this, path](const ServiceRequest& request) { return Answer(path, request); });
    }
}

ServiceReply UpdateService::Answer(const std::string& path, const ServiceRequest& request) const {
    std::lock_guard lock(mutex_);
    const File& file = files_.at(path);
    // The reply holds a copy, so the stored text keeps its "{base}" and each request gets the
    // address it came in on.
    ServiceReply reply{file.status, file.contentType, file.bytes};
    // Only XML is rewritten. Packages and signatures go out byte for byte, since a change in
    // either would break verification.
    if (file.contentType == kXml) {
        const std::string base = request.baseAddress + kUpdatePackageFolder;
        // 6 is the length of "{base}"; the search resumes behind the inserted address.
        for (auto at = reply.body.find("{base}"); at != std::string::npos;
             at = reply.body.find("{base}", at + base.size())) {
            reply.body.replace(at, 6, base);
        }
    }
    return reply;
}

void UpdateService::Register(ServiceRoutes& routes) {
    // The lock covers both steps, so a file set at the same moment is either in the map already or
    // sees `routes_`. The handlers keep `this` and Serve uses `routes_` later, so service and
    // routes must both live as long as either is in use.
    std::lock_guard lock(mutex_);
    routes_ = &routes;
    for (const auto& [path, file] : files_) {
        const std::string route = path;
        routes.Add("GET", route,
                   [this, route](const ServiceRequest& request) { return Answer(route, request); });
    }
}

}  // namespace vexa::servicesim
