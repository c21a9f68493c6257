/*
 * Converts a tree of registry keys to and from REGEDIT4 text. ParseHive checks the header, then
 * walks the lines: a section heading selects the current key, and the values below it go into that
 * key. ParseData shares the walk's line index, so a hex list that runs over several lines moves
 * the walk forward too. FormatHive writes the header and lets AppendKey recurse through the tree.
 * Reader and writer must agree on escapes, wrapping and type notation, or a value would not come
 * back with the same type and bytes.
 */
#include "platform/registry_text.h"

#include <cstdint>
#include <vector>

#include "platform/registry_types.h"

namespace qf {
namespace {

constexpr std::string_view kHeader = "REGEDIT4";
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
// Tested after a comma is added, so a line may pass this length slightly before it is broken.
constexpr std::size_t kWrapAfter = 76;
constexpr char kHexDigits[] = "0123456789abcdef";

// ---- reading ----

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    // The carriage return goes too, because SplitLines cuts at LF only and leaves it on the lines
    // of a CR LF text.
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

// The pieces are views into 'text', which must outlive them. A final LF adds no empty line after
// it.
std::vector<std::string_view> SplitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const auto end = text.find('\n');
        lines.push_back(text.substr(0, end));
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return lines;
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
    // The callers pass at most 8 digits, which is what 32 bits hold, so the shift below loses
    // nothing.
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
        // A backslash escapes only a backslash or a quote; before another character it stands for
        // itself. So "a\\b" gives a\b, and "a\b" gives the same.
        if (c == '\\' && pos + 1 < s.size() && (s[pos + 1] == '\\' || s[pos + 1] == '"')) ++pos;
        out += s[pos];
    }
    return false;
}

// "2a,2e,00" (a trailing comma allowed, nothing at all for no bytes).
bool ParseByteList(std::string_view list, std::string& bytes) {
    bytes.clear();
    list = Trim(list);
    // Only one trailing comma is dropped. In "2a,,00" the empty item between the commas still
    // fails in ParseHexNumber.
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

// The data after "name=". 'lines' and 'next' serve hex lists continued over lines.
bool ParseData(std::string_view data, const std::vector<std::string_view>& lines,
               std::size_t& next, CRegistryValue& value) {
    if (!data.empty() && data.front() == '"') {
        std::size_t pos = 0;
        if (!ParseQuoted(data, pos, value.m_strData) || !Trim(data.substr(pos)).empty())
            return false;
        value.m_nType = REG_SZ;
        // The quoted form leaves out the terminating zero that REG_SZ data carries, so it is put
        // back here; AppendValue strips it again.
        value.m_strData += '\0';
        return true;
    }
    if (StartsWithNoCase(data, "dword:")) {
        std::uint32_t number = 0;
        if (!ParseHexNumber(data.substr(6), 8, number)) return false;
        value.m_nType = REG_DWORD;
        value.m_strData.clear();
        // Lowest byte first: dword:00000102 is stored as 02 01 00 00.
        for (int shift = 0; shift < 32; shift += 8)
            value.m_strData += static_cast<char>((number >> shift) & 0xFF);
        return true;
    }
    if (!StartsWithNoCase(data, "hex")) return false;
    data.remove_prefix(3);
    value.m_nType = REG_BINARY;
    // A type in parentheses is hexadecimal and replaces REG_BINARY, as in "hex(7):". Empty
    // parentheses fail, since a number needs at least one digit.
    if (!data.empty() && data.front() == '(') {
        const auto close = data.find(')');
        if (close == std::string_view::npos ||
            !ParseHexNumber(data.substr(1, close - 1), 8, value.m_nType))
            return false;
        data.remove_prefix(close + 1);
    }
    if (data.empty() || data.front() != ':') return false;
    data.remove_prefix(1);

    std::string list(data);
    // A trailing backslash joins the next line, trimmed of its indentation: "00,\" followed by "
    // 01" becomes "00,01". Advancing 'next' keeps ParseHive from reading the joined line as a
    // value of its own. A backslash on the last line fails.
    while (!list.empty() && list.back() == '\\') {
        list.pop_back();
        if (next >= lines.size()) return false;
        list += Trim(lines[next++]);
    }
    return ParseByteList(list, value.m_strData);
}

// "[HKEY_...\a\b]": the key it names, made with its missing parents.
CHiveKey* ParseSection(std::string_view line, CHiveKey& root) {
    if (line.size() < 2 || line.back() != ']') return nullptr;
    std::vector<std::string> names;
    if (!SplitKeyPath(line.substr(1, line.size() - 2), names) || names.empty() ||
        !SameRegistryName(names.front(), root.Name()))
        return nullptr;
    CHiveKey* key = &root;
    bool created = false;
    // The first name is the root itself, already matched above, so the walk starts at the second.
    // A heading that names only the root returns the root.
    for (std::size_t i = 1; i < names.size(); ++i) key = &key->AddSubKey(names[i], created);
    return key;
}

// ---- writing ----

// Printable ASCII and well-formed UTF-8 sequences of other characters.
bool IsPlainText(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        const auto lead = static_cast<unsigned char>(s[i]);
        // Control characters, line breaks and embedded zeros among them, send the text to the hex
        // form; a raw LF inside quotes would be split by the line reader.
        if (lead < 0x20 || lead == 0x7F) return false;
        if (lead < 0x80) {
            ++i;
            continue;
        }
        std::size_t length;
        std::uint32_t least;
        if ((lead & 0xE0) == 0xC0) length = 2, least = 0x80;
        else if ((lead & 0xF0) == 0xE0) length = 3, least = 0x800;
        else if ((lead & 0xF8) == 0xF0) length = 4, least = 0x10000;
        else return false;
        if (i + length > s.size()) return false;
        // The shifted mask keeps the payload bits of the lead byte. For C3 A9 the length is 2 and
        // the mask 0x1F, so 3 is kept and the trail byte makes it 0xE9.
        std::uint32_t code = lead & (0x7F >> length);
        for (std::size_t k = 1; k < length; ++k) {
            const auto trail = static_cast<unsigned char>(s[i + k]);
            if ((trail & 0xC0) != 0x80) return false;
            code = (code << 6) | (trail & 0x3F);
        }
        // Refuses overlong forms (C0 80 would decode to 0, below 0x80), values beyond Unicode's
        // range and surrogates.
        if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
        i += length;
    }
    return true;
}

