/*
 * Builds a fresh StoreSettings from the suite's settings on each call, where a value that cannot
 * be read keeps the default of its field.
 */
#include "store/store_settings.h"

#include "platform/base/text_convert.h"
#include "settings/QLM.h"

namespace vexa::tivola {

StoreSettings ReadStoreSettings() {
    StoreSettings settings;
    std::wstring server;
    if (QLM_GetTivolaStoreServerUrl(server)) {
        while (!server.empty() && server.back() == L'/') {
            server.pop_back();
        }
        settings.server = text::WideToUtf8(server);
    }
    std::wstring phrase;
    if (QLM_GetTivolaPassPhrase(phrase)) {
        settings.passPhrase = text::WideToUtf8(phrase);
    }
    int seconds = 0;
    // Zero or a negative limit leaves the default of 30 seconds in place.
    if (QLM_GetTivolaRequestTimeLimit(&seconds) && seconds > 0) {
        settings.timeLimitSeconds = seconds;
    }
    return settings;
}

}  // namespace vexa::tivola
