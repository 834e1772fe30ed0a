// The store client against the simulated store: the service simulator on a free port with
// the settings naming it as the store, its pass phrase and a short request time limit.
#pragma once

#include <string>

#include "servicesim/service_types.h"
#include "store/tivola.h"
#include "testsupport/service_simulator_fixture.h"

namespace vexa::test {

class StoreTest : public ServiceSimulatorTest {
  protected:
    void SetUp() override {
        ServiceSimulatorTest::SetUp();
        WriteStoreSettings(servicesim::kStoreTestPassPhrase);
        tv_initialize();
    }
    void TearDown() override {
        tv_cleanup();
        ServiceSimulatorTest::TearDown();
    }

    void WriteStoreSettings(const std::string& passPhrase) {
        WriteSettings(
            "[tivola]\nUrlType=tivola_sim\nRequestTimeLimit=2\n[tivola_sim]\nStoreServer=" +
            services_.BaseAddress() + "/\nFileUrlPassPhrase=" + passPhrase + "\n");
    }

    // The bodies the store received at `path`, in order.
    std::vector<std::string> Bodies(const std::string& path) {
        std::vector<std::string> bodies;
        for (const servicesim::ServiceRequest& request : services_.Log().Matching(path)) {
            bodies.push_back(request.body);
        }
        return bodies;
    }

    // A product for a query's list.
    static StoreProduct* Product(const char* package, int kind, int versionCode = 1) {
        StoreProduct* product = tv_alloc_product();
        tv_set_package(product, package);
        product->kind = kind;
        product->versionCode = versionCode;
        return product;
    }

    servicesim::StoreService& Store() { return services_.Store(); }
};

}  // namespace vexa::test
