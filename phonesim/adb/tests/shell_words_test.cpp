/*
 * Checks how a command line is split into words, with quotes, backslashes and an input redirection
 * resolved, and which lines are refused. Two tables feed two parameterized tests: an accepted line
 * must give an empty error with exactly the expected words, a refused one an error and no words. A
 * refused line thus offers nothing that could be run in part.
 */
#include "phonesim/adb/shell_words.h"

#include <gtest/gtest.h>

namespace vexa::phonesim::adb {
namespace {

struct SplitCase {
    const char* line;
    std::vector<std::string> words;
    // The default lets the cases without a redirection leave this out.
    std::string inputFile = "";
};

class SplitShellWordsTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitShellWordsTest, SplitsLikeThePhoneShell) {
    const ShellWords split = SplitShellWords(GetParam().line);
    EXPECT_EQ(split.error, "");
    EXPECT_EQ(split.words, GetParam().words);
    EXPECT_EQ(split.inputFile, GetParam().inputFile);
}

// In '/it'\''s' the quotes close, an escaped quote follows and they open again, which gives /it's.
// Inside double quotes a backslash is dropped before a quote or another backslash but kept before
// x. An empty pair of quotes still makes a word. A redirection needs no space before it, and more
// words may follow its file. Bytes above 0x7f pass through unchanged.
INSTANTIATE_TEST_SUITE_P(
    Lines, SplitShellWordsTest,
    ::testing::Values(SplitCase{"", {}}, SplitCase{"  \t ", {}},
                      SplitCase{"getprop ro.product.brand", {"getprop", "ro.product.brand"}},
                      SplitCase{"  rm\t /a  ", {"rm", "/a"}},
                      SplitCase{"rm '/sdcard/my file.txt'", {"rm", "/sdcard/my file.txt"}},
                      // Quotes keep what the shell would otherwise act on.
                      SplitCase{"rm '/a;b|c&d$e`f*g'", {"rm", "/a;b|c&d$e`f*g"}},
                      SplitCase{"rm '/it'\\''s'", {"rm", "/it's"}},
                      SplitCase{"rm \"/a \\\"b\\\" \\\\ \\x\"", {"rm", "/a \"b\" \\ \\x"}},
                      SplitCase{"rm /a\\ b", {"rm", "/a b"}}, SplitCase{"rm ''", {"rm", ""}},
                      SplitCase{"pm 'install' '-r' '/data/local/tmp/x.apk'",
                                {"pm", "install", "-r", "/data/local/tmp/x.apk"}},
                      SplitCase{"echo a#b", {"echo", "a#b"}},
                      // The adb command line sends its removals with the input redirected.
                      SplitCase{"rm '/data/local/tmp/a b.apk' </dev/null",
                                {"rm", "/data/local/tmp/a b.apk"},
                                "/dev/null"},
                      SplitCase{"rm /a<'/dev/null' -f", {"rm", "/a", "-f"}, "/dev/null"},
                      SplitCase{"rm '/a<b'", {"rm", "/a<b"}},
                      SplitCase{"rm /\xe5\x9b\xbe\xe7\x89\x87.jpg",
                                {"rm", "/\xe5\x9b\xbe\xe7\x89\x87.jpg"}}));

class RefusedShellLineTest : public ::testing::TestWithParam<const char*> {};

// A line the shell would run as more than one simple command with literal words is
// refused whole: none of it runs.
TEST_P(RefusedShellLineTest, IsRefusedWithAReason) {
    const ShellWords split = SplitShellWords(GetParam());
    // Only the presence of a reason is tested, so its wording can change freely.
    EXPECT_NE(split.error, "");
    EXPECT_TRUE(split.words.empty());
}

// Some of these are close to accepted lines: # after a space is refused, while a#b is one word,
// and $ is refused in double quotes but literal in single ones. Open quotes, < without a file and
// a second input file are refused too.
INSTANTIATE_TEST_SUITE_P(Lines, RefusedShellLineTest,
                         ::testing::Values("rm /a;rm /b", "rm /a && reboot", "rm /a | cat",
                                           "rm /a > /b", "rm $(id)", "rm `id`", "rm /a*", "rm /a?",
                                           "rm /[ab]", "rm ~/a", "rm /a # note", "rm \"/a$HOME\"",
                                           "rm '/a", "rm \"/a", "rm (a)", "rm /a <", "cat <<END",
                                           "rm <&0 /a", "rm < /a < /b", "rm <(id)"));

}  // namespace
}  // namespace vexa::phonesim::adb
