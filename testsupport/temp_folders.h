// A test fixture that gives each test its own program folder, home folder and runtime
// folder, pointed to by the environment variables the suite reads, and removes them after.
#pragma once

#include <gtest/gtest.h>

#include <string>

namespace vexa::test {

class TempFolders {
  public:
    TempFolders();
    ~TempFolders();
    TempFolders(const TempFolders&) = delete;
    TempFolders& operator=(const TempFolders&) = delete;

    const std::string& root() const { return root_; }
    const std::string& programFolder() const { return program_; }
    const std::string& homeFolder() const { return home_; }
    const std::string& runtimeFolder() const { return runtime_; }

    // Writes a file under the root (path relative to it); creates missing folders.
    std::string WriteFile(const std::string& relative, const std::string& content) const;
    static std::string ReadFile(const std::string& path);

  private:
    std::string root_;
    std::string program_;
    std::string home_;
    std::string runtime_;
    struct Saved;
    Saved* saved_;
};

// gtest fixture form of TempFolders.
class TempFoldersTest : public ::testing::Test {
  protected:
    TempFolders folders_;
};

}  // namespace vexa::test
