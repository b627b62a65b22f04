#include "window/config_dlg.h"

#include <QLineEdit>

#include "res/resource.h"
#include "res/resources.h"
#include "toolkit/text.h"

namespace wexlo {

using namespace res;

CConfigDlg::CConfigDlg(ProjectState& state, UserMessages& messages, QWidget* parent)
    : Dialog(res::resources(), IDD_CONFIG_DIALOG, parent), state_(state), messages_(messages) {}

std::span<const toolkit::CommandEntry<CConfigDlg>> CConfigDlg::commandTable() {
    static constexpr toolkit::CommandEntry<CConfigDlg> table[] = {
        {IDC_PICK_AC3_PATH1, &CConfigDlg::onPickAc3Path1},
        {IDC_PICK_AC3_PATH2, &CConfigDlg::onPickAc3Path2},
        {IDC_PICK_EDIT_PATH, &CConfigDlg::onPickEditPath},
        {IDC_PICK_SOX_PATH, &CConfigDlg::onPickSoxPath},
    };
    return table;
}

bool CConfigDlg::onCommand(int id) { return toolkit::routeCommand(commandTable(), *this, id) || Dialog::onCommand(id); }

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
}

void CConfigDlg::onPickAc3Path1() { pickProgram(IDC_AC3_PATH1); }
void CConfigDlg::onPickAc3Path2() { pickProgram(IDC_AC3_PATH2); }
void CConfigDlg::onPickEditPath() { pickProgram(IDC_EDIT_PATH); }
void CConfigDlg::onPickSoxPath() { pickProgram(IDC_SOX_PATH); }

void CConfigDlg::pickProgram(int editId) {
    // Programs on Linux have no extension: the picker lists every file and
    // appends nothing to a typed name.
    const std::optional<std::string> chosen = messages_.pickOpenFile({"", ""});
    if (!chosen) return;
    auto* edit = controlAs<QLineEdit>(editId);
    edit->setText(toolkit::toQt(*chosen));
    edit->setCursorPosition(0);
}

}  // namespace wexlo
