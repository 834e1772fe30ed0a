/*
 * The C interface of the parser: a path goes in, a heap object with the finished facts comes out,
 * and that object goes back to libApsis_FreeInfo. Parsing opens the archive, reads everything into
 * ApkFacts and closes the archive again on return, so the result does not depend on the file any
 * more. Each failure is logged and gives null, except a null path, which gives null without a log
 * line. Exceptions are caught here because they must not cross the C boundary.
 */
#include "outside/apsis/apsis.h"

#include <memory>
#include <new>
#include <string>

#include "outside/apsis/apk_reader.h"
#include "outside/jotter/jotter.h"
#include "platform/base/text_convert.h"

namespace {

// Owns the facts and never changes them. The pointers its getters hand out lead into facts_, so
// they are valid until the object is freed, and the caller must copy what it needs for longer.
class ApkInfoImpl final : public ApkInfo {
  public:
    explicit ApkInfoImpl(vexa::apsis::ApkFacts facts) : facts_(std::move(facts)) {}
    ~ApkInfoImpl() = default;

    int GetMinSdkVersion() const override { return facts_.minSdkVersion; }
    const wchar_t* GetIconPath() const override { return facts_.iconPath.c_str(); }
    const wchar_t* GetApplicationName() const override { return facts_.label.c_str(); }
    const wchar_t* GetPackageName() const override { return facts_.packageName.c_str(); }
    int GetVersionCode() const override { return facts_.versionCode; }
    const wchar_t* GetVersionName() const override { return facts_.versionName.c_str(); }
    int GetPermissionCount() const override { return static_cast<int>(facts_.permissions.size()); }
    const wchar_t* GetPermissionName(int index) const override {
        // Valid indexes run from 0 to GetPermissionCount() - 1; any other gives null.
        if (index < 0 || static_cast<std::size_t>(index) >= facts_.permissions.size()) {
            return nullptr;
        }
        return facts_.permissions[static_cast<std::size_t>(index)].c_str();
    }
    unsigned int GetIconSize() const override {
        // The cast loses nothing, since an icon is read with a limit of 4 MiB.
        return static_cast<unsigned int>(facts_.icon.size());
    }
    const unsigned char* GetIconData() const override {
        // An empty vector may give any pointer from data(), so null is returned explicitly to go
        // with a size of 0.
        return facts_.icon.empty() ? nullptr : facts_.icon.data();
    }

  private:
    vexa::apsis::ApkFacts facts_;
};

}  // namespace

extern "C" APSIS_API ApkInfo* libApsis_ParseFile(const wchar_t* path) {
    if (!path) {
        return nullptr;
    }
    try {
        const std::string narrowPath = vexa::text::WideToUtf8(path);
        const std::unique_ptr<vexa::apsis::ApkArchive> archive =
            vexa::apsis::ApkArchive::OpenFile(narrowPath);
        if (!archive) {
            LOG_Error("[ApkParser] %s is not a readable zip archive.%s:%d", narrowPath.c_str(),
                      __FILE__, __LINE__);
            return nullptr;
        }
        std::string why;
        std::optional<vexa::apsis::ApkFacts> facts = vexa::apsis::ReadApk(*archive, &why);
        if (!facts) {
            LOG_Error("[ApkParser] %s refused: %s.%s:%d", narrowPath.c_str(), why.c_str(), __FILE__,
                      __LINE__);
            return nullptr;
        }
        return new ApkInfoImpl(std::move(*facts));
    } catch (const std::bad_alloc&) {
        LOG_Error("[ApkParser] out of memory.%s:%d", __FILE__, __LINE__);
    } catch (...) {
        LOG_Error("[ApkParser] unexpected failure.%s:%d", __FILE__, __LINE__);
    }
    return nullptr;
}

extern "C" APSIS_API void libApsis_FreeInfo(ApkInfo* info) {
    // Deletes through the class that libApsis_ParseFile created, so info must come from there and
    // be freed just once. Null is allowed, as deleting it does nothing.
    delete static_cast<ApkInfoImpl*>(info);
}
