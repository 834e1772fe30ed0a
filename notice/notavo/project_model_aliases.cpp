/*
 * Translates a project number by a linear search of a small fixed table, where the first match
 * wins: "p1402" gives "Z5", while "Z5" itself matches no project and comes back unchanged.
 */
#include "notice/notavo/project_model_aliases.h"

#include <iterator>

#include "platform/base/text_compare.h"

namespace vexa::notice {

namespace {

struct ProjectModelAlias {
    const wchar_t* project;
    const wchar_t* model;
};

// Product data: the maker's project numbers and their model names.
constexpr ProjectModelAlias kProjectModelAliases[] = {
    {L"P1301", L"Z1"}, {L"P1302", L"Z2"}, {L"P1401", L"Z3"}, {L"P1402", L"Z5"}, {L"P1501", L"X1"},
};

}  // namespace

std::wstring MapProjectAlias(const std::wstring& project) {
    for (const auto& alias : kProjectModelAliases) {
        if (text::EqualsIgnoringCase(project, alias.project)) {
            return alias.model;
        }
    }
    return project;
}

}  // namespace vexa::notice
