#pragma once
// The keys and values of one root key, as held in memory between reading and writing
// its hive file.
//
// Key and value names compare without regard to the case of ASCII letters and keep the
// spelling they were first given. Subkeys are kept in name order, as the registry lists
// them; values in the order they were first set. Finding a value or a subkey does not
// grow with the number of its siblings beyond a hash or a tree lookup, and freeing a
// key frees everything below it without recursion, however deep the tree.

#include <cstddef>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace qf {

struct CRegistryValue {
    std::uint32_t m_nType = 0;
    std::string m_strData;  // the value's bytes exactly as stored
};

// How many keys deep a hive may go below its root. Deeper keys are neither read nor
// created.
inline constexpr std::size_t kMostKeyDepth = 512;

class CHiveKey {
public:
    using CNamedValue = std::pair<std::string, CRegistryValue>;
    // Subkeys by their upper-cased name, which is also the order the registry lists them.
    using CSubKeys = std::map<std::string, std::unique_ptr<CHiveKey>>;

    explicit CHiveKey(std::string name) : m_strName(std::move(name)) {}
    ~CHiveKey();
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
    // Removes a value; false when there is none of that name.
    bool RemoveValue(std::string_view name);
    // Makes room for this many more values, so that many values in one key are not
    // hashed again and again while they are added.
    void ReserveValues(std::size_t more);

    const CSubKeys& SubKeys() const { return m_subKeys; }
    const std::list<CNamedValue>& Values() const { return m_values; }

private:
    std::string m_strName;
    CSubKeys m_subKeys;
    std::list<CNamedValue> m_values;
    std::unordered_map<std::string, std::list<CNamedValue>::iterator> m_valueIndex;
};

// Whether two key or value names are the same name.
bool SameRegistryName(std::string_view a, std::string_view b);
// The name with its ASCII letters upper-cased: equal for names that are the same name.
std::string FoldedRegistryName(std::string_view name);

// Splits a key path at "\" into 'names'. The empty path names the key itself (no
// names). False when a name in it is empty (a leading, doubled or trailing "\").
bool SplitKeyPath(std::string_view path, std::vector<std::string>& names);

// Whether a key or value name can be stored in a hive file: it holds no NUL, CR or LF.
bool IsStorableName(std::string_view name);

}  // namespace qf
