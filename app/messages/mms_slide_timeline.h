// When each slide of a multimedia message ends while it plays: a slide shows for its
// duration, but never shorter than 1200 ms.
#pragma once

#include <string>
#include <vector>

class MediaMsg;

namespace vexa::messages {

inline constexpr int kMinSlideMs = 1200;

struct SlideTimeline {
    // The end of every slide in milliseconds from the start, cumulative.
    std::vector<int> ends;
    int total = 0;

    // The start of slide `index` (0 for the first or an index out of range).
    int StartOf(int index) const;
    static SlideTimeline Of(MediaMsg* message);
};

// "%02d:%02d": whole minutes and the seconds within the minute.
std::wstring FormatPlayTime(int milliseconds);

}  // namespace vexa::messages
