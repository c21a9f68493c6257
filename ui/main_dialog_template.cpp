/*
 * Describes the main dialog as a constant table of controls, with positions and sizes for the
 * starting window of 480 by 312 units and rules for sharing out later growth. Callers reach it
 * through one accessor.
 */
#include "ui/main_dialog_template.h"

#include "ui/control_ids.h"

namespace qf {
namespace {

using K = ControlKind;

// The four numbers in the last braces say how a control follows the window, counted in halves of
// its growth: shift right, widen, shift down, heighten. If the window gets 40 units taller, the
// file list {0, 2, 0, 1} grows by 20, the criterion row {0, 0, 1, 0} moves down 20, the command
// list {0, 2, 1, 1} moves 20 and grows 20, and the Go button {2, 0, 2, 0} moves 40. The halves in
// one column must therefore add up to 2, or controls would overlap or drift apart. Row order is
// also the tab order, so a new control belongs where the user should reach it.
const CControlTemplate kControls[] = {
    {0, K::Label, "File &types:", 3, 20, 32, 8},
    {IDC_FILTER, K::EditCombo, "", 40, 18, 85, 175},
    {0, K::Label, "From &where:", 3, 35, 40, 8},
    {IDC_FOLDER, K::EditCombo, "", 3, 45, 122, 148},
    {IDC_USE_EXPLORER, K::CheckBox, "Use E&xplorer", 3, 284, 56, 10, kNoFlags, {0, 0, 2, 0}},
    {IDC_FOLDER_TREE, K::TreeView, "", 3, 74, 122, 205, kDisabled, {0, 0, 0, 2}},
    {IDC_ADD_FILES, K::PushButton, "&Add files", 87, 282, 38, 14, kNoFlags, {0, 0, 2, 0}},
    {0, K::VerticalLine, "", 131, 0, 1, 312, kNoFlags, {0, 0, 0, 2}},
    {0, K::Label, "Currently &selected files:", 137, 2, 107, 8},
    {IDC_FILE_LIST, K::IconList, "", 137, 18, 339, 105, kNoFlags, {0, 2, 0, 1}},
    {0, K::Label, "Cr&iteria:", 137, 126, 39, 8, kNoFlags, {0, 0, 1, 0}},
    {IDC_KIND, K::ListCombo, "", 137, 143, 76, 74, kNoFlags, {0, 0, 1, 0}},
    {IDC_THIS_LABEL, K::Label, "this", 216, 144, 12, 8, kNoFlags, {0, 0, 1, 0}},
    {IDC_THIS, K::MultiLineEdit, "", 231, 143, 96, 41},
    {IDC_WITH_LABEL, K::Label, "with", 330, 144, 14, 8, kNoFlags, {1, 0, 1, 0}},
    {IDC_WITH, K::MultiLineEdit, "", 347, 143, 94, 41},
    {IDC_REGEX, K::CheckBox, "Regular &expression", 137, 157, 90, 9, kNoFlags, {0, 0, 1, 0}},
    {IDC_MATCH_CASE, K::CheckBox, "&Match case", 137, 166, 90, 9, kNoFlags, {0, 0, 1, 0}},
    {IDC_WHOLE_WORD, K::CheckBox, "Whole words onl&y", 137, 175, 90, 9, kNoFlags, {0, 0, 1, 0}},
    {IDC_ADD_CRITERION, K::PushButton, "A&dd", 444, 142, 32, 14, kNoFlags, {2, 0, 1, 0}},
    {0, K::Label, "C&ommands to Perform:", 137, 186, 89, 8, kNoFlags, {0, 0, 1, 0}},
    {IDC_GO, K::PushButton, "&Go", 423, 282, 53, 14, kNoFlags, {2, 0, 2, 0}},
    {0, K::Label, "Select Files:", 3, 2, 39, 8},
    {0, K::HorizontalLine, "", 3, 13, 122, 1},
    {IDC_LINE_CRITERIA, K::HorizontalLine, "", 137, 137, 339, 1, kNoFlags, {0, 2, 1, 0}},
    {IDC_LINE_COMMANDS, K::HorizontalLine, "", 137, 197, 339, 1, kNoFlags, {0, 2, 1, 0}},
    {IDC_SUBDIRECTORIES, K::CheckBox, "Include Su&bdirectories", 3, 61, 86, 10},
    {IDC_LINE_FILES, K::HorizontalLine, "", 137, 13, 339, 1, kNoFlags, {0, 2, 0, 0}},
    {IDC_COMMAND_LIST, K::ReportList, "", 137, 202, 304, 77, kNoFlags, {0, 2, 1, 1}},
    {IDC_CANCEL_JOB, K::PushButton, "Cance&l", 137, 282, 50, 14, kHidden, {0, 0, 2, 0}},
    {IDC_UP, K::PushButton, "&Up", 444, 202, 32, 14, kNoFlags, {2, 0, 1, 0}},
    {IDC_DOWN, K::PushButton, "Dow&n", 444, 265, 32, 14, kNoFlags, {2, 0, 2, 0}},
    {IDC_SHOW_REPORT, K::CheckBox, "Show &report on completion", 225, 284, 100, 10, kNoFlags, {0, 0, 2, 0}},
};

// The right-hand controls end at 476 (137 + 339, or 444 + 32), which leaves a margin of 4 units.
const CDialogTemplate kMainDialog = {480, 312, "Quillforge", kControls};

}  // namespace

const CDialogTemplate& MainDialogTemplate() { return kMainDialog; }

}  // namespace qf
