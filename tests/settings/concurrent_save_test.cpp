// Two processes saving at once: every state of the hive that a reader can meet holds
// one complete set of settings, and neither process loses the other's keys.

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/registry_types.h"
#include "registry/registry_hive.h"
#include "registry/registry_text.h"
#include "settings/registry_key.h"
#include "settings/settings.h"
#include "tests/settings/hive_fixture.h"

namespace qf {
namespace {

// Rounds per process; QF_CONCURRENT_SAVES asks for more (tests/soak/run.sh: 1000).
const int kSaves = [] {
    const char* rounds = std::getenv("QF_CONCURRENT_SAVES");
    return rounds && std::atoi(rounds) > 0 ? std::atoi(rounds) : 150;
}();

// The settings process 'tag' saves in its round 'round': every value tells both.
CSettings SetOf(char tag, int round) {
    const std::string mark = std::string(1, tag) + std::to_string(round);
    CSettings s;
    s.m_strWorkingDir = "/" + mark;
    s.m_nCurrentDo = round;
    s.m_bUseExplorer = tag;
    s.m_strCurrentFilter = "*." + mark;
    s.m_bIncludeSubdirectories = round + 1;
    s.m_strWorkingDirList = mark + "\x05/" + mark + "\x05";
    s.m_strFilterList = "*." + mark + "\x05";
    s.m_bShowReport = round + 2;
    return s;
}

// Whether 'loaded' is the defaults or one whole set that one of the processes saved.
bool IsCompleteSet(const CSettings& loaded) {
    if (loaded == CSettings{}) return true;
    if (loaded.m_strWorkingDir.size() < 3) return false;
    const char tag = loaded.m_strWorkingDir[1];
    const int round = static_cast<int>(std::strtol(loaded.m_strWorkingDir.c_str() + 2, nullptr, 10));
    return loaded == SetOf(tag, round);
}

// Saves all rounds, and after each the round number under a key of the process's own.
// Before each round the number it wrote last must still be there: a save by the other
// process from a stale copy of the hive would have lost it.
void SaveRounds(char tag) {
    const std::string ownKey = std::string("Software\\Tidewright\\Process") + tag;
    for (int round = 0; round < kSaves; ++round) {
        CRegistryKey key;
        if (round > 0) {
            std::uint32_t last = 0;
            if (key.Open(HKEY_CURRENT_USER, ownKey, KEY_READ) != ERROR_SUCCESS ||
                key.ReadNumber(last, "Round") != ERROR_SUCCESS || last != std::uint32_t(round - 1))
                _exit(3);
            key.Close();
        }
        if (SaveSettings(SetOf(tag, round)) != ERROR_SUCCESS) _exit(1);
        if (key.Create(HKEY_CURRENT_USER, ownKey, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                       nullptr, nullptr) != ERROR_SUCCESS ||
            key.WriteNumber(static_cast<std::uint32_t>(round), "Round") != ERROR_SUCCESS ||
            key.Close() != ERROR_SUCCESS)
            _exit(2);
    }
    _exit(0);
}

using ConcurrentSave = test::CHiveFixture;

TEST_F(ConcurrentSave, HiveAlwaysHoldsOneCompleteSet) {
    pid_t children[2];
    const char tags[2] = {'A', 'B'};
    for (int i = 0; i < 2; ++i) {
        children[i] = fork();
        ASSERT_GE(children[i], 0);
        if (children[i] == 0) SaveRounds(tags[i]);
    }

    // Sample until both have ended; a failure is noted, not asserted, so that the
    // children are always reaped.
    bool ended[2] = {false, false};
    int statuses[2] = {0, 0}, samples = 0;
    std::string firstBad;
    while (!ended[0] || !ended[1]) {
        const CSettings loaded = LoadSettings();
        if (firstBad.empty() && !IsCompleteSet(loaded))
            firstBad = "loaded " + ::testing::PrintToString(loaded);
        // The file itself, read without the store, is always a whole hive.
        if (access(HivePath().c_str(), F_OK) == 0) {
            const std::string text = ReadHive();
            CHiveKey root("HKEY_CURRENT_USER");
            if (firstBad.empty() && ParseHive(text, root) != 0) firstBad = "file " + text;
        }
        ++samples;
        for (int i = 0; i < 2; ++i)
            if (!ended[i] && waitpid(children[i], &statuses[i], WNOHANG) == children[i])
                ended[i] = true;
    }
    EXPECT_EQ(firstBad, "");
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(tags[i]);
        ASSERT_TRUE(WIFEXITED(statuses[i]));
        EXPECT_EQ(WEXITSTATUS(statuses[i]), 0);
    }
    RecordProperty("samples", samples);

    const CSettings last = LoadSettings();
    EXPECT_TRUE(last == SetOf('A', kSaves - 1) || last == SetOf('B', kSaves - 1))
        << ::testing::PrintToString(last);
    for (char tag : tags) {
        CRegistryKey key;
        std::uint32_t round = 0;
        ASSERT_EQ(key.Open(HKEY_CURRENT_USER, std::string("Software\\Tidewright\\Process") + tag,
                           KEY_READ),
                  ERROR_SUCCESS);
        EXPECT_EQ(key.ReadNumber(round, "Round"), ERROR_SUCCESS);
        EXPECT_EQ(round, static_cast<std::uint32_t>(kSaves - 1));
    }
    EXPECT_THAT(FolderEntries(), ::testing::ElementsAre(".lock", "HKEY_CURRENT_USER.reg"));
}

}  // namespace
}  // namespace qf
