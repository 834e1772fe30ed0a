// One keystroke of the recipient field: a typed query of one to four letters (or digits)
// matched against a full list of 4,096 candidates by pinyin initials, full readings and number
// prefix. The project's figure is the time per keystroke (goal: within one frame, 16.7 ms);
// the reference beside it is the same walk comparing number prefixes only.
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "app/messages/recipient_candidates.h"
#include "pinyin/KW.h"

namespace {

const RecipientCandidateList& FullList() {
    static const RecipientCandidateList list = [] {
        LKW_Init();
        const std::wstring surnames =
            L"王李张刘陈杨黄赵吴周徐孙马朱胡郭何高林罗郑梁谢宋唐许韩冯邓曹"
            L"彭曾肖田董袁潘于蒋蔡余杜叶程苏魏吕丁任沈姚卢姜崔单乐";
        const std::wstring given =
            L"伟芳娜秀英敏静丽强磊军洋勇艳杰娟涛明超兰霞平刚桂华玉萍红娥"
            L"玲芬燕梅莉建国文辉力志永林海波宇浩然子涵欣怡梓轩长便乐";
        std::mt19937 random(11);
        RecipientCandidateList made;
        for (int i = 0; i < RecipientCandidateList::kMaxCandidates; ++i) {
            std::wstring name(1, surnames[random() % surnames.size()]);
            const int givenLength = 1 + static_cast<int>(random() % 2);
            for (int k = 0; k < givenLength; ++k) {
                name += given[random() % given.size()];
            }
            AddRecipientCandidate(made, name,
                                  L"13" + std::to_wstring(100000000 + random() % 900000000));
        }
        return made;
    }();
    return list;
}

// What the user types, one to four keys.
const wchar_t* const kQueries[] = {L"z",   L"zh", L"zha", L"zhan", L"w",   L"wl",
                                   L"wlm", L"1",  L"13",  L"138",  L"1381"};

std::string QueryLabel(const std::wstring& query, int hits) {
    return std::string(query.begin(), query.end()) + " (" + std::to_string(hits) + " hits)";
}

void BM_MatchKeystroke(benchmark::State& state) {
    const RecipientCandidateList& list = FullList();
    const std::wstring query = kQueries[state.range(0)];
    std::vector<int> ids;
    ids.reserve(RecipientCandidateList::kMaxCandidates);
    int hits = 0;
    for (auto _ : state) {
        hits = MatchRecipientCandidates(query, &list, ids);
        benchmark::DoNotOptimize(ids.data());
    }
    // The time column is the time per keystroke; the goal is one frame (16.7 ms).
    state.SetLabel(QueryLabel(query, hits));
}

void BM_ReferenceNumberPrefixOnly(benchmark::State& state) {
    const RecipientCandidateList& list = FullList();
    const std::wstring query = kQueries[state.range(0)];
    std::vector<int> ids;
    ids.reserve(RecipientCandidateList::kMaxCandidates);
    for (auto _ : state) {
        ids.clear();
        for (const RecipientCandidate& candidate : list.candidates) {
            if (candidate.number.starts_with(query)) {
                ids.push_back(candidate.id);
            }
        }
        benchmark::DoNotOptimize(ids.data());
    }
}

}  // namespace

BENCHMARK(BM_MatchKeystroke)->DenseRange(0, std::size(kQueries) - 1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReferenceNumberPrefixOnly)
    ->DenseRange(0, std::size(kQueries) - 1)
    ->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
