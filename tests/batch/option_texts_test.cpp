// --help, the manual page and the bash completion name the same options: those of the
// option table.

#include <set>

#include <gtest/gtest.h>

#include "batch/option_table.h"
#include "selection/version_control_folders.h"
#include "tests/batch/batch_process.h"
#include "tests/support/temp_folder.h"

namespace qf {
namespace {

using Names = std::set<std::string>;

// The words that begin with "-" in 'text', up to the first of 'stop' characters.
void AddOptionWords(std::string_view text, Names& names) {
    std::size_t at = 0;
    while ((at = text.find('-', at)) != std::string_view::npos) {
        if (at > 0 && text[at - 1] != ' ') {
            ++at;
            continue;
        }
        std::size_t end = at;
        while (end < text.size() && text[end] != ' ' && text[end] != ',') ++end;
        names.insert(std::string(text.substr(at, end - at)));
        at = end;
    }
}

// The option lines of --help start with "  -" or "      --"; the names come before
// the value names (in capitals) and the text.
Names FromHelp(const std::string& help) {
    Names names;
    for (std::size_t at = 0, end; (end = help.find('\n', at)) != std::string::npos; at = end + 1) {
        const std::string line = help.substr(at, end - at);
        if (!line.starts_with("  -") && !line.starts_with("      --")) continue;
        const std::size_t start = line.find('-');
        AddOptionWords(" " + line.substr(start, line.find("  ", start) - start), names);
    }
    return names;
}

// The tag line after every ".TP": "\fB\-t\fR, \fB\-\-types\fR \fIFILTER\fR".
Names FromManualPage(const std::string& page) {
    Names names;
    for (std::size_t at = 0; (at = page.find(".TP\n", at)) != std::string::npos;) {
        at += 4;
        std::string tag = page.substr(at, page.find('\n', at) - at);
        std::string plain;
        for (std::size_t i = 0; i < tag.size(); ++i) {
            if (tag.compare(i, 2, "\\-") == 0) plain += '-', ++i;
            else if (tag.compare(i, 3, "\\fB") == 0 || tag.compare(i, 3, "\\fR") == 0 ||
                     tag.compare(i, 3, "\\fI") == 0)
                i += 2;
            else plain += tag[i];
        }
        AddOptionWords(" " + plain, names);
    }
    return names;
}

// The word list of "compgen -W" for a word that begins with "-".
Names FromCompletion(const std::string& script) {
    Names names;
    const std::size_t start = script.find("compgen -W \"", script.find("$cur == -*"));
    if (start == std::string::npos) return names;
    const std::size_t from = start + 12;
    AddOptionWords(" " + script.substr(from, script.find('"', from) - from), names);
    return names;
}

TEST(BatchOptionTexts, HelpManualPageAndCompletionListTheSameOptions) {
    Names table;
    for (const COption& option : BatchOptions()) {
        if (option.shortName) table.insert(std::string("-") + option.shortName);
        if (!option.longName.empty()) table.insert("--" + std::string(option.longName));
    }
    ASSERT_TRUE(table.count("--exclude-dir") && table.count("-0") && table.count("--replace"));

    const test::CBatchResult help = test::RunBatchTool({"--help"});
    const std::string page = test::ReadFile(QF_BATCH_DOCS_DIR "/quillforge-batch.1");
    const std::string completion = test::ReadFile(QF_BATCH_DOCS_DIR "/quillforge-batch");
    EXPECT_EQ(FromHelp(help.out), table);
    EXPECT_EQ(FromManualPage(page), table);
    EXPECT_EQ(FromCompletion(completion), table);

    // What the help promises, the manual page says as well.
    for (const char* section : {"\n.SH EXIT STATUS\n", "\n.SH WHERE THE FILES COME FROM\n",
                                "\n.SH TEXTS, LINE BREAKS, BINARY FILES AND LINKS\n"})
        EXPECT_NE(page.find(section), std::string::npos) << section;
    for (const char* section : {"\nExit status:\n", "\nWhere the files come from:\n",
                                "\nTexts, line breaks, binary files and links:\n"})
        EXPECT_NE(help.out.find(section), std::string::npos) << section;
}

// --include-vcs names every folder that gathering skips without it.
TEST(BatchOptionTexts, IncludeVcsNamesEveryVersionControlFolder) {
    const test::CBatchResult help = test::RunBatchTool({"--help"});
    const std::size_t at = help.out.find("      --include-vcs ");
    ASSERT_NE(at, std::string::npos) << help.out;
    const std::string text = help.out.substr(at, help.out.find("\n      --", at + 1) - at);
    // The name as a word of its own: ".hg" must not count for ".hgx".
    const auto namesWord = [&](std::string_view name) {
        for (std::size_t from = 0; (from = text.find(name, from)) != std::string::npos; ++from) {
            const std::size_t end = from + name.size();
            if (std::string_view("( ").find(text[from - 1]) != std::string_view::npos &&
                end < text.size() && std::string_view(",) ").find(text[end]) != std::string_view::npos)
                return true;
        }
        return false;
    };
    for (const std::string_view name : kVersionControlFolders)
        EXPECT_TRUE(namesWord(name)) << name << " in " << text;
}

// The completion script is valid bash and completes options, folders after -f, files
// after --edits and the choices of --line-breaks.
TEST(BatchOptionTexts, CompletionRunsInBash) {
    test::CTempFolder temp;
    test::MakeFolder(temp / "a folder");
    test::WriteFile(temp / "a file", "");
    test::WriteFile(temp / "complete.sh",
                    "source '" QF_BATCH_DOCS_DIR "/quillforge-batch'\n"
                    "cd '" + temp.path() + "'\n"
                    "COMP_WORDS=(quillforge-batch --exc); COMP_CWORD=1; _quillforge_batch\n"
                    "printf '%s\\n' \"${COMPREPLY[@]}\"\n"
                    "COMP_WORDS=(quillforge-batch -f a); COMP_CWORD=2; _quillforge_batch\n"
                    "printf '%s\\n' \"${COMPREPLY[@]}\"\n"
                    "COMP_WORDS=(quillforge-batch --edits 'a fi'); COMP_CWORD=2; _quillforge_batch\n"
                    "printf '%s\\n' \"${COMPREPLY[@]}\"\n"
                    "COMP_WORDS=(quillforge-batch --line-breaks ''); COMP_CWORD=2; _quillforge_batch\n"
                    "printf '%s\\n' \"${COMPREPLY[@]}\"\n");
    const std::string command = "bash '" + temp / "complete.sh' > '" + temp / "out'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_EQ(test::ReadFile(temp / "out"), "--exclude-dir\na folder\na file\nfile\ncrlf\n");
}

}  // namespace
}  // namespace qf
