#pragma once
// The equations dialog (template 134): the six formulas, the four program
// paths and the two AC3 options, stored into the project state on OK only.
// Each formula is checked as it is typed; OK with a faulty one asks first.

#include "base/user_messages.h"
#include "project/formula_sets.h"
#include "project/project_state.h"
#include "toolkit/dialog.h"
#include "toolkit/message_boxes.h"

namespace wexlo {

class CConfigDlg : public toolkit::Dialog {
    Q_OBJECT

public:
    CConfigDlg(ProjectState& state, UserMessages& messages, toolkit::Questions& questions, QWidget* parent = nullptr);

    bool onCommand(int id) override;

protected:
    bool onInitDialog() override;
    void doDataExchange(toolkit::DataExchange& exchange) override;
    void onOK() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    static std::span<const toolkit::CommandEntry<CConfigDlg>> commandTable();
    void onPickAc3Path1();
    void onPickAc3Path2();
    void onPickEditPath();
    void onPickSoxPath();
    // Puts a chosen program into its edit; the state changes on OK.
    void pickProgram(int editId);
    // Puts the six formulas of `set` into their fields; the state changes on OK.
    void fillFormulas(const FormulaSet& set);
    // Checks field `id`, marks it, and shows the result below the formulas.
    // Returns what is wrong, "" when nothing.
    std::string check(int id);

    ProjectState& state_;
    UserMessages& messages_;
    toolkit::Questions& questions_;
};

}  // namespace wexlo
