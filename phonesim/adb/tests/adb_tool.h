// Debian's adb for the tests: a private adb server on a free loopback port, started as a
// child of the test and stopped by its own kill request or by its pid, and the adb
// command line run against it. Every program is started with an argument array.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace vexa::phonesim::adb::test {

struct ProgramResult {
    int exitCode = -1;  // -1 when the program did not end by itself in time
    std::string out;
    std::string err;
};

// Runs a program with an argument array and environment changes ("NAME=value" sets a
// variable, a bare "NAME" removes it), collects its output, and kills it (by its pid) when it runs
// longer than the time-out.
ProgramResult RunProgram(const std::vector<std::string>& argv,
                         const std::vector<std::string>& environment,
                         std::chrono::milliseconds timeout);

// A program that runs beside the test, its output going to a file.
class ChildProgram {
  public:
    ChildProgram() = default;
    ~ChildProgram();
    ChildProgram(const ChildProgram&) = delete;
    ChildProgram& operator=(const ChildProgram&) = delete;

    bool Start(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
               const std::string& outputFile);
    bool Running();
    // Waits for the program to end; false when it is still running after the time-out.
    bool Wait(std::chrono::milliseconds timeout);
    // Kills the program by its pid and reaps it.
    void Kill();

  private:
    pid_t pid_ = -1;
};

// A free TCP port on 127.0.0.1 at the time of the call.
std::uint16_t FreeLoopbackPort();

class PrivateAdbServer {
  public:
    // The server scans the emulator ports (5555, 5557, ...) only when asked: elsewhere it
    // would attach the simulated phones of tests that run beside it.
    explicit PrivateAdbServer(bool scanEmulatorPorts = false);
    ~PrivateAdbServer();
    PrivateAdbServer(const PrivateAdbServer&) = delete;
    PrivateAdbServer& operator=(const PrivateAdbServer&) = delete;

    bool started() const { return started_; }
    std::uint16_t port() const { return port_; }
    std::string Log() const;

    // "adb -P PORT args...".
    ProgramResult Adb(std::vector<std::string> args,
                      std::chrono::milliseconds timeout = std::chrono::seconds(10));
    // Starts "adb -P PORT args..." beside the test.
    bool StartAdb(ChildProgram& child, std::vector<std::string> args);

    // The state "adb devices" shows for the serial; empty when it is not listed.
    std::string StateOf(const std::string& serial);
    // Polls "adb devices" until the serial shows in the state.
    bool WaitForState(const std::string& serial, const std::string& state,
                      std::chrono::milliseconds timeout = std::chrono::seconds(3));

  private:
    bool Launch();
    bool WaitUntilListening(std::chrono::milliseconds timeout);
    std::vector<std::string> Environment() const;

    bool scanEmulatorPorts_ = false;
    std::string folder_;  // home of the server: its key pair and its log
    std::uint16_t port_ = 0;
    ChildProgram server_;
    bool started_ = false;
};

}  // namespace vexa::phonesim::adb::test
