/*
 * Maps the first argument to a ServiceFlag; an unrecognised one becomes Unknown, which is kept
 * apart from a missing argument.
 */
#include "notice/service/service_flags.h"

#include <strings.h>

namespace vexa::notice {

ServiceFlag ParseServiceFlag(int argc, const char* const* argv) {
    // argv[1] is read only once argc shows that it exists.
    if (argc < 2 || !argv[1]) {
        return ServiceFlag::None;
    }
    const char* flag = argv[1];
    if (strcasecmp(flag, "-i") == 0) {
        return ServiceFlag::Install;
    }
    if (strcasecmp(flag, "-u") == 0) {
        return ServiceFlag::Uninstall;
    }
    if (strcasecmp(flag, "-o") == 0) {
        return ServiceFlag::InstallAndStart;
    }
    return ServiceFlag::Unknown;
}

}  // namespace vexa::notice
