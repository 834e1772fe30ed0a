/*
 * Builds a private folder tree under the system's temporary folder and points the process
 * environment at it for the object's lifetime. The constructor makes the folders first, then
 * changes each variable through Saved, which remembers the previous value. The destructor puts the
 * environment back before it deletes the tree.
 */
#include "testsupport/temp_folders.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>

namespace vexa::test {

namespace fs = std::filesystem;

struct TempFolders::Saved {
    std::map<std::string, std::optional<std::string>> values;

    void Set(const std::string& name, const std::string& value) {
        // Only the first change of a name records the old value, so a second one cannot replace
        // it; nullopt marks a variable that was unset.
        if (!values.count(name)) {
            const char* old = std::getenv(name.c_str());
            values[name] = old ? std::optional<std::string>(old) : std::nullopt;
        }
        setenv(name.c_str(), value.c_str(), 1);
    }
    void RestoreAll() {
        for (const auto& [name, value] : values) {
            if (value) {
                setenv(name.c_str(), value->c_str(), 1);
            } else {
                unsetenv(name.c_str());
            }
        }
    }
};

TempFolders::TempFolders() : saved_(new Saved) {
    std::string pattern = (fs::temp_directory_path() / "vexa-test-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
        ADD_FAILURE() << "mkdtemp failed";
    }
    root_ = pattern;
    program_ = root_ + "/program";
    home_ = root_ + "/home";
    runtime_ = root_ + "/runtime";
    for (const auto& dir : {program_, home_, runtime_}) {
        fs::create_directories(dir);
    }
    // create_directories leaves the mode to the umask; this makes it exactly 0700.
    fs::permissions(runtime_, fs::perms::owner_all, fs::perm_options::replace);
    saved_->Set("VEXA_PROGRAM_DIR", program_);
    saved_->Set("HOME", home_);
    saved_->Set("XDG_RUNTIME_DIR", runtime_);
    saved_->Set("XDG_CONFIG_HOME", home_ + "/.config");
    saved_->Set("XDG_DATA_HOME", home_ + "/.local/share");
    // Comes after temp_directory_path(), which reads TMPDIR, has chosen the root.
    saved_->Set("TMPDIR", root_);
}

TempFolders::~TempFolders() {
    saved_->RestoreAll();
    delete saved_;
    std::error_code ignored;
    if (!std::getenv("VEXA_KEEP_TEST_FOLDERS")) {
        // The error_code form keeps a failed removal from throwing out of the destructor.
        fs::remove_all(root_, ignored);
    }
}

std::string TempFolders::WriteFile(const std::string& relative, const std::string& content) const {
    const fs::path path = fs::path(root_) / relative;
    fs::create_directories(path.parent_path());
    // The temporary stream closes at the end of the statement, so the content is written before
    // the path is returned.
    std::ofstream(path, std::ios::binary) << content;
    return path.string();
}

std::string TempFolders::ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace vexa::test
