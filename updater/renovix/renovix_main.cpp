// Renovix, the updater: started by the main program with
//   Renovix -lang RenovixCn.dll -app VexaPhoneZunari -ver <version> -url <manifest address>
//           -d "<install folder>" [-x <proxy host:port> [-U -]]
// With "-U -" the proxy credentials "user:password" come as the first line of standard input.
#include <curl/curl.h>

#include <iostream>
#include <string>
#include <vector>

#include "outside/jotter/jotter.h"
#include "platform/base/text_convert.h"
#include "platform/ui/application.h"
#include "updater/renovix/command_line.h"
#include "updater/renovix/renovix_dialog.h"
#include "updater/renovix/renovix_strings.h"

namespace {

using namespace vexa;

// std::getline drops the '\n' but keeps a '\r' from a sender with Windows line ends, which would
// otherwise become the last character of the password. Closed or empty input gives an empty string
// and no error.
std::string ReadCredentials() {
    std::string line;
    std::getline(std::cin, line);
    if (!line.empty() && line.back() == '\r') {
        line.pop_back();
    }
    return line;
}

}  // namespace

int main(int argc, char** argv) {
    LOG_Init();
    LOG_Info(">>>>>>Renovix application started.");
    std::vector<std::wstring> tokens;
    for (int i = 1; i < argc; ++i) {
        tokens.push_back(text::Utf8ToWide(argv[i]));
    }
    renovix::WorkerSettings settings;
    settings.arguments = renovix::ParseUpdateArguments(tokens);
    // This refers into settings, so it must not be read once settings has been moved into the
    // dialog.
    const renovix::UpdateArguments& arguments = settings.arguments;
    if (const auto error = renovix::ArgumentsError(arguments)) {
        LOG_Error("%s", error->c_str());
        LOG_Free();
        return 1;
    }
    LOG_Info("[app]=%s", text::WideToUtf8(arguments.app).c_str());
    LOG_Info("[ver]=%s", text::WideToUtf8(arguments.ver).c_str());
    LOG_Info("[d]=%s", text::WideToUtf8(arguments.d).c_str());
    if (arguments.credentialsRefused) {
        LOG_Error(
            "[U] proxy credentials on the command line are not used; pass \"-U -\" and "
            "write them to standard input.");
    }
    // Standard input is read only on request, since getline would block if the starter writes no
    // line.
    if (arguments.credentialsOnInput) {
        settings.credentials = ReadCredentials();
    }
    // Runs before the dialog can start a transfer; the matching cleanup follows the dialog's end.
    curl_global_init(CURL_GLOBAL_ALL);

    // A count of 1 shows the application just argv[0], so Renovix's own flags are not taken for
    // options of the window library.
    int qtArgc = 1;
    ui::Application application(qtArgc, argv);
    renovix::RenovixStrings strings;
    if (!arguments.lang.empty() && !strings.LoadTranslation(arguments.d, arguments.lang)) {
        LOG_Info("no translation for %s; English texts are used.",
                 text::WideToUtf8(arguments.lang).c_str());
    }
    int result = 0;
    {
        // The inner block destroys the dialog before curl_global_cleanup and LOG_Free, so its
        // destructor runs while both are still up.
        renovix::CRenovixDlg dialog(strings, std::move(settings));
        result = static_cast<int>(dialog.DoModal());
    }
    curl_global_cleanup();
    LOG_Free();
    // A cancelled or failed update ends with 1, the same code as a wrong command line; the log
    // tells them apart.
    return result == IDOK ? 0 : 1;
}