void AppendQuoted(std::string& out, std::string_view text) {
    out += '"';
    for (char c : text) {
        if (c == '\\' || c == '"') out += '\\';
        out += c;
    }
    out += '"';
}

void AppendHexBytes(std::string& out, std::size_t lineStart, std::string_view bytes) {
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        out += kHexDigits[byte >> 4];
        out += kHexDigits[byte & 0x0F];
        if (i + 1 == bytes.size()) break;
        out += ',';
        // The indentation counts towards the next line's length, so a full continuation line holds
        // 25 bytes: 2 + 25 * 3 = 77 characters, then the backslash.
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
    // The short form is used only when reading it back gives identical bytes. REG_SZ data without
    // its final zero, or with unprintable text, is written as hex(1) instead.
    if (value.m_nType == REG_SZ && !data.empty() && data.back() == '\0' &&
        IsPlainText(data.substr(0, data.size() - 1))) {
        AppendQuoted(out, data.substr(0, data.size() - 1));
    } else if (value.m_nType == REG_DWORD && data.size() == 4) {
        out += "dword:";
        // The stored bytes are little-endian, so they are taken from last to first to print the
        // number's high digits first.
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
            // Runs at least once, so that type 0 gives "hex(0):" and not empty parentheses, which
            // ParseData refuses.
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

void AppendKey(std::string& out, const CHiveKey& key, const std::string& path, bool isRoot) {
    // A root without values needs no heading. Other keys get one even when empty, since otherwise
    // they would be lost on the next read.
    if (!isRoot || !key.Values().empty()) {
        out += '[';
        out += path;
        out += ']';
        out += kHiveLineEnd;
        for (const auto& [name, value] : key.Values()) AppendValue(out, name, value);
        out += kHiveLineEnd;
    }
    for (const auto& sub : key.SubKeys()) AppendKey(out, *sub, path + '\\' + sub->Name(), false);
}

}  // namespace

// Keys and values go into 'root' as they are read, so after a false return it may hold part of the
// text.
bool ParseHive(std::string_view text, CHiveKey& root) {
    if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark)
        text.remove_prefix(kByteOrderMark.size());
    const auto lines = SplitLines(text);
    if (lines.empty() || Trim(lines.front()) != kHeader) return false;

    CHiveKey* current = nullptr;
    for (std::size_t next = 1; next < lines.size();) {
        const std::string_view line = Trim(lines[next++]);
        if (line.empty() || line.front() == ';') continue;
        if (line.front() == '[') {
            current = ParseSection(line, root);
            if (!current) return false;
            continue;
        }
        // A value before the first section has no key to go into and fails, as does a line of an
        // unknown kind.
        if (!current || (line.front() != '"' && line.front() != '@')) return false;

        std::string name;
        // For '@', the default value, the name stays empty and the data is looked for after that
        // one character.
        std::size_t pos = 1;
        if (line.front() == '"') {
            pos = 0;
            if (!ParseQuoted(line, pos, name)) return false;
        }
        const std::string_view rest = Trim(line.substr(pos));
        if (rest.empty() || rest.front() != '=') return false;
        CRegistryValue value;
        if (!ParseData(Trim(rest.substr(1)), lines, next, value)) return false;
        current->SetValue(name, std::move(value));
    }
    return true;
}

std::string FormatHive(const CHiveKey& root) {
    std::string out(kHeader);
    out += kHiveLineEnd;
    out += kHiveLineEnd;
    AppendKey(out, root, root.Name(), true);
    return out;
}

}  // namespace qf
