/*
 * Stores what was read from a theme file and answers questions about a genre by walking its vector
 * from the front. Themes are matched by object address, not by id, so two entries with equal ids
 * stay distinct. Nothing here takes a lock, so callers reach a shared genre under the model's data
 * lock.
 */
#include "app/themes/theme_types.h"

#include <algorithm>

#include "platform/base/remove_tree.h"

namespace vexa::themes {

ThemeCopyFolder::~ThemeCopyFolder() {
    platform::RemoveTreeNoFollow(path_);
}

void UiThemeImpl::Fill(int id, std::wstring localPath, float sizeMb, std::wstring previewPath,
                       std::wstring summary) {
    id_ = id;
    localPath_ = std::move(localPath);
    sizeMb_ = sizeMb;
    previewPath_ = std::move(previewPath);
    summary_ = std::move(summary);
}

ThemeEntry UiThemeImpl::Entry() const {
    return {id_, sizeMb_, selected_, current_, localPath_, previewPath_, summary_, phonePath_};
}

UiTheme* GenreImpl::GetAt(unsigned index) const {
    return index < themes_.size() ? themes_[index].get() : nullptr;
}

int GenreImpl::GetSelectedCount() const {
    return static_cast<int>(std::count_if(themes_.begin(), themes_.end(),
                                          [](const auto& t) { return t->IsSelected(); }));
}

// With three themes selected, one of them the phone's current theme, GetSelectedCount gives 3 and
// this gives 2.
int GenreImpl::GetSelectedRemovableCount() const {
    return static_cast<int>(std::count_if(themes_.begin(), themes_.end(), [](const auto& t) {
        return t->IsSelected() && !t->IsCurrent();
    }));
}

bool GenreImpl::HasSelectedCurrent() const {
    return std::any_of(themes_.begin(), themes_.end(),
                       [](const auto& t) { return t->IsSelected() && t->IsCurrent(); });
}

UiTheme* GenreImpl::GetNext(const UiTheme* theme) const {
    const auto it = std::find_if(themes_.begin(), themes_.end(),
                                 [theme](const auto& t) { return t.get() == theme; });
    // The last theme has no successor and an unlisted one no position; both give null.
    if (it == themes_.end() || std::next(it) == themes_.end()) {
        return nullptr;
    }
    return std::next(it)->get();
}

bool GenreImpl::Remove(const UiTheme* theme) {
    const auto it = std::find_if(themes_.begin(), themes_.end(),
                                 [theme](const auto& t) { return t.get() == theme; });
    if (it == themes_.end()) {
        return false;
    }
    // Other holders of the shared pointer keep the theme alive.
    themes_.erase(it);
    return true;
}

}  // namespace vexa::themes
