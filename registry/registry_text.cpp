/*
 * Turns hive text into a tree of CHiveKey and back. ParseHive cuts the text into lines and walks
 * them with one index, which the value reader moves on when a hex list continues over more lines.
 * A section line picks the current key, and the value lines after it go into that key. Helpers
 * report an unreadable line by false or null, which ParseHive counts before going on, so one bad
 * line does not end the reading. FormatHive appends sections to one string, and its value forms
 * must stay in step with what the reading half takes.
 */
#include "registry/registry_text.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/code_page.h"
#include "platform/registry_types.h"

namespace qf {
namespace {

constexpr std::string_view kHeader = "REGEDIT4";
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::size_t kWrapAfter = 76;
constexpr char kHexDigits[] = "0123456789abcdef";

// ---- reading ----

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

// The lines of 'text', each ended by LF, CR LF or a lone CR.
std::vector<std::string_view> SplitLines(std::string_view text) {
    // The views point into 'text', which must outlive them.
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    for (std::size_t end = 0; end < text.size(); ++end) {
        if (text[end] != '\n' && text[end] != '\r') continue;
        lines.push_back(text.substr(start, end - start));
        // CR LF must count as one line end. Otherwise an empty line would follow each line, and a
        // wrapped hex list would join that empty line and end at its first wrap.
        if (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ++end;
        start = end + 1;
    }
    if (start < text.size()) lines.push_back(text.substr(start));
    return lines;
}

// The data before a comment: hex lists and numbers hold no ";".
std::string_view WithoutComment(std::string_view data) {
    return Trim(data.substr(0, data.find(';')));
}

bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
    return s.size() >= prefix.size() && SameRegistryName(s.substr(0, prefix.size()), prefix);
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// 1 to 'maxDigits' hex digits and nothing else.
bool ParseHexNumber(std::string_view s, std::size_t maxDigits, std::uint32_t& number) {
    // The digit limit is also the overflow guard: with at most 8 digits the shifts below stay
    // within 32 bits. On failure 'number' may hold the digits read so far.
    if (s.empty() || s.size() > maxDigits) return false;
    number = 0;
    for (char c : s) {
        const int digit = HexDigit(c);
        if (digit < 0) return false;
        number = (number << 4) | static_cast<std::uint32_t>(digit);
    }
    return true;
}

// A quoted text starting at s[pos]; on success pos is just past the closing quote.
bool ParseQuoted(std::string_view s, std::size_t& pos, std::string& out) {
    out.clear();
    if (pos >= s.size() || s[pos] != '"') return false;
    for (++pos; pos < s.size(); ++pos) {
        const char c = s[pos];
        if (c == '"') {
            ++pos;
            return true;
        }
        // Stepping onto the escaped character lets the next line add it and keeps an escaped quote
        // from ending the text. A backslash before anything else is added itself.
        if (c == '\\' && pos + 1 < s.size() && (s[pos + 1] == '\\' || s[pos + 1] == '"')) ++pos;
        out += s[pos];
    }
    return false;
}

// "2a,2e,00" (a trailing comma allowed, nothing at all for no bytes).
bool ParseByteList(std::string_view list, std::string& bytes) {
    bytes.clear();
    list = Trim(list);
    // Only one trailing comma goes: "2a," gives one byte, while "2a,," leaves an empty item, which
    // ParseHexNumber refuses.
    if (!list.empty() && list.back() == ',') list.remove_suffix(1);
    if (list.empty()) return true;
    while (true) {
        const auto comma = list.find(',');
        std::uint32_t byte = 0;
        if (!ParseHexNumber(Trim(list.substr(0, comma)), 2, byte)) return false;
        bytes += static_cast<char>(byte);
        if (comma == std::string_view::npos) return true;
        list.remove_prefix(comma + 1);
    }
}

// The data after "name=", hex lists already joined over their lines.
bool ParseData(std::string_view data, CRegistryValue& value) {
    if (!data.empty() && data.front() == '"') {
        std::size_t pos = 0;
        if (!ParseQuoted(data, pos, value.m_strData)) return false;
        const std::string_view after = Trim(data.substr(pos));
        if (!after.empty() && after.front() != ';') return false;
        value.m_nType = REG_SZ;
        // Puts back the terminating zero that AppendValue leaves out of quoted text, so "ab" gives
        // the three bytes 61 62 00.
        value.m_strData += '\0';
        return true;
    }
    // Comments are cut only after the quoted form is dealt with, since a quoted text may itself
    // hold ";".
    data = WithoutComment(data);
    if (StartsWithNoCase(data, "dword:")) {
        std::uint32_t number = 0;
        if (!ParseHexNumber(data.substr(6), 8, number)) return false;
        value.m_nType = REG_DWORD;
        value.m_strData.clear();
        // Stored low byte first: dword:00000102 gives 02 01 00 00. AppendValue relies on this
        // order when it writes the bytes from the last to the first.
        for (int shift = 0; shift < 32; shift += 8)
            value.m_strData += static_cast<char>((number >> shift) & 0xFF);
        return true;
    }
    if (!StartsWithNoCase(data, "hex")) return false;
    data.remove_prefix(3);
    value.m_nType = REG_BINARY;
    if (!data.empty() && data.front() == '(') {
        const auto close = data.find(')');
        // For "(1)" the bracket closes at 2, so one character is read and the type is 1. An empty
        // "()" fails because a number needs a digit.
        if (close == std::string_view::npos ||
            !ParseHexNumber(data.substr(1, close - 1), 8, value.m_nType))
            return false;
        data.remove_prefix(close + 1);
    }
    if (data.empty() || data.front() != ':') return false;
    data.remove_prefix(1);
    return ParseByteList(data, value.m_strData);
}

// A value's data as one text: a hex list ending in "\" goes on in the lines after it,
// which 'next' steps over. False when the list runs past the end or grows beyond any
// value the hive may hold.
bool JoinContinuedData(std::string_view data, const std::vector<std::string_view>& lines,
                       std::size_t& next, std::string& joined) {
    joined = data;
    if (!StartsWithNoCase(data, "hex")) return true;
    // Each byte takes three characters, as in "2a,", and 64 more leave room for the prefix. The
    // test before each joined line keeps a damaged file from growing the text without end;
    // ParseValueLine checks the decoded size.
    constexpr std::size_t kMostListChars = 3 * kMostValueBytes + 64;
    while (!joined.empty() && joined.back() == '\\') {
        // Without its backslash the text ends in the comma, so the next line's digits follow on
        // directly. Lines joined here are used up even if the data then proves unreadable, so they
        // are not read again as values.
        joined.pop_back();
        if (next >= lines.size() || joined.size() > kMostListChars) return false;
        joined += Trim(lines[next++]);
    }
    return true;
}

// "[HKEY_...\\a\\b]": the key it names, made with its missing parents; null for a section
// that cannot be read.
CHiveKey* ParseSection(std::string_view line, CHiveKey& root) {
    if (line.size() < 2 || line.back() != ']') return nullptr;
    const std::string_view path = line.substr(1, line.size() - 2);
    // One backslash is one level below the root. All tests come before the first AddSubKey, so a
    // refused section leaves no partly made path behind.
    if (static_cast<std::size_t>(std::count(path.begin(), path.end(), '\\')) > kMostKeyDepth)
        return nullptr;
    std::vector<std::string> names;
    if (!SplitKeyPath(path, names) || names.empty() || !SameRegistryName(names.front(), root.Name()))
        return nullptr;
    CHiveKey* key = &root;
    bool created = false;
    for (std::size_t i = 1; i < names.size(); ++i) key = &key->AddSubKey(names[i], created);
    return key;
}

// One value line into 'key': false when it cannot be read.
bool ParseValueLine(std::string_view line, const std::vector<std::string_view>& lines,
                    std::size_t& next, CHiveKey& key) {
    std::string name;
    // For "@" the name stays empty, which stands for the default value, and position 1 is just
    // past that sign.
    std::size_t pos = 1;
    if (line.front() == '"') {
        pos = 0;
        if (!ParseQuoted(line, pos, name)) return false;
    } else if (line.front() != '@') {
        return false;
    }
    const std::string_view rest = Trim(line.substr(pos));
    if (rest.empty() || rest.front() != '=') return false;
    const std::string_view data = Trim(rest.substr(1));
    // A quoted "-" still has its quotes here, so it is stored as text and not taken for a removal.
    if (WithoutComment(data) == "-") {
        key.RemoveValue(name);
        return true;
    }
    std::string joined;
    CRegistryValue value;
    if (!JoinContinuedData(data, lines, next, joined) || !ParseData(joined, value) ||
        value.m_strData.size() > kMostValueBytes)
        return false;
    // Reached only when the whole value was read, so a bad line leaves an earlier value of the
    // same name in place.
    key.SetValue(name, std::move(value));
    return true;
}

// ---- writing ----

// Printable ASCII and well-formed UTF-8 sequences of other characters.
bool IsPlainText(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        const auto lead = static_cast<unsigned char>(s[i]);
        // This also turns away CR and LF, which SplitLines would take for line ends inside a
        // quoted text, and any inner zero.
        if (lead < 0x20 || lead == 0x7F) return false;
        if (lead < 0x80) {
            ++i;
            continue;
        }
        const std::size_t length = WellFormedUtf8Length(s, i);
        if (length == 0) return false;
        i += length;
    }
    return true;
}

// Escapes exactly the two characters that ParseQuoted unescapes; the two must change together.
void AppendQuoted(std::string& out, std::string_view text) {
    out += '"';
    for (char c : text) {
        if (c == '\\' || c == '"') out += '\\';
        out += c;
    }
    out += '"';
}

// 'lineStart' is the offset in 'out' where the current line begins, so the value's name and type
// count towards the first line's width.
void AppendHexBytes(std::string& out, std::size_t lineStart, std::string_view bytes) {
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        out += kHexDigits[byte >> 4];
        out += kHexDigits[byte & 0x0F];
        if (i + 1 == bytes.size()) break;
        out += ',';
        // Tested after the comma, so a line may pass the limit. A continuation line holds two
        // spaces and 25 bytes, 77 characters, before its backslash.
        if (out.size() - lineStart > kWrapAfter) {
            out += '\\';
            out += kHiveLineEnd;
            lineStart = out.size();
            out += "  ";
        }
    }
}

void AppendValue(std::string& out, const std::string& name, const CRegistryValue& value) {
    const std::size_t lineStart = out.size();
    if (name.empty()) out += '@';
    else AppendQuoted(out, name);
    out += '=';

    const std::string_view data = value.m_strData;
    // A lone zero is written as "" and no data at all as hex(1): with an empty list, so the two
    // stay distinct when read back.
    if (value.m_nType == REG_SZ && !data.empty() && data.back() == '\0' &&
        IsPlainText(data.substr(0, data.size() - 1))) {
        AppendQuoted(out, data.substr(0, data.size() - 1));
    } else if (value.m_nType == REG_DWORD && data.size() == 4) {
        out += "dword:";
        for (int i = 3; i >= 0; --i) {
            const auto byte = static_cast<unsigned char>(data[static_cast<std::size_t>(i)]);
            out += kHexDigits[byte >> 4];
            out += kHexDigits[byte & 0x0F];
        }
    } else {
        out += "hex";
        if (value.m_nType != REG_BINARY) {
            out += '(';
            std::string digits;
            std::uint32_t type = value.m_nType;
            // The lowest digit comes first, so each goes in front: 0x1a gives "a", then "1a". The
            // body runs once even for type 0, because "hex():" could not be read back.
            do {
                digits.insert(digits.begin(), kHexDigits[type & 0x0F]);
                type >>= 4;
            } while (type != 0);
            out += digits;
            out += ')';
        }
        out += ':';
        AppendHexBytes(out, lineStart, data);
    }
    out += kHiveLineEnd;
}

// A key without values still gets its section line, or it would be lost on the next reading.
void AppendSection(std::string& out, const CHiveKey& key, const std::string& path) {
    out += '[';
    out += path;
    out += ']';
    out += kHiveLineEnd;
    for (const auto& [name, value] : key.Values()) AppendValue(out, name, value);
    out += kHiveLineEnd;
}

}  // namespace

