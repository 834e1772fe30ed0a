/*
 * Answers a shell command line with the text the phone prints. RunShellCommand splits the line
 * into words, RunWords picks a handler by the first word, and the handler gets the remaining words
 * and acts through AdbPhone. Failures are reported only as text, since no exit code is returned.
 * Handlers end their lines with a plain LF; the conversion to CR LF happens once, over the
 * finished output, so a handler that wrote CR LF itself would produce a doubled CR.
 */
#include "phonesim/adb/shell_commands.h"

#include <cerrno>
#include <cstdio>
#include <span>
#include <system_error>

#include "phonesim/adb/phone_files.h"
#include "phonesim/adb/shell_words.h"

namespace vexa::phonesim::adb {

namespace {

using Args = std::span<const std::string>;

// PhoneFiles returns errno values, which generic_category turns into text.
std::string ErrorText(int error) {
    return std::error_code(error, std::generic_category()).message();
}

// The terminal turns every LF into CR LF.
std::string AsTerminalOutput(const std::string& text) {
    std::string out;
    // Leaves room for one added CR per 16 characters; text with shorter lines just makes the
    // string grow.
    out.reserve(text.size() + text.size() / 16);
    for (char c : text) {
        if (c == '\n') {
            out += '\r';
        }
        out += c;
    }
    return out;
}

// Without a name all properties are listed. With one, a missing or empty property prints the
// second argument, or an empty line if there is none, so "getprop x 7" prints 7 when x is not set.
std::string GetProp(Args args, const AdbPhone& phone) {
    const auto properties = phone.Properties();
    if (args.empty()) {
        std::string out;
        for (const auto& [name, value] : properties) {
            out += "[" + name + "]: [" + value + "]\n";
        }
        return out;
    }
    const auto found = properties.find(args[0]);
    if (found != properties.end() && !found->second.empty()) {
        return found->second + "\n";
    }
    return (args.size() > 1 ? args[1] : std::string()) + "\n";
}

bool ParseFlags(const std::string& text, std::uint32_t* flags) {
    errno = 0;
    char* end = nullptr;
    // Base 0 accepts the C notations, so "32", "0x20" and "040" all give 32. errno is cleared
    // beforehand because strtoul does not reset it on success. The upper limit matters where
    // unsigned long has 64 bits.
    const unsigned long value = std::strtoul(text.c_str(), &end, 0);
    if (text.empty() || *end != '\0' || errno != 0 || value > 0xffffffffu) {
        return false;
    }
    *flags = static_cast<std::uint32_t>(value);
    return true;
}

// All options are read before phone.Broadcast is called, so a bad one means that nothing is sent.
// An option that lacks its value fails hasValue and ends in the last branch: a lone "-a" is
// reported as unknown.
std::string AmBroadcast(Args args, AdbPhone& phone) {
    BroadcastIntent intent;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& option = args[i];
        const bool hasValue = i + 1 < args.size();
        if (option == "-a" && hasValue) {
            intent.action = args[++i];
        } else if (option == "-f" && hasValue) {
            if (!ParseFlags(args[++i], &intent.flags)) {
                return "Error: bad flags: " + args[i] + "\n";
            }
        } else {
            return "Error: Unknown option: " + option + "\n";
        }
    }
    std::string description = "Broadcasting: Intent {";
    if (!intent.action.empty()) {
        description += " act=" + intent.action;
    }
    if (intent.flags != 0) {
        char flags[16];
        std::snprintf(flags, sizeof(flags), "%x", intent.flags);
        description += std::string(" flg=0x") + flags;
    }
    description += " }\n";
    phone.Broadcast(intent);
    return description + "Broadcast completed: result=0\n";
}

std::string Am(Args args, AdbPhone& phone) {
    if (!args.empty() && args[0] == "broadcast") {
        return AmBroadcast(args.subspan(1), phone);
    }
    return "Error: unknown command '" + (args.empty() ? std::string() : args[0]) + "'\n";
}

// The path must be the last argument, with the options before it. Of -s and -f the later one wins.
std::string PmInstall(Args args, AdbPhone& phone) {
    InstallRequest request;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "-r") {
            request.replace = true;
        } else if (arg == "-s") {
            request.onSdCard = true;
        } else if (arg == "-f") {
            request.onSdCard = false;
        } else if (!arg.empty() && arg[0] == '-') {
            return "Error: Unknown option: " + arg + "\n";
        } else if (i + 1 == args.size()) {
            request.phonePath = arg;
        } else {
            return "Error: too many arguments\n";
        }
    }
    if (request.phonePath.empty()) {
        return "Error: no package specified\n";
    }
    std::string out = "\tpkg: " + request.phonePath + "\n";
    InstallOutcome outcome;
    // The package is read from the host file behind the phone path. If that is not a regular file
    // in the phone's tree, InstallPackage is not called and the failure is filled in here.
    if (phone.Files().HostPathOfFile(request.phonePath, &request.hostPath) != 0) {
        outcome.failure = "INSTALL_FAILED_INVALID_URI";
    } else {
        outcome = phone.InstallPackage(request);
    }
    return out + (outcome.failure.empty() ? "Success\n" : "Failure [" + outcome.failure + "]\n");
}

