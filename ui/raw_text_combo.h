#pragma once
// The texts of an editable combo box as raw bytes. A folder name need not be valid in
// the locale's character set, and decoding it for display is not reversible; so the
// box keeps the bytes beside what it shows: each item carries its own, and the edit
// field remembers the bytes it was last given. Only what the user types is encoded
// from the shown text.

#include <QComboBox>

#include <string>

namespace qf {

// Shows the bytes, decoded, in the edit field and remembers them.
void SetRawEditText(QComboBox* combo, const std::string& bytes);
// The bytes of what the edit field shows: the remembered bytes while it still shows
// them, else those of the item it shows (the current item first), else the shown
// text encoded (the user typed it).
std::string RawEditText(const QComboBox* combo);

void InsertRawItem(QComboBox* combo, int index, const std::string& bytes);
// An item's bytes; an item added without them gives its text encoded.
std::string RawItemText(const QComboBox* combo, int index);

}  // namespace qf