std::size_t ParseHive(std::string_view text, CHiveKey& root) {
    // The mark must go first, or the header comparison below would fail.
    if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark)
        text.remove_prefix(kByteOrderMark.size());
    const auto lines = SplitLines(text);
    std::size_t next = 0;
    if (!lines.empty() && Trim(lines.front()) == kHeader) next = 1;

    std::size_t skipped = 0;
    CHiveKey* current = nullptr;
    while (next < lines.size()) {
        const std::string_view line = Trim(lines[next++]);
        if (line.empty() || line.front() == ';') continue;
        if (line.front() == '[') {
            current = ParseSection(line, root);
            if (!current) {
                ++skipped;
                continue;
            }
            // The lines up to the next section bound how many values it adds.
            std::size_t end = next;
            while (end < lines.size() && Trim(lines[end]).substr(0, 1) != "[") ++end;
            current->ReserveValues(end - next);
            continue;
        }
        // Without a current key the line is not parsed and 'next' stays put, so a refused section
        // with three value lines after it counts as four.
        if (!current || !ParseValueLine(line, lines, next, *current)) ++skipped;
    }
    return skipped;
}

std::string FormatHive(const CHiveKey& root) {
    std::string out(kHeader);
    out += kHiveLineEnd;
    out += kHiveLineEnd;
    if (!root.Values().empty()) AppendSection(out, root, root.Name());

    // Parents before children, children in name order, without recursion: the keys
    // still to write wait on a stack, the next one on top.
    std::vector<std::pair<const CHiveKey*, std::string>> pending;
    const auto pushSubKeys = [&pending](const CHiveKey& key, const std::string& path) {
        const auto& subKeys = key.SubKeys();
        // Pushed in reverse because the stack is taken from its end: with subkeys a and b, a and
        // everything below it are written before b.
        for (auto at = subKeys.rbegin(); at != subKeys.rend(); ++at)
            pending.emplace_back(at->second.get(), path + '\\' + at->second->Name());
    };
    pushSubKeys(root, root.Name());
    while (!pending.empty()) {
        // The entry is moved out before pop_back destroys it, and pushSubKeys may then move the
        // vector's storage freely.
        auto [key, path] = std::move(pending.back());
        pending.pop_back();
        AppendSection(out, *key, path);
        pushSubKeys(*key, path);
    }
    return out;
}

}  // namespace qf
