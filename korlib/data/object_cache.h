// ObjectCache: what a data system's list request loaded, owned by the system and kept in
// the phone's order, with the cache's loaded flag. The pointers it hands out stay valid
// until that object is erased or the cache is cleared or reloaded.
#pragma once

#include <algorithm>
#include <memory>
#include <vector>

template <typename T>
class ObjectCache {
  public:
    int Count() const { return static_cast<int>(objects_.size()); }
    // Null for an index outside the cache.
    T* At(int i) const {
        return i >= 0 && static_cast<std::size_t>(i) < objects_.size() ? objects_[i].get()
                                                                       : nullptr;
    }
    bool Contains(const T* object) const { return Find(object) != objects_.end(); }

    // Takes the object over and returns it.
    T* Add(std::unique_ptr<T> object) {
        objects_.push_back(std::move(object));
        return objects_.back().get();
    }
    // Frees a cached object; false when it is not in the cache.
    bool Erase(const T* object) {
        const auto found = Find(object);
        if (found == objects_.end()) {
            return false;
        }
        objects_.erase(found);
        return true;
    }
    // Frees every object; the cache then counts as not loaded.
    void Clear() {
        objects_.clear();
        loaded_ = false;
    }

    bool IsLoaded() const { return loaded_; }
    void SetLoaded(bool loaded) { loaded_ = loaded; }

  private:
    auto Find(const T* object) const {
        return std::find_if(objects_.begin(), objects_.end(),
                            [object](const auto& held) { return held.get() == object; });
    }

    std::vector<std::unique_ptr<T>> objects_;
    bool loaded_ = false;
};
