/*
 * Carries out registry operations on one of two back ends, chosen when a key is opened: a system
 * key object held in COpenKey, or a hive reached through the shared CRegistryStore. Open and
 * Create prepare the new key completely and only then replace the one held before. Later calls
 * look at m_system to find the back end, so UseSystemRegistry does not move keys that are already
 * open. A hive key holds its path, not a pointer, and each read, write or delete looks that path
 * up again. The typed reads and writes only convert bytes; ReadValue and WriteValue check the
 * state and the rights.
 */
#include "settings/registry_key.h"

#include <atomic>
#include <cstring>

#include "platform/system_registry.h"
#include "registry/registry_hive.h"
#include "registry/registry_store.h"

namespace qf {
namespace {

// Either right alone is enough to make Open start a writing session.
constexpr std::uint32_t kChangeRights = KEY_SET_VALUE | KEY_CREATE_SUB_KEY;
constexpr long kNumberSize = 4;

bool AllStorable(const std::vector<std::string>& names) {
    for (const auto& name : names)
        if (!IsStorableName(name)) return false;
    return true;
}

// Set before keys are opened; read by every Open and Create.
std::atomic<bool> g_bSystemRegistry{SystemRegistryAvailable()};

}  // namespace

// Asking for the system registry where there is none leaves the hive files in use.
void UseSystemRegistry(bool use) { g_bSystemRegistry = use && SystemRegistryAvailable(); }
bool UsingSystemRegistry() { return g_bSystemRegistry; }

CRegistryKey::~CRegistryKey() {
    if (m_hKey) Close();
}

// Every failure returns before m_hKey is touched, so a key that was open before stays open.
long CRegistryKey::Open(RegistryRoot root, std::string_view subkey, std::uint32_t access) {
    if (RegistryRootName(root).empty()) return ERROR_INVALID_HANDLE;
    auto key = std::make_unique<COpenKey>(
        COpenKey{root, {}, access, (access & kChangeRights) != 0, nullptr});
    if (!SplitKeyPath(subkey, key->m_path)) return ERROR_BAD_PATHNAME;
    if (UsingSystemRegistry()) {
        key->m_system = std::make_unique<CSystemRegistryKey>();
        const long status = key->m_system->Open(root, key->m_path, access);
        if (status != ERROR_SUCCESS) return status;
        if (m_hKey) Close();
        m_hKey = std::move(key);
        return ERROR_SUCCESS;
    }

    auto& store = CRegistryStore::Instance();
    long status = store.BeginSession(root, key->m_bWriting);
    if (status != ERROR_SUCCESS) return status;
    status = store.Inspect(root, [&](const CHiveKey& keys) {
        return keys.Find(key->m_path) ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
    });
    if (status != ERROR_SUCCESS) {
        // COpenKey does not end its session when it is destroyed, so this path must, with the same
        // writing flag that began it.
        store.EndSession(root, key->m_bWriting);
        return status;
    }
    // The new session has already begun here. When both keys write to the same hive, closing the
    // old one is therefore not the last writer's close, and the lock stays held.
    if (m_hKey) Close();
    m_hKey = std::move(key);
    return ERROR_SUCCESS;
}

long CRegistryKey::Create(RegistryRoot root, std::string_view subkey, const char* /*keyClass*/,
                          std::uint32_t options, std::uint32_t access, const void* /*security*/,
                          std::uint32_t* disposition) {
    if (RegistryRootName(root).empty()) return ERROR_INVALID_HANDLE;
    if (options != REG_OPTION_NON_VOLATILE) return ERROR_INVALID_PARAMETER;
    // The session is a writing one whatever 'access' says, but WriteValue still tests 'access': a
    // key created with KEY_QUERY_VALUE alone cannot set values.
    auto key = std::make_unique<COpenKey>(COpenKey{root, {}, access, true, nullptr});
    if (!SplitKeyPath(subkey, key->m_path)) return ERROR_BAD_PATHNAME;
    // Checked before the back end is chosen, so the same names and depth are refused on both.
    if (!AllStorable(key->m_path) || key->m_path.size() > kMostKeyDepth)
        return ERROR_INVALID_PARAMETER;
    if (UsingSystemRegistry()) {
        key->m_system = std::make_unique<CSystemRegistryKey>();
        bool created = false;
        const long status = key->m_system->Create(root, key->m_path, access, created);
        if (status != ERROR_SUCCESS) return status;
        if (disposition) *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
        if (m_hKey) Close();
        m_hKey = std::move(key);
        return ERROR_SUCCESS;
    }

    auto& store = CRegistryStore::Instance();
    long status = store.BeginSession(root, true);
    if (status != ERROR_SUCCESS) return status;
    bool created = false;
    status = store.Change(root, [&](CHiveKey& keys, bool& changed) {
        CHiveKey* at = &keys;
        for (const auto& name : key->m_path) {
            bool made = false;
            // Walks down one name at a time, adding what is missing: for a\b\c with only a
            // present, b and c are made and 'created' ends true.
            at = &at->AddSubKey(name, made);
            created = created || made;
        }
        // When the whole path existed already, the store is told that nothing changed.
        changed = created;
        return ERROR_SUCCESS;
    });
    if (status != ERROR_SUCCESS) {
        store.EndSession(root, true);
        return status;
    }
    if (disposition) *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    if (m_hKey) Close();
    m_hKey = std::move(key);
    return ERROR_SUCCESS;
}

long CRegistryKey::Close() {
    if (!m_hKey) return ERROR_INVALID_HANDLE;
    // The local keeps the key alive until its session or system key is closed, while m_hKey is
    // already null.
    const auto key = std::move(m_hKey);
    if (key->m_system) return key->m_system->Close();
    return CRegistryStore::Instance().EndSession(key->m_root, key->m_bWriting);
}

long CRegistryKey::DeleteSubKey(std::string_view name) {
    if (!m_hKey) return ERROR_INVALID_HANDLE;
    // Asks for a writing session, not for one particular right, so on a hive KEY_SET_VALUE alone
    // is enough to delete.
    if (!m_hKey->m_bWriting) return ERROR_ACCESS_DENIED;
    std::vector<std::string> path;
    if (!SplitKeyPath(name, path)) return ERROR_BAD_PATHNAME;
    if (path.empty()) return ERROR_INVALID_PARAMETER;
    if (m_hKey->m_system) return m_hKey->m_system->DeleteSubKey(path);

    return CRegistryStore::Instance().Change(m_hKey->m_root, [&](CHiveKey& keys, bool& changed) {
        CHiveKey* parent = keys.Find(m_hKey->m_path);
        if (!parent) return ERROR_KEY_DELETED;
        // Copied because pop_back destroys the element. For "a\name" the leaf is "name" and the
        // path left is "a"; for a plain "name" the path left is empty and the parent is this key
        // itself.
        const std::string leaf = path.back();
        path.pop_back();
        parent = parent->Find(path);
        const CHiveKey* doomed = parent ? parent->FindSubKey(leaf) : nullptr;
        if (!doomed) return ERROR_FILE_NOT_FOUND;
        // A tree has to be deleted from its deepest keys upwards.
        if (doomed->HasSubKeys()) return ERROR_ACCESS_DENIED;
        changed = parent->RemoveSubKey(leaf);
        return ERROR_SUCCESS;
    });
}

long CRegistryKey::WriteValue(std::string_view name, std::uint32_t type, std::string bytes) {
    if (!m_hKey) return ERROR_INVALID_HANDLE;
    if (!(m_hKey->m_nAccess & KEY_SET_VALUE)) return ERROR_ACCESS_DENIED;
    if (!IsStorableName(name)) return ERROR_INVALID_PARAMETER;
    if (m_hKey->m_system) return m_hKey->m_system->SetValue(name, type, bytes);
    return CRegistryStore::Instance().Change(m_hKey->m_root, [&](CHiveKey& keys, bool& changed) {
        CHiveKey* key = keys.Find(m_hKey->m_path);
        // The key may have been deleted through another key object since it was opened.
        if (!key) return ERROR_KEY_DELETED;
        key->SetValue(name, CRegistryValue{type, std::move(bytes)});
        changed = true;
        return ERROR_SUCCESS;
    });
}

long CRegistryKey::WriteNumber(std::uint32_t value, std::string_view name) {
    std::string bytes;
    // Shifting fixes the byte order on every machine: 0x01020304 is stored as 04 03 02 01.
    for (int shift = 0; shift < 32; shift += 8) bytes += static_cast<char>((value >> shift) & 0xFF);
    return WriteValue(name, REG_DWORD, std::move(bytes));
}

long CRegistryKey::WriteText(std::string_view text, std::string_view name) {
    std::string bytes(text);
    // The zero counts towards the stored size: "abc" takes 4 bytes.
    bytes += '\0';
    return WriteValue(name, REG_SZ, std::move(bytes));
}

long CRegistryKey::ReadValue(std::string_view name, long capacity, std::string& bytes) {
    if (!m_hKey) return ERROR_INVALID_HANDLE;
    if (!(m_hKey->m_nAccess & KEY_QUERY_VALUE)) return ERROR_ACCESS_DENIED;
    if (capacity == -1) capacity = kNumberSize;
    if (capacity < 0) return ERROR_INVALID_PARAMETER;
    if (m_hKey->m_system) {
        std::uint32_t type = 0;
        std::string found;
        const long status = m_hKey->m_system->GetValue(name, type, found);
        if (status != ERROR_SUCCESS) return status;
        // A value of exactly 'capacity' bytes fits. The cast is sound because negative capacities
        // were refused above.
        if (found.size() > static_cast<unsigned long>(capacity)) return ERROR_MORE_DATA;
        bytes = std::move(found);
        return ERROR_SUCCESS;
    }
    return CRegistryStore::Instance().Inspect(m_hKey->m_root, [&](const CHiveKey& keys) {
        const CHiveKey* key = keys.Find(m_hKey->m_path);
        if (!key) return ERROR_KEY_DELETED;
        const CRegistryValue* value = key->FindValue(name);
        if (!value) return ERROR_FILE_NOT_FOUND;
        if (value->m_strData.size() > static_cast<unsigned long>(capacity)) return ERROR_MORE_DATA;
        // Assigned only after every check, so 'bytes' is unchanged on failure.
        bytes = value->m_strData;
        return ERROR_SUCCESS;
    });
}

long CRegistryKey::ReadBytes(void* dest, std::string_view name, long capacity) {
    std::string bytes;
    const long status = ReadValue(name, capacity, bytes);
    if (status != ERROR_SUCCESS) return status;
    // An empty value succeeds even with a null 'dest', since nothing is copied.
    if (!bytes.empty() && !dest) return ERROR_INVALID_PARAMETER;
    if (!bytes.empty()) std::memcpy(dest, bytes.data(), bytes.size());
    return ERROR_SUCCESS;
}

long CRegistryKey::ReadNumber(std::uint32_t& number, std::string_view name) {
    unsigned char bytes[kNumberSize];
    // Seeds the buffer with the caller's number, so bytes the value does not supply keep their old
    // content: 0x11223344 read over by the single byte 05 becomes 0x11223305. On failure the
    // number comes back unchanged.
    for (int i = 0; i < kNumberSize; ++i) bytes[i] = static_cast<unsigned char>(number >> (8 * i));
    const long status = ReadBytes(bytes, name, kNumberSize);
    number = 0;
    for (int i = 0; i < kNumberSize; ++i) number |= static_cast<std::uint32_t>(bytes[i]) << (8 * i);
    return status;
}

long CRegistryKey::ReadText(std::string& text, std::string_view name, long capacity) {
    std::string bytes;
    // 'capacity' must leave room for the terminating zero that WriteText stores, or the read ends
    // in ERROR_MORE_DATA.
    const long status = ReadValue(name, capacity, bytes);
    // The value as it would stand in a zero-filled buffer: up to its first zero byte.
    text = status == ERROR_SUCCESS ? bytes.substr(0, bytes.find('\0')) : std::string();
    return status;
}

long CRegistryKey::QueryValue(std::string_view name, std::uint32_t& type, std::size_t& size) {
    if (!m_hKey) return ERROR_INVALID_HANDLE;
    if (!(m_hKey->m_nAccess & KEY_QUERY_VALUE)) return ERROR_ACCESS_DENIED;
    if (m_hKey->m_system) {
        // The whole value is fetched here just to learn its size.
        std::string bytes;
        const long status = m_hKey->m_system->GetValue(name, type, bytes);
        if (status == ERROR_SUCCESS) size = bytes.size();
        return status;
    }
    return CRegistryStore::Instance().Inspect(m_hKey->m_root, [&](const CHiveKey& keys) {
        const CHiveKey* key = keys.Find(m_hKey->m_path);
        if (!key) return ERROR_KEY_DELETED;
        const CRegistryValue* value = key->FindValue(name);
        if (!value) return ERROR_FILE_NOT_FOUND;
        type = value->m_nType;
        // Counts stored bytes, terminating zero included, so the result can serve as the capacity
        // for ReadText.
        size = value->m_strData.size();
        return ERROR_SUCCESS;
    });
}

}  // namespace qf
