// The Equations dialog's operator list, operand heading and set buttons read
// the operator, operand and formula set tables.

#include <QLabel>
#include <QPushButton>
#include <memory>

#include <gtest/gtest.h>

#include "formula/operands.h"
#include "formula/operator_table.h"
#include "project/formula_sets.h"
#include "recorders.h"
#include "res/resource.h"
#include "toolkit/text.h"
#include "window/config_dlg.h"
#include "window_helpers.h"

namespace wexlo {
namespace {

// Label ids run on from IDC_OPERATOR_FIRST in table order, so row i belongs to id first + i.
// Reordering the table without the controls, or the reverse, fails here.
TEST(OperatorList, EachLabelIsItsRowsSymbolWithTheRowsExample) {
    ProjectState state;
    testing::ScriptedMessages messages;
    testing::ScriptedQuestions questions;
    auto dialog = std::make_unique<CConfigDlg>(state, messages, questions);
    dialog->initialize();
    const auto rows = operatorRows();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        auto* label = dialog->controlAs<QLabel>(res::IDC_OPERATOR_FIRST + static_cast<int>(i));
        ASSERT_NE(label, nullptr) << rows[i].symbol;
        // Only the leading character is compared, since the label goes on after it: "+ => Mix
        // Files" passes for the symbol '+'.
        EXPECT_TRUE(label->text().startsWith(QLatin1Char(rows[i].symbol))) << toolkit::fromQt(label->text());
        EXPECT_EQ(toolkit::fromQt(label->toolTip()), rows[i].example);
        EXPECT_EQ(toolkit::fromQt(label->accessibleDescription()), rows[i].example);
    }
    // No label beyond the table's rows.
    EXPECT_EQ(dialog->control(res::IDC_OPERATOR_FIRST + static_cast<int>(rows.size())), nullptr);
}

TEST(OperandList, TheHeadingExplainsEveryOperandOneLineEach) {
    ProjectState state;
    testing::ScriptedMessages messages;
    testing::ScriptedQuestions questions;
    auto dialog = std::make_unique<CConfigDlg>(state, messages, questions);
    dialog->initialize();
    auto* heading = dialog->controlAs<QLabel>(res::IDC_OPERANDS);
    ASSERT_NE(heading, nullptr);
    // The tip is one string with a line per operand, so it is split before being matched row by
    // row.
    const QStringList lines = heading->toolTip().split(QLatin1Char('\n'));
    const auto rows = operandRows();
    // The counts must agree before the loop, which indexes the lines by row number.
    ASSERT_EQ(static_cast<std::size_t>(lines.size()), rows.size()) << toolkit::fromQt(heading->toolTip());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(toolkit::fromQt(lines[static_cast<qsizetype>(i)]), rows[i].name + "  " + rows[i].description);
    }
    EXPECT_EQ(heading->accessibleDescription(), heading->toolTip());
    // The loop takes its expected text from the table itself, so this fixed phrase is what notices
    // a change of the table's own wording.
    EXPECT_NE(heading->toolTip().indexOf(QStringLiteral("CE  the centre")), -1);
}

// Set buttons use the same numbering from IDC_FORMULA_SET_FIRST, in the order of formulaSets().
TEST(FormulaSetButtons, OneButtonPerSetLabelledAsTheTableSays) {
    ProjectState state;
    testing::ScriptedMessages messages;
    testing::ScriptedQuestions questions;
    auto dialog = std::make_unique<CConfigDlg>(state, messages, questions);
    dialog->initialize();
    const auto sets = formulaSets();
    for (std::size_t i = 0; i < sets.size(); ++i) {
        auto* button = dialog->controlAs<QPushButton>(res::IDC_FORMULA_SET_FIRST + static_cast<int>(i));
        ASSERT_NE(button, nullptr) << sets[i].name;
        EXPECT_EQ(toolkit::fromQt(button->text()), sets[i].label);
        // The table is not consulted for the tip: any text will do, but a button without one
        // fails.
        EXPECT_FALSE(button->toolTip().isEmpty());
    }
    // The id just past the last set must be free, which catches a button left over after a set is
    // removed.
    EXPECT_EQ(dialog->control(res::IDC_FORMULA_SET_FIRST + static_cast<int>(sets.size())), nullptr);
}

}  // namespace
}  // namespace wexlo
