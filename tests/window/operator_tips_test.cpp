// The Equations dialog's operator list reads the operator table.

#include <QLabel>
#include <memory>

#include <gtest/gtest.h>

#include "formula/operator_table.h"
#include "recorders.h"
#include "res/resource.h"
#include "toolkit/text.h"
#include "window/config_dlg.h"
#include "window_helpers.h"

namespace wexlo {
namespace {

// Walks the rows of the operator table next to the labels of the Equations dialog and checks that
// each label starts with its row's symbol and carries the row's example as tooltip and accessible
// description.
TEST(OperatorList, EachLabelIsItsRowsSymbolWithTheRowsExample) {
    ProjectState state;
    testing::ScriptedMessages messages;
    testing::ScriptedQuestions questions;
    auto dialog = std::make_unique<CConfigDlg>(state, messages, questions);
    dialog->initialize();
    const auto rows = operatorRows();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // Row i belongs to control IDC_OPERATOR_FIRST + i, so the label ids must be consecutive
        // and in table order; the id just past the last row must be free.
        auto* label = dialog->controlAs<QLabel>(res::IDC_OPERATOR_FIRST + static_cast<int>(i));
        ASSERT_NE(label, nullptr) << rows[i].symbol;
        EXPECT_TRUE(label->text().startsWith(QLatin1Char(rows[i].symbol))) << toolkit::fromQt(label->text());
        EXPECT_EQ(toolkit::fromQt(label->toolTip()), rows[i].example);
        EXPECT_EQ(toolkit::fromQt(label->accessibleDescription()), rows[i].example);
    }
    // No label beyond the table's rows.
    EXPECT_EQ(dialog->control(res::IDC_OPERATOR_FIRST + static_cast<int>(rows.size())), nullptr);
}

}  // namespace
}  // namespace wexlo
