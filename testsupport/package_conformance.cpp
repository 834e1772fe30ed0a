/*
 * Reads the whole package into memory and follows its layout from front to back: magic, CRC,
 * header texts, member count, then the name, size and pieces of each member. One cursor object
 * holds the bytes and the position, and its reads add faults to the report that the caller gets. A
 * broken rule that leaves the next position known is noted and the walk goes on, so a report can
 * hold several faults. Where the bytes run out or a stream cannot be inflated, the walk stops.
 */
#include "testsupport/package_conformance.h"

#include <zlib.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <optional>
#include <regex>

#include "platform/base/text_convert.h"

namespace vexa::test {

namespace {

constexpr std::size_t kLimit = 20480;
constexpr std::size_t kPiece = 10240;

// Keeps at_ at or below the size of the bytes, so the unsigned subtractions for what is left
// cannot wrap. The report is held by reference and must outlive this object.
class Checker {
  public:
    Checker(std::string bytes, PackageReport& report) : bytes_(std::move(bytes)), report_(report) {}

    void Fault(const std::string& text) { report_.faults.push_back(text); }

    std::optional<std::uint32_t> Field(const std::string& what) {
        if (bytes_.size() - at_ < 4) {
            Fault("the file ends inside " + what);
            broken_ = true;
            return std::nullopt;
        }
        std::uint32_t value = 0;
        // The least significant byte comes first in the file: the bytes 10 06 03 01 give
        // 0x01030610.
        for (int i = 3; i >= 0; --i) {
            value = value << 8 | static_cast<unsigned char>(bytes_[at_ + i]);
        }
        at_ += 4;
        return value;
    }

    // A block with its length; the inflated bytes, or nothing after a fault.
    std::optional<std::string> Block(const std::string& what, std::uint32_t* lengthOut = nullptr) {
        const auto length = Field("the length of " + what);
        if (!length) {
            return std::nullopt;
        }
        if (lengthOut) {
            *lengthOut = *length;
        }
        // Too long a block is a fault but no reason to stop, since its length still tells where
        // the next one starts.
        if (*length > kLimit) {
            Fault(what + " is " + std::to_string(*length) + " bytes compressed");
        }
        if (bytes_.size() - at_ < *length) {
            Fault("the file ends inside " + what);
            broken_ = true;
            return std::nullopt;
        }
        if (*length == 0) {
            return std::string();
        }
        // The spare byte lets a stream of 20481 bytes inflate in full and be reported as over the
        // limit, instead of failing for lack of room.
        std::string out(kLimit + 1, '\0');
        uLongf produced = out.size();
        uLong consumed = *length;
        const int result =
            uncompress2(reinterpret_cast<Bytef*>(out.data()), &produced,
                        reinterpret_cast<const Bytef*>(bytes_.data() + at_), &consumed);
        at_ += *length;
        if (result != Z_OK) {
            Fault(what + " is no complete zlib stream");
            broken_ = true;
            return std::nullopt;
        }
        // uncompress2 sets consumed to the bytes the stream used. A block of 100 bytes whose
        // stream ends after 90 is reported here, and reading still resumes behind all 100.
        if (consumed != *length) {
            Fault(what + " has bytes behind its stream");
        }
        if (produced > kLimit) {
            Fault(what + " inflates to over " + std::to_string(kLimit) + " bytes");
        }
        out.resize(produced);
        return out;
    }

    std::size_t left() const { return bytes_.size() - at_; }
    // The structure could not be followed past a fault.
    bool broken() const { return broken_; }
    const std::string& bytes() const { return bytes_; }

