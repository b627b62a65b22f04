/*
 * Edits formulas, program paths and AC3 options in the dialog's fields and checks the formulas and
 * options as they change. Typing, filling in a formula set, moving the focus and pressing OK all
 * lead to check, which marks the field and writes to the one status line that all checked fields
 * share. Since the last check decides what that line says, the order of calls matters where
 * several fields are checked in a row. The project state is bound to the fields in doDataExchange,
 * and faulty values can be kept if the user confirms.
 */
#include "window/config_dlg.h"

#include <QEvent>
#include <QLabel>
#include <QLineEdit>

#include "base/paths.h"
#include "formula/formula_check.h"
#include "formula/operands.h"
#include "formula/operator_table.h"
#include "project/formula_sets.h"
#include "res/resource.h"
#include "res/resources.h"
#include "settings/ac3_options_check.h"
#include "settings/settings_location.h"
#include "toolkit/text.h"
#include "window/field_colors.h"

namespace wexlo {

using namespace res;

namespace {

// A field that check handles: its control id, and the name shown before its messages.
struct CheckedField {
    int id;
    const char* label;
};

// The order must match FormulaSet::formulas, as fillFormulas pairs the two by index.
constexpr CheckedField kFormulaFields[] = {
    {IDC_FORMULA_FL, "FL'"},   {IDC_FORMULA_FR, "FR'"}, {IDC_FORMULA_FC, "FC'"},
    {IDC_FORMULA_LFE, "LFE'"}, {IDC_FORMULA_SL, "SL'"}, {IDC_FORMULA_SR, "SR'"},
};

constexpr CheckedField kOptionFields[] = {{IDC_AC3_BITRATE, "AC3 kb/s"}, {IDC_DIALNORM, "Dialnorm"}};

// The label for a control id, or an empty string for a field in neither table.
const char* labelOf(int id) {
    for (const CheckedField& field : kFormulaFields) {
        if (field.id == id) return field.label;
    }
    for (const CheckedField& field : kOptionFields) {
        if (field.id == id) return field.label;
    }
    return "";
}

bool isFormula(int id) {
    for (const CheckedField& field : kFormulaFields) {
        if (field.id == id) return true;
    }
    return false;
}

// Where a program's picker opens: the folder of its path, or of the program
// that a bare name finds on PATH.
std::string programFolder(const std::string& value) {
    // A value with a slash, such as "/usr/bin/sox", is taken as a path and not searched for; "sox"
    // is looked up on PATH, and if it is not found the picker gets no folder.
    if (value.find('/') != std::string::npos) return directoryPart(value);
    const std::optional<std::string> found = findOnPath(value, processSettingsEnvironment().path);
    return found ? directoryPart(*found) : std::string();
}

}  // namespace

// The three references are kept, so state, messages and questions must outlive the dialog.
CConfigDlg::CConfigDlg(ProjectState& state, UserMessages& messages, toolkit::Questions& questions, QWidget* parent)
    : Dialog(res::resources(), IDD_CONFIG_DIALOG, parent), state_(state), messages_(messages), questions_(questions) {}

std::span<const toolkit::CommandEntry<CConfigDlg>> CConfigDlg::commandTable() {
    static constexpr toolkit::CommandEntry<CConfigDlg> table[] = {
        {IDC_PICK_AC3_PATH1, &CConfigDlg::onPickAc3Path1},
        {IDC_PICK_AC3_PATH2, &CConfigDlg::onPickAc3Path2},
        {IDC_PICK_EDIT_PATH, &CConfigDlg::onPickEditPath},
        {IDC_PICK_SOX_PATH, &CConfigDlg::onPickSoxPath},
    };
    return table;
}

bool CConfigDlg::onCommand(int id) {
    const auto sets = formulaSets();
    // The set buttons have consecutive ids in the order of formulaSets: IDC_FORMULA_SET_FIRST + 2
    // picks sets[2]. The upper bound follows the number of sets, so other ids go on to the command
    // table.
    if (id >= IDC_FORMULA_SET_FIRST && id < IDC_FORMULA_SET_FIRST + static_cast<int>(sets.size())) {
        fillFormulas(sets[static_cast<std::size_t>(id - IDC_FORMULA_SET_FIRST)]);
        return true;
    }
    return toolkit::routeCommand(commandTable(), *this, id) || Dialog::onCommand(id);
}

void CConfigDlg::fillFormulas(const FormulaSet& set) {
    // Through the fields, so each is checked as if typed; the state changes on OK.
    for (std::size_t i = 0; i < std::size(kFormulaFields); ++i) {
        auto* edit = controlAs<QLineEdit>(kFormulaFields[i].id);
        edit->setText(toolkit::toQt(set.formulas[i]));
        edit->setCursorPosition(0);
    }
    // The changes above leave the status line at the last field that changed, and setText with the
    // same text signals nothing; this check brings the line back to FL'.
    check(kFormulaFields[0].id);
}

bool CConfigDlg::onInitDialog() {
    Dialog::onInitDialog();
    // The operator list explains each operator with its row's example.
    const auto rows = operatorRows();
    // Row i belongs to the label with id IDC_OPERATOR_FIRST + i; a row without a label is skipped.
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (QWidget* label = control(IDC_OPERATOR_FIRST + static_cast<int>(i))) {
            label->setToolTip(toolkit::toQt(rows[i].example));
            label->setAccessibleDescription(toolkit::toQt(rows[i].example));
        }
    }
    // The operand heading explains every operand, one line each, from the operand table.
    std::string operands;
    for (const OperandInfo& operand : operandRows()) {
        operands += (operands.empty() ? "" : "\n") + operand.name + "  " + operand.description;
    }
    if (QWidget* heading = control(IDC_OPERANDS)) {
        heading->setToolTip(toolkit::toQt(operands));
        heading->setAccessibleDescription(toolkit::toQt(operands));
    }
    for (const auto& fields :
         {std::span<const CheckedField>(kFormulaFields), std::span<const CheckedField>(kOptionFields)}) {
        for (const CheckedField& field : fields) {
            auto* edit = controlAs<QLineEdit>(field.id);
            // The id is captured by value because field is gone when the signal arrives.
            connect(edit, &QLineEdit::textChanged, this, [this, id = field.id] { check(id); });
            // Lets eventFilter see the field gain the focus, which textChanged does not report.
            edit->installEventFilter(this);
        }
    }
    // The signals were connected only just now, so text already in the fields has not been
    // checked.
    for (const CheckedField& field : kOptionFields) check(field.id);
    // Last, so the line below the formulas shows FL' as the dialog opens.
    for (auto it = std::rbegin(kFormulaFields); it != std::rend(kFormulaFields); ++it) check(it->id);
    return true;
}

