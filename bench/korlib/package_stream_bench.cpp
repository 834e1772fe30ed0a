// Building and taking apart a reply of 20,000 contact-sized records, beside a plain copy
// of the same bytes. Run: build/bench/korlib_package_stream_bench
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "common/package_stream.h"
#include "common/phone_modules.h"

namespace {

// Times writing, reading and plainly copying one contact reply held in memory. WriteContact and
// ReadContact have to agree on the order and type of the fields, since the reader asks for each
// one in turn. BuildReply puts a header in front of the written records and Reply keeps the
// result; the parse and copy benchmarks take their input from it, and its size is the byte count
// per iteration for all three.
constexpr int kRecords = 20000;

// One short contact record: id, name, two numbers, e-mail, group, favourite flag,
// last change, note.
void WriteContact(CPackageStream& stream, int i) {
    stream.WriteInt64(100000 + i);
    stream.WriteString(L"\u5F20\u4E09\u4E30 Zhang San");
    stream.WriteString(L"+8613800138000");
    stream.WriteString(L"010-12345678");
    stream.WriteString(L"zhang.san@example.com");
    stream.WriteInt32(i % 12);
    stream.WriteBool(i % 7 == 0);
    stream.WriteInt64(1330754709250 + i);
    stream.WriteString(L"\u540C\u4E8B\uFF0C\u5468\u4E09\u5F00\u4F1A");
}

std::int64_t ReadContact(CPackageStream& stream) {
    std::int64_t sum = stream.ReadInt64();
    for (int text = 0; text < 4; ++text) {
        // Adds the first character of the name, both numbers and the e-mail, so that each read has
        // a result that is used; the note comes after the numeric fields.
        sum += *stream.ReadString();
    }
    sum += stream.ReadInt32();
    sum += stream.ReadBool();
    sum += stream.ReadInt64();
    sum += *stream.ReadString();
    return sum;
}

std::vector<std::uint8_t> BuildReply() {
    CPackageStream body;
    for (int i = 0; i < kRecords; ++i) {
        WriteContact(body, i);
    }
    // The header stands in front but carries a length taken from the body, so the body is finished
    // in a stream of its own first.
    CPackageStream package;
    WritePackageHeader(package, PackageHeader{module_contact, 34, body.GetLength() + 15, 1,
                                              static_cast<std::uint32_t>(kRecords)});
    package.Write(body.GetBuffer(), body.GetLength());
    return {package.GetBuffer(), package.GetBuffer() + package.GetLength()};
}

const std::vector<std::uint8_t>& Reply() {
    static const std::vector<std::uint8_t> reply = BuildReply();
    return reply;
}

void BM_BuildReply(benchmark::State& state) {
    for (auto _ : state) {
        CPackageStream stream;
        WritePackageHeader(stream, PackageHeader{module_contact, 34, 0, 1, kRecords});
        for (int i = 0; i < kRecords; ++i) {
            WriteContact(stream, i);
        }
        benchmark::DoNotOptimize(stream.GetBuffer());
    }
    // When this benchmark runs first, Reply() is built here, after the timed loop, and so does not
    // count.
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(Reply().size()));
}

void BM_ParseReply(benchmark::State& state) {
    const std::vector<std::uint8_t>& reply = Reply();
    for (auto _ : state) {
        CPackageStream stream;
        stream.Write(reply.data(), reply.size());
        // Reading has to start at the header, not where Write stopped.
        stream.SeekToBegin();
        const PackageHeader header = ReadPackageHeader(stream);
        std::int64_t sum = 0;
        for (std::uint32_t i = 0; i < header.count; ++i) {
            sum += ReadContact(stream);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(reply.size()));
}

void BM_MemcpySameBytes(benchmark::State& state) {
    const std::vector<std::uint8_t>& reply = Reply();
    for (auto _ : state) {
        // Leaves the new bytes uninitialised; a zero fill would add a second pass over the memory
        // to the timing.
        auto copy = std::make_unique_for_overwrite<std::uint8_t[]>(reply.size());
        std::memcpy(copy.get(), reply.data(), reply.size());
        benchmark::DoNotOptimize(copy.get());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(reply.size()));
}

}  // namespace

BENCHMARK(BM_BuildReply)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseReply)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemcpySameBytes)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
