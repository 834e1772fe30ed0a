// A Wi-Fi session with the simulated phone for a bench program: the phone (filled by the
// caller) listening on its loopback address and found through its discovery face, and no
// bridge program named, so no adb server is started.
#pragma once

#include <cstdio>
#include <string>

#include "common/connection_manager.h"
#include "common/korlib.h"
#include "common/session.h"
#include "phonesim/simulator.h"
#include "testsupport/temp_folders.h"

namespace vexa::bench {

// Starts the phone and opens the session; prints why and returns null where that fails.
inline TSession* OpenSimulatedWifiSession(phonesim::PhoneSimulator& phone,
                                          test::TempFolders& folders, const std::string& address) {
    if (!phone.Start() || !phone.Discovery().Start(address, 0)) {
        std::fprintf(stderr, "the simulated phone cannot listen\n");
        return nullptr;
    }
    folders.WriteFile("program/Korlib.ini",
                      "[bridge]\nProgram=no-such-folder/adb\n[phone]\nChannelPort=" +
                          std::to_string(phone.ProtocolPort()) + "\n[discovery]\nAddress=" +
                          address + "\nPort=" + std::to_string(phone.Discovery().Port()) + "\n");
    IConnectionManager* bridge = korInitialize();
    int error = -1;
    TSession* session = bridge ? bridge->OpenWifiSession(L"1234", &error) : nullptr;
    if (!session) {
        std::fprintf(stderr, "no session with the simulated phone (error %d)\n", error);
    }
    return session;
}

}  // namespace vexa::bench
