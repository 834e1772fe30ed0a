// Points TEMP at a folder of the test's own for its lifetime, so that a test can see every
// temporary file the code under test leaves behind.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

namespace vexa::test {

class ScopedTempFolder {
  public:
    explicit ScopedTempFolder(std::string folder) : folder_(std::move(folder)) {
        std::filesystem::create_directories(folder_);
        if (const char* old = std::getenv("TEMP")) {
            saved_ = old;
        }
        setenv("TEMP", folder_.c_str(), 1);
    }
    ~ScopedTempFolder() {
        if (saved_) {
            setenv("TEMP", saved_->c_str(), 1);
        } else {
            unsetenv("TEMP");
        }
    }
    ScopedTempFolder(const ScopedTempFolder&) = delete;
    ScopedTempFolder& operator=(const ScopedTempFolder&) = delete;

    const std::string& Path() const { return folder_; }
    bool IsEmpty() const { return std::filesystem::is_empty(folder_); }

  private:
    std::string folder_;
    std::optional<std::string> saved_;
};

}  // namespace vexa::test
