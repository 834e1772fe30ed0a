/*
 * Splits a command line into words by a small part of the shell's rules: blanks, both kinds of
 * quotes, backslashes and one input redirection. SplitShellWords scans from left to right and
 * gathers characters until endWord files them as a word or as the input file. Syntax beyond that
 * is refused with an error, not passed on as ordinary text.
 */
#include "phonesim/adb/shell_words.h"

namespace vexa::phonesim::adb {

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n';
}

// Characters that make the shell do more than run one simple command.
bool IsSpecialAnywhere(char c) {
    return std::string_view("|&;>()$`*?[").find(c) != std::string_view::npos;
}
bool IsSpecialAtWordStart(char c) {
    return c == '#' || c == '~';
}
// After "<": "<<", "<&", "<>" and "<(" do more than read a file.
bool IsSpecialRedirection(char c) {
    return c == '<' || c == '&' || c == '>' || c == '(';
}

// Inside double quotes a backslash escapes only these.
bool IsEscapableInDoubleQuotes(char c) {
    return c == '$' || c == '`' || c == '"' || c == '\\' || c == '\n';
}

ShellWords Refuse(std::string message) {
    ShellWords refused;
    refused.error = std::move(message);
    return refused;
}

}  // namespace

ShellWords SplitShellWords(std::string_view line) {
    ShellWords result;
    std::string word;
    // Kept apart from word.empty(), because '' and "" make a word that is empty.
    bool inWord = false;
    bool wordIsInputFile = false;
    std::size_t i = 0;
    // Does nothing between words, so a pending redirection survives blanks: "< in" names the same
    // file as "<in".
    const auto endWord = [&] {
        if (inWord) {
            if (wordIsInputFile) {
                result.inputFile = std::move(word);
                wordIsInputFile = false;
            } else {
                result.words.push_back(std::move(word));
            }
            word.clear();
            inWord = false;
        }
    };
    while (i < line.size()) {
        const char c = line[i];
        if (IsBlank(c)) {
            endWord();
            ++i;
        } else if (c == '\'') {
            const std::size_t close = line.find('\'', i + 1);
            if (close == std::string_view::npos) {
                return Refuse("unterminated quoted string");
            }
            // Quoted text joins whatever stands next to it: a'b c'd becomes the single word "ab
            // cd".
            word.append(line.substr(i + 1, close - i - 1));
            inWord = true;
            i = close + 1;
        } else if (c == '"') {
            inWord = true;
            for (++i;; ++i) {
                if (i >= line.size()) {
                    return Refuse("unterminated quoted string");
                }
                const char q = line[i];
                if (q == '"') {
                    ++i;
                    break;
                }
                if (q == '$' || q == '`') {
                    return Refuse(std::string("unsupported expansion: ") + q);
                }
                // Before any other character the backslash stays in the word as it is.
                if (q == '\\' && i + 1 < line.size() && IsEscapableInDoubleQuotes(line[i + 1])) {
                    ++i;
                    if (line[i] == '\n') {
                        // A backslash before a newline continues the line, so neither character is
                        // kept.
                        continue;
                    }
                }
                word += line[i];
            }
        } else if (c == '\\') {
            if (i + 1 < line.size() && line[i + 1] != '\n') {
                word += line[i + 1];
                inWord = true;
            }
            // Skips the backslash and the character after it. After a backslash at the very end, i
            // passes line.size(), which ends the loop.
            i += 2;
        } else if (c == '<') {
            // Ends the word before the sign, so "cat<in" gives the word cat and the input file in.
            endWord();
            if (wordIsInputFile || !result.inputFile.empty() ||
                (i + 1 < line.size() && IsSpecialRedirection(line[i + 1]))) {
                return Refuse("unsupported redirection");
            }
            wordIsInputFile = true;
            // "#" and "~" count only at the start of a word; "a#b" remains an ordinary word.
            ++i;
        } else if (IsSpecialAnywhere(c) || (!inWord && IsSpecialAtWordStart(c))) {
            return Refuse(std::string("unsupported shell syntax: ") + c);
        } else {
            word += c;
            inWord = true;
            ++i;
        }
    }
    endWord();
    if (wordIsInputFile) {
        return Refuse("redirection without a file");
    }
    return result;
}

}  // namespace vexa::phonesim::adb
