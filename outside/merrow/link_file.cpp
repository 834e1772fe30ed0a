/*
 * Reads and writes the table that ties phone contacts to cards, as lines of tab-separated fields.
 * ParseLinkFile tells the two line formats apart by their number of fields and skips lines that
 * fail a check, so one bad line does not cost the others. FormatLinkFile applies the same checks
 * to phone and card, so what it writes can be read back.
 */
#include "outside/merrow/link_file.h"

#include <algorithm>
#include <charconv>

namespace merrow {

namespace {

// The cast matters where char is signed: UTF-8 bytes from 0x80 up would be negative and count as
// control characters.
bool HasControl(std::string_view text) {
    return std::any_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
}

// Accepts digits alone; a number beyond 64 bits, such as 18446744073709551616, is refused by
// from_chars.
bool ParseId(std::string_view text, std::uint64_t& id) {
    if (text.empty() ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return false;
    }
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), id);
    return error == std::errc() && end == text.data() + text.size();
}

std::vector<std::string_view> SplitTabs(std::string_view line) {
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    for (std::size_t tab; (tab = line.find('\t', start)) != std::string_view::npos;
         start = tab + 1) {
        fields.push_back(line.substr(start, tab - start));
    }
    fields.push_back(line.substr(start));
    return fields;
}

}  // namespace

bool IsLinkablePhone(std::string_view phone) {
    return !phone.empty() && phone.size() <= 256 && !HasControl(phone);
}

std::vector<ContactLink> ParseLinkFile(std::string_view bytes) {
    std::vector<ContactLink> links;
    if (bytes.size() > kMaxLinkFileBytes) {
        return links;
    }
    std::size_t start = 0;
    while (start < bytes.size()) {
        std::size_t end = bytes.find('\n', start);
        if (end == std::string_view::npos) {
            end = bytes.size();
        }
        std::string_view line = bytes.substr(start, end - start);
        // For a last line without a line feed this passes the end of the bytes and stops the loop
        // after that line.
        start = end + 1;
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        const std::vector<std::string_view> fields = SplitTabs(line);
        if (fields.size() < 2 || fields.size() > 3) {
            continue;
        }
        // "12", tab, "abc" is an older line for contact 12 and card abc; a third field in front
        // would be the phone.
        const bool older = fields.size() == 2;
        ContactLink link;
        const std::string_view card = fields.back();
        if (!ParseId(fields[older ? 0 : 1], link.contact) || card.empty() || HasControl(card) ||
            (!older && !IsLinkablePhone(fields[0]))) {
            continue;
        }
        link.phone = older ? std::string() : std::string(fields[0]);
        link.card = std::string(card);
        links.push_back(std::move(link));
    }
    return links;
}

std::string FormatLinkFile(const std::vector<ContactLink>& links) {
    std::string out;
    for (const ContactLink& link : links) {
        if (IsLinkablePhone(link.phone) && !link.card.empty() && !HasControl(link.card)) {
            out += link.phone + '\t' + std::to_string(link.contact) + '\t' + link.card + '\n';
        }
    }
    return out;
}

}  // namespace merrow
