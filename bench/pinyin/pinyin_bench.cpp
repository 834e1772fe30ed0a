// How fast libKW turns a contact list into reading strings and sorts it, and how fast it
// matches a typed query against every name. Each reports names per second.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "pinyin/KW.h"

namespace {

constexpr int kNameCount = 20000;

// Chinese names as a contact list holds them: a surname and a given name of one or two
// characters, a few with characters of several readings (单, 乐, 便).
const std::vector<std::wstring>& Names() {
    static const std::vector<std::wstring> names = [] {
        const std::wstring surnames =
            L"王李张刘陈杨黄赵吴周徐孙马朱胡郭何高林罗郑梁谢宋唐许韩冯邓曹彭曾肖田董袁潘于蒋蔡余"
            L"杜叶程苏魏吕丁任沈姚卢姜崔钟谭陆汪范金石廖贾夏韦付方白邹孟熊秦邱江尹薛闫段雷侯龙"
            L"史陶黎贺顾毛郝龚邵万钱严覃武戴莫孔向汤单乐";
        const std::wstring given =
            L"伟芳娜秀英敏静丽强磊军洋勇艳杰娟涛明超秀兰霞平刚桂英华玉萍红娥玲芬燕梅莉建国"
            L"文辉力志永林海波宇浩然子涵欣怡梓轩雨泽晨阳一诺思远佳琪嘉怡俊杰晓东立新春花便乐";
        std::mt19937 random(7);
        std::vector<std::wstring> list;
        list.reserve(kNameCount);
        for (int i = 0; i < kNameCount; ++i) {
            std::wstring name(1, surnames[random() % surnames.size()]);
            const int givenLength = 1 + static_cast<int>(random() % 2);
            for (int k = 0; k < givenLength; ++k) {
                name += given[random() % given.size()];
            }
            list.push_back(std::move(name));
        }
        return list;
    }();
    return names;
}

void CountNames(benchmark::State& state) {
    state.counters["names/s"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * kNameCount, benchmark::Counter::kIsRate);
}

void BM_LoadTable(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(LKW_Init());
        LKW_Deinit();
    }
}
BENCHMARK(BM_LoadTable)->Unit(benchmark::kMillisecond);

// The reading string of every name, then the names in the order of their readings.
void BM_ConvertAndSortNames(benchmark::State& state) {
    LKW_Init();
    const auto& names = Names();
    std::vector<std::wstring> readings(names.size());
    std::vector<int> order(names.size());
    for (auto _ : state) {
        for (std::size_t i = 0; i < names.size(); ++i) {
            wchar_t out[100] = L"";
            LKW_GetStringPinYin(names[i].c_str(), out, 100);
            readings[i] = out;
        }
        std::iota(order.begin(), order.end(), 0);
        std::sort(order.begin(), order.end(),
                  [&](int a, int b) { return readings[a] < readings[b]; });
        benchmark::DoNotOptimize(order.data());
    }
    CountNames(state);
}
BENCHMARK(BM_ConvertAndSortNames)->Unit(benchmark::kMillisecond);

// A query typed into the search box, tested against every name: full readings as a prefix,
// first letters anywhere.
void BM_MatchQueryAgainstAllNames(benchmark::State& state) {
    LKW_Init();
    const auto& names = Names();
    const bool firstLetters = state.range(0) == 1;
    const wchar_t* query = firstLetters ? L"zw" : L"zhang";
    const int type = firstLetters ? LKW_MATCH_CONTAINS : LKW_MATCH_PREFIX;
    int found = 0;
    for (auto _ : state) {
        found = 0;
        for (const std::wstring& name : names) {
            found += firstLetters ? LKW_MatchPinYinHead(name.c_str(), query, type)
                                  : LKW_MatchPinYin(name.c_str(), query, type);
        }
        benchmark::DoNotOptimize(found);
    }
    state.counters["found"] = found;
    CountNames(state);
}
BENCHMARK(BM_MatchQueryAgainstAllNames)
    ->Arg(0)
    ->Arg(1)
    ->ArgNames({"first_letters"})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
