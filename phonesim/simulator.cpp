#include "phonesim/simulator.h"

#include "phonesim/modules/built_in_modules.h"

namespace vexa::phonesim {

PhoneSimulator::PhoneSimulator(SimulatorOptions options)
    : options_(std::move(options)), protocol_(handlers_, store_, log_, faults_) {
    RegisterBuiltInModules(handlers_);
}

PhoneSimulator::~PhoneSimulator() {
    Stop();
}

bool PhoneSimulator::Start() {
    return protocol_.Start(options_.address, options_.protocolPort);
}

void PhoneSimulator::Stop() {
    discovery_.Stop();
    protocol_.Stop();
}

}  // namespace vexa::phonesim
