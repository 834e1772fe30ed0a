/*
 * Writes and reads the bookmark record, a flat sequence without tags in which order and widths
 * must agree on both sides. One routine writes both the full record and the key form, so the two
 * cannot drift apart in layout. Reading fills local variables first and touches the bookmark only
 * once the last icon is in.
 */
#include "korlib/data/bookmark_record.h"

#include <memory>

#include "korlib/data/record_reader.h"

void AssignBookmarkIcon(ByteBlock& icon, const unsigned char* bytes, std::uint32_t size) {
    // The limit itself is already too large: a size of kBookmarkIconSizeLimit - 1 is kept whole,
    // while kBookmarkIconSizeLimit is passed on as 0.
    icon.Assign(bytes, size < kBookmarkIconSizeLimit ? size : 0);
}

namespace {

// With key set, only id, title and url carry their values. The other fields are still written, as
// zeros and empty icons, so a key has the same fields in the same order as a full record.
std::uint32_t WriteFields(vexa::ISerializeStream& stream, const vexa::BookmarkFields& bookmark,
                          bool key) {
    static const ByteBlock kNoIcon;
    // The unsigned id crosses as a signed number with the same bits: 18446744073709551615 travels
    // as -1, and the reader's cast turns it back. Visits do the same in 32 bits.
    std::uint32_t written = stream.WriteInt64(static_cast<std::int64_t>(bookmark.id));
    written += stream.WriteString(bookmark.title.c_str());
    written += stream.WriteString(bookmark.url.c_str());
    written += stream.WriteInt32(key ? 0 : static_cast<std::int32_t>(bookmark.visits));
    written += stream.WriteInt64(key ? 0 : bookmark.lastAccess);
    written += stream.WriteInt64(key ? 0 : bookmark.created);
    // The order of this list is the wire order and must match the three ReadIcon calls of the
    // reader.
    for (const ByteBlock* icon : {&bookmark.favIcon, &bookmark.thumbIcon, &bookmark.touchIcon}) {
        const ByteBlock& sent = key ? kNoIcon : *icon;
        written += stream.WriteBytes(sent.Data(), sent.Size());
    }
    return written;
}

bool ReadIcon(RecordReader& reader, ByteBlock& icon) {
    std::unique_ptr<unsigned char[]> bytes;
    std::uint32_t size = 0;
    if (!reader.Bytes(bytes, size)) {
        return false;
    }
    // An oversized icon does not fail the record: its bytes have been read, so the next field is
    // still found, and the icon is left empty.
    AssignBookmarkIcon(icon, bytes.get(), size);
    return true;
}

}  // namespace

std::uint32_t WriteBookmarkRecord(vexa::ISerializeStream& stream,
                                  const vexa::BookmarkFields& bookmark) {
    return WriteFields(stream, bookmark, false);
}

std::uint32_t WriteBookmarkKey(vexa::ISerializeStream& stream,
                               const vexa::BookmarkFields& bookmark) {
    return WriteFields(stream, bookmark, true);
}

bool ReadBookmarkRecord(RecordReader& reader, vexa::BookmarkFields& bookmark) {
    std::int64_t id = 0;
    std::wstring title;
    std::wstring url;
    std::int32_t visits = 0;
    std::int64_t lastAccess = 0;
    std::int64_t created = 0;
    ByteBlock favIcon;
    ByteBlock thumbIcon;
    ByteBlock touchIcon;
    if (!reader.Int64(id) || !reader.Text(title) || !reader.Text(url) || !reader.Int32(visits) ||
        !reader.Int64(lastAccess) || !reader.Int64(created) || !ReadIcon(reader, favIcon) ||
        !ReadIcon(reader, thumbIcon) || !ReadIcon(reader, touchIcon)) {
        return false;
    }
    // From here on nothing can fail to read, so the bookmark changes as a whole. Fields that are
    // not on the wire are not assigned and keep their values.
    bookmark.id = static_cast<std::uint64_t>(id);
    bookmark.title = std::move(title);
    bookmark.url = std::move(url);
    bookmark.visits = static_cast<std::uint32_t>(visits);
    bookmark.lastAccess = lastAccess;
    bookmark.created = created;
    bookmark.favIcon = std::move(favIcon);
    bookmark.thumbIcon = std::move(thumbIcon);
    bookmark.touchIcon = std::move(touchIcon);
    return true;
}
