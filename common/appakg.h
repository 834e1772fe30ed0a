// vexa::Appakg: one package installed on the phone (or read from a package file on the PC).
// Text getters return views into the package, valid until the same field is set again or
// the package is destroyed; setters copy, and a null text counts as empty.
#pragma once

#include <cstdint>

#include "common/korlib_api.h"
#include "common/serialize_stream.h"
#include "platform/base/win_types.h"

namespace vexa {

struct AppakgFields;

class KORLIB_API Appakg {
  public:
    // Who installed the package.
    enum Type : std::uint8_t {
        kNotListed = 0,  // not a package the lists show
        kSystem = 1,     // the phone's own package: listed apart, never uninstalled
        kUser = 2,       // installed by the user (and every package this suite installs)
    };
    // Where the package is installed.
    enum Storage : std::int32_t {
        kPhoneMemory = 1,
        kSdCard = 2,
    };

    // Empty texts, no icon, version code 0, type 0, dated 1900-01-01 00:00, size 0,
    // storage 0.
    Appakg();
    ~Appakg();
    Appakg(const Appakg&) = delete;
    Appakg& operator=(const Appakg&) = delete;

    // The label shown to the user.
    const wchar_t* GetName() const;
    void SetName(const wchar_t* name);

    // The icon's bytes as the phone sent them (PNG); null without an icon. SetIcon keeps a
    // copy when bytes is not null and 0 < size < 8 MiB, and otherwise leaves no icon.
    const unsigned char* GetIcon() const;
    std::uint32_t GetIconSize() const;
    void SetIcon(const unsigned char* bytes, std::uint32_t size);

    // The package name, by which packages are told apart (case-sensitive).
    const wchar_t* GetPackage() const;
    void SetPackage(const wchar_t* package);
    // The version name and code.
    const wchar_t* GetVersion() const;
    void SetVersion(const wchar_t* version);
    std::int32_t GetVersionCode() const;
    void SetVersionCode(std::int32_t code);

    Type GetType() const;
    void SetType(Type type);

    // The install date as local time, or as milliseconds since 1970-01-01 00:00 UTC.
    SYSTEMTIME GetDate() const;
    void SetDate(SYSTEMTIME localTime);
    std::int64_t GetDateLong() const;
    void SetDateLong(std::int64_t milliseconds);

    // The size of the package file in bytes.
    std::uint32_t GetSize() const;
    void SetSize(std::uint32_t size);
    // The path of the package file on the phone.
    const wchar_t* GetPath() const;
    void SetPath(const wchar_t* path);
    // Free text kept on the PC only; it never goes to the phone.
    const wchar_t* GetDescrption() const;
    void SetDescrption(const wchar_t* description);
    // Permission names joined by ";".
    const wchar_t* GetPermissions() const;
    void SetPermissions(const wchar_t* permissions);
    // A Storage value, 0 while unknown.
    std::int32_t GetStorage() const;
    void SetStorage(std::int32_t storage);

    // The package record: name, icon, package, version, version code, type, date, size,
    // path, permissions, storage. Serialize returns the bytes written. Deserialize reads
    // one record (an icon of 8 MiB or more is dropped; a record that breaks off changes
    // nothing) and returns true; the description stays.
    std::uint32_t Serialize(ISerializeStream* stream);
    bool Deserialize(ISerializeStream* stream);

  private:
    friend struct AppakgAccess;
    AppakgFields* record_;
};

}  // namespace vexa
