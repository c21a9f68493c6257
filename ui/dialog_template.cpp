/*
 * Builds Qt child widgets from a table of controls and moves them as their window grows.
 * BuildDialog sets the font, has BuildControls create the widgets at pixel positions worked out by
 * CDialogUnits, and, if a control grows, records the places and installs a filter that calls
 * ApplyGrowth on each resize. What later calls need is kept in dynamic properties on the widgets
 * themselves: id, growth, place and the parent's size. Growths have to be set before
 * RecordTemplatePlaces, and places recorded before ApplyGrowth can move anything.
 */
#include "ui/dialog_template.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QFrame>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTreeWidget>

namespace qf {
namespace {

constexpr const char* kIdProperty = "qfControlId";
constexpr const char* kGrowthProperty = "qfGrowth";       // CGrowth packed in an int
constexpr const char* kPlaceProperty = "qfTemplatePlace";  // a control's rectangle
constexpr const char* kSizeProperty = "qfTemplateSize";    // the parent's size

// One byte per field, moveX lowest: {0, 2, 0, 1} packs to 0x01000200. The masks keep a negative
// field's sign bits out of its neighbours.
int Packed(CGrowth g) {
    return (g.moveX & 0xFF) | (g.growX & 0xFF) << 8 | (g.moveY & 0xFF) << 16 | (g.growY & 0xFF) << 24;
}
// The cast to signed char brings a negative field back: a byte of 0xFF becomes -1.
CGrowth Unpacked(int packed) {
    return {static_cast<signed char>(packed & 0xFF), static_cast<signed char>(packed >> 8 & 0xFF),
            static_cast<signed char>(packed >> 16 & 0xFF), static_cast<signed char>(packed >> 24 & 0xFF)};
}

// Lays the controls of the object it watches out again whenever that is resized.
class CGrowthFilter : public QObject {
public:
    using QObject::QObject;
    // The widget already has its new size when the event arrives, and ApplyGrowth reads it from
    // there. The base call returns false, so the widget still gets the event itself.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Resize) ApplyGrowth(static_cast<QWidget*>(watched));
        return QObject::eventFilter(watched, event);
    }
};

// The parent owns the widget returned. Labels, check boxes, push buttons and group boxes use the
// text, with null taken as empty; the other kinds ignore it.
QWidget* MakeControl(const CControlTemplate& control, QWidget* parent) {
    const QString text = QString::fromUtf8(control.text ? control.text : "");
    switch (control.kind) {
        case ControlKind::Label:
            return new QLabel(text, parent);
        case ControlKind::EditCombo: {
            auto* combo = new QComboBox(parent);
            combo->setEditable(true);
            combo->setInsertPolicy(QComboBox::NoInsert);  // the history is kept by hand
            combo->setCompleter(nullptr);                 // typing is never completed
            return combo;
        }
        case ControlKind::ListCombo:
            return new QComboBox(parent);
        case ControlKind::CheckBox:
            return new QCheckBox(text, parent);
        case ControlKind::PushButton: {
            auto* button = new QPushButton(text, parent);
            // Enter is routed by the dialog; a focused button is pressed there.
            button->setAutoDefault(false);
            return button;
        }
        case ControlKind::TreeView: {
            auto* tree = new QTreeWidget(parent);
            tree->setHeaderHidden(true);
            return tree;
        }
        case ControlKind::IconList: {
            auto* list = new QListView(parent);
            list->setViewMode(QListView::ListMode);
            list->setFlow(QListView::TopToBottom);
            list->setWrapping(true);
            list->setResizeMode(QListView::Adjust);
            list->setSelectionMode(QAbstractItemView::ExtendedSelection);
            list->setUniformItemSizes(true);
            // Long lists are laid out a part at a time, between events.
            list->setLayoutMode(QListView::Batched);
            return list;
        }
        case ControlKind::ReportList: {
            auto* list = new QTreeWidget(parent);
            list->setHeaderHidden(true);
            list->setRootIsDecorated(false);
            list->setItemsExpandable(false);
            list->setSelectionMode(QAbstractItemView::ExtendedSelection);
            list->setSelectionBehavior(QAbstractItemView::SelectRows);
            return list;
        }
        case ControlKind::ReportView: {
            // A table lays out no row until it is shown, however many there are.
            auto* view = new QTableView(parent);
            view->setShowGrid(false);
            view->setWordWrap(false);
            view->verticalHeader()->hide();
            view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
            // Rows follow the parent's font, so that has to be set before the controls are made; a
            // font 15 pixels high gives rows of 19.
            view->verticalHeader()->setDefaultSectionSize(QFontMetrics(parent->font()).height() + 4);
            view->horizontalHeader()->setHighlightSections(false);
            view->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
            view->setSelectionBehavior(QAbstractItemView::SelectRows);
            return view;
        }
        case ControlKind::MultiLineEdit: {
            auto* edit = new QPlainTextEdit(parent);
            edit->setTabChangesFocus(true);
            edit->setLineWrapMode(QPlainTextEdit::NoWrap);
            return edit;
        }
        case ControlKind::HorizontalLine:
        case ControlKind::VerticalLine: {
            auto* line = new QFrame(parent);
            line->setFrameShape(control.kind == ControlKind::HorizontalLine ? QFrame::HLine
                                                                            : QFrame::VLine);
            line->setFrameShadow(QFrame::Sunken);
            return line;
        }
        case ControlKind::Picture:
            return new QLabel(parent);
        case ControlKind::GroupBox:
            return new QGroupBox(text, parent);
    }
    return new QWidget(parent);
}

// Labels are left out whatever their focus policy, so a label is never another label's buddy.
// Hidden and disabled controls still count.
bool TakesFocus(const QWidget* widget) {
    return widget->focusPolicy() != Qt::NoFocus && !qobject_cast<const QLabel*>(widget);
}

}  // namespace

