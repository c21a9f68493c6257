/*
 * Builds the help text, the manual page and the bash completion script from one option table, so
 * that an option added there shows up in all of them. The help text and the manual page also share
 * the group titles, the synopsis and the notes, but lay them out differently: one wraps plain text
 * at a fixed width, the other writes roff and leaves the filling of lines to the formatter. Each
 * builder returns a new string and keeps no state between calls.
 */
#include "batch/help_text.h"

#include "batch/batch_options.h"
#include "batch/help_notes.h"

#include <vector>

namespace qf {
namespace {

constexpr std::size_t kWidth = 80;
constexpr std::size_t kHelpColumn = 25;  // where an option's text starts

// Indexed by the numeric value of an option's group, so the order must match that enumeration. An
// option whose group has no title here appears in neither the help text nor the manual page.
constexpr std::string_view kGroupTitles[] = {
    "Which files:",
    "EDIT, each as many times as wanted, applied in the order given:",
    "How:",
    "Undo:",
};

// Appends 'text' wrapped at kWidth, every line indented by 'indent' and the first one
// starting at column 'column' (the caller has already written up to it).
void AppendWrapped(std::string_view text, std::size_t indent, std::size_t column,
                   std::string& out) {
    while (!text.empty()) {
        // At least 1, because the subtraction is unsigned and would wrap once the column lies
        // beyond the width.
        std::size_t room = kWidth > column ? kWidth - column : 1;
        std::size_t cut = text.size();
        if (cut > room) {
            // The search includes the position 'room' itself, so a line may fill the room exactly:
            // with room 5, "alpha beta" is cut at 5 and gives "alpha".
            cut = text.rfind(' ', room);
            // A word longer than the room is not split; the line runs on to the next space, or to
            // the end of the text.
            if (cut == std::string_view::npos || cut == 0) cut = text.find(' ');
            if (cut == std::string_view::npos) cut = text.size();
        }
        out += text.substr(0, cut);
        out += '\n';
        text.remove_prefix(cut);
        while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
        // Indented only when more text follows, so the last line leaves no stray blanks behind.
        if (!text.empty()) out.append(indent, ' ');
        column = indent;
    }
}

// A note's paragraphs; an example line (two leading spaces) stands as it is.
void AppendNoteText(std::string_view text, std::string& out) {
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        if (line.starts_with("  ")) {
            out += line;
            out += '\n';
        } else if (line.empty()) {
            out += '\n';
        } else {
            AppendWrapped(line, 0, 0, out);
        }
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
}

// Roff: a backslash becomes \e, a minus \- (so that it can be searched and copied),
// and a line may not start with a control character.
std::string Roff(std::string_view text) {
    std::string out;
    for (const char c : text) {
        if (c == '\\') out += "\\e";
        else if (c == '-') out += "\\-";
        else out += c;
    }
    // A second pass, since running the guard through the first would escape its backslash. ".git"
    // becomes "\&.git", where \& prints nothing but keeps roff from taking the line as a request.
    std::string safe;
    bool lineStart = true;
    for (const char c : out) {
        if (lineStart && (c == '.' || c == '\'')) safe += "\\&";
        safe += c;
        lineStart = c == '\n';
    }
    return safe;
}

std::string HelpTitle(std::string_view heading) {
    std::string title(heading.substr(0, 1));
    // "EXIT STATUS" becomes "Exit status"; 32 is the distance between capital and small letters in
    // ASCII. The heading must not be empty, as substr(1) would then throw.
    for (const char c : heading.substr(1)) title += static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    return title;
}

}  // namespace

// A short name E with the long name regex gives "-E, --regex", followed by a space and the value
// names if the option has any.
std::string OptionSpelling(const COption& option) {
    std::string spelled;
    if (option.shortName) spelled += std::string("-") + option.shortName;
    if (!option.longName.empty()) {
        if (!spelled.empty()) spelled += ", ";
        spelled += "--";
        spelled += option.longName;
    }
    if (!option.valueNames.empty()) {
        spelled += ' ';
        spelled += option.valueNames;
    }
    return spelled;
}

std::string BatchHelpText() {
    std::string text;
    for (std::size_t i = 0; i < std::size(kBatchSynopsis); ++i) {
        // Seven spaces, the width of "Usage: ", line up the later forms.
        text += i == 0 ? "Usage: " : "       ";
        text += kBatchProgram;
        text += ' ';
        text += kBatchSynopsis[i];
        text += '\n';
    }
    text += '\n';
    AppendWrapped(kBatchDescription, 0, 0, text);
    for (std::size_t group = 0; group < std::size(kGroupTitles); ++group) {
        text += '\n';
        text += kGroupTitles[group];
        text += '\n';
        for (const COption& option : BatchOptions()) {
            if (static_cast<std::size_t>(option.group) != group) continue;
            // A long option without a short one lines up with the long ones.
            std::string line = option.shortName ? "  " : "      ";
            line += OptionSpelling(option);
            // A long spelling pushes its text to the right on the first line only.
            line.append(line.size() + 2 > kHelpColumn ? 2 : kHelpColumn - line.size(), ' ');
            text += line;
            // The column passed is where the spelling really ended: normally 25, which leaves room
            // for 55 characters, but 32 and 48 after a padded spelling of 32.
            AppendWrapped(option.help, kHelpColumn, line.size(), text);
        }
    }
    for (const CHelpNote& note : BatchHelpNotes()) {
        text += '\n';
        text += HelpTitle(note.title);
        text += ":\n";
        AppendNoteText(note.text, text);
    }
    return text;
}

std::string BatchManualPage(std::string_view version) {
    std::string page = ".TH QUILLFORGE\\-BATCH 1 \"\" \"Quillforge ";
    page += version;
    page += "\" \"User Commands\"\n.SH NAME\n";
    page += Roff(kBatchProgram);
    page += " \\- ";
    page += Roff(kBatchSummary);
    page += "\n.SH SYNOPSIS\n";
    for (const std::string_view synopsis : kBatchSynopsis) {
        page += ".B ";
        page += Roff(kBatchProgram);
        page += '\n';
        page += Roff(synopsis);
        page += "\n.br\n";
    }
    page += ".SH DESCRIPTION\n";
    page += Roff(kBatchDescription);
    page += "\n.SH OPTIONS\n";
    for (std::size_t group = 0; group < std::size(kGroupTitles); ++group) {
        page += ".SS ";
        std::string_view title = kGroupTitles[group];
        if (title.ends_with(':')) title.remove_suffix(1);
        page += Roff(title);
        page += '\n';
        for (const COption& option : BatchOptions()) {
            if (static_cast<std::size_t>(option.group) != group) continue;
            // The tag line: the names in bold, the values in italics.
            page += ".TP\n";
            if (option.shortName) {
                page += "\\fB\\-";
                page += option.shortName;
                page += "\\fR";
                if (!option.longName.empty()) page += ", ";
            }
            // The font codes are added outside Roff, which would turn their backslashes into
            // printed ones.
            if (!option.longName.empty()) page += "\\fB" + Roff("--" + std::string(option.longName)) + "\\fR";
            if (!option.valueNames.empty()) page += " \\fI" + Roff(option.valueNames) + "\\fR";
            page += '\n';
            page += Roff(option.help);
            page += '\n';
        }
    }
    for (const CHelpNote& note : BatchHelpNotes()) {
        page += ".SH ";
        page += Roff(note.title);
        page += '\n';
        std::string_view text = note.text;
        // Tracks whether filling is off, so that a run of example lines gets a single .nf before
        // it and a single .fi after it.
        bool inExample = false;
        while (!text.empty()) {
            const std::size_t end = text.find('\n');
            const std::string_view line = text.substr(0, end);
            const bool example = line.starts_with("  ");
            if (example && !inExample) page += ".nf\n";
            if (!example && inExample) page += ".fi\n";
            inExample = example;
            if (line.empty()) page += ".PP\n";
            else page += Roff(example ? line.substr(2) : line) + '\n';
            if (end == std::string_view::npos) break;
            text.remove_prefix(end + 1);
        }
        // A note may end in an example, and without this the next section would stay unfilled.
        if (inExample) page += ".fi\n";
    }
    return page;
}

std::string BatchCompletionScript() {
    std::string words, folderValues, fileValues, otherValues, choiceValues;
    // Joins names with '|', the separator between alternatives in a bash case pattern.
    const auto add = [](std::string& list, std::string_view word) {
        if (!list.empty()) list += '|';
        list += word;
    };
    for (const COption& option : BatchOptions()) {
        std::vector<std::string> names;
        if (option.shortName) names.push_back(std::string("-") + option.shortName);
        if (!option.longName.empty()) names.push_back("--" + std::string(option.longName));
        for (const std::string& name : names) {
            if (!words.empty()) words += ' ';
            words += name;
            // An option without a value is offered as a word but needs no case of its own, since
            // nothing special follows it.
            if (option.nValues == 0) continue;
            if (!option.choices.empty())
                choiceValues += "        " + name + ") COMPREPLY=($(compgen -W \"" +
                                std::string(option.choices) + "\" -- \"$cur\")); return ;;\n";
            else if (option.id == OptionId::From) add(folderValues, name);
            else if (option.id == OptionId::FilesFrom || option.id == OptionId::Edits)
                add(fileValues, name);
            else add(otherValues, name);
        }
    }
    std::string script = "# bash completion for quillforge-batch\n";
    script += "_quillforge_batch() {\n"
              "    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]}\n"
              "    case $prev in\n";
    // The folder, file and other lists each need at least one name, as a case branch without a
    // pattern is a syntax error in bash. IFS is set to a line break so that a name with spaces
    // stays one candidate.
    script += "        " + folderValues +
              ") local IFS=$'\\n'; COMPREPLY=($(compgen -d -- \"$cur\")); return ;;\n";
    script += "        " + fileValues +
              ") local IFS=$'\\n'; COMPREPLY=($(compgen -f -- \"$cur\")); return ;;\n";
    script += choiceValues;
    script += "        " + otherValues + ") COMPREPLY=(); return ;;\n";
    // Reached when the word before takes no value: a word starting with '-' is completed from the
    // options, any other from file names.
    script += "    esac\n"
              "    if [[ $cur == -* ]]; then\n"
              "        COMPREPLY=($(compgen -W \"" + words + "\" -- \"$cur\"))\n"
              "        return\n"
              "    fi\n"
              "    local IFS=$'\\n'\n"
              "    COMPREPLY=($(compgen -f -- \"$cur\"))\n"
              "}\n"
              "complete -o filenames -F _quillforge_batch quillforge-batch\n";
    return script;
}

}  // namespace qf
