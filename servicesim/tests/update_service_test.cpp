// The suite's update packages on the simulated download server: signed, missigned, unsigned.
#include <httplib.h>

#include <gtest/gtest.h>

#include "servicesim/service_simulator.h"

namespace vexa::servicesim {
namespace {

TEST(UpdateService, PackagesComeWithTheirSignaturesOrWithout) {
    ServiceSimulator services;
    ASSERT_TRUE(services.Start());
    // Without a key the service adds packages unsigned, so the signature checks below would have
    // nothing to test.
    ASSERT_TRUE(services.Key());
    httplib::Client client("127.0.0.1", services.Port());
    // Anything but status 200 becomes "<missing>", so an absent file can be compared like any
    // content.
    const auto get = [&](const std::string& name) {
        const auto answer = client.Get(std::string(kUpdatePackageFolder) + name);
        return answer && answer->status == 200 ? answer->body : std::string("<missing>");
    };
    const std::string package = get(kSampleUpdatePackage);
    EXPECT_EQ(package, services.Update().SamplePackage());
    // A zip archive starts with the letters "PK".
    EXPECT_EQ(package.substr(0, 2), "PK");
    const auto& key = services.Key()->publicKey;
    EXPECT_TRUE(VerifyDetached(key, package, get(std::string(kSampleUpdatePackage) + ".sig")));
    EXPECT_FALSE(VerifyDetached(key, get("VexaPhoneZunari-1.0.2.0-badsig.zip"),
                                get("VexaPhoneZunari-1.0.2.0-badsig.zip.sig")));
    // The bytes equal the signed sample's; only the signature file is absent.
    EXPECT_EQ(get("VexaPhoneZunari-1.0.2.0-unsigned.zip"), package);
    EXPECT_EQ(get("VexaPhoneZunari-1.0.2.0-unsigned.zip.sig"), "<missing>");

    // Added while the server runs and signed by default, so the signature can be fetched at once.
    services.Update().AddPackage("own.zip", "bytes");
    EXPECT_TRUE(VerifyDetached(key, "bytes", get("own.zip.sig")));
    const auto manifest = client.Get(kUpdateManifestPath);
    ASSERT_TRUE(manifest);
    // The "{base}" mark must have become the full address, including the port this server got.
    EXPECT_NE(manifest->body.find("<baseLocation>" + services.BaseAddress() + kUpdatePackageFolder +
                                  "</baseLocation>"),
              std::string::npos);
}

}  // namespace
}  // namespace vexa::servicesim