QFont DialogFont() {
    QFont font(QStringLiteral("Segoe UI"), 9);
    // QFontInfo tells which font was really matched, so another family name means the one asked
    // for is absent.
    if (QFontInfo(font).family() != font.family()) {
        font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
        font.setPointSize(9);
    }
    return font;
}

CDialogUnits::CDialogUnits(const QFont& font) {
    const QFontMetrics metrics(font);
    const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    // 52 letters over 26 is twice the average width; adding 1 before halving rounds to nearest. A
    // run of 390 pixels gives 15, then 16 / 2 = 8.
    m_nBaseX = (metrics.horizontalAdvance(letters) / 26 + 1) / 2;
    m_nBaseY = metrics.height();
    // A base of 0 would shrink every position and size to 0 pixels, so fixed values stand in.
    if (m_nBaseX <= 0) m_nBaseX = 7;
    if (m_nBaseY <= 0) m_nBaseY = 15;
}

// Adding half the divisor rounds to nearest: with a base of 7, 50 units are 352 / 4 = 88 pixels.
int CDialogUnits::X(int units) const { return (units * m_nBaseX + 2) / 4; }
int CDialogUnits::Y(int units) const { return (units * m_nBaseY + 4) / 8; }

QRect CDialogUnits::ToPixels(int x, int y, int cx, int cy) const {
    return QRect(X(x), Y(y), X(cx), Y(cy));
}

void BuildControls(QWidget* parent, const CDialogTemplate& dialog, const CDialogUnits& units) {
    // Kept in table order for the second pass: a label's buddy comes later in the table, so
    // linking waits until the widgets exist.
    std::vector<QWidget*> created;
    for (const CControlTemplate& control : dialog.controls) {
        QWidget* widget = MakeControl(control, parent);
        SetControlId(widget, control.nId);
        QRect rect = units.ToPixels(control.x, control.y, control.cx, control.cy);
        // A combo box's height in a template includes its dropped list.
        if (auto* combo = qobject_cast<QComboBox*>(widget)) {
            const int dropped = rect.height();
            rect.setHeight(combo->sizeHint().height());
            // The template height turns into a number of rows: 150 pixels with a box 24 high gives
            // 150 / 24 - 1 = 5 visible items, and never fewer than 3. The inner max prevents a
            // division by zero.
            combo->setMaxVisibleItems(std::max(3, dropped / std::max(1, rect.height()) - 1));
        }
        // A font wider than the template's would clip a label or a check box's text.
        if (qobject_cast<QLabel*>(widget) || qobject_cast<QCheckBox*>(widget))
            rect.setWidth(std::max(rect.width(), widget->sizeHint().width()));
        widget->setGeometry(rect);
        // Zero growth leaves the property unset, so no place is recorded for the control and
        // ApplyGrowth passes it over.
        if (control.growth != CGrowth{}) SetGrowth(widget, control.growth);
        // An explicit hide keeps the control hidden when its parent is shown.
        if (control.flags & kHidden) widget->hide();
        if (control.flags & kDisabled) widget->setEnabled(false);
        created.push_back(widget);
    }
    // Tab order follows the table; a label's mnemonic goes to the next focusable control.
    QWidget* previous = nullptr;
    for (std::size_t i = 0; i < created.size(); ++i) {
        QWidget* widget = created[i];
        if (auto* label = qobject_cast<QLabel*>(widget)) {
            // The first match ends the search: two labels in a row share one buddy, and a label
            // with nothing focusable after it gets none.
            for (std::size_t j = i + 1; j < created.size(); ++j) {
                if (TakesFocus(created[j])) {
                    label->setBuddy(created[j]);
                    break;
                }
            }
        }
        if (!TakesFocus(widget)) continue;
        if (previous) QWidget::setTabOrder(previous, widget);
        previous = widget;
    }
}

