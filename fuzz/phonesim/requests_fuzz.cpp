// Feeds arbitrary bytes to the simulated phone as the PC's request channel would bring them:
// package after package (15-byte header, then the body its length announces, cut at the end
// of the input), each handed to the module handler of its module and operation with its
// records. A handler must answer every request without crashing, and its reply must be
// one the PC can frame. The file module (any path on the phone's tree) and the apps module
// (package files on the PC) are left out: they are fuzzed where their paths are checked.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "common/package_header.h"
#include "common/phone_modules.h"
#include "phonesim/simulator.h"
#include "phonesim/wire_codec.h"

namespace {

using vexa::phonesim::FrameHeader;
using vexa::phonesim::Handler;
using vexa::phonesim::PhoneSimulator;
using vexa::phonesim::Reply;
using vexa::phonesim::Request;

void Check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

PhoneSimulator& Phone() {
    static PhoneSimulator* phone = [] {
        auto* simulator = new PhoneSimulator();
        simulator->Store().UseSamplePhone(3);
        return simulator;
    }();
    return *phone;
}

bool LeftOut(std::uint8_t module) {
    return module == module_file || module == module_app;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    PhoneSimulator& phone = Phone();
    while (input.size() >= vexa::phonesim::kFrameHeaderSize) {
        Request request;
        request.connection = 1;
        request.header = vexa::phonesim::DecodeFrameHeader(input);
        input.remove_prefix(vexa::phonesim::kFrameHeaderSize);
        const std::uint64_t announced =
            request.header.length < vexa::phonesim::kFrameHeaderSize
                ? 0
                : request.header.length - vexa::phonesim::kFrameHeaderSize;
        const std::size_t body =
            static_cast<std::size_t>(std::min<std::uint64_t>(announced, input.size()));
        request.body.assign(input.substr(0, body));
        input.remove_prefix(body);
        if (LeftOut(request.header.module)) {
            continue;
        }
        const Handler handler =
            phone.Handlers().Find(request.header.module, request.header.operation);
        if (!handler) {
            continue;
        }
        const Reply reply = handler(request, phone.Store());
        Check(reply.body.size() < kMaxPackageLength);
    }
    return 0;
}
