/*
 * Keeps the list of themes on the phone for one session and deletes themes from it. ListAll sends
 * a request through the target, decodes the reply into a local list and moves that into the cache
 * only when every record was read. DeleteTheme takes another path: it removes the theme's file
 * through the current session's file system, then drops the cached object. The cache owns the
 * themes, so pointers from GetAt, NewTheme or an earlier list end with their entry.
 */
#include "korlib/data/theme_system.h"

#include <memory>
#include <vector>

#include "common/file_system.h"
#include "common/korlib.h"
#include "common/phone_modules.h"
#include "korlib/connect/command_socket.h"
#include "korlib/connect/data_system_factory.h"
#include "korlib/connect/session_impl.h"
#include "korlib/data/command_request.h"
#include "korlib/data/contact_text_rules.h"
#include "korlib/data/current_session_target.h"
#include "korlib/data/module_table.h"
#include "korlib/data/record_reader.h"
#include "outside/jotter/jotter.h"

namespace {

constexpr std::uint8_t kThemeList = 1;
// The least a theme record takes: String path (empty), Byte current, Int32 value.
constexpr std::size_t kMinThemeRecordBytes = 4 + 1 + 4;

// Fields are read in wire order, and the theme is made only once all three are there; a record
// that ends early gives null.
std::unique_ptr<ThemeImpl> ReadThemeRecord(RecordReader& reader) {
    std::wstring path;
    std::uint8_t current = 0;
    std::int32_t value = 0;
    if (!reader.Text(path) || !reader.Byte(current) || !reader.Int32(value)) {
        return nullptr;
    }
    auto theme = std::make_unique<ThemeImpl>();
    theme->SetPath(path.c_str());
    theme->SetCurrent(current != 0);
    theme->SetValue(value);
    return theme;
}

// The session makes its system through the data-system factory.
const bool registered = RegisterDataSystem<vexa::TThemeSystem>(
    [](const DataSystemContext& context) -> vexa::TThemeSystem* {
        return new TThemeSystemImpl(TheCurrentSessionTarget(), context.wifi);
    });

}  // namespace

bool ThemeImpl::SetPath(const wchar_t* path) {
    path_.assign(TextOrEmpty(path));
    return true;
}

TThemeSystemImpl::TThemeSystemImpl(RequestTarget& target, bool wifi)
    : target_(target), wifi_(wifi) {}

void TThemeSystemImpl::Clear() {
    // The flag is saved around the cache's own clear, so a loaded list stays loaded while empty.
    const bool loaded = cache_.IsLoaded();
    cache_.Clear();
    cache_.SetLoaded(loaded);
}

bool TThemeSystemImpl::ListAll() {
    // The old themes go before the request is sent, so a failed call leaves the cache empty with
    // the loaded flag as it was.
    Clear();
    CommandRequest request(target_);
    // The theme list reports its failures without a last-error code of its own.
    const int lastError = korGetLastError();
    if (!request.Send(module_theme, kThemeList, 0)) {
        korSetLastError(lastError);
        return false;
    }
    const int waited = request.Wait(ReplyWaitMs(module_theme, kThemeList));
    if (waited != kReplyComplete) {
        LOG_Error("TThemeSystemImpl::ListAll failed(%d). %s:%d", waited, __FILE__, __LINE__);
        return false;
    }
    const std::uint32_t count = request.ReplyHeader().count;
    RecordReader reader(request.Reply());
    // The count comes from the phone. Three records need at least 27 bytes, and a count that the
    // body cannot hold is refused before memory is reserved for it.
    if (!reader.CanHold(count, kMinThemeRecordBytes)) {
        return false;
    }
    std::vector<std::unique_ptr<ThemeImpl>> themes;
    themes.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        std::unique_ptr<ThemeImpl> theme = ReadThemeRecord(reader);
        if (!theme) {
            return false;  // a list that breaks off is no list
        }
        themes.push_back(std::move(theme));
    }
    for (auto& theme : themes) {
        cache_.Add(std::move(theme));
    }
    cache_.SetLoaded(true);
    return true;
}

vexa::CTheme* TThemeSystemImpl::NewTheme() {
    return cache_.Add(std::make_unique<ThemeImpl>());
}

int TThemeSystemImpl::DeleteTheme(vexa::CTheme* theme) {
    // Membership is checked before the pointer is used for its path.
    if (!theme || !cache_.Contains(theme)) {
        return 0;
    }
    TSessionImpl* session = CurrentSessionOfManager();
    vexa::TFileSystem* files = session ? session->GetFileSystem() : nullptr;
    if (!files || !files->DeleteFile(theme->GetPath())) {
        return 0;
    }
    cache_.Erase(theme);
    return 1;
}
