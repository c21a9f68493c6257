#pragma once
// The options of a Replace criterion that decide how its text is found.

namespace qf {

struct CMatchOptions {
    bool bRegex = false;      // the text is a pattern and the replacement a template
    bool bMatchCase = true;   // off: letters match in any case
    bool bWholeWord = false;  // a match needs a non-word character (or none) on both sides

    // Every option at its default: the text is found byte for byte.
    bool IsPlain() const { return !bRegex && bMatchCase && !bWholeWord; }
    bool operator==(const CMatchOptions&) const = default;
};

}  // namespace qf
