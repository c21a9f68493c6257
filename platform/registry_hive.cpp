/*
 * Holds a root's keys as a tree in which each key owns its subkeys, and searches it name by name
 * without regard to ASCII case. SplitKeyPath turns a path into the names that Find follows
 * downwards. AddSubKey and SetValue look for an existing name first, so no key holds two names
 * differing only in case.
 */
#include "platform/registry_hive.h"

#include <algorithm>

#include "platform/ascii_case.h"

namespace qf {
namespace {

// Unsigned, so that bytes from 0x80 up sort after ASCII even where char is signed.
unsigned char FoldCase(char c) { return static_cast<unsigned char>(AsciiUpper(c)); }

// Orders names as the registry lists them: by their upper-cased bytes.
bool NameBefore(std::string_view a, std::string_view b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [](char x, char y) { return FoldCase(x) < FoldCase(y); });
}

// One template serves both forms of Find, with Key deduced as const or not.
template <typename Key>
Key* FindPath(Key* key, const std::vector<std::string>& path) {
    for (const auto& name : path) {
        if (!key) break;
        key = key->FindSubKey(name);
    }
    return key;
}

}  // namespace

bool SameRegistryName(std::string_view a, std::string_view b) {
    return EqualsIgnoringAsciiCase(a, b);
}

bool SplitKeyPath(std::string_view path, std::vector<std::string>& names) {
    names.clear();
    if (path.empty()) return true;
    while (true) {
        const auto slash = path.find('\\');
        const auto name = path.substr(0, slash);
        // "A\B" gives A and B. "A\" leaves an empty rest after A and fails, with A already in
        // 'names', so the list is of use only on true.
        if (name.empty()) return false;
        names.emplace_back(name);
        if (slash == std::string_view::npos) return true;
        path.remove_prefix(slash + 1);
    }
}

bool IsStorableName(std::string_view name) {
    // The length 3 is needed: the literal starts with NUL, and without a length the set would be
    // empty.
    return name.find_first_of(std::string_view("\0\r\n", 3)) == std::string_view::npos;
}

CHiveKey* CHiveKey::FindSubKey(std::string_view name) {
    for (auto& key : m_subKeys)
        if (SameRegistryName(key->m_strName, name)) return key.get();
    return nullptr;
}

const CHiveKey* CHiveKey::FindSubKey(std::string_view name) const {
    return const_cast<CHiveKey*>(this)->FindSubKey(name);
}

CHiveKey* CHiveKey::Find(const std::vector<std::string>& path) { return FindPath(this, path); }

const CHiveKey* CHiveKey::Find(const std::vector<std::string>& path) const {
    return FindPath(this, path);
}

CHiveKey& CHiveKey::AddSubKey(std::string_view name, bool& created) {
    created = false;
    if (CHiveKey* existing = FindSubKey(name)) return *existing;
    created = true;
    // The new key goes before the first one that sorts after it: B goes between A and C. Keys are
    // held by pointer, so an insertion leaves references to other keys valid.
    const auto at = std::find_if(m_subKeys.begin(), m_subKeys.end(), [&](const auto& key) {
        return NameBefore(name, key->m_strName);
    });
    return **m_subKeys.insert(at, std::make_unique<CHiveKey>(std::string(name)));
}

bool CHiveKey::RemoveSubKey(std::string_view name) {
    const auto at = std::find_if(m_subKeys.begin(), m_subKeys.end(), [&](const auto& key) {
        return SameRegistryName(key->m_strName, name);
    });
    if (at == m_subKeys.end()) return false;
    // This destroys the whole subtree; pointers into it from Find or FindSubKey dangle afterwards.
    m_subKeys.erase(at);
    return true;
}

// The result points into m_values, so a later SetValue that appends may invalidate it.
const CRegistryValue* CHiveKey::FindValue(std::string_view name) const {
    for (const auto& [valueName, value] : m_values)
        if (SameRegistryName(valueName, name)) return &value;
    return nullptr;
}

void CHiveKey::SetValue(std::string_view name, CRegistryValue value) {
    for (auto& [valueName, existing] : m_values) {
        if (SameRegistryName(valueName, name)) {
            existing = std::move(value);
            return;
        }
    }
    m_values.emplace_back(std::string(name), std::move(value));
}

}  // namespace qf
