// Feeds arbitrary bytes to the readers of the calendar: as a phone's event-list reply (the
// input's first byte is the reply header's record count, the rest its body) and as a
// recurrence-rule text. An event that was read must write a record that reads back to an
// event writing the same record; a rule must leave a repeat model the event can hold.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "common/calendar.h"
#include "common/package_stream.h"
#include "korlib/data/calendar_record.h"
#include "platform/base/text_convert.h"

namespace {

void Check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

std::string Written(vexa::Calendar& event) {
    CPackageStream stream;
    Check(event.Serialize(&stream) == stream.GetLength());
    return std::string(reinterpret_cast<const char*>(stream.GetBuffer()), stream.GetLength());
}

void CheckRoundTrip(vexa::Calendar& event) {
    const std::string first = Written(event);
    CPackageStream stream;
    stream.Write(first.data(), first.size());
    stream.SeekToBegin();
    vexa::Calendar again;
    Check(again.Deserialize(&stream));
    Check(stream.GetPosition() == stream.GetLength());
    Check(Written(again) == first);
    Check(again.GetRepeatType() == event.GetRepeatType());
}

void CheckRepeatModel(const vexa::Calendar& event) {
    const std::uint32_t type = event.GetRepeatType();
    Check(type <= vexa::Calendar::repeat_weekly_custom);
    Check(event.GetRepeatCustom() < 0x80);
    Check(event.GetRepeatCustom() == 0 || type == vexa::Calendar::repeat_weekly_custom);
    Check((type == vexa::Calendar::repeat_none) ==
          (std::wstring(event.GetRepeatRuleString()).find(L"FREQ=") == std::wstring::npos));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    {
        CPackageStream body;
        body.Write(data + 1, size - 1);
        body.SeekToBegin();
        std::vector<std::unique_ptr<vexa::Calendar>> events;
        if (ReadEventList(body, data[0], events)) {
            Check(events.size() == data[0]);
            for (auto& event : events) {
                CheckRepeatModel(*event);
                CheckRoundTrip(*event);
            }
        } else {
            Check(events.empty());
        }
        Check(body.GetPosition() <= body.GetLength());
    }
    {
        const std::wstring rule =
            vexa::text::Utf8ToWide(std::string_view(reinterpret_cast<const char*>(data), size));
        vexa::Calendar event;
        event.SetRepeatRule(rule.c_str());
        CheckRepeatModel(event);
        // Writing the model again gives a rule that reads as a repetition too.
        if (event.GetRepeatType() != vexa::Calendar::repeat_none) {
            vexa::Calendar rewritten;
            rewritten.SetRepeatType(event.GetRepeatType() == vexa::Calendar::repeat_weekly_custom
                                        ? vexa::Calendar::repeat_none
                                        : event.GetRepeatType());
            if (event.GetRepeatType() == vexa::Calendar::repeat_weekly_custom) {
                rewritten.SetRepeatCustom(event.GetRepeatCustom());
            }
            CheckRepeatModel(rewritten);
            Check(rewritten.GetRepeatType() != vexa::Calendar::repeat_none);
        }
    }
    return 0;
}
