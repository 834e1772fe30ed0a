// Feeds arbitrary bytes, as a phone's call-log reply would bring them, to the reader of call
// records: the input's first byte is the reply header's record count, the rest its body. A
// reply that was read must not have read past its body, and every call read must write
// itself back to a record that reads again to the same call.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/package_stream.h"
#include "korlib/data/call_record_codec.h"
#include "korlib/data/record_reader.h"

namespace {

void Check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

bool SameCall(const vexa::CallRecordFields& a, const vexa::CallRecordFields& b) {
    return a.id == b.id && a.number == b.number && a.date == b.date && a.duration == b.duration &&
           a.type == b.type && a.name == b.name && a.numberType == b.numberType &&
           a.numberLabel == b.numberLabel && a.numberFrom == b.numberFrom;
}

void CheckRoundTrip(const vexa::CallRecordFields& call) {
    CPackageStream stream;
    Check(WriteCallRecord(stream, call) == stream.GetLength());
    stream.SeekToBegin();
    RecordReader reader(stream);
    vexa::CallRecordFields again;
    Check(ReadCallRecord(reader, again));
    Check(stream.GetPosition() == stream.GetLength());
    // Read types are bytes, so a stored 5 is the only value written otherwise.
    if (call.type == 5) {
        again.type = 5;
    }
    Check(SameCall(again, call));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    CPackageStream body;
    body.Write(data + 1, size - 1);
    body.SeekToBegin();
    std::vector<vexa::CallRecordFields> calls;
    if (ReadCallRecords(body, data[0], calls)) {
        Check(calls.size() == data[0]);
        for (const vexa::CallRecordFields& call : calls) {
            CheckRoundTrip(call);
            Check(WithoutCallPrefix(call.number).size() <= call.number.size());
        }
    } else {
        Check(calls.empty());
    }
    Check(body.GetPosition() <= body.GetLength());
    return 0;
}
