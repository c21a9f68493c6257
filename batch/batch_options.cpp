/*
 * Turns the batch command line into one CParsedArguments, or into a usage error with its text.
 * CArgumentParser walks the words once: ParseOne tells options from files, ParseOption finds the
 * option in the table, and Take collects its values and stores the setting. Rules that involve
 * several options wait for CheckCombination, which runs after the last word, when every setting is
 * known. The first error ends the parse; a request for help or the version ends it too and skips
 * those final checks.
 */
#include "batch/batch_options.h"

#include <algorithm>

#include "batch/option_table.h"
#include "platform/program_arguments.h"

namespace qf {
namespace {

// For "--=x" the name looked up is empty; without the test for an empty long name it would match
// an option that has none.
const COption* FindLong(std::string_view name) {
    for (const COption& option : BatchOptions())
        if (!option.longName.empty() && option.longName == name) return &option;
    return nullptr;
}

const COption* FindShort(char name) {
    for (const COption& option : BatchOptions())
        if (option.shortName == name) return &option;
    return nullptr;
}

// Whether 'text' is exactly how one of the options is written: "-n", "--dry-run".
bool IsOptionSpelling(std::string_view text) {
    // Only a whole, single option counts. A bundle of flags, a "--name=value" word and a bare "--"
    // are not spellings, so each may still be the text of an edit.
    if (text.size() == 2 && text[0] == '-' && text[1] != '-') return FindShort(text[1]) != nullptr;
    return text.size() > 2 && text.starts_with("--") && FindLong(text.substr(2)) != nullptr;
}

// The last name of a path: "debug" for "12/debug/".
std::string_view LastName(std::string_view path) {
    while (path.ends_with('/')) path.remove_suffix(1);
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// An --exclude-dir glob as it is matched: without "./" parts, doubled "/" and a
// trailing "/"; a leading "/" stays, to be refused.
std::string NormalExcludePath(std::string_view glob) {
    // For "./12//debug/" the parts are ".", "12", "", "debug" and "", of which "12" and "debug"
    // are kept and joined as "12/debug". A ".." part is kept as it stands.
    std::string normal;
    std::size_t start = 0;
    if (glob.starts_with('/')) normal = "/";
    // The bound is inclusive so that an empty last part, after a trailing "/", is visited and
    // dropped like the other empty ones.
    while (start <= glob.size()) {
        std::size_t end = glob.find('/', start);
        if (end == std::string_view::npos) end = glob.size();
        const std::string_view part = glob.substr(start, end - start);
        if (!part.empty() && part != ".") {
            if (!normal.empty() && normal.back() != '/') normal += '/';
            normal += part;
        }
        start = end + 1;
    }
    // A glob made of slashes alone has no name in it, so it comes back empty and Take reports an
    // empty name rather than a path from the root.
    return normal == "/" ? std::string() : normal;
}

std::string Quoted(std::string_view text) {
    std::string quoted(1, '\'');
    quoted += text;
    quoted += '\'';
    return quoted;
}

// An object serves one parse, since m_nNext only moves forward and m_result is filled along the
// way. It keeps a view of the caller's words, which must stay alive until Parse returns.
class CArgumentParser {
public:
    explicit CArgumentParser(std::span<const std::string_view> args) : m_args(args) {}
    CParsedArguments Parse();

private:
    bool ParseOne();
    bool ParseOption(std::string_view arg);
    // 'spelled' is the option as written, for messages; 'attached' a value written in
    // the same argument.
    bool Take(const COption& option, std::string_view spelled,
              std::optional<std::string_view> attached);
    bool AddEdit(const COption& option, std::string_view spelled,
                 const std::vector<std::string>& values);
    bool CheckCombination();
    bool CheckRunAction();
    // Returns false in every case, so a check can record its message and leave in one statement. A
    // second call would replace the first message, so callers must stop at once.
    bool Error(std::string text) {
        m_result.action = BatchAction::UsageError;
        m_result.strError = std::move(text);
        return false;
    }

    std::span<const std::string_view> m_args;
    std::size_t m_nNext = 0;
    CParsedArguments m_result;
    std::string m_strFirstEdit;      // the first edit option, as written
    CMatchOptions m_matchOptions;    // what -E, -i, -w and their opposites last set
    std::string m_strGatherOption;   // the last option that steers gathering, as written
    std::string m_strRunOption;      // --runs, --undo or --forget, as written
    bool m_bEndOfOptions = false;    // "--" was given: every word after it is a file
};

CParsedArguments CArgumentParser::Parse() {
    while (m_nNext < m_args.size()) {
        if (!ParseOne()) return m_result;
        // Words after a help or version request are not looked at, and a missing edit is not
        // reported. A mistake that stands before the request is still an error.
        if (m_result.action != BatchAction::Run) return m_result;  // --help, --version
    }
    // The returned bool is not needed here: a failed check has already put its error into
    // m_result.
    CheckCombination();
    return m_result;
}

bool CArgumentParser::ParseOne() {
    // The index moves on before the word is handled, so Take finds an option's first separate
    // value at m_nNext.
    const std::string_view arg = m_args[m_nNext++];
    std::vector<std::string>& files = m_result.options.files;
    if (m_bEndOfOptions) {
        files.emplace_back(arg);
        return true;
    }
    if (arg == "--") {
        m_bEndOfOptions = true;
        return true;
    }
    // Tested before the rule about options behind files, so a help request is met even after a
    // file name. After "--" the same word is a file.
    if (IsSystemHelpRequest(arg)) {
        m_result.action = BatchAction::Help;
        return true;
    }
    // A lone "-" stands for standard input and joins the files; CheckCombination later turns it
    // into filter mode.
    if (arg.starts_with('-') && arg != "-") {
        if (!files.empty())
            return Error(Quoted(arg) + " comes after the file " + Quoted(files.front()) +
                         ": options go before the files, and '--' before a file whose name "
                         "begins with '-'");
        return ParseOption(arg);
    }
    files.emplace_back(arg);
    return true;
}

bool CArgumentParser::ParseOption(std::string_view arg) {
    if (arg.starts_with("--")) {
        const std::string_view body = arg.substr(2);
        // The first "=" splits the word, so "--edits=a=b" has the value "a=b". Without "=" the
        // position is npos and substr takes the whole body as the name; with nothing after "=" the
        // value is empty but present.
        const std::size_t equals = body.find('=');
        const std::string_view name = body.substr(0, equals);
        const COption* option = FindLong(name);
        if (!option) return Error("unknown option " + Quoted(std::string("--") += name));
        std::optional<std::string_view> attached;
        if (equals != std::string_view::npos) attached = body.substr(equals + 1);
        return Take(*option, std::string("--") += name, attached);
    }
    // Bundled flags; an option that takes a value ends the bundle.
    for (std::size_t i = 1; i < arg.size(); ++i) {
        const std::string spelled = std::string("-") + arg[i];
        const COption* option = FindShort(arg[i]);
        if (!option) return Error("unknown option " + Quoted(spelled));
        if (option->nValues > 0) {
            std::optional<std::string_view> attached;
            // The rest of the word is the value exactly as written. An "=" after a short option is
            // not skipped but becomes the value's first character.
            if (i + 1 < arg.size()) attached = arg.substr(i + 1);
            return Take(*option, spelled, attached);
        }
        if (!Take(*option, spelled, std::nullopt)) return false;
        // A help or version flag inside a bundle ends it, so the letters behind it are not
        // checked.
        if (m_result.action != BatchAction::Run) return true;
    }
    return true;
}

bool CArgumentParser::Take(const COption& option, std::string_view spelled,
                           std::optional<std::string_view> attached) {
    // An empty attached value counts as well: a flag followed by a bare "=" is refused.
    if (option.nValues == 0 && attached)
        return Error(Quoted(spelled) + " takes no value");
    std::vector<std::string> values;
    if (attached) values.emplace_back(*attached);
    // An attached value fills the first place only, so "--replace=old new" takes "old" from the
    // same word and "new" from the next one. Following words are taken even when they begin with
    // "-", save for the check on edits below.
    while (static_cast<int>(values.size()) < option.nValues) {
        if (m_nNext >= m_args.size()) {
            if (option.nValues == 2)
                return Error(Quoted(spelled) + " needs two values: the text and its replacement");
            return Error(Quoted(spelled) + " needs a value");
        }
        const std::string_view value = m_args[m_nNext++];
        // An edit's text that is exactly an option is most likely a value left out
        // ("--replace foo -n FILE"): taken, it would be written into every file.
        if (option.nKind >= 0 && IsOptionSpelling(value)) {
            const bool replacement = option.nValues == 2 && !values.empty();
            std::string error = Quoted(spelled) + " would take the option " + Quoted(value) +
                                (replacement ? " as its replacement" : " as its text") +
                                ": was a value left out? ";
            if (replacement)
                error += "A replacement that is exactly an option can only be given in a "
                         "criteria list (--edits FILE)";
            else
                error += "To use that text, write it in the same argument, " +
                         Quoted(std::string(spelled) + "=" + std::string(value)) +
                         ", or in a criteria list (--edits FILE)";
            return Error(std::move(error));
        }
        values.emplace_back(value);
    }

    // Plain settings are overwritten, so the last one given counts; excluded folders add up, and a
    // second --edits is refused.
    CBatchOptions& o = m_result.options;
    switch (option.id) {
        case OptionId::Types: o.strTypes = values[0]; break;
        case OptionId::From: o.strFrom = values[0]; break;
        case OptionId::Subdirs: o.bSubdirs = true; break;
        case OptionId::NoSubdirs: o.bSubdirs = false; break;
        case OptionId::ExcludeDir: {
            // A name, or a path below the searched folder: "./12/debug/" is "12/debug".
            std::string glob = NormalExcludePath(values[0]);
            if (glob.empty())
                return Error(Quoted(spelled) + " was given an empty name, which no folder has");
            // For "/tmp/debug/" the normal form is "/tmp/debug", and the message suggests "debug".
            if (glob.front() == '/')
                return Error(Quoted(spelled) + " " + Quoted(values[0]) +
                             " can match nothing: a path is matched below the searched folder; "
                             "give it from there, such as " + Quoted(LastName(glob)));
            values[0] = std::move(glob);
            o.excludeDirs.push_back(values[0]);
            break;
        }
        case OptionId::IncludeVcs: o.bIncludeVcs = true; break;
        case OptionId::FilesFrom: o.strFilesFrom = values[0]; break;
        case OptionId::Nul: o.bNulSeparated = true; break;
        case OptionId::List: o.bList = true; break;
        case OptionId::LineBreaks:
            if (values[0] == "file") o.lineBreaks = LineBreaks::File;
            else if (values[0] == "crlf") o.lineBreaks = LineBreaks::CrLf;
            else return Error(Quoted(spelled) + " takes 'file' or 'crlf', not " + Quoted(values[0]));
            break;
        case OptionId::DryRun: o.bDryRun = true; break;
        case OptionId::Report: o.bReport = true; break;
        case OptionId::Color:
            if (values[0] == "auto") o.color = CBatchOptions::Color::Auto;
            else if (values[0] == "always") o.color = CBatchOptions::Color::Always;
            else if (values[0] == "never") o.color = CBatchOptions::Color::Never;
            else
                return Error(Quoted(spelled) + " takes 'auto', 'always' or 'never', not " +
                             Quoted(values[0]));
            break;
        case OptionId::Long: o.bLong = true; break;
        case OptionId::Diff: o.bDiff = true; break;
        case OptionId::Quiet: o.bQuiet = true; break;
        case OptionId::Durable: o.bDurable = true; break;
        case OptionId::NoUndo: o.bNoUndo = true; break;
        case OptionId::Runs:
        case OptionId::Undo:
        case OptionId::Forget: {
            using Action = CBatchOptions::RunAction;
            const Action action = option.id == OptionId::Runs   ? Action::List
                                  : option.id == OptionId::Undo ? Action::Undo
                                                                : Action::Forget;
            // The same run option given twice passes; only two different ones clash.
            if (o.runAction != Action::None && o.runAction != action)
                return Error("'--runs', '--undo' and '--forget' go one at a time");
            o.runAction = action;
            m_strRunOption = spelled;
            break;
        }
        case OptionId::Help: m_result.action = BatchAction::Help; break;
        case OptionId::Version: m_result.action = BatchAction::Version; break;
        // The match options are running state. AddEdit passes their current values to each
        // replacement, so "-i" changes the replacements written after it and leaves earlier ones
        // alone.
        case OptionId::Regex: m_matchOptions.bRegex = true; break;
        case OptionId::NoRegex: m_matchOptions.bRegex = false; break;
        case OptionId::IgnoreCase: m_matchOptions.bMatchCase = false; break;
        case OptionId::MatchCase: m_matchOptions.bMatchCase = true; break;
        case OptionId::Word: m_matchOptions.bWholeWord = true; break;
        case OptionId::NoWord: m_matchOptions.bWholeWord = false; break;
        case OptionId::Edits:
            if (o.strEditsFile) return Error("'--edits' is given twice: one criteria list is run");
            o.strEditsFile = values[0];
            break;
        // Edit options have no case of their own and return from here, past the second switch. A
        // new option id without a case would be treated as an edit too.
        default: return AddEdit(option, spelled, values);
    }
    // Reached only when the setting was accepted. One remembered spelling is enough, because later
    // checks ask whether there was any such option and name it in the message.
    switch (option.id) {
        case OptionId::Types:
        case OptionId::From:
        case OptionId::Subdirs:
        case OptionId::NoSubdirs:
        case OptionId::ExcludeDir:
        case OptionId::IncludeVcs: m_strGatherOption = spelled; break;
        default: break;
    }
    return true;
}

bool CArgumentParser::AddEdit(const COption& option, std::string_view spelled,
                              const std::vector<std::string>& values) {
    // The window's rule: Replace takes "this" and "with", the additions "with" alone.
    const bool replace = option.nValues == 2;
    // An addition passes an empty search text and default match options, so an "-E" or "-i" before
    // it has no effect on it.
    const CriterionInput input =
        CriterionFromEdits(option.nKind, replace ? values[0] : std::string(),
                           replace ? values[1] : values[0],
                           replace ? m_matchOptions : CMatchOptions{});
    if (input.outcome != CriterionInput::Outcome::Add)
        return Error(std::string(spelled) + ": " + input.error);
    // Criteria are kept in the order of the command line. Only the first edit's spelling is
    // remembered, for the messages that refuse edits next to --list or --edits.
    m_result.options.criteria.push_back(input.criterion);
    if (m_strFirstEdit.empty()) m_strFirstEdit = spelled;
    return true;
}

// Called only once a run option was seen, so m_strRunOption is set for the messages. Plain words
// were gathered in o.files as usual, but here they are read as run ids.
bool CArgumentParser::CheckRunAction() {
    CBatchOptions& o = m_result.options;
    using Action = CBatchOptions::RunAction;
    if (o.bLong && o.runAction != Action::List)
        return Error("'--long' goes with '--runs' only");
    if (!o.criteria.empty() || o.strEditsFile || o.bList || !m_strGatherOption.empty() ||
        o.strFilesFrom || o.bDryRun || o.bDiff || o.bReport)
        return Error(Quoted(m_strRunOption) + " works on the kept runs and takes no edit, "
                     "file choice, --dry-run, --diff or --report");
    if (o.runAction == Action::List && !o.files.empty())
        return Error("'--runs' takes no run id, but " + Quoted(o.files.front()) + " was given");
    if (o.files.size() > 1)
        return Error(Quoted(m_strRunOption) + " takes one run id at most, but " +
                     std::to_string(o.files.size()) + " were given");
    // An empty id (an unset shell variable) would mean "the newest run", or with
    // --forget every run: refused rather than guessed.
    if (!o.files.empty() && o.files.front().empty())
        return Error(Quoted(m_strRunOption) + " was given an empty run id; leave the id out "
                     "for the newest run, or see the ids with '--runs'");
    // The id moves out of the file list, so a run id is not left there to be taken for a file.
    // Without an id strRunId is not touched.
    if (!o.files.empty()) o.strRunId = o.files.front();
    o.files.clear();
    return true;
}

bool CArgumentParser::CheckCombination() {
    // Run options branch off first because they need no edit; the checks below would refuse them
    // with "no edit given".
    if (m_result.options.runAction != CBatchOptions::RunAction::None) return CheckRunAction();
    CBatchOptions& o = m_result.options;
    if (o.bLong) return Error("'--long' goes with '--runs' only");
    // "-" is standard input, edited to standard output: a filter, alone.
    if (std::find(o.files.begin(), o.files.end(), "-") != o.files.end()) {
        if (o.files.size() > 1)
            return Error("'-' edits standard input to standard output, so no other file can "
                         "go with it (use './-' for a file named '-')");
        if (o.bList || o.bDryRun || o.bReport || o.bDiff)
            return Error("'-' edits standard input to standard output; '--list', "
                         "'--dry-run', '--report' and '--diff' cannot go with it");
        if (o.strEditsFile && *o.strEditsFile == "-")
            return Error("standard input is read once: '--edits -' cannot go with '-'");
        if (!m_strGatherOption.empty())
            return Error("'-' edits standard input; " + Quoted(m_strGatherOption) +
                         " gathers files and cannot go with it");
        if (o.strFilesFrom)
            return Error("'-' edits standard input, so '--files-from' cannot go with it");
        // Clearing the list takes "-" out of the files, so the later checks on named files do not
        // apply. bFilter then tells the check after "--" that the empty list is intended.
        o.bFilter = true;
        o.files.clear();
    }
    if (o.strEditsFile && *o.strEditsFile == "-" && o.strFilesFrom && *o.strFilesFrom == "-")
        return Error("standard input is read once: '--edits -' and '--files-from -' cannot "
                     "go together");
    if (o.bList && !o.criteria.empty())
        return Error("--list edits nothing, but " + Quoted(m_strFirstEdit) + " was given");
    if (o.bList && o.strEditsFile) return Error("--list edits nothing, but '--edits' was given");
    if (o.strEditsFile && !o.criteria.empty())
        return Error("'--edits' runs the criteria list in its file, so " +
                     Quoted(m_strFirstEdit) + " cannot go with it");
    // A filter must pass this test as well: "-" without an edit is refused.
    if (!o.bList && o.criteria.empty() && !o.strEditsFile)
        return Error(
            "no edit given: use --replace, --line-start, --line-end, --file-start, "
            "--file-end or --edits, or --list");
    if (o.bDiff && !o.bDryRun) return Error("'--diff' shows a preview and needs '--dry-run'");
    // A "--" announces files, so nothing behind it is an error, as when a script's list turns out
    // empty. Without "--" an empty file list is allowed.
    if (m_bEndOfOptions && o.files.empty() && !o.bFilter) return Error("no file given after '--'");
    // The window reads an empty folder text as the root; here the root is asked for by
    // name or not at all.
    if (o.strFrom && o.strFrom->empty())
        return Error("the folder to search is empty: give '/' to search from the root");
    if (o.strFrom)
        if (const std::string hint = QuotingHint(*o.strFrom); !hint.empty())
            return Error("the folder " + Quoted(*o.strFrom) + " " + hint);
    // Files come from one source only: named arguments, a list from --files-from, or a search
    // steered by the gathering options. This check and the next two refuse each pair of them.
    if (!o.files.empty() && o.strFilesFrom)
        return Error("files are given as arguments, so '--files-from' cannot go with them");
    if (o.strFilesFrom && !m_strGatherOption.empty())
        return Error("'--files-from' takes the list as it is; " + Quoted(m_strGatherOption) +
                     " gathers files and cannot go with it");
    if (!o.files.empty() && !m_strGatherOption.empty())
        return Error("files given as arguments are taken as they are; " +
                     Quoted(m_strGatherOption) + " gathers files and cannot go with them");
    return true;
}

}  // namespace

// Each call uses a fresh parser, so nothing carries over between calls. The first word is parsed
// like the others, so the program's own name must not be in args.
CParsedArguments ParseArguments(std::span<const std::string_view> args) {
    return CArgumentParser(args).Parse();
}

// Puts the program's name before the error and a pointer to --help behind it, all on one line. No
// line break is added, so the caller has to supply it.
std::string UsageErrorLine(std::string_view error) {
    std::string line(kBatchProgram);
    line += ": ";
    line += error;
    line += " (see '";
    line += kBatchProgram;
    line += " --help')";
    return line;
}

}  // namespace qf
