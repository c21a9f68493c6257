#pragma once
// The ids of the main dialog's controls and of its commands. Each control carries its
// id (ControlId in dialog_template.h), so that code and tests find it by id.

namespace qf {

// Controls of the main dialog.
inline constexpr int IDC_FILTER = 1000;          // "File &types:" combo box
inline constexpr int IDC_FOLDER = 1001;          // "From &where:" combo box
inline constexpr int IDC_FILE_LIST = 1002;       // "Currently &selected files:"
inline constexpr int IDC_FOLDER_TREE = 1007;
inline constexpr int IDC_USE_EXPLORER = 1008;
inline constexpr int IDC_ADD_FILES = 1011;
inline constexpr int IDC_GO = 1012;
inline constexpr int IDC_KIND = 1013;            // "Cr&iteria:" kind combo
inline constexpr int IDC_THIS = 1014;            // the "this" edit
inline constexpr int IDC_WITH = 1015;            // the "with" edit
inline constexpr int IDC_ADD_CRITERION = 1016;   // "A&dd", "U&pdate" while a criterion is edited
inline constexpr int IDC_THIS_LABEL = 1017;
inline constexpr int IDC_WITH_LABEL = 1018;
inline constexpr int IDC_COMMAND_LIST = 1019;    // "C&ommands to Perform:"
inline constexpr int IDC_UP = 1020;
inline constexpr int IDC_SUBDIRECTORIES = 1021;  // "Include Su&bdirectories"
inline constexpr int IDC_CANCEL_JOB = 1022;
inline constexpr int IDC_DOWN = 1023;
inline constexpr int IDC_SHOW_REPORT = 1025;
inline constexpr int IDC_LINE_COMMANDS = 1033;
inline constexpr int IDC_LINE_CRITERIA = 1034;
inline constexpr int IDC_LINE_FILES = 1035;
inline constexpr int IDC_REGEX = 1036;           // "Regular &expression"
inline constexpr int IDC_MATCH_CASE = 1037;      // "&Match case"
inline constexpr int IDC_WHOLE_WORD = 1038;      // "Whole words onl&y"
inline constexpr int IDC_STATUS_BAR = 1220;
inline constexpr int IDC_PROGRESS = 1222;

// Commands of the menus.
inline constexpr int ID_SELECT_ALL_FILES = 32771;
inline constexpr int ID_REMOVE_ALL_FILES = 32772;
inline constexpr int ID_REMOVE_SELECTED_FILES = 32773;
inline constexpr int ID_REMOVE_SELECTED_CRITERIA = 32774;
inline constexpr int ID_SELECT_ALL_CRITERIA = 32775;
inline constexpr int ID_REMOVE_ALL_CRITERIA = 32776;
inline constexpr int ID_HELP_INDEX = 32777;
inline constexpr int ID_ABOUT = 32778;
inline constexpr int ID_OPEN_FILE = 32779;
inline constexpr int ID_MOVE_UP = 32780;
inline constexpr int ID_MOVE_DOWN = 32781;
inline constexpr int ID_KEEP_LINE_BREAKS = 32782;  // a check item
inline constexpr int ID_OPEN_CRITERIA = 32784;
inline constexpr int ID_SAVE_CRITERIA = 32785;
inline constexpr int ID_UNDO_LAST_RUN = 32786;
inline constexpr int ID_PREVIEW = 32787;
inline constexpr int ID_INCLUDE_VCS = 32788;  // a check item
inline constexpr int ID_EXIT = 32789;
inline constexpr int ID_UNDO_A_RUN = 32790;
inline constexpr int ID_EDIT_CRITERION = 32791;
inline constexpr int ID_RESTORE_CRITERIA = 32792;

// Menus.
inline constexpr int IDR_MAIN_MENU = 139;
inline constexpr int IDR_FILE_LIST_MENU = 132;
inline constexpr int IDR_COMMAND_LIST_MENU = 133;
inline constexpr int IDR_OTHER_MENU = 134;

}  // namespace qf
