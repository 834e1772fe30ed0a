// How fast libKW turns a contact list into reading strings and sorts it, and how fast it
// matches a typed query against every name. Each reports names per second, beside its
// reference measured in the same run: the table file cut into plain records, Qt's Chinese
// collator (ICU's pinyin order) sorting the same names, and the same query tested as plain
// text against readings taken beforehand.
#include <benchmark/benchmark.h>

#include <QCollator>
#include <QLocale>
#include <QString>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <numeric>
#include <random>
#include <string>
#include <string_view>
#include <unordered_map>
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

// The reference of the table load: the same table file read and cut into its records ("中
// zhong1  .") by character, without building the library's tree.
void BM_ReferencePlainTableRecords(benchmark::State& state) {
    for (auto _ : state) {
        std::ifstream file(VEXA_BENCH_PINYIN_TABLE, std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(file), {}};
        const std::wstring text =
            QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size())).toStdWString();
        std::unordered_map<wchar_t, std::wstring_view> records;
        constexpr std::wstring_view kRecordEnd = L".\r\n";
        std::size_t start = 0;
        for (std::size_t end; (end = text.find(kRecordEnd, start)) != std::wstring::npos;
             start = end + kRecordEnd.size()) {
            records.emplace(text[start], std::wstring_view(text).substr(start + 1, end - start));
        }
        benchmark::DoNotOptimize(records.size());
    }
}
BENCHMARK(BM_ReferencePlainTableRecords)->Unit(benchmark::kMillisecond);

QCollator ChineseCollator() {
    return QCollator(QLocale(QLocale::Chinese, QLocale::China));
}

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

// The reference: the same names put in reading order by the Chinese collator, with their
// sort keys taken once per name as the library's readings are.
void BM_ReferenceCollatorSortNames(benchmark::State& state) {
    const QCollator collator = ChineseCollator();
    std::vector<QString> names;
    for (const std::wstring& name : Names()) {
        names.push_back(QString::fromStdWString(name));
    }
    std::vector<QCollatorSortKey> keys;
    std::vector<int> order(names.size());
    for (auto _ : state) {
        keys.clear();
        for (const QString& name : names) {
            keys.push_back(collator.sortKey(name));
        }
        std::iota(order.begin(), order.end(), 0);
        std::sort(order.begin(), order.end(),
                  [&](int a, int b) { return keys[a].compare(keys[b]) < 0; });
        benchmark::DoNotOptimize(order.data());
    }
    CountNames(state);
}
BENCHMARK(BM_ReferenceCollatorSortNames)->Unit(benchmark::kMillisecond);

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

// A reading string ("chan*dan*shan|wei") with the first reading of each character, joined
// ("chanwei").
std::wstring FirstReadings(const std::wstring& readings) {
    std::wstring joined;
    bool skipping = false;
    for (const wchar_t c : readings) {
        if (c == L'|') {
            skipping = false;
        } else if (c == L'*') {
            skipping = true;
        } else if (!skipping) {
            joined += c;
        }
    }
    return joined;
}

// The reference: the same query against each name's one reading (or first letters), taken
// beforehand, as plain text: a prefix of the reading, or anywhere in the first letters. Names
// of several readings count once, so `found` may be lower than the library's.
void BM_ReferencePlainTextMatch(benchmark::State& state) {
    LKW_Init();
    const bool firstLetters = state.range(0) == 1;
    std::vector<std::wstring> readings;
    for (const std::wstring& name : Names()) {
        wchar_t out[100] = L"";
        firstLetters ? LKW_GetStringPinYinHead(name.c_str(), out, 100)
                     : LKW_GetStringPinYin(name.c_str(), out, 100);
        readings.push_back(FirstReadings(out));
    }
    const std::wstring query = firstLetters ? L"zw" : L"zhang";
    int found = 0;
    for (auto _ : state) {
        found = 0;
        for (const std::wstring& reading : readings) {
            found += firstLetters ? reading.find(query) != std::wstring::npos
                                  : reading.starts_with(query);
        }
        benchmark::DoNotOptimize(found);
    }
    state.counters["found"] = found;
    CountNames(state);
}
BENCHMARK(BM_ReferencePlainTextMatch)
    ->Arg(0)
    ->Arg(1)
    ->ArgNames({"first_letters"})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
