/*
 * Checks the length before the letters, so "OKAY", empty text and an unreadable reply fail.
 */
#include "korlib/data/ok_status.h"

#include <string_view>

#include "common/package_stream.h"

bool ReadOkStatusAnyCase(CPackageStream& reply) {
    std::string_view text;
    return reply.ReadUtf8(text) && text.size() == 2 && (text[0] == 'O' || text[0] == 'o') &&
           (text[1] == 'K' || text[1] == 'k');
}
