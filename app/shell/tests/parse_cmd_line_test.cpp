/*
 * Feeds the command-line parser and two helper functions with tables of wide-character arguments
 * and compares the results. For the parser, each case puts a program path in front of its
 * arguments, gives them to a fresh parser and then reads the app text and the type number; the
 * helpers are called directly. Together the tables pin down how a flag waits for its value, how
 * the hidden-window word is matched and how integers are cut to range.
 */
#include "app/shell/parse_cmd_line.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

namespace vexa::shell {
namespace {

struct CommandLineCase {
    const char* what;
    std::vector<std::wstring> arguments;  // without the program's name
    std::wstring app;
    int type;
};

TEST(CParseCmdLine, FlagsTakeTheNextParameterOnly) {
    // A value belongs to the flag directly before it and uses that flag up: in "-type 3 4" the 4
    // is ignored. In "-app -ver 1.0" the second flag takes over, so the app text stays empty.
    const CommandLineCase cases[] = {
        {"nothing", {}, L"", 0},
        {"type with a number", {L"-type", L"2"}, L"", 2},
        {"slash flags", {L"/type", L"5", L"/app", L"Notavo"}, L"Notavo", 5},
        {"type as the last parameter", {L"-type"}, L"", 0},
        {"flags are case-sensitive", {L"-TYPE", L"2", L"-App", L"x"}, L"", 0},
        {"app text", {L"-app", L"VexaPhoneZunari"}, L"VexaPhoneZunari", 0},
        {"another flag cancels a pending one", {L"-app", L"-ver", L"1.0"}, L"", 0},
        {"parameter without a flag", {L"loose", L"-type", L"3", L"4"}, L"", 3},
        {"the later value wins", {L"-type", L"3", L"-type", L"7"}, L"", 7},
        {"type reads the leading number", {L"-type", L" 12abc"}, L"", 12},
        {"type without digits", {L"-type", L"abc"}, L"", 0},
        {"negative type", {L"-type", L"-4"}, L"", 0},  // "-4" is a flag, not a value
        {"a bare dash is an empty flag", {L"-app", L"-", L"x"}, L"", 0},
        {"app text with blanks and Chinese", {L"-app", L"手机 祖纳"}, L"手机 祖纳", 0},
    };
    for (const CommandLineCase& c : cases) {
        // The program's path begins with a slash, as a flag may, yet must not influence either
        // result.
        std::vector<std::wstring> arguments{L"/opt/vexa/VexaPhoneZunari"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        CParseCmdLine parser;
        parser.ParseArguments(arguments);
        EXPECT_EQ(parser.AppText(), c.app) << c.what;
        EXPECT_EQ(parser.TypeNumber(), c.type) << c.what;
    }
}

TEST(CParseCmdLine, HideWindowIsFoundAnywhereWithItsCase) {
    using Args = std::vector<std::wstring>;
    // The word is matched as a part of any argument, even of the program's own path, but it is not
    // joined across two arguments.
    EXPECT_TRUE(WantsHiddenWindow(Args{L"prog", L"HideWindow"}));
    EXPECT_TRUE(WantsHiddenWindow(Args{L"prog", L"-xHideWindowy"}));
    EXPECT_TRUE(WantsHiddenWindow(Args{L"/path/HideWindow/prog"}));
    EXPECT_FALSE(WantsHiddenWindow(Args{L"prog", L"hidewindow"}));
    EXPECT_FALSE(WantsHiddenWindow(Args{L"prog", L"Hide", L"Window"}));
}

TEST(CParseCmdLine, LeadingIntegerReadsLikeTheCLibrary) {
    // Blanks and one sign may lead, reading stops at the first other character, and values beyond
    // the range of int end at its nearest limit.
    const std::pair<std::wstring, int> cases[] = {
        {L"", 0},
        {L"42", 42},
        {L"  -17x", -17},
        {L"+3", 3},
        {L"x3", 0},
        {L"2147483647", INT_MAX},
        {L"99999999999999999999", INT_MAX},
        {L"-99999999999999999999", INT_MIN},
        {L"-2147483648", INT_MIN},
    };
    for (const auto& [text, value] : cases) {
        EXPECT_EQ(LeadingInteger(text), value) << std::string(text.begin(), text.end());
    }
}

}  // namespace
}  // namespace vexa::shell
