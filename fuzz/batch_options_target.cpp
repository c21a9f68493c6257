/*
 * Tests the command-line parser by a round trip: the fuzz bytes become arguments, and options that
 * parse to a run are written out by LongForm, parsed again and compared by SameOptions. An option
 * added to the parser has to be added to both helpers, or its loss goes unnoticed.
 */
#include <vector>

#include "batch/batch_options.h"
#include "fuzz/fuzz_input.h"
#include "fuzz/fuzz_targets.h"

namespace qf::fuzz {
namespace {

// Indexed by the value of CriterionKind, so the order must follow that enum. FuzzBatchOptions
// checks the range 0 to 4 before LongForm uses it.
constexpr std::string_view kEditOptions[] = {"--replace", "--line-start", "--line-end",
                                              "--file-start", "--file-end"};

// The options written out again, every value separate from its long option.
std::vector<std::string> LongForm(const CBatchOptions& o) {
    std::vector<std::string> args;
    // An unset value writes nothing, while one set to an empty text writes the option and an empty
    // argument, so the second parse can tell them apart.
    auto add = [&args](std::string_view option, const std::optional<std::string>& value) {
        if (!value) return;
        args.emplace_back(option);
        args.push_back(*value);
    };
    add("--types", o.strTypes);
    add("--from", o.strFrom);
    // Three states: unset has to stay unset and not turn into "--no-subdirs", since SameOptions
    // treats the two as different.
    if (o.bSubdirs) args.emplace_back(*o.bSubdirs ? "--subdirs" : "--no-subdirs");
    for (const std::string& folder : o.excludeDirs) add("--exclude-dir", folder);
    add("--files-from", o.strFilesFrom);
    const std::pair<bool, std::string_view> flags[] = {
        {o.bNulSeparated, "-0"}, {o.bList, "--list"},   {o.bDryRun, "--dry-run"},
        {o.bReport, "--report"}, {o.bDiff, "--diff"},   {o.bQuiet, "--quiet"},
        {o.bDurable, "--durable"}};
    for (const auto& [set, option] : flags)
        if (set) args.emplace_back(option);
    for (const EditCriterion& c : o.criteria) {
        args.emplace_back(kEditOptions[static_cast<int>(c.kind)]);
        // Replace takes two arguments, the other kinds one. A wrong number here would shift all
        // the arguments after it.
        if (c.kind == CriterionKind::Replace) {
            args.push_back(c.text);
            args.push_back(c.replacement);
        } else {
            args.push_back(c.text);
        }
    }
    // The files last, after "--", whatever they begin with.
    if (!o.files.empty()) {
        args.emplace_back("--");
        args.insert(args.end(), o.files.begin(), o.files.end());
    }
    return args;
}

bool SameOptions(const CBatchOptions& a, const CBatchOptions& b) {
    return a.strTypes == b.strTypes && a.strFrom == b.strFrom && a.bSubdirs == b.bSubdirs &&
           a.strFilesFrom == b.strFilesFrom && a.bNulSeparated == b.bNulSeparated &&
           a.bList == b.bList && a.criteria == b.criteria && a.bDryRun == b.bDryRun &&
           a.bReport == b.bReport && a.bDiff == b.bDiff && a.bQuiet == b.bQuiet &&
           a.bDurable == b.bDurable && a.excludeDirs == b.excludeDirs && a.files == b.files;
}

CParsedArguments Parse(const std::vector<std::string>& args) {
    // The views borrow the strings of 'args'. In the round trip that is a temporary which ends
    // with the statement, so the parsed options must hold their own copies.
    std::vector<std::string_view> views(args.begin(), args.end());
    return ParseArguments(views);
}

}  // namespace

int FuzzBatchOptions(const std::uint8_t* data, std::size_t size) {
    // The arguments are the input split at NUL bytes, as a command line holds them.
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> args;
    std::size_t start = 0;
    // "a", NUL, NUL, "b" gives "a", "" and "b", while a NUL at the very end adds no empty
    // argument. Input after the 64th argument is ignored.
    while (start < text.size() && args.size() < 64) {
        std::size_t end = text.find('\0', start);
        if (end == std::string_view::npos) end = text.size();
        args.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }

    const CParsedArguments parsed = Parse(args);
    if (parsed.action == BatchAction::UsageError) {
        // Rejecting the arguments is a valid result, but only with a text that says why.
        if (parsed.strError.empty()) PropertyFailed("batch_options", "usage error without a text");
        return 0;
    }
    if (parsed.action != BatchAction::Run) return 0;
    for (const EditCriterion& c : parsed.options.criteria)
        if (static_cast<int>(c.kind) < 0 || static_cast<int>(c.kind) > 4 || c.text.empty())
            PropertyFailed("batch_options", "criterion without kind or text: " + Escaped(c.text));

    // The options are compared, not the argument texts, because LongForm writes them in its own
    // order and spelling.
    const CParsedArguments again = Parse(LongForm(parsed.options));
    if (again.action != BatchAction::Run || !SameOptions(parsed.options, again.options))
        PropertyFailed("batch_options", "long form parses differently: " + again.strError);
    return 0;
}

}  // namespace qf::fuzz
