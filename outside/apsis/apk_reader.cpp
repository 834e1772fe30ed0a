/*
 * Turns an open APK into ApkFacts: unpack and decode the manifest, turn its raw values into text
 * and numbers, then look for an icon. Values that are references go through the resource table,
 * which is loaded when the first of them turns up. Throughout, an empty optional means that the
 * APK is refused and why_ holds the reason, while an empty string, an empty list or a null table
 * pointer means that something is merely absent. Keep the two apart when changing a return, or an
 * APK that only lacks a label or icon would be refused.
 */
#include "outside/apsis/apk_reader.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cwchar>
#include <string_view>

#include "outside/apsis/binary_xml.h"
#include "outside/apsis/manifest.h"
#include "outside/apsis/resource_table.h"
#include "platform/base/text_convert.h"

namespace vexa::apsis {

namespace {

constexpr char kManifestEntry[] = "AndroidManifest.xml";
constexpr char kResourceTableEntry[] = "resources.arsc";
// A resource may stand for another; a longer chain than this is taken as a loop.
constexpr int kMaxReferenceHops = 8;
// Bounds the time spent on the icon fallback in an archive with a huge directory.
constexpr std::size_t kMaxListedEntries = 100000;
// Densities of a configuration: none named (ranked as medium), and any density, which marks
// vector or XML drawables (ranked last).
constexpr std::uint16_t kDensityDefault = 0;
constexpr std::uint16_t kDensityMedium = 160;
constexpr std::uint16_t kDensityAny = 0xFFFE;

// A value with the string pool its string index refers to.
struct PooledValue {
    TypedValue value;
    const StringPool* pool = nullptr;
};

// The user reads Chinese: a Chinese label first, then the default one, then any other.
int LanguageRank(const ResourceValue& candidate) {
    // The length is given because the two letters are not followed by a terminator that could be
    // relied on.
    const std::string_view language(candidate.language, 2);
    const std::string_view country(candidate.country, 2);
    // Chinese for CN ranks 3 and any other Chinese 2, so a zh-TW label still beats the default one
    // at 1.
    if (language == "zh") {
        return country == "CN" ? 3 : 2;
    }
    // Two zero bytes mean that no language is named. The explicit length keeps them in the view;
    // without it the literal would end at the first zero.
    return language == std::string_view("\0\0", 2) ? 1 : 0;
}

// Higher is sharper: 480 stays 480, an unnamed density becomes 160, and 0xFFFE and 0xFFFF become
// 0. A default image thus ties with a medium one and beats one of density 120.
int DensityRank(std::uint16_t density) {
    if (density == kDensityDefault) {
        return kDensityMedium;
    }
    return density >= kDensityAny ? 0 : density;
}

bool EndsWith(std::string_view text, std::string_view end) {
    // The size test comes first, since the subtraction would wrap around for a text shorter than
    // the ending.
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

std::string Lowercase(std::string_view text) {
    std::string lower(text);
    // Takes unsigned char because tolower is undefined for negative values, which bytes of
    // non-ASCII names can be where char is signed.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

bool IsImagePath(std::string_view path) {
    const std::string lower = Lowercase(path);
    return EndsWith(lower, ".png") || EndsWith(lower, ".jpg") || EndsWith(lower, ".jpeg") ||
           EndsWith(lower, ".webp");
}

// The fallback for an icon the manifest does not lead to: a PNG under res/ named like one.
bool LooksLikeIcon(std::string_view path) {
    const std::string lower = Lowercase(path);
    // A view into lower, which has to live as long as file is used. Only the last part of the path
    // is searched, so a folder called "icons" does not make every PNG in it a match.
    const std::string_view file = std::string_view(lower).substr(lower.rfind('/') + 1);
    return lower.starts_with("res/") && EndsWith(lower, ".png") &&
           (file.find("icon") != std::string_view::npos ||
            file.find("ic_launcher") != std::string_view::npos);
}

// The value's type must fit the format. Output that does not fit the 64 characters makes swprintf
// return a negative number and gives an empty text.
std::wstring Format(const wchar_t* format, auto value) {
    wchar_t text[64];
    const int length = std::swprintf(text, std::size(text), format, value);
    return length > 0 ? std::wstring(text, static_cast<std::size_t>(length)) : std::wstring();
}

// The whole text has to be a number: "12" gives 12, "12a" gives nothing as parsing stops at the
// "a". A sign and leading blanks are accepted, as wcstol takes them.
std::optional<std::int32_t> ParseDecimal(const std::wstring& text) {
    if (text.empty()) {
        return std::nullopt;
    }
    errno = 0;
    wchar_t* end = nullptr;
    const long number = std::wcstol(text.c_str(), &end, 10);
    // Where long has 64 bits, 3000000000 parses without setting errno, so the 32-bit range needs
    // its own test.
    if (errno != 0 || *end != L'\0' || number < INT32_MIN || number > INT32_MAX) {
        return std::nullopt;
    }
    return static_cast<std::int32_t>(number);
}

// Made for a single Read: the manifest, the table and the reason stay in the members afterwards.
// It only refers to the archive, which has to outlive it.
class ApkReader {
  public:
    explicit ApkReader(ApkArchive& archive) : archive_(archive) {}

    // Nothing when the APK is damaged; why() then tells how.
    std::optional<ApkFacts> Read();
    // Points to a string literal, as every Refuse call passes one, so it stays valid even after
    // the reader is gone.
    const char* why() const { return why_; }

  private:
    // Returns nullopt so that a method can set the reason and give up in one statement, whatever
    // its optional holds.
    std::nullopt_t Refuse(const char* reason) {
        why_ = reason;
        return std::nullopt;
    }

    std::optional<const ResourceTable*> Table();
    std::optional<PooledValue> Resolve(TypedValue value);
    std::optional<std::wstring> Text(const PooledValue& value);
    std::optional<std::wstring> TextOf(const std::optional<TypedValue>& value);
    std::optional<std::int32_t> NumberOf(const std::optional<TypedValue>& value,
                                         std::int32_t fallback);
    std::optional<std::vector<std::string>> IconCandidates(TypedValue icon);
    std::optional<std::string> FallbackIcon();
    std::optional<bool> ReadFirstIcon(const std::vector<std::string>& paths, ApkFacts& facts);
    bool ReadIcon(const std::optional<TypedValue>& icon, ApkFacts& facts);

    ApkArchive& archive_;
    // Kept as a member because resolved values hold a pointer to its string pool.
    XmlDocument manifest_;
    bool tableLoaded_ = false;
    bool tableDamaged_ = false;
    std::vector<std::uint8_t> tableBytes_;
    std::optional<ResourceTable> table_;
    const char* why_ = "";
};

// The resource table, read on first use since most manifests need no look-up: null when
// the APK has none, nothing when it is damaged.
std::optional<const ResourceTable*> ApkReader::Table() {
    if (!tableLoaded_) {
        // Set before the read, so a missing or damaged table is remembered and not unpacked again
        // for the next reference.
        tableLoaded_ = true;
        switch (archive_.Read(kResourceTableEntry, kResourceTableLimit, tableBytes_)) {
            case EntryRead::kOk:
                table_ = ResourceTable::Decode(tableBytes_);
                tableDamaged_ = !table_;
                break;
            case EntryRead::kMissing:
                break;
            case EntryRead::kTooLarge:
            case EntryRead::kDamaged:
                tableDamaged_ = true;
                break;
        }
    }
    // Tested on every call and not just the first, so that each later look-up is refused too.
    if (tableDamaged_) {
        return Refuse("the resource table is damaged");
    }
    return table_ ? &*table_ : nullptr;
}

// Follows references through the resource table, choosing among configurations by
// language. A reference the table cannot resolve stays a reference.
std::optional<PooledValue> ApkReader::Resolve(TypedValue value) {
    PooledValue current{value, &manifest_.strings};
    // Eight look-ups at most. A loop such as A to B to A ends here still as a reference, which
    // Text then shows by its number.
    for (int hop = 0; hop < kMaxReferenceHops; ++hop) {
        // A reference with data 0 is the null reference and names no resource, so it does not even
        // cause the table to be loaded.
        if (current.value.type != kValueReference || current.value.data == 0) {
            break;
        }
        const std::optional<const ResourceTable*> table = Table();
        if (!table) {
            return std::nullopt;
        }
        if (!*table) {
            break;
        }
        const std::optional<std::vector<ResourceValue>> candidates =
            (*table)->Lookup(current.value.data);
        if (!candidates) {
            return Refuse("a resource entry is damaged");
        }
        // The table does not know this id, for instance because it belongs to the Android
        // framework; that is no damage.
        if (candidates->empty()) {
            break;
        }
        // max_element gives the first of equals: among ranks 0, 1, 1 the second candidate wins, so
        // table order settles a tie.
        const auto best = std::max_element(
            candidates->begin(), candidates->end(),
            [](const auto& a, const auto& b) { return LanguageRank(a) < LanguageRank(b); });
        // The pool changes together with the value, since the new string index counts in the
        // table's strings and no longer in the manifest's.
        current = {best->value, &(*table)->strings()};
    }
    return current;
}

// Fails only on a string index outside its pool. A type not handled here gives an empty text, so
// an odd value does not refuse the APK.
std::optional<std::wstring> ApkReader::Text(const PooledValue& value) {
    const std::uint32_t data = value.value.data;
    switch (value.value.type) {
        case kValueString: {
            std::optional<std::wstring> text = value.pool->Wide(data);
            if (!text) {
                return Refuse("a string index is out of range");
            }
            return text;
        }
        case kValueIntDec:
            // The data is unsigned, so the cast brings back the sign: 0xFFFFFFFF gives "-1".
            return std::to_wstring(static_cast<std::int32_t>(data));
        case kValueIntHex:
            return Format(L"0x%x", data);
        case kValueBoolean:
            return data ? L"true" : L"false";
        case kValueReference:
            return Format(L"@0x%08x", data);
        case kValueFloat:
            // The data holds the bits of a float, not its value: 0x3FC00000 gives "1.5".
            return Format(L"%g", static_cast<double>(std::bit_cast<float>(data)));
        default:
            return std::wstring();
    }
}

// A missing attribute is an empty text, not a failure; only damage met while resolving gives
// nothing.
std::optional<std::wstring> ApkReader::TextOf(const std::optional<TypedValue>& value) {
    if (!value) {
        return std::wstring();
    }
    const std::optional<PooledValue> resolved = Resolve(*value);
    return resolved ? Text(*resolved) : std::nullopt;
}

// Numbers may be stored as numbers or as decimal text; anything else gives the fallback.
std::optional<std::int32_t> ApkReader::NumberOf(const std::optional<TypedValue>& value,
                                                std::int32_t fallback) {
    if (!value) {
        return fallback;
    }
    const std::optional<PooledValue> resolved = Resolve(*value);
    if (!resolved) {
        return std::nullopt;
    }
    switch (resolved->value.type) {
        case kValueIntDec:
        case kValueIntHex:
        case kValueBoolean:
            return static_cast<std::int32_t>(resolved->value.data);
        case kValueString: {
            const std::optional<std::wstring> text = Text(*resolved);
            if (!text) {
                return std::nullopt;
            }
            // A text that is no number is not damage either: a minSdkVersion of "Q" gives the
            // fallback.
            return ParseDecimal(*text).value_or(fallback);
        }
        default:
            return fallback;
    }
}

// The image files the icon attribute leads to, the sharpest first: its literal path, or the
// files the referenced resource names in its density configurations.
std::optional<std::vector<std::string>> ApkReader::IconCandidates(TypedValue icon) {
    struct Candidate {
        std::string path;
        int rank;
    };
    std::vector<Candidate> candidates;
    // Returns false only when a string index is bad. A value that is no string, such as a colour,
    // is left out and still gives true.
    auto add = [&](const PooledValue& value, int rank) {
        if (value.value.type != kValueString) {
            return true;
        }
        const std::optional<std::wstring> path = Text(value);
        if (!path) {
            return false;
        }
        candidates.push_back({text::WideToUtf8(*path), rank});
        return true;
    };
    if (icon.type != kValueReference) {
        if (!add({icon, &manifest_.strings}, 0)) {
            return std::nullopt;
        }
    } else {
        const std::optional<const ResourceTable*> table = Table();
        if (!table) {
            return std::nullopt;
        }
        // Without a table no candidate is added, and the empty list sends ReadIcon on to the
        // fallback.
        if (*table) {
            const std::optional<std::vector<ResourceValue>> values = (*table)->Lookup(icon.data);
            if (!values) {
                return Refuse("a resource entry is damaged");
            }
            for (const ResourceValue& value : *values) {
                const std::optional<PooledValue> resolved = Resolve(value.value);
                if (!resolved || !add(*resolved, DensityRank(value.density))) {
                    return std::nullopt;
                }
            }
        }
    }
    // Stable, so candidates of equal rank keep the order in which they were found.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate& a, const Candidate& b) { return a.rank > b.rank; });
    std::vector<std::string> paths;
    for (Candidate& candidate : candidates) {
        // Drops drawables that are not image files, such as "res/drawable/icon.xml". If nothing is
        // left, the list is empty and not a failure.
        if (IsImagePath(candidate.path)) {
            paths.push_back(std::move(candidate.path));
        }
    }
    return paths;
}

// The largest PNG under res/ whose file name speaks of an icon; the largest is usually the
// sharpest.
std::optional<std::string> ApkReader::FallbackIcon() {
    std::string best;
    std::uint64_t bestSize = 0;
    const bool listed = archive_.ForEachEntry(kMaxListedEntries, [&](const ArchiveEntry& entry) {
        // The size limit applies while choosing, so one huge PNG cannot displace a smaller one
        // that can be read. The test for an empty best lets in a first entry of declared size 0.
        // After that only a strictly larger one wins: for sizes 900, 4000, 4000 it is the second.
        if (LooksLikeIcon(entry.name) && entry.declaredSize <= kIconLimit &&
            (best.empty() || entry.declaredSize > bestSize)) {
            best = entry.name;
            bestSize = entry.declaredSize;
        }
    });
    if (!listed) {
        return Refuse("the zip directory is damaged");
    }
    // Empty when no entry matched, which the caller takes as an APK without an icon.
    return best;
}

// The first candidate that can be read is the icon; an icon too large or missing is
// passed over, a damaged one refuses the APK.
std::optional<bool> ApkReader::ReadFirstIcon(const std::vector<std::string>& paths,
                                             ApkFacts& facts) {
    for (const std::string& path : paths) {
        // The archive's Read empties the buffer on each failure, so a candidate that is passed
        // over leaves no bytes in facts.icon.
        switch (archive_.Read(path, kIconLimit, facts.icon)) {
            case EntryRead::kOk:
                facts.iconPath = text::Utf8ToWide(path);
                return true;
            case EntryRead::kMissing:
            case EntryRead::kTooLarge:
                break;
            case EntryRead::kDamaged:
                return Refuse("the icon entry is damaged");
        }
    }
    return false;
}

// False means that the APK is refused, not that it has no icon; without one the result is true and
// both icon fields stay empty.
bool ApkReader::ReadIcon(const std::optional<TypedValue>& icon, ApkFacts& facts) {
    if (icon) {
        const std::optional<std::vector<std::string>> paths = IconCandidates(*icon);
        if (!paths) {
            return false;
        }
        const std::optional<bool> found = ReadFirstIcon(*paths, facts);
        // Three outcomes: nothing is damage and returns false, true is a loaded icon and returns
        // true, and false means that no candidate could be used, so the fallback below gets its
        // turn.
        if (!found || *found) {
            return found.has_value();
        }
    }
    const std::optional<std::string> fallback = FallbackIcon();
    if (!fallback) {
        return false;
    }
    // Only damage counts here: a fallback entry that is passed over leaves the APK without an
    // icon.
    return fallback->empty() || ReadFirstIcon({*fallback}, facts).has_value();
}

std::optional<ApkFacts> ApkReader::Read() {
    std::vector<std::uint8_t> manifestBytes;
    switch (archive_.Read(kManifestEntry, kManifestLimit, manifestBytes)) {
        case EntryRead::kOk:
            break;
        case EntryRead::kMissing:
            return Refuse("the APK has no AndroidManifest.xml");
        case EntryRead::kTooLarge:
            return Refuse("AndroidManifest.xml is too large");
        case EntryRead::kDamaged:
            return Refuse("AndroidManifest.xml cannot be unpacked");
    }
    std::optional<XmlDocument> document = DecodeBinaryXml(manifestBytes);
    if (!document) {
        return Refuse("AndroidManifest.xml is not well-formed binary XML");
    }
    // Has to come before the values are read and resolved, because Resolve takes the manifest's
    // strings from this member.
    manifest_ = std::move(*document);
    const std::optional<ManifestValues> values = ReadManifestValues(manifest_);
    if (!values) {
        return Refuse("AndroidManifest.xml is not a manifest");
    }

    ApkFacts facts;
    std::optional<std::wstring> packageName = TextOf(values->packageName);
    std::optional<std::wstring> versionName = TextOf(values->versionName);
    std::optional<std::wstring> label = TextOf(values->label);
    const std::optional<std::int32_t> versionCode = NumberOf(values->versionCode, 0);
    const std::optional<std::int32_t> minSdk = NumberOf(values->minSdkVersion, 1);
    // All five values are worked out before this test. If several are damaged, why_ holds the
    // reason of the last one.
    if (!packageName || !versionName || !label || !versionCode || !minSdk) {
        return std::nullopt;
    }
    // Only the package name is required; an empty label or version name is passed on as it is.
    if (packageName->empty()) {
        return Refuse("the manifest names no package");
    }
    facts.packageName = std::move(*packageName);
    facts.versionName = std::move(*versionName);
    facts.label = std::move(*label);
    facts.versionCode = *versionCode;
    facts.minSdkVersion = *minSdk;
    // Keeps the manifest's order and any duplicates. One damaged name refuses the whole APK, so
    // the list is never silently short.
    for (const TypedValue& permission : values->permissions) {
        std::optional<std::wstring> name = TextOf(permission);
        if (!name) {
            return std::nullopt;
        }
        facts.permissions.push_back(std::move(*name));
    }
    if (!ReadIcon(values->icon, facts)) {
        return std::nullopt;
    }
    return facts;
}

}  // namespace

std::optional<ApkFacts> ReadApk(ApkArchive& archive, std::string* why) {
    ApkReader reader(archive);
    std::optional<ApkFacts> facts = reader.Read();
    // The reason is written only on failure and only if the caller asked for it; on success *why
    // keeps its old content.
    if (!facts && why) {
        *why = reader.why();
    }
    return facts;
}

}  // namespace vexa::apsis
