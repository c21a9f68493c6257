#pragma once
// Dialogs described as tables of controls in dialog units, built into Qt widgets.
//
// A dialog unit is a quarter of the dialog font's average character width across and
// an eighth of its height down, so a dialog keeps its proportions with any font. The
// controls are created in table order, which is also their tab order; each carries
// its id, and a label's mnemonic moves the focus to the next control that takes it.

#include <QFont>
#include <QRect>
#include <QWidget>

#include <span>

namespace qf {

enum class ControlKind {
    Label,
    EditCombo,      // editable drop-down combo box
    ListCombo,      // drop-down list: pick, no typing
    CheckBox,
    PushButton,
    TreeView,
    IconList,       // list of items with small icons, in columns
    ReportList,     // rows with columns, no header
    ReportView,     // rows with columns over a model the dialog gives it
    MultiLineEdit,
    HorizontalLine,
    VerticalLine,
    Picture,
    GroupBox,
};

enum ControlFlag : unsigned {
    kNoFlags = 0,
    kHidden = 1,
    kDisabled = 2,
};

// How a control follows its window when the window grows beyond the template's size:
// each field is in halves of the growth across (X) or down (Y). {0, 2, 0, 1} takes all
// the new width and half the new height; {2, 0, 2, 0} keeps to the bottom right corner.
struct CGrowth {
    signed char moveX = 0, growX = 0, moveY = 0, growY = 0;
    bool operator==(const CGrowth&) const = default;
};

struct CControlTemplate {
    int nId;  // 0 for a control that is never looked up
    ControlKind kind;
    const char* text;
    int x, y, cx, cy;  // dialog units
    unsigned flags = kNoFlags;
    CGrowth growth = {};
};

struct CDialogTemplate {
    int cx, cy;  // client area, dialog units
    const char* caption;
    std::span<const CControlTemplate> controls;
};

// The dialog font: "Segoe UI" 9 pt where it exists, else the desktop's own font at 9 pt.
QFont DialogFont();

class CDialogUnits {
public:
    explicit CDialogUnits(const QFont& font);
    int X(int units) const;
    int Y(int units) const;
    QRect ToPixels(int x, int y, int cx, int cy) const;

private:
    int m_nBaseX;  // average character width in pixels
    int m_nBaseY;  // character height in pixels
};

// Creates the template's controls as children of 'parent', at their positions.
void BuildControls(QWidget* parent, const CDialogTemplate& dialog, const CDialogUnits& units);
// Gives 'dialog' the font, caption, controls and size of its template. A template with
// a control that grows makes a window that can be resized and maximized, no smaller
// than the template; otherwise the size is fixed.
void BuildDialog(QWidget* dialog, const CDialogTemplate& layout, const QFont& font);

// Gives 'widget' a growth of its own (for a control made outside a template).
void SetGrowth(QWidget* widget, CGrowth growth);
// Records the places of the controls of 'parent' and its size as those of the template.
void RecordTemplatePlaces(QWidget* parent);
// Moves and sizes each control of 'parent' by its growth, for what 'parent' has grown
// beyond its recorded size (never less than 0); returns that growth.
QSize ApplyGrowth(QWidget* parent);

// The id a control carries; 0 for none.
int ControlId(const QWidget* widget);
void SetControlId(QWidget* widget, int id);
// The descendant of 'root' that carries 'id', or null.
QWidget* FindControl(const QWidget* root, int id);
template <typename T>
T* Control(const QWidget* root, int id) {
    return qobject_cast<T*>(FindControl(root, id));
}

}  // namespace qf