// Ties each control to its member of the state; a new field needs a line here to take part in the
// exchange.
void CConfigDlg::doDataExchange(toolkit::DataExchange& exchange) {
    exchange.text(IDC_FORMULA_FL, state_.formulaFL);
    exchange.text(IDC_FORMULA_FR, state_.formulaFR);
    exchange.text(IDC_FORMULA_FC, state_.formulaFC);
    exchange.text(IDC_FORMULA_LFE, state_.formulaLFE);
    exchange.text(IDC_FORMULA_SL, state_.formulaSL);
    exchange.text(IDC_FORMULA_SR, state_.formulaSR);
    exchange.text(IDC_AC3_PATH1, state_.ac3Path1);
    exchange.text(IDC_AC3_PATH2, state_.ac3Path2);
    exchange.text(IDC_EDIT_PATH, state_.editPath);
    exchange.text(IDC_SOX_PATH, state_.soxPath);
    exchange.text(IDC_AC3_BITRATE, state_.ac3BitRate);
    exchange.text(IDC_DIALNORM, state_.dialNorm);
}

// Besides returning the problem, this updates the field's mark and the status line, so even a
// caller that ignores the result changes what is shown.
std::string CConfigDlg::check(int id) {
    auto* edit = controlAs<QLineEdit>(id);
    const std::string text = toolkit::fromQt(edit->text());
    std::string problem;
    std::string shown;
    if (isFormula(id)) {
        const FormulaCheck result = checkFormula(text);
        problem = result.problem;
        if (text.empty()) {
            shown = "(empty: the channel is not made)";
        } else if (result.ok()) {
            shown = result.polish + "   (" + std::to_string(result.operatorCount) +
                    (result.operatorCount == 1 ? " operator)" : " operators)");
        }
    } else {
        problem = id == IDC_AC3_BITRATE ? ac3BitRateProblem(text) : dialNormProblem(text);
    }
    // A problem takes the place of any other text, including the note for an empty formula.
    if (!problem.empty()) shown = problem;
    // The field carries the mark; the line below the formulas the words.
    edit->setProperty("problem", toolkit::toQt(problem));
    edit->setToolTip(toolkit::toQt(problem));
    // An empty style sheet gives the field its normal look back. The colours come from the
    // dialog's palette, which the sheet on the edit does not alter, so repeated checks do not tint
    // an already tinted colour.
    if (problem.empty()) {
        edit->setStyleSheet(QString());
    } else {
        const FieldColors colors = problemFieldColors(palette());
        edit->setStyleSheet(QStringLiteral("QLineEdit { background-color: %1; color: %2; }")
                                .arg(colors.background.name(), colors.text.name()));
    }
    auto* status = controlAs<QLabel>(IDC_FORMULA_STATUS);
    const QString label = toolkit::toQt(std::string(labelOf(id)) + "  ");
    // A formula always reports here, an option only when it is faulty. A valid option clears the
    // line only if the line is its own: a mended Dialnorm removes "Dialnorm  ..." but leaves a
    // message that starts with "FL'".
    if (isFormula(id) || !problem.empty()) {
        status->setText(label + toolkit::toQt(shown));
    } else if (status->text().startsWith(label)) {
        status->clear();  // the fault of this field is mended
    }
    return problem;
}

