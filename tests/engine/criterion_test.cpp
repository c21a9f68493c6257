/*
 * Checks how a single criterion is made, described and stored. CriterionFromEdits turns a kind
 * number and two texts into an outcome, DescribeCriterion words a criterion for people, and
 * StorageText and ReadCriterion carry its texts through one string divided at byte 0x05. A text
 * that holds this byte itself does not survive the trip, and the last test pins down what comes
 * back.
 */
#include "engine/criterion.h"

#include <gtest/gtest.h>

namespace qf {
namespace {

using Outcome = CriterionInput::Outcome;

TEST(CriterionFromEdits, ValidationByKind) {
    // Kinds 0 to 4 are known; -1 and 5 give Nothing, without an error. An addition takes its text
    // from withText, so {1, "x", ""} is rejected although thisText is filled.
    const struct {
        int kind;
        std::string thisText, withText;
        Outcome outcome;
        std::string error;
        EditCriterion criterion;
    } cases[] = {
        {0, "abc", "", Outcome::Add, "", {CriterionKind::Replace, "abc", ""}},
        {0, "", "x", Outcome::Reject, "You must have a string to Replace", {}},
        {1, "x", "", Outcome::Reject, "You must have a string to add", {}},
        {1, "ignored", ">", Outcome::Add, "", {CriterionKind::AddToLineStart, ">", ""}},
        {4, "", "END", Outcome::Add, "", {CriterionKind::AddToFileEnd, "END", ""}},
        {-1, "a", "b", Outcome::Nothing, "", {}},
        {5, "a", "b", Outcome::Nothing, "", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        const CriterionInput input = CriterionFromEdits(c.kind, c.thisText, c.withText);
        EXPECT_EQ(input.outcome, c.outcome);
        EXPECT_EQ(input.error, c.error);
        if (c.outcome == Outcome::Add) {
            EXPECT_EQ(input.criterion, c.criterion);
        }
    }
}

TEST(Criterion, DescriptionAndStorageText) {
    // Percent signs come through literally. A replacement stores its separator even when the
    // second text is empty, giving "abc\x05"; an addition stores none.
    const struct {
        EditCriterion criterion;
        std::string description, storage;
    } cases[] = {
        {{CriterionKind::Replace, "abc", ""}, "Replace abc with ", "abc\x05"},
        {{CriterionKind::Replace, "a%sb", "100%"}, "Replace a%sb with 100%", "a%sb\x05" "100%"},
        {{CriterionKind::AddToLineStart, ">", ""}, "Add > to the start of every line", ">"},
        {{CriterionKind::AddToLineEnd, ";", ""}, "Add ; to the end of every line", ";"},
        {{CriterionKind::AddToFileStart, "<!-- x -->", ""},
         "Add <!-- x --> to the start of every file", "<!-- x -->"},
        {{CriterionKind::AddToFileEnd, "END", ""}, "Add END to the end of every file", "END"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.description);
        EXPECT_EQ(DescribeCriterion(c.criterion), c.description);
        EXPECT_EQ(StorageText(c.criterion), c.storage);
        EXPECT_EQ(ReadCriterion(static_cast<unsigned>(c.criterion.kind), c.storage), c.criterion);
    }
}

TEST(ReadCriterion, SeparatorInsideATextCutsIt) {
    // "this" = a, 0x05, b and "with" = c: the stored text reads back as a / b.
    const EditCriterion replace = {CriterionKind::Replace, "a\x05" "b", "c"};
    // The stored bytes are a, 0x05, b, 0x05, c: the second piece becomes the replacement and c is
    // lost.
    EXPECT_EQ(ReadCriterion(0, StorageText(replace)),
              (EditCriterion{CriterionKind::Replace, "a", "b"}));
    EXPECT_EQ(ReadCriterion(2, "x\x05y"), (EditCriterion{CriterionKind::AddToLineEnd, "x", ""}));
    EXPECT_EQ(ReadCriterion(0, ""), (EditCriterion{CriterionKind::Replace, "", ""}));
    // An unknown kind number is kept as it is, not refused or replaced.
    EXPECT_EQ(ReadCriterion(7, "t").kind, static_cast<CriterionKind>(7));
}

}  // namespace
}  // namespace qf
