// The exported functions of libMirel.
#include <libxml/parser.h>

#include <new>

#include "outside/mirel/media_message.h"
#include "outside/mirel/mirel.h"

extern "C" {

MIREL_API int MMS_Init(void) {
    xmlInitParser();
    return 1;
}

MIREL_API void MMS_DeInit(void) {
    // The XML parser's global state belongs to the whole process; it is not torn down here.
}

MIREL_API MediaMsg* MMS_NewMediaMsg(void) {
    return new (std::nothrow) mirel::MediaMessage();
}

MIREL_API void MMS_FreeMediaMsg(MediaMsg* message) {
    delete message;
}

MIREL_API MmsSlide* MMS_NewSlide(void) {
    return new (std::nothrow) MmsSlide();
}

MIREL_API int MMS_GetSlideFlags(const MmsSlide* slide) {
    if (!slide) {
        return 0;
    }
    int flags = 0;
    if (!slide->picturePath.empty()) {
        flags |= MMS_SLIDE_PICTURE;
    }
    if (!slide->text.empty()) {
        flags |= MMS_SLIDE_TEXT;
    }
    if (!slide->soundPath.empty()) {
        flags |= MMS_SLIDE_SOUND;
    }
    return flags;
}
}
