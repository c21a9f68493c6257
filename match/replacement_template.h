#pragma once
// A pattern's replacement: literal bytes and references to the match's groups.
//
//   $0 the whole match, $1..$N a numbered group (every digit that follows counts),
//   ${N} or ${name} a numbered or named group, $$ a dollar sign.
//
// Every other byte, a '$' before anything else included, stands for itself.

#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/byte_buffer.h"

namespace qf {

class CReplacementTemplate {
public:
    // Reads 'replacement' for a pattern with 'groupCount' numbered groups and the
    // named ones in 'names'. False for a reference to a group the pattern lacks, with
    // 'position' (the reference's byte offset) and 'reason' set.
    bool Parse(std::string_view replacement, int groupCount,
               const std::map<std::string, int>& names, std::size_t& position,
               std::string& reason);

    // A replacement without references: every byte stands for itself.
    void SetLiteral(std::string_view replacement);

    // The highest group referred to, 0 when none (or only $0) is.
    int HighestGroup() const { return m_nHighestGroup; }

    // Appends the replacement to 'out', taking each group's bytes from 'group'; false
    // when 'out' cannot grow.
    bool Expand(const std::function<std::string_view(int)>& group, CByteBuffer& out) const;

private:
    struct CPart {
        std::string literal;
        int group = -1;  // -1: the literal
    };
    std::vector<CPart> m_parts;
    int m_nHighestGroup = 0;
};

}  // namespace qf
