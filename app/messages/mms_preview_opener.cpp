#include "app/messages/mms_preview_opener.h"

#include "common/mms.h"
#include "outside/jotter/jotter.h"

namespace vexa::messages {

namespace {

void PreviewStandIn(vexa::MMS& message, CWnd*) {
    LOG_Info("[MmsPreviewStandIn] The MMS preview is not offered yet (MMS %llu).%s:%d",
             static_cast<unsigned long long>(message.GetId()), __FILE__, __LINE__);
}

MmsPreviewOpener& CurrentOpener() {
    static MmsPreviewOpener opener = PreviewStandIn;
    return opener;
}

}  // namespace

void OpenMmsPreview(vexa::MMS& message, CWnd* owner) {
    CurrentOpener()(message, owner);
}

void SetMmsPreviewOpener(MmsPreviewOpener opener) {
    CurrentOpener() = opener ? std::move(opener) : MmsPreviewOpener(PreviewStandIn);
}

}  // namespace vexa::messages
