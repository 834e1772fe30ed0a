/*
 * Answers the theme list request by reading the theme folder afresh each time and marking the
 * theme that the media section names as current.
 */
#include "phonesim/modules/theme_module.h"

#include <vector>

#include "common/phone_modules.h"
#include "phonesim/handler_registry.h"
#include "phonesim/modules/media_files.h"
#include "phonesim/modules/media_samples.h"
#include "phonesim/modules/media_section.h"
#include "phonesim/modules/reply_helpers.h"

namespace vexa::phonesim {
namespace {

constexpr std::uint8_t kList = 1;

Reply List(const Request&, PhoneStore& store) {
    auto lock = store.Lock();
    const MediaSection& media = MediaOf(store);
    // A store on its own has no file tree, which is refused rather than answered as an empty list.
    if (!store.files) {
        return RefusedRequest();
    }
    const std::vector<MediaFile> themes = ListMediaFiles(*store.files, kThemeFolder, ".theme");
    WireWriter body;
    // The mark goes by equal paths, so no record carries a 1 when the current theme is not among
    // the listed files.
    for (const MediaFile& theme : themes) {
        body.Text(theme.path)
            .Byte(theme.path == media.currentTheme ? 1 : 0)
            .Int32(SampleThemeValue(theme.path));
    }
    return Reply{1, static_cast<std::uint32_t>(themes.size()), body.Take()};
}

}  // namespace

void RegisterThemeModule(HandlerRegistry& handlers) {
    handlers.Register(module_theme, kList, List);
}

}  // namespace vexa::phonesim
