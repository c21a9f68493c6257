#pragma once
// The keys and values of one root key, as held in memory between reading and writing
// its hive file.
//
// Key and value names compare without regard to the case of ASCII letters and keep the
// spelling they were first given. Subkeys are kept in name order, as the registry lists
// them; values in the order they were first set.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qf {

struct CRegistryValue {
    std::uint32_t m_nType = 0;
    std::string m_strData;  // the value's bytes exactly as stored
};

class CHiveKey {
public:
    explicit CHiveKey(std::string name) : m_strName(std::move(name)) {}
    CHiveKey(const CHiveKey&) = delete;
    CHiveKey& operator=(const CHiveKey&) = delete;

    const std::string& Name() const { return m_strName; }

    CHiveKey* FindSubKey(std::string_view name);
    const CHiveKey* FindSubKey(std::string_view name) const;
    // The key at 'path' below this one (this key for an empty path), or null.
    CHiveKey* Find(const std::vector<std::string>& path);
    const CHiveKey* Find(const std::vector<std::string>& path) const;
    // The subkey of that name, made when missing; 'created' says whether it was.
    CHiveKey& AddSubKey(std::string_view name, bool& created);
    // Removes a direct subkey with everything below it; false when there is none.
    bool RemoveSubKey(std::string_view name);
    bool HasSubKeys() const { return !m_subKeys.empty(); }

    const CRegistryValue* FindValue(std::string_view name) const;
    // Sets a value; an existing value of that name keeps its place and spelling.
    void SetValue(std::string_view name, CRegistryValue value);

    const std::vector<std::unique_ptr<CHiveKey>>& SubKeys() const { return m_subKeys; }
    const std::vector<std::pair<std::string, CRegistryValue>>& Values() const { return m_values; }

private:
    std::string m_strName;
    std::vector<std::unique_ptr<CHiveKey>> m_subKeys;
    std::vector<std::pair<std::string, CRegistryValue>> m_values;
};

// Whether two key or value names are the same name.
bool SameRegistryName(std::string_view a, std::string_view b);

// Splits a key path at "\" into 'names'. The empty path names the key itself (no
// names). False when a name in it is empty (a leading, doubled or trailing "\").
bool SplitKeyPath(std::string_view path, std::vector<std::string>& names);

// Whether a key or value name can be stored in a hive file: it holds no NUL, CR or LF.
bool IsStorableName(std::string_view name);

}  // namespace qf
