// A Windows command line split as the C runtime splits it for main, on every system.

#include "platform/command_line.h"

#include <gtest/gtest.h>

namespace qf {
namespace {

using Arguments = std::vector<std::string>;

TEST(CommandLine, SplitsAsTheCRuntimeDoes) {
    const struct {
        const char* line;
        Arguments arguments;
    } cases[] = {
        {"prog a b", {"prog", "a", "b"}},
        {"prog  \t a\t\tb  ", {"prog", "a", "b"}},
        {"\"C:\\Program Files\\q.exe\" -f x", {"C:\\Program Files\\q.exe", "-f", "x"}},
        {"C:\\dir\\q.exe \"\"", {"C:\\dir\\q.exe", ""}},
        {"prog \"a b\" c", {"prog", "a b", "c"}},
        {"prog a\"b c\"d", {"prog", "ab cd"}},
        {"prog a\\\\b \\\\server\\share", {"prog", "a\\\\b", "\\\\server\\share"}},
        {"prog a\\\"b", {"prog", "a\"b"}},
        {"prog a\\\\\"b c\"", {"prog", "a\\b c"}},
        {"prog a\\\\\\\"b", {"prog", "a\\\"b"}},
        {"prog \"C:\\dir\\\\\" next", {"prog", "C:\\dir\\", "next"}},
        // cmd's trap: a backslash before the closing quote keeps the quote.
        {"prog -f \"C:\\dir\\\" -t *.htm", {"prog", "-f", "C:\\dir\" -t *.htm"}},
        {"prog \"a\"\"b\"", {"prog", "a\"b"}},
        {"prog \"unclosed text", {"prog", "unclosed text"}},
        {"prog caf\xC3\xA9 \"\xE6\x97\xA5 \xF0\x9F\x98\x80\"", {"prog", "caf\xC3\xA9", "\xE6\x97\xA5 \xF0\x9F\x98\x80"}},
        {"prog", {"prog"}},
        {"", {""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(SplitCommandLine(c.line), c.arguments);
    }
}

}  // namespace
}  // namespace qf
