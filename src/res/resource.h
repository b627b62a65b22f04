#pragma once
// Numeric identifiers of the window resources: dialog templates, menu, icon,
// texts, and the controls and commands they carry. Handlers are routed by these.

#include "toolkit/dialog_template.h"

namespace wexlo::res {

// Dialog templates, menu, icon and string table entries.
inline constexpr int IDD_ABOUTBOX = 100;
inline constexpr int IDS_ABOUTBOX = 101;
inline constexpr int IDD_WEXLO_DIALOG = 102;
inline constexpr int IDR_MAINFRAME = 128;
inline constexpr int IDD_CONFIG_DIALOG = 134;
inline constexpr int IDR_MAIN_MENU = 143;
inline constexpr int IDD_BATCH_DIALOG = 150;

// A control that nothing addresses (labels, group boxes).
inline constexpr int IDC_STATIC = toolkit::kStaticId;

// Standard buttons.
inline constexpr int IDOK = toolkit::kOkId;
inline constexpr int IDCANCEL = toolkit::kCancelId;

// Main window (template 102).
inline constexpr int IDC_FL_EDIT = 1002;
inline constexpr int IDC_FR_EDIT = 1003;
inline constexpr int IDC_PROGRESS = 1004;
inline constexpr int IDC_LOG_LIST = 1006;
inline constexpr int IDC_STEREO_EDIT = 1007;
inline constexpr int IDC_OUTPUT_EDIT = 1011;
inline constexpr int IDC_WEXLO = 1013;
inline constexpr int IDC_CONFIG = 1014;
inline constexpr int IDC_FL_PICK = 1016;
inline constexpr int IDC_FR_PICK = 1017;
inline constexpr int IDC_OUTPUT_PICK = 1022;
inline constexpr int IDC_STEREO_PICK = 1023;
inline constexpr int IDC_EDIT_FL = 1024;
inline constexpr int IDC_EDIT_FR = 1025;
inline constexpr int IDC_EDIT_FC = 1026;
inline constexpr int IDC_EDIT_LFE = 1027;
inline constexpr int IDC_EDIT_SL = 1028;
inline constexpr int IDC_EDIT_SR = 1029;
inline constexpr int IDC_AC3_BESW = 1054;
inline constexpr int IDC_AC3_SURCODE = 1055;
inline constexpr int IDC_CANCEL_WORK = 1070;  // stops an outside program or a run

// Equations dialog (template 134); the numbers are this dialog's own.
inline constexpr int IDC_FORMULA_FC = 1004;
inline constexpr int IDC_FORMULA_SR = 1007;
inline constexpr int IDC_AC3_PATH1 = 1008;
inline constexpr int IDC_AC3_PATH2 = 1009;
inline constexpr int IDC_EDIT_PATH = 1011;
inline constexpr int IDC_SOX_PATH = 1012;
inline constexpr int IDC_FORMULA_FL = 1052;
inline constexpr int IDC_FORMULA_FR = 1053;
inline constexpr int IDC_FORMULA_LFE = 1054;
inline constexpr int IDC_FORMULA_SL = 1055;
inline constexpr int IDC_PICK_AC3_PATH1 = 1059;
inline constexpr int IDC_PICK_AC3_PATH2 = 1060;
inline constexpr int IDC_PICK_EDIT_PATH = 1061;
inline constexpr int IDC_PICK_SOX_PATH = 1062;
inline constexpr int IDC_AC3_BITRATE = 1063;
inline constexpr int IDC_DIALNORM = 1064;
inline constexpr int IDC_FORMULA_STATUS = 1065;
// The operator labels, one per row of the operator table: 1080 to 1086.
inline constexpr int IDC_OPERATOR_FIRST = 1080;
// The operand list's heading, whose tooltip explains every operand.
inline constexpr int IDC_OPERANDS = 1066;
// The formula set buttons, one per set of the formula set table: 1090 and 1091.
inline constexpr int IDC_FORMULA_SET_FIRST = 1090;

// Batch dialog (template 150).
inline constexpr int IDC_BATCH_INPUTS = 1101;
inline constexpr int IDC_BATCH_ADD = 1102;
inline constexpr int IDC_BATCH_REMOVE = 1103;
inline constexpr int IDC_BATCH_FOLDER = 1104;
inline constexpr int IDC_BATCH_PICK_FOLDER = 1105;
inline constexpr int IDC_BATCH_START = 1106;
inline constexpr int IDC_BATCH_CANCEL = 1107;
inline constexpr int IDC_BATCH_PROGRESS = 1108;
inline constexpr int IDC_BATCH_STATUS = 1109;
inline constexpr int IDC_BATCH_RESULTS = 1110;

// Menu commands (menu 143).
inline constexpr int ID_FILE_SAVE_AS = 32771;
inline constexpr int ID_FILE_JOIN = 32772;
inline constexpr int ID_APP_ABOUT = 32773;
inline constexpr int ID_FILE_BATCH = 32774;
inline constexpr int ID_FILE_NEW = 57600;
inline constexpr int ID_FILE_OPEN = 57601;
inline constexpr int ID_FILE_SAVE = 57603;
inline constexpr int ID_APP_EXIT = 57665;
inline constexpr int ID_HELP = 57670;

// System-menu command of the about item.
inline constexpr int IDM_ABOUTBOX = 16;

}  // namespace wexlo::res
