#pragma once
// The equations dialog (template 134): the six formulas and the four
// program paths, stored into the project state on OK only.

#include "base/user_messages.h"
#include "project/project_state.h"
#include "toolkit/dialog.h"

namespace wexlo {

class CConfigDlg : public toolkit::Dialog {
    Q_OBJECT

public:
    CConfigDlg(ProjectState& state, UserMessages& messages, QWidget* parent = nullptr);

    bool onCommand(int id) override;

protected:
    void doDataExchange(toolkit::DataExchange& exchange) override;

private:
    static std::span<const toolkit::CommandEntry<CConfigDlg>> commandTable();
    void onPickAc3Path1();
    void onPickAc3Path2();
    void onPickEditPath();
    void onPickSoxPath();
    // Puts a chosen program into the read-only edit; the state changes on OK.
    void pickProgram(int editId);

    ProjectState& state_;
    UserMessages& messages_;
};

}  // namespace wexlo
