/*
 * Turns slide durations into cumulative end times, so that a slide starts where the one before it
 * ends, and formats play times.
 */
#include "app/messages/mms_slide_timeline.h"

#include <algorithm>
#include <cwchar>

#include "outside/mirel/mirel.h"

namespace vexa::messages {

int SlideTimeline::StartOf(int index) const {
    if (index <= 0 || index > static_cast<int>(ends.size())) {
        return 0;
    }
    return ends[static_cast<std::size_t>(index - 1)];
}

SlideTimeline SlideTimeline::Of(MediaMsg* message) {
    SlideTimeline timeline;
    const int count = message ? message->GetSlideCount() : 0;
    for (int i = 0; i < count; ++i) {
        const MmsSlide* slide = message->GetSlide(i);
        const int duration = slide ? slide->duration : 0;
        // Durations of 500 and 3000 give the ends 1200 and 4200; a null slide also takes 1200.
        timeline.total += std::max(duration, kMinSlideMs);
        timeline.ends.push_back(timeline.total);
    }
    return timeline;
}

std::wstring FormatPlayTime(int milliseconds) {
    wchar_t text[32];
    // 65000 ms gives 01:05.
    std::swprintf(text, 32, L"%02d:%02d", milliseconds / 60000, milliseconds / 1000 % 60);
    return text;
}

}  // namespace vexa::messages