// Focus on a checked field shows its result again. The event is only watched and still goes on to
// the base class.
bool CConfigDlg::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusIn) {
        if (auto* edit = qobject_cast<QLineEdit*>(watched)) check(edit->property("controlId").toInt());
    }
    return Dialog::eventFilter(watched, event);
}

void CConfigDlg::onOK() {
    std::string faults;
    for (const auto& fields :
         {std::span<const CheckedField>(kFormulaFields), std::span<const CheckedField>(kOptionFields)}) {
        for (const CheckedField& field : fields) {
            // Goes through all the fields without stopping at the first fault, so the question
            // lists every problem, one per line.
            if (const std::string problem = check(field.id); !problem.empty()) {
                faults += std::string(field.label) + ": " + problem + "\n";
            }
        }
    }
    // Declining returns before Dialog::onOK, so the dialog stays open with its fields as typed.
    if (!faults.empty() && !questions_.confirm(faults + "\nKeep these values anyway?")) return;
    Dialog::onOK();
}

// The command table holds handlers without arguments, so each button has its own to name the edit
// it fills.
void CConfigDlg::onPickAc3Path1() { pickProgram(IDC_AC3_PATH1); }
void CConfigDlg::onPickAc3Path2() { pickProgram(IDC_AC3_PATH2); }
void CConfigDlg::onPickEditPath() { pickProgram(IDC_EDIT_PATH); }
void CConfigDlg::onPickSoxPath() { pickProgram(IDC_SOX_PATH); }

void CConfigDlg::pickProgram(int editId) {
    auto* edit = controlAs<QLineEdit>(editId);
    // Programs on Linux have no extension: the picker lists every file and
    // appends nothing to a typed name.
    const std::optional<std::string> chosen =
        messages_.pickOpenFile({"", "", programFolder(toolkit::fromQt(edit->text()))});
    // No choice leaves the field as it was.
    if (!chosen) return;
    edit->setText(toolkit::toQt(*chosen));
    edit->setCursorPosition(0);
}

}  // namespace wexlo
