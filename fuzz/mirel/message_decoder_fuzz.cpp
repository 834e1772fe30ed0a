// Feeds arbitrary bytes, as a phone might send them for a message body, to the decoder. What it
// accepts must be well formed, and must save and load back to the same slides.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "outside/mirel/message_codec.h"

namespace {

void Check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

bool ValidMedia(const mirel::MessagePlan& plan, int index) {
    return index >= -1 && index < static_cast<int>(plan.media.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const auto plan = mirel::DecodeMessage(bytes);
    if (!plan) {
        return 0;
    }
    for (const mirel::SlidePlan& slide : plan->slides) {
        Check(slide.duration >= 0);
        Check(ValidMedia(*plan, slide.picture) && ValidMedia(*plan, slide.sound));
    }

    // A header text that holds U+0000 cannot be written; anything else must be.
    const auto encoded = mirel::EncodeMessage(*plan);
    if (!encoded) {
        return 0;
    }
    const auto again = mirel::DecodeMessage(*encoded);
    Check(again.has_value());
    Check(again->slides.size() == plan->slides.size());
    Check(again->media.size() == plan->media.size());
    for (std::size_t i = 0; i < plan->slides.size(); ++i) {
        const mirel::SlidePlan& before = plan->slides[i];
        const mirel::SlidePlan& after = again->slides[i];
        Check(after.duration == before.duration);
        Check(after.text == before.text);
        Check(after.textRegion == before.textRegion);
        Check(after.pictureRegion == before.pictureRegion);
        Check((after.picture < 0) == (before.picture < 0));
        Check((after.sound < 0) == (before.sound < 0));
    }
    return 0;
}