std::string PmUninstall(Args args, AdbPhone& phone) {
    // A leading -k is dropped before counting, so exactly one package name must remain.
    if (!args.empty() && args[0] == "-k") {
        args = args.subspan(1);
    }
    if (args.size() != 1) {
        return "Error: no package specified\n";
    }
    return phone.UninstallPackage(args[0]) ? "Success\n" : "Failure\n";
}

std::string Pm(Args args, AdbPhone& phone) {
    // An empty args gives an empty command, which matches neither name below, so subspan(1) is
    // only taken when there is a first word.
    const std::string command = args.empty() ? std::string() : args[0];
    if (command == "install") {
        return PmInstall(args.subspan(1), phone);
    }
    if (command == "uninstall") {
        return PmUninstall(args.subspan(1), phone);
    }
    return "Error: unknown command '" + command + "'\n";
}

std::string Rm(Args args, AdbPhone& phone) {
    bool force = false;
    if (!args.empty() && args[0] == "-f") {
        force = true;
        args = args.subspan(1);
    }
    if (args.empty()) {
        return "rm: missing operand\n";
    }
    std::string out;
    for (const std::string& path : args) {
        const int error = phone.Files().Remove(path);
        // -f silences only a missing file; other errors are still printed. Either way the loop
        // goes on to the next path.
        if (error != 0 && !(force && error == ENOENT)) {
            out += "rm failed for " + path + ", " + ErrorText(error) + "\n";
        }
    }
    return out;
}

std::string RunWords(Args words, AdbPhone& phone) {
    if (words.empty()) {
        return {};
    }
    const std::string& command = words[0];
    const Args args = words.subspan(1);
    if (command == "getprop") {
        return GetProp(args, phone);
    }
    if (command == "am") {
        return Am(args, phone);
    }
    if (command == "pm") {
        return Pm(args, phone);
    }
    if (command == "rm") {
        return Rm(args, phone);
    }
    return "/system/bin/sh: " + command + ": not found\n";
}

}  // namespace

std::string RunShellCommand(std::string_view commandLine, AdbPhone& phone) {
    // split owns the strings that the Args spans point into, so it must live until RunWords has
    // returned.
    const ShellWords split = SplitShellWords(commandLine);
    if (!split.error.empty()) {
        return AsTerminalOutput("/system/bin/sh: " + split.error + "\n");
    }
    // No command here reads its input, so split.inputFile changes nothing.
    return AsTerminalOutput(RunWords(split.words, phone));
}

}  // namespace vexa::phonesim::adb