  private:
    std::string bytes_;
    std::size_t at_ = 0;
    bool broken_ = false;
    PackageReport& report_;
};

bool IsPlainName(const std::string& name) {
    // Without the cast, bytes from 0x80 up would be negative where char is signed and would count
    // as control characters.
    const bool control = std::any_of(name.begin(), name.end(), [](char c) {
        return static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
    });
    // Names are in the ANSI code page, whose second bytes can be that of a backslash.
    const std::wstring wide = vexa::text::AnsiToWide(name);
    return !name.empty() && name != "." && name != ".." && name.size() <= 255 && !control &&
           wide.find_first_of(L"/\\") == std::wstring::npos;
}

// Needs both header texts in place; the caller returns earlier when one cannot be read.
void CheckBackupTexts(Checker& checker, const std::vector<std::string>& texts) {
    static const std::regex kPairs("(-?[0-9]+=-?[0-9]+(,-?[0-9]+=-?[0-9]+)*)?");
    if (!std::regex_match(texts[0], kPairs)) {
        checker.Fault("the kind list \"" + texts[0] + "\" is not of pairs k=c joined by \",\"");
        return;
    }
    long previous = 0;
    bool first = true;
    // In "1=5,12=3" stol stops at the "=" and gives 1; the comma at 3 moves start to 4, which
    // gives 12, and with no further comma the loop ends. A repeated kind is a fault too.
    for (std::size_t start = 0; start < texts[0].size();) {
        const long kind = std::stol(texts[0].substr(start));
        if (!first && kind <= previous) {
            checker.Fault("the kinds of the kind list are not in ascending order");
        }
        first = false;
        previous = kind;
        const std::size_t comma = texts[0].find(',', start);
        start = comma == std::string::npos ? texts[0].size() : comma + 1;
    }
    if (texts[1] != "2") {
        checker.Fault("the version text is \"" + texts[1] + "\", not \"2\"");
    }
}

void CheckMember(Checker& checker, PackageReport& report, std::uint32_t index) {
    const std::string what = "member " + std::to_string(index);
    CheckedMember member;
    const auto name = checker.Block("the name of " + what);
    if (!name) {
        return;
    }
    member.name = *name;
    if (!IsPlainName(*name)) {
        checker.Fault("the name of " + what + " is no plain name");
    }
    const auto size = checker.Field("the size of " + what);
    if (!size) {
        return;
    }
    member.size = *size;
    std::uint64_t done = 0;
    // A member of size 0 reads no block at all, so the next bytes belong to the following member.
    while (done < *size) {
        const auto piece = checker.Block("a piece of " + what);
        if (!piece) {
            // The member stays in the report with the pieces read so far.
            report.members.push_back(member);
            return;
        }
        member.pieces.push_back(static_cast<std::uint32_t>(piece->size()));
        // A size of 25000 calls for pieces of 10240, 10240 and 4520 bytes.
        const std::uint64_t expected = std::min<std::uint64_t>(kPiece, *size - done);
        if (piece->size() != expected) {
            checker.Fault("a piece of " + what + " holds " + std::to_string(piece->size()) +
                          " bytes, not " + std::to_string(expected));
            // An empty piece brings done no further, and one beyond the size leaves nothing to
            // read, so the member ends here. A piece that is merely of the wrong length is
            // reported and reading goes on.
            if (piece->empty() || piece->size() > *size - done) {
                break;
            }
        }
        done += piece->size();
    }
    report.members.push_back(member);
}

}  // namespace

PackageReport CheckPackageFile(const std::string& path, std::size_t headerTextCount) {
    PackageReport report;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        report.faults.push_back("the file cannot be opened");
        return report;
    }
    Checker checker(std::string(std::istreambuf_iterator<char>(in), {}), report);
    const auto magic = checker.Field("the magic");
    if (!magic) {
        return report;
    }
    if (*magic != 0x01030610) {
        checker.Fault("the magic is wrong");
    }
    const auto crc = checker.Field("the CRC");
    if (!crc) {
        return report;
    }
    // The CRC covers what follows the first two fields. Both have been read by now, so the file
    // has at least 8 bytes and the subtraction cannot wrap.
    const std::string& bytes = checker.bytes();
    const uLong computed =
        crc32(crc32(0, nullptr, 0), reinterpret_cast<const Bytef*>(bytes.data() + 8),
              static_cast<uInt>(bytes.size() - 8));
    if (computed != *crc) {
        checker.Fault("the CRC does not match");
    }
    for (std::size_t i = 0; i < headerTextCount; ++i) {
        std::uint32_t length = 0;
        const auto text = checker.Block("header text " + std::to_string(i + 1), &length);
        if (!text) {
            return report;
        }
        report.headerBlockLengths.push_back(length);
        const std::size_t limit = i == 0 ? 255 : 39;
        if (text->size() > limit) {
            checker.Fault("header text " + std::to_string(i + 1) + " is over " +
                          std::to_string(limit) + " bytes");
        }
        report.headerTexts.push_back(*text);
    }
    if (headerTextCount == 2) {
        CheckBackupTexts(checker, report.headerTexts);
    }
    const auto count = checker.Field("the member count");
    if (!count) {
        return report;
    }
    // The count comes from the file and may be far too high; the check for a broken structure ends
    // the loop once the bytes run out.
    for (std::uint32_t i = 0; i < *count && !checker.broken(); ++i) {
        CheckMember(checker, report, i);
    }
    if (!checker.broken() && checker.left() != 0) {
        checker.Fault(std::to_string(checker.left()) + " bytes follow the last member");
    }
    return report;
}

}  // namespace vexa::test
