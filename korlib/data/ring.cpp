/*
 * Keeps a ring tone's path and size in a separately allocated record that lives exactly as long as
 * its ring.
 */
#include "common/ring.h"

#include "korlib/data/contact_text_rules.h"
#include "korlib/data/media_records.h"

namespace vexa {

Ring::Ring() : record_(new RingFields) {}

Ring::~Ring() {
    delete record_;
}

const wchar_t* Ring::GetFullPath() const {
    // Points into the stored string, so the next SetFullPath can invalidate it.
    return record_->fullPath.c_str();
}
void Ring::SetFullPath(const wchar_t* path) {
    record_->fullPath.assign(TextOrEmpty(path));
}
std::uint64_t Ring::GetFileSize() const {
    return record_->size;
}
void Ring::SetFileSize(std::uint64_t size) {
    record_->size = size;
}

}  // namespace vexa
