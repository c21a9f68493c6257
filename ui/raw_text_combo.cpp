/*
 * Stores the exact bytes beside the decoded text of a combo box, in a data role for items and a
 * dynamic property for the edit field. All state lives in the combo, and reading falls back to
 * encoding the shown text when no stored bytes match.
 */
#include "ui/raw_text_combo.h"

#include "ui/text_conversion.h"

namespace qf {
namespace {
constexpr const char* kEditBytesProperty = "qfEditBytes";
constexpr int kItemBytesRole = Qt::UserRole + 7;

QByteArray Bytes(const std::string& text) { return QByteArray(text.data(), static_cast<qsizetype>(text.size())); }
std::string String(const QByteArray& bytes) { return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size())); }
}  // namespace

void SetRawEditText(QComboBox* combo, const std::string& bytes) {
    combo->setProperty(kEditBytesProperty, Bytes(bytes));
    combo->setEditText(ToQt(bytes));
}

std::string RawEditText(const QComboBox* combo) {
    const QString shown = combo->currentText();
    const QVariant remembered = combo->property(kEditBytesProperty);
    if (remembered.isValid()) {
        const std::string bytes = String(remembered.toByteArray());
        // Typing doesn't clear the property, so the bytes count only while they still decode to
        // what is shown: "ab" on screen rejects a remembered "a".
        if (ToQt(bytes) == shown) return bytes;
    }
    const int current = combo->currentIndex();
    if (current >= 0 && combo->itemText(current) == shown) return RawItemText(combo, current);
    const int found = combo->findText(shown, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (found >= 0) return RawItemText(combo, found);
    return FromQt(shown);
}

void InsertRawItem(QComboBox* combo, int index, const std::string& bytes) {
    combo->insertItem(index, ToQt(bytes));
    // Needs an index from 0 to count(): insertItem moves others into range, and the bytes would
    // then miss their item.
    combo->setItemData(index, Bytes(bytes), kItemBytesRole);
}

std::string RawItemText(const QComboBox* combo, int index) {
    const QVariant bytes = combo->itemData(index, kItemBytesRole);
    return bytes.isValid() ? String(bytes.toByteArray()) : FromQt(combo->itemText(index));
}

}  // namespace qf
