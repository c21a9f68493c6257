/*
 * Splits a command line in one pass from left to right, with a single index shared by all steps.
 * The program's name is read first under its simpler quoting rules, then the loop skips blanks and
 * gathers one argument per turn. The result has at least one element, an empty name for an empty
 * line.
 */
#include "platform/command_line.h"

namespace qf {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

std::vector<std::string> SplitCommandLine(std::string_view line) {
    std::vector<std::string> arguments;
    std::size_t i = 0;
    // The program's name: quotes start and end quoted parts, backslashes are themselves.
    std::string name;
    // A quote left open takes in the blanks up to the end of the line.
    for (bool quoted = false; i < line.size() && (quoted || !IsBlank(line[i])); ++i) {
        if (line[i] == '"') quoted = !quoted;
        else name += line[i];
    }
    arguments.push_back(std::move(name));

    for (;;) {
        while (i < line.size() && IsBlank(line[i])) ++i;
        if (i >= line.size()) break;
        std::string argument;
        bool quoted = false;
        while (i < line.size() && (quoted || !IsBlank(line[i]))) {
            if (line[i] == '\\') {
                std::size_t backslashes = 0;
                while (i < line.size() && line[i] == '\\') ++backslashes, ++i;
                if (i < line.size() && line[i] == '"') {
                    // Three backslashes and a quote give one backslash and a literal quote. Two
                    // give one backslash, and the quote is left for the next turn to open or close
                    // a part.
                    argument.append(backslashes / 2, '\\');
                    if (backslashes % 2) argument += line[i++];  // an escaped quote
                } else {
                    argument.append(backslashes, '\\');
                }
                continue;
            }
            if (line[i] == '"') {
                if (quoted && i + 1 < line.size() && line[i + 1] == '"') {
                    argument += '"';  // "" inside quotes
                    i += 2;
                    continue;
                }
                quoted = !quoted;
                ++i;
                continue;
            }
            argument += line[i++];
        }
        // Added even when empty, so a bare "" still counts as an argument.
        arguments.push_back(std::move(argument));
    }
    return arguments;
}

}  // namespace qf
