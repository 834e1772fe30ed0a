// Decoding MMS sounds to PCM as the MMS player does when it opens a slide's sound: 60 s of
// MP3 and of AMR-NB, beside 60 s of PCM WAV read through the same path as the reference.
// The counter audio_s_per_s is seconds of audio decoded per second of wall time.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/media/pcm_decoder.h"
#include "platform/media/tests/sound_fixtures.h"

namespace {

namespace fs = std::filesystem;
using namespace vexa::media;

const fs::path& Folder() {
    static const fs::path folder = [] {
        fs::path path =
            fs::temp_directory_path() / ("audio_decode_bench_" + std::to_string(::getpid()));
        fs::create_directories(path);
        return path;
    }();
    return folder;
}

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// 60 one-second MP3 files one after the other: a 60 s stream of MP3 frames.
std::string Mp3File() {
    const std::string one = ReadAll(VEXA_MEDIA_TEST_DATA "/tone_1s.mp3");
    std::string sixty;
    for (int i = 0; i < 60; ++i) {
        sixty += one;
    }
    const std::string path = (Folder() / "sixty.mp3").string();
    test::WriteFile(path, sixty);
    return path;
}

void Decode(benchmark::State& state, const std::string& path) {
    double audioSeconds = 0;
    for (auto _ : state) {
        std::optional<PcmBuffer> pcm = DecodeFileToPcm(path);
        if (!pcm) {
            state.SkipWithError("decoding failed");
            return;
        }
        audioSeconds += static_cast<double>(pcm->DurationMs()) / 1000.0;
        benchmark::DoNotOptimize(pcm->samples.data());
    }
    state.counters["audio_s_per_s"] = benchmark::Counter(audioSeconds, benchmark::Counter::kIsRate);
}

void BM_Mp3_60s(benchmark::State& state) {
    static const std::string path = Mp3File();
    Decode(state, path);
}
void BM_Amr_60s(benchmark::State& state) {
    static const std::string path = [] {
        const std::string p = (Folder() / "sixty.amr").string();
        test::WriteFile(p, test::AmrBytes(3000));
        return p;
    }();
    Decode(state, path);
}
void BM_ReferenceWav_60s(benchmark::State& state) {
    static const std::string path = [] {
        const std::string p = (Folder() / "sixty.wav").string();
        test::WriteFile(p, test::WavBytes(8000, 60000));
        return p;
    }();
    Decode(state, path);
}

BENCHMARK(BM_Mp3_60s)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Amr_60s)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReferenceWav_60s)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    std::error_code ignored;
    fs::remove_all(Folder(), ignored);
    return 0;
}