void BuildDialog(QWidget* dialog, const CDialogTemplate& layout, const QFont& font) {
    // Comes first because the children inherit this font, and BuildControls takes size hints and
    // row heights from it.
    dialog->setFont(font);
    dialog->setWindowTitle(QString::fromUtf8(layout.caption));
    const CDialogUnits units(font);
    BuildControls(dialog, layout, units);
    const QSize size(units.X(layout.cx), units.Y(layout.cy));
    bool grows = false;
    for (const CControlTemplate& control : layout.controls) grows = grows || control.growth != CGrowth{};
    if (!grows) {
        dialog->setFixedSize(size);
        return;
    }
    dialog->setMinimumSize(size);
    dialog->resize(size);
    // Changing window flags hides a window that is already visible, so a dialog is built before it
    // is shown.
    dialog->setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    // Has to follow the resize: the size the dialog has now becomes the base that growth is
    // measured from.
    RecordTemplatePlaces(dialog);
    // The dialog is the filter's parent and so deletes it.
    dialog->installEventFilter(new CGrowthFilter(dialog));
}

// RecordTemplatePlaces stores a place just for children with this property, so set it first. A
// zero growth set here still counts, and holds the child at its recorded place.
void SetGrowth(QWidget* widget, CGrowth growth) { widget->setProperty(kGrowthProperty, Packed(growth)); }

void RecordTemplatePlaces(QWidget* parent) {
    parent->setProperty(kSizeProperty, parent->size());
    for (QWidget* child : parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (child->property(kGrowthProperty).isValid()) child->setProperty(kPlaceProperty, child->geometry());
}

// Works from the recorded places, not the current ones, so repeated calls do not add up and
// shrinking back restores the template's layout.
QSize ApplyGrowth(QWidget* parent) {
    const QVariant recorded = parent->property(kSizeProperty);
    // This default QSize is -1 by -1, unlike the 0 by 0 of a recorded parent that has not grown.
    if (!recorded.isValid()) return {};
    const QSize base = recorded.toSize();
    const QSize grown(std::max(0, parent->width() - base.width()), std::max(0, parent->height() - base.height()));
    for (QWidget* child : parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        const QVariant place = child->property(kPlaceProperty);
        if (!place.isValid()) continue;
        const CGrowth g = Unpacked(child->property(kGrowthProperty).toInt());
        const int dx = grown.width(), dy = grown.height();
        const QRect from = place.toRect();
        // Multiplying before halving keeps full growth exact: of 101 new pixels, a field of 2
        // gives 101 and a field of 1 gives 50.
        child->setGeometry(from.x() + g.moveX * dx / 2, from.y() + g.moveY * dy / 2,
                           from.width() + g.growX * dx / 2, from.height() + g.growY * dy / 2);
    }
    return grown;
}

int ControlId(const QWidget* widget) {
    return widget ? widget->property(kIdProperty).toInt() : 0;
}

void SetControlId(QWidget* widget, int id) {
    if (id) widget->setProperty(kIdProperty, id);
}

// Searches every depth below 'root' but not 'root' itself; where ids repeat, the first found wins.
// Pass a nonzero id, since 0 matches a descendant that carries none.
QWidget* FindControl(const QWidget* root, int id) {
    if (!root) return nullptr;
    for (QWidget* child : root->findChildren<QWidget*>())
        if (ControlId(child) == id) return child;
    return nullptr;
}

}  // namespace qf
