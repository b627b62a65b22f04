// The dialog templates: main window, equations dialog, about box and batch.
// Rows are in creation order, which is also the tab order.

#include "res/resource.h"
#include "res/resources.h"
#include "wexlo_version.h"

namespace wexlo::res {

using toolkit::ControlTemplate;
using toolkit::DialogTemplate;
using enum toolkit::ControlKind;
using enum toolkit::ControlStyle;
using enum toolkit::ControlAnchor;

namespace {

// The main window's paths take typing and pasting as well as the pickers.
constexpr unsigned kPathEdit = Border | AutoHScroll;
// Has the same value as kPathEdit but serves the equations dialog. Every Edit row of
// kConfigControls uses it: the six formulas, the four program paths, the bit rate and the
// dialnorm. A style added here therefore reaches the two short numeric fields as well as the
// formulas.
constexpr unsigned kFormulaEdit = Border | AutoHScroll;

// The window can grow beyond its template size: the path fields, the
// frames and the log grow with it, and what lies below the log moves down.
constexpr unsigned kWide = GrowWidth;
// Moving by the height the log gains keeps the gaps below it: when the window gets 20 units
// taller, the log goes from 45 to 65 high, its frame from 78 to 98, and the button row from y 260
// to 280. Rows combine this with other anchors where moving down is not enough. The progress bar
// adds kWide to stretch as well, and Cancel adds MoveRight, so the gap between the bar's end at
// 207 and the button at 211 stays the same.
constexpr unsigned kBelow = MoveDown;

// Each row is positional: id, kind, text, x, y, width, height, style, a resource id, anchors and
// two further texts. Trailing fields may be left out, but a row that needs a late one has to spell
// out those before it, which is why many carry StyleNone, 0, Fixed. Moving a row changes the tab
// order: the channel buttons go FL, FC, FR as they stand on screen at x 43, 68 and 93, not in the
// set order FL, FR, FC. An ampersand marks the access key, as in &Cancel for Alt+C, so a visible
// one is written twice.
constexpr ControlTemplate kMainControls[] = {
    {IDC_STATIC, GroupBox, "Input", 3, 7, 250, 69, StyleNone, 0, kWide},
    {IDC_STEREO_PICK, PushButton, "Stereo", 6, 17, 34, 12, StyleNone, 0, Fixed,
     "Choose the stereo recording, WAV or FLAC (or drop it on the window)", "Pick the stereo input file"},
    {IDC_STEREO_EDIT, Edit, "", 43, 17, 206, 12, kPathEdit, 0, kWide, "The stereo recording; type, paste or pick it",
     "Stereo input file"},
    {IDC_STATIC, Text, "Mono Inputs (if needed)", 41, 31, 84, 8},
    {IDC_FL_PICK, PushButton, "FL", 51, 42, 20, 12, StyleNone, 0, Fixed,
     "Choose the left input, when there is no stereo file", "Pick the FL input file"},
    {IDC_FL_EDIT, Edit, "", 77, 42, 137, 12, kPathEdit, 0, kWide, "The left input, when there is no stereo file",
     "FL input file"},
    {IDC_FR_PICK, PushButton, "FR", 51, 57, 20, 12, StyleNone, 0, Fixed,
     "Choose the right input, when there is no stereo file", "Pick the FR input file"},
    {IDC_FR_EDIT, Edit, "", 77, 57, 137, 12, kPathEdit, 0, kWide, "The right input, when there is no stereo file",
     "FR input file"},
    {IDC_STATIC, GroupBox, "Output", 6, 79, 250, 98, StyleNone, 0, kWide},
    {IDC_OUTPUT_PICK, PushButton, "5.1 Out", 9, 89, 34, 12, StyleNone, 0, Fixed,
     "Choose the output name: the six channel files are named after it", "Pick the output file"},
    {IDC_OUTPUT_EDIT, Edit, "", 46, 89, 206, 12, kPathEdit, 0, kWide,
     "The output name: the six channel files and the AC3 file are named after it", "Output file"},
    {IDC_STATIC, Text, "Edit wav files (if needed)", 33, 105, 92, 8, Centered},
    {IDC_EDIT_FL, PushButton, "FL", 43, 119, 20, 12, StyleNone, 0, Fixed, "Open the FL channel file in the wave editor",
     "Edit the FL channel file"},
    {IDC_EDIT_FC, PushButton, "FC", 68, 119, 20, 12, StyleNone, 0, Fixed, "Open the FC channel file in the wave editor",
     "Edit the FC channel file"},
    {IDC_EDIT_FR, PushButton, "FR", 93, 119, 20, 12, StyleNone, 0, Fixed, "Open the FR channel file in the wave editor",
     "Edit the FR channel file"},
    {IDC_EDIT_LFE, PushButton, "LFE", 68, 137, 20, 12, StyleNone, 0, Fixed,
     "Open the LFE channel file in the wave editor", "Edit the LFE channel file"},
    {IDC_EDIT_SL, PushButton, "SL", 43, 154, 20, 12, StyleNone, 0, Fixed, "Open the SL channel file in the wave editor",
     "Edit the SL channel file"},
    {IDC_EDIT_SR, PushButton, "SR", 93, 154, 20, 12, StyleNone, 0, Fixed, "Open the SR channel file in the wave editor",
     "Edit the SR channel file"},
    {IDC_STATIC, Text, "Steps", 191, 105, 50, 8},
    {IDC_STATIC, Text, "1. Select Input file(s)", 153, 114, 97, 8},
    {IDC_STATIC, Text, "2. Set output file path", 153, 124, 97, 8},
    {IDC_STATIC, Text, "3. Check Config", 153, 135, 97, 8},
    {IDC_STATIC, Text, "4. Push Wexlo && Wait", 153, 145, 97, 8},
    {IDC_STATIC, Text, "5. Check the 6 mono wav files", 153, 154, 97, 8},
    {IDC_STATIC, Text, "6. Push AC3 Encode", 153, 164, 97, 8},
    {IDC_STATIC, GroupBox, "Wexloing", 6, 178, 250, 78, StyleNone, 0, GrowWidth | GrowHeight},
    // The log stays readable, scrollable and copyable while a command runs.
    {IDC_LOG_LIST, ListBox, "", 15, 190, 236, 45, MultipleSel | VScroll | HScroll | Border | LiveWhileBusy, 0,
     GrowWidth | GrowHeight, "What the run and the outside programs did; Ctrl+C copies the selected lines", "Log"},
    {IDC_STATIC, Text, "Progress", 15, 239, 29, 8, StyleNone, 0, kBelow},
    // Narrower than the template's 206 to make room for Cancel beside it.
    {IDC_PROGRESS, ProgressBar, "", 45, 238, 162, 14, Smooth | Border, 0, kBelow | kWide,
     "How far the run has come, the time it has taken and about how long it still needs", "Progress"},
    // Alt+C stops the work from the keyboard, wherever the focus went when the buttons were disabled.
    {IDC_CANCEL_WORK, PushButton, "&Cancel", 211, 238, 40, 14, WhileBusy, 0, kBelow | MoveRight,
     "Stop the outside program that is running, and the run (Alt+C)"},
    {IDC_CONFIG, PushButton, "Config", 40, 260, 50, 14, StyleNone, 0, kBelow,
     "The six formulas, the outside programs and the AC3 options"},
    {IDC_WEXLO, PushButton, "Wexlo", 95, 260, 50, 14, StyleNone, 0, kBelow, "Make the six channel files"},
    {IDC_AC3_SURCODE, PushButton, "AC3 (switches)", 150, 260, 50, 14, StyleNone, 0, kBelow,
     "Encode the six channel files to AC3 with the AC3 1 program (wexlo-ac3-switches)"},
    {IDC_AC3_BESW, PushButton, "AC3 (mux)", 205, 260, 50, 14, StyleNone, 0, kBelow,
     "Encode the six channel files to AC3 with the AC3 2 program (wexlo-ac3-mux)"},
};

// Several ids here share their number with a main window control: 1004 is IDC_FORMULA_FC here and
// IDC_PROGRESS there, 1011 is IDC_EDIT_PATH here and IDC_OUTPUT_EDIT there. An id thus identifies
// a control only together with its dialog. Operator labels count up from 1080 and formula set
// buttons from 1090, so at most ten operator rows fit before the ids collide. Space runs out
// sooner: label n sits at y 25 + 10n, which would put an eighth at 95, across the Operands heading
// at 98. The empty {} skips the first text so that the second lands in its own field.
constexpr ControlTemplate kConfigControls[] = {
    {IDC_FORMULA_FL, Edit, "", 32, 7, 232, 14, kFormulaEdit, 0, Fixed, {}, "FL' formula"},
    {IDC_FORMULA_FR, Edit, "", 32, 24, 232, 14, kFormulaEdit, 0, Fixed, {}, "FR' formula"},
    {IDC_FORMULA_FC, Edit, "", 32, 43, 232, 14, kFormulaEdit, 0, Fixed, {}, "FC' formula"},
    {IDC_FORMULA_LFE, Edit, "", 32, 63, 232, 14, kFormulaEdit, 0, Fixed, {}, "LFE' formula"},
    {IDC_FORMULA_SL, Edit, "", 32, 80, 232, 14, kFormulaEdit, 0, Fixed, {}, "SL' formula"},
    {IDC_FORMULA_SR, Edit, "", 32, 98, 232, 14, kFormulaEdit, 0, Fixed, {}, "SR' formula"},
    {IDOK, DefPushButton, "OK", 247, 200, 50, 14},
    {IDC_STATIC, Text, "FL' = ", 7, 10, 18, 8},
    {IDC_STATIC, Text, "FR' = ", 7, 29, 20, 8},
    {IDC_STATIC, Text, "FC' = ", 7, 48, 19, 8},
    {IDC_STATIC, Text, "LFE' = ", 7, 66, 23, 8},
    {IDC_STATIC, Text, "SL' = ", 7, 82, 19, 8},
    {IDC_STATIC, Text, "SR' = ", 7, 102, 20, 8},
    {IDCANCEL, PushButton, "Cancel", 305, 200, 50, 14},
    // The program fields take typing: a bare name is looked up on PATH when
    // the program starts.
    {IDC_AC3_PATH1, Edit, "", 32, 132, 217, 14, kFormulaEdit, 0, Fixed, {}, "AC3 1 program"},
    {IDC_AC3_PATH2, Edit, "", 32, 149, 217, 14, kFormulaEdit, 0, Fixed, {}, "AC3 2 program"},
    {IDC_STATIC, Text, "Path", 7, 120, 87, 8},
    {IDC_STATIC, Text, "Operators", 291, 12, 48, 8},
    // One label per row of the operator table, in its order; the window gives
    // each the row's example as its tooltip.
    {IDC_OPERATOR_FIRST + 0, Text, "+ => Mix Files", 285, 25, 48, 8},
    {IDC_OPERATOR_FIRST + 1, Text, "- => Diff Files", 285, 35, 48, 8},
    {IDC_OPERATOR_FIRST + 2, Text, "* => Volume", 285, 45, 48, 8},
    {IDC_OPERATOR_FIRST + 3, Text, "~ => SOX Lowpass", 285, 55, 61, 8},
    {IDC_OPERATOR_FIRST + 4, Text, "^ => Delay", 285, 65, 61, 8},
    {IDC_OPERATOR_FIRST + 5, Text, "@ => Echo", 285, 75, 61, 8},
    {IDC_OPERATOR_FIRST + 6, Text, "&& => Reverb", 285, 85, 61, 8},
    {IDC_EDIT_PATH, Edit, "", 32, 165, 217, 14, kFormulaEdit, 0, Fixed, {}, "Wave editor program"},
    {IDC_STATIC, Text, "EDIT", 7, 168, 18, 8},
    {IDC_SOX_PATH, Edit, "", 32, 181, 217, 14, kFormulaEdit, 0, Fixed, {}, "SoX program"},
    {IDC_STATIC, Text, "SOX", 8, 182, 16, 8},
    {IDC_STATIC, Text, "AC3 2", 7, 153, 20, 8},
    {IDC_STATIC, Text, "AC3 1", 7, 136, 20, 8},
    {IDC_PICK_AC3_PATH1, PushButton, "...", 248, 132, 20, 14, StyleNone, 0, Fixed, "Choose the first AC3 program",
     "Pick the AC3 1 program"},
    {IDC_PICK_AC3_PATH2, PushButton, "...", 248, 149, 20, 14, StyleNone, 0, Fixed, "Choose the second AC3 program",
     "Pick the AC3 2 program"},
    {IDC_PICK_EDIT_PATH, PushButton, "...", 248, 165, 20, 14, StyleNone, 0, Fixed, "Choose the wave editor",
     "Pick the wave editor"},
    {IDC_PICK_SOX_PATH, PushButton, "...", 248, 181, 20, 14, StyleNone, 0, Fixed, "Choose SoX", "Pick SoX"},
    // Below the formulas: the check of the formula being edited.
    {IDC_FORMULA_STATUS, Text, "", 32, 112, 232, 8, StyleNone, 0, Fixed, {}, "Check of the formula"},
    {IDC_STATIC, Text, "AC3 kb/s", 275, 121, 40, 8},
    {IDC_AC3_BITRATE, Edit, "", 318, 118, 36, 14, kFormulaEdit, 0, Fixed,
     "AC3 bit rate in kb/s: 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 448, 512, 576 or "
     "640; empty: the encoder's own",
     "AC3 bit rate"},
    {IDC_STATIC, Text, "Dialnorm dB", 275, 139, 42, 8},
    {IDC_DIALNORM, Edit, "", 318, 136, 36, 14, kFormulaEdit, 0, Fixed,
     "Dialogue normalisation, -31 to -1 dB; empty: the encoder's own", "Dialogue normalisation"},
    // Below the operators: the names a formula may use; the window gives the
    // heading every row of the operand table as its tooltip.
    {IDC_OPERANDS, Text, "Operands", 291, 98, 48, 8},
    // One button per row of the formula set table, in its order: each fills
    // the six formula fields, which stay editable.
    {IDC_STATIC, Text, "Formula set", 7, 203, 40, 8},
    {IDC_FORMULA_SET_FIRST + 0, PushButton, "Classic", 48, 200, 45, 14, StyleNone, 0, Fixed,
     "Fill the six formulas with the classic set, the defaults", "Classic formula set"},
    {IDC_FORMULA_SET_FIRST + 1, PushButton, "Separation", 97, 200, 50, 14, StyleNone, 0, Fixed,
     "Fill the six formulas with the set built on the separation streams CE, DL, DR, AL, AR and LO",
     "Separation formula set"},
};

// The version line is joined from two adjacent literals while compiling, so WEXLO_VERSION has to
// be a macro that expands to a string literal; a constant or a number would not compile there. The
// icon row is the one place in these tables where the field after the style is not 0: it carries
// the icon's resource id, and the text stays empty. The title ends at x 159, short of the OK
// button at 178. The version line reaches 198 but starts at y 22, just under the button, which
// ends at 21.
constexpr ControlTemplate kAboutControls[] = {
    {IDC_STATIC, Icon, "", 13, 14, 21, 20, StyleNone, IDR_MAINFRAME},
    {IDC_STATIC, Text, "Stereo - 5.1 Wexlo", 40, 10, 119, 8},
    {IDC_STATIC, Text, "Wexlo Version " WEXLO_VERSION, 39, 22, 159, 8},
    {IDOK, DefPushButton, "OK", 178, 7, 50, 14},
};

// Many stereo inputs into one folder, each run as the main window would
// run it; the results below once the runs end.
constexpr ControlTemplate kBatchControls[] = {
    {IDC_STATIC, Text, "Stereo inputs (add WAV files or drop them here)", 7, 7, 200, 8},
    {IDC_BATCH_INPUTS, ListBox, "", 7, 17, 220, 60, VScroll | HScroll | Border, 0, GrowWidth},
    {IDC_BATCH_ADD, PushButton, "&Add...", 232, 17, 50, 14, StyleNone, 0, MoveRight, "Add stereo WAV files"},
    {IDC_BATCH_REMOVE, PushButton, "&Remove", 232, 34, 50, 14, StyleNone, 0, MoveRight,
     "Take the selected input off the list"},
    {IDC_STATIC, Text, "Output folder", 7, 84, 50, 8},
    {IDC_BATCH_FOLDER, Edit, "", 57, 82, 150, 12, Border | AutoHScroll, 0, GrowWidth,
     "Each input's six channel files and log go here, named after the input"},
    {IDC_BATCH_PICK_FOLDER, PushButton, "...", 210, 82, 17, 12, StyleNone, 0, MoveRight, "Choose the output folder"},
    {IDC_BATCH_START, DefPushButton, "&Start", 232, 81, 50, 14, StyleNone, 0, MoveRight,
     "Run every input with the current formulas; inputs finished before are skipped"},
    {IDC_BATCH_PROGRESS, ProgressBar, "", 7, 100, 220, 12, Smooth | Border, 0, GrowWidth},
    {IDC_BATCH_CANCEL, PushButton, "Cancel", 232, 99, 50, 14, StyleNone, 0, MoveRight, "Stop the runs going"},
    {IDC_BATCH_STATUS, Text, "", 7, 115, 275, 8, StyleNone, 0, GrowWidth},
    {IDC_BATCH_RESULTS, Edit, "", 7, 126, 275, 70, ReadOnly | Border | Multiline, 0, GrowWidth | GrowHeight},
    {IDCANCEL, PushButton, "Close", 232, 200, 50, 14, StyleNone, 0, MoveRight | MoveDown},
};

// Width and height must enclose the rows of the table named in the same entry. In the equations
// dialog Cancel ends at 305 + 50 = 355 across and 200 + 14 = 214 down, which leaves 7 units inside
// 362 by 221. The main window is the one entry with a menu id; the others pass 0. The closing flag
// is true for the main window and the batch dialog, the two whose controls carry growing or moving
// anchors. In the batch table, IDCANCEL belongs to the button labelled Close, while the one
// labelled Cancel has its own id, IDC_BATCH_CANCEL.
constexpr DialogTemplate kDialogs[] = {
    {IDD_WEXLO_DIALOG, "Stereo - 5.1 Wexlo", 263, 282, "MS Sans Serif", 8, IDR_MAIN_MENU, true, kMainControls, true},
    {IDD_CONFIG_DIALOG, "Wexlo Equations", 362, 221, "MS Sans Serif", 8, 0, false, kConfigControls, false},
    {IDD_ABOUTBOX, "About wexlo", 235, 69, "MS Sans Serif", 8, 0, false, kAboutControls, false},
    {IDD_BATCH_DIALOG, "Wexlo Batch", 289, 219, "MS Sans Serif", 8, 0, false, kBatchControls, true},
};

}  // namespace

// Searches the few entries in order and returns the first match, so the ids in kDialogs have to
// differ: a second entry with the same id would never be found. The pointer refers to the constant
// table itself, stays valid for the whole run and is not the caller's to free. The id 134, for
// example, fails on the first entry, 102, and matches the second, the equations dialog.
const DialogTemplate* findDialog(int id) {
    // Iterating by reference matters here, because the address of a loop copy would dangle once
    // the function returned.
    for (const DialogTemplate& dialog : kDialogs) {
        if (dialog.id == id) return &dialog;
    }
    // Ids of other resources end here too: IDR_MAIN_MENU, 143, names a menu and matches no entry,
    // so a caller has to check for null before using the result.
    return nullptr;
}

}  // namespace wexlo::res
