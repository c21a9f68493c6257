/*
 * Holds a tree of registry keys in memory, with lookup by names folded to upper case. Subkeys sit
 * in a map under their folded name; values sit in a list that keeps their order, with m_valueIndex
 * pointing into it by folded name. The list and the index must change together, as SetValue and
 * RemoveValue do. SplitKeyPath turns a path into the names that Find walks down.
 */
#include "registry/registry_hive.h"

#include <algorithm>

#include "platform/ascii_case.h"

namespace qf {
namespace {

// One body for const and non-const keys. A missing name makes the key null and ends the walk; an
// empty path returns the starting key.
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

std::string FoldedRegistryName(std::string_view name) {
    std::string folded(name);
    for (char& c : folded) c = AsciiUpper(c);
    return folded;
}

bool SplitKeyPath(std::string_view path, std::vector<std::string>& names) {
    names.clear();
    // Needed ahead of the loop, which would take the empty path for an empty name and refuse it.
    if (path.empty()) return true;
    while (true) {
        const auto slash = path.find('\\');
        const auto name = path.substr(0, slash);
        // For "A\" the second pass sees an empty rest and returns false. 'names' then still holds
        // "A", so callers must not use it after a failure.
        if (name.empty()) return false;
        names.emplace_back(name);
        if (slash == std::string_view::npos) return true;
        path.remove_prefix(slash + 1);
    }
}

bool IsStorableName(std::string_view name) {
    // The length 3 is given because the literal begins with a NUL; without it the set would be
    // empty and every name would pass.
    return name.find_first_of(std::string_view("\0\r\n", 3)) == std::string_view::npos;
}

CHiveKey::~CHiveKey() {
    // Each key's subkeys are taken out before it is freed, so no destructor below this
    // one has anything left to free but its own values.
    std::vector<std::unique_ptr<CHiveKey>> doomed;
    for (auto& [name, key] : m_subKeys) doomed.push_back(std::move(key));
    while (!doomed.empty()) {
        std::unique_ptr<CHiveKey> key = std::move(doomed.back());
        doomed.pop_back();
        for (auto& [name, sub] : key->m_subKeys) doomed.push_back(std::move(sub));
        // The moved-out entries still exist and hold null. Left in the map, they would be queued
        // by this key's own destructor and dereferenced there.
        key->m_subKeys.clear();
    }
}

CHiveKey* CHiveKey::FindSubKey(std::string_view name) {
    const auto at = m_subKeys.find(FoldedRegistryName(name));
    return at == m_subKeys.end() ? nullptr : at->second.get();
}

const CHiveKey* CHiveKey::FindSubKey(std::string_view name) const {
    return const_cast<CHiveKey*>(this)->FindSubKey(name);
}

CHiveKey* CHiveKey::Find(const std::vector<std::string>& path) { return FindPath(this, path); }

const CHiveKey* CHiveKey::Find(const std::vector<std::string>& path) const {
    return FindPath(this, path);
}

CHiveKey& CHiveKey::AddSubKey(std::string_view name, bool& created) {
    // The entry starts as a null pointer and is filled only when new, so an existing key keeps its
    // first spelling.
    auto [at, inserted] = m_subKeys.try_emplace(FoldedRegistryName(name));
    created = inserted;
    if (inserted) at->second = std::make_unique<CHiveKey>(std::string(name));
    return *at->second;
}

bool CHiveKey::RemoveSubKey(std::string_view name) {
    // Erasing the entry destroys the subkey, whose destructor frees the tree below it. Pointers
    // into that tree are invalid afterwards.
    return m_subKeys.erase(FoldedRegistryName(name)) != 0;
}

const CRegistryValue* CHiveKey::FindValue(std::string_view name) const {
    const auto at = m_valueIndex.find(FoldedRegistryName(name));
    return at == m_valueIndex.end() ? nullptr : &at->second->second;
}

void CHiveKey::SetValue(std::string_view name, CRegistryValue value) {
    auto [at, inserted] = m_valueIndex.try_emplace(FoldedRegistryName(name));
    if (!inserted) {
        at->second->second = std::move(value);
        return;
    }
    // List iterators stay valid while other values come and go, which is what lets the index store
    // them.
    at->second = m_values.emplace(m_values.end(), std::string(name), std::move(value));
}

void CHiveKey::ReserveValues(std::size_t more) {
    const std::size_t wanted = m_values.size() + more;
    // Grows at least twofold, so that many small reservations cost no more than one.
    if (wanted > m_valueIndex.bucket_count() * m_valueIndex.max_load_factor())
        m_valueIndex.reserve(std::max(wanted, 2 * m_valueIndex.bucket_count()));
}

bool CHiveKey::RemoveValue(std::string_view name) {
    const auto at = m_valueIndex.find(FoldedRegistryName(name));
    if (at == m_valueIndex.end()) return false;
    // The list node goes first, because its iterator is stored in the index entry that the next
    // line destroys.
    m_values.erase(at->second);
    m_valueIndex.erase(at);
    return true;
}

}  // namespace qf
