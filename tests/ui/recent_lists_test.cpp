/*
 * Checks, on the dialog's filter combo box, how a recent-entries list changes when the current
 * filter text is stored in it. A table of starting items, text and expected items drives one loop
 * that fills the box, sets the text, calls UpdateRecentLists and compares. The helpers turn box
 * items and counts into vectors, so whole lists compare at once.
 */
#include <QComboBox>

#include <gmock/gmock.h>

#include "tests/ui/dialog_fixture.h"
#include "ui/control_ids.h"
#include "ui/text_conversion.h"

namespace qf::test {
namespace {

std::vector<std::string> Items(const QComboBox* combo) {
    std::vector<std::string> items;
    for (int i = 0; i < combo->count(); ++i) items.push_back(FromQt(combo->itemText(i)));
    return items;
}

std::vector<std::string> Numbered(int count, const std::string& prefix = "f") {
    std::vector<std::string> items;
    for (int i = 0; i < count; ++i) items.push_back(prefix + std::to_string(i));
    return items;
}

TEST_F(DialogTest, RecentListsKeepTheMostRecentFirst) {
    OpenDialog();
    QComboBox* filter = Ctl<QComboBox>(IDC_FILTER);
    // Both helpers take the list by value and edit a copy, so they nest: without(Numbered(10), 4)
    // drops f4, then with puts it at the front.
    auto with = [](std::vector<std::string> items, std::initializer_list<std::string> front) {
        items.insert(items.begin(), front);
        return items;
    };
    auto without = [](std::vector<std::string> items, std::size_t index) {
        items.erase(items.begin() + static_cast<std::ptrdiff_t>(index));
        return items;
    };
    // Matching ignores case and the newer spelling wins, so "A" replaces "a". A list of ten loses
    // its last item, f9, to a new text, yet one already at twelve grows to thirteen.
    const struct {
        const char* name;
        std::vector<std::string> before;
        std::string text;
        std::vector<std::string> after;
    } cases[] = {
        {"typed existing item", {"*.htm; *.html", "*.*"}, "*.*", {"*.*", "*.htm; *.html"}},
        {"new spelling replaces", {"*.htm; *.html", "*.*"}, "*.HTM; *.HTML", {"*.HTM; *.HTML", "*.*"}},
        {"first item searched last", {"a", "b"}, "A", {"A", "b"}},
        {"ten items and a new text", Numbered(10), "new", with(without(Numbered(10), 9), {"new"})},
        {"ten items and the fifth", Numbered(10), "f4", with(without(Numbered(10), 4), {"f4"})},
        {"more than ten grow", Numbered(12), "new", with(Numbered(12), {"new"})},
        {"empty text", {"a"}, "", {"", "a"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one combo box, so leftovers of the last case must go first.
        filter->clear();
        for (const auto& item : c.before) filter->addItem(ToQt(item));
        dialog->m_strCurrentFilter = c.text;
        dialog->UpdateRecentLists();
        EXPECT_EQ(Items(filter), c.after);
        EXPECT_EQ(filter->currentIndex(), 0);
    }
}

}  // namespace
}  // namespace qf::test
