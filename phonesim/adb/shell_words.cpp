#include "phonesim/adb/shell_words.h"

namespace vexa::phonesim::adb {

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n';
}

// Characters that make the shell do more than run one simple command.
bool IsSpecialAnywhere(char c) {
    return std::string_view("|&;<>()$`*?[").find(c) != std::string_view::npos;
}
bool IsSpecialAtWordStart(char c) {
    return c == '#' || c == '~';
}

// Inside double quotes a backslash escapes only these.
bool IsEscapableInDoubleQuotes(char c) {
    return c == '$' || c == '`' || c == '"' || c == '\\' || c == '\n';
}

ShellWords Refuse(std::string message) {
    return ShellWords{{}, std::move(message)};
}

}  // namespace

ShellWords SplitShellWords(std::string_view line) {
    ShellWords result;
    std::string word;
    bool inWord = false;
    std::size_t i = 0;
    const auto endWord = [&] {
        if (inWord) {
            result.words.push_back(std::move(word));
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
                if (q == '\\' && i + 1 < line.size() && IsEscapableInDoubleQuotes(line[i + 1])) {
                    ++i;
                    if (line[i] == '\n') {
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
            i += 2;
        } else if (IsSpecialAnywhere(c) || (!inWord && IsSpecialAtWordStart(c))) {
            return Refuse(std::string("unsupported shell syntax: ") + c);
        } else {
            word += c;
            inWord = true;
            ++i;
        }
    }
    endWord();
    return result;
}

}  // namespace vexa::phonesim::adb
