#include <vector>

#include "fuzz/fuzz_input.h"
#include "fuzz/fuzz_targets.h"
#include "registry/registry_text.h"

namespace qf::fuzz {
namespace {

constexpr std::string_view kRoot = "HKEY_CURRENT_USER";

// The first difference between two trees of keys and values, or "" when they hold the
// same names, spellings, orders, types and bytes.
std::string Difference(const CHiveKey& a, const CHiveKey& b, const std::string& path) {
    if (a.Name() != b.Name()) return path + ": key name " + Escaped(a.Name()) + " / " + Escaped(b.Name());
    if (a.Values().size() != b.Values().size()) return path + ": value count";
    for (auto valueA = a.Values().begin(), valueB = b.Values().begin(); valueA != a.Values().end();
         ++valueA, ++valueB) {
        const auto& [nameA, dataA] = *valueA;
        const auto& [nameB, dataB] = *valueB;
        if (nameA != nameB || dataA.m_nType != dataB.m_nType || dataA.m_strData != dataB.m_strData)
            return path + ": value " + Escaped(nameA) + " type " + std::to_string(dataA.m_nType) +
                   " data " + Escaped(dataA.m_strData) + " came back as " + Escaped(nameB) +
                   " type " + std::to_string(dataB.m_nType) + " data " + Escaped(dataB.m_strData);
    }
    if (a.SubKeys().size() != b.SubKeys().size()) return path + ": subkey count";
    for (auto subA = a.SubKeys().begin(), subB = b.SubKeys().begin(); subA != a.SubKeys().end();
         ++subA, ++subB) {
        const std::string found = Difference(*subA->second, *subB->second, path + "\\" + subA->second->Name());
        if (!found.empty()) return found;
    }
    return {};
}

// Formats 'root', parses the text again and aborts unless the same tree comes back.
void CheckRoundTrip(const CHiveKey& root, std::string_view source) {
    const std::string text = FormatHive(root);
    CHiveKey again{std::string(kRoot)};
    if (ParseHive(text, again) != 0)
        PropertyFailed("registry_hive", "formatted hive has unreadable lines: " + Escaped(text) +
                                            " from " + Escaped(source));
    const std::string difference = Difference(root, again, std::string(kRoot));
    if (!difference.empty())
        PropertyFailed("registry_hive", difference + " in " + Escaped(text) + " from " + Escaped(source));
    if (FormatHive(again) != text)
        PropertyFailed("registry_hive", "formatting is not stable for " + Escaped(text));
}

// Builds a tree from the input: each step adds a subkey and steps into it, steps back
// out, or sets a value of any type and bytes under a storable name.
void BuildHive(CFuzzInput& input, CHiveKey& root) {
    std::vector<CHiveKey*> path = {&root};
    for (int step = 0; step < 64; ++step) {
        const std::uint8_t op = input.TakeByte();
        if (op == 0 && step > 0) break;
        switch (op % 3) {
            case 0: {
                const std::string_view name = input.TakeText(12);
                if (name.empty() || !IsStorableName(name) || name.find('\\') != std::string_view::npos)
                    break;
                bool created = false;
                path.push_back(&path.back()->AddSubKey(name, created));
                break;
            }
            case 1:
                if (path.size() > 1) path.pop_back();
                break;
            default: {
                const std::string_view name = input.TakeText(12);
                const std::uint8_t type = input.TakeByte();
                const std::string_view bytes = input.TakeText(40);
                if (!IsStorableName(name)) break;
                const std::uint32_t valueType = type < 200 ? type % 12 : 0x10000u + type;
                path.back()->SetValue(name, CRegistryValue{valueType, std::string(bytes)});
                break;
            }
        }
    }
}

}  // namespace

int FuzzRegistryHive(const std::uint8_t* data, std::size_t size) {
    CFuzzInput input(data, size);
    const std::string_view source(reinterpret_cast<const char*>(data), size);
    CHiveKey root{std::string(kRoot)};
    if (input.TakeByte() % 2 == 0) {
        // Any text: whatever is kept of it, skipped lines or not, must survive writing
        // and reading back.
        ParseHive(input.TakeRest(), root);
        CheckRoundTrip(root, source);
    } else {
        BuildHive(input, root);
        CheckRoundTrip(root, source);
    }
    return 0;
}

}  // namespace qf::fuzz
