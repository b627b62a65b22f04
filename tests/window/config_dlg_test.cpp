// The equations dialog: ten values shown on opening, stored on OK only.

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <memory>

#include <gtest/gtest.h>

#include "project/channels.h"
#include "project/formula_sets.h"
#include "recorders.h"
#include "res/resource.h"
#include "toolkit/text.h"
#include "window/config_dlg.h"
#include "window_helpers.h"

namespace wexlo {
namespace {

using namespace res;
using testing::editText;

// Checks the equations dialog by typing, clicking and pressing keys in it, then comparing the
// edits with the project state behind it. Tables tie each edit to its state field through a
// pointer to member, so that one loop can cover them all. The fixture fills the state with marker
// texts and keeps a copy; tests open the dialog on the state and look for changes against that
// copy. File pickers and the question on OK are answered from scripted objects, which also record
// what was asked.
struct Binding {
    int edit;
    std::string ProjectState::*field;
};

// The order counts: the first six rows follow the channel order FL, FR, FC, LFE, SL, SR, because
// the set button test uses one index for this table and for a set's formulas.
const Binding kBindings[] = {
    {IDC_FORMULA_FL, &ProjectState::formulaFL}, {IDC_FORMULA_FR, &ProjectState::formulaFR},
    {IDC_FORMULA_FC, &ProjectState::formulaFC}, {IDC_FORMULA_LFE, &ProjectState::formulaLFE},
    {IDC_FORMULA_SL, &ProjectState::formulaSL}, {IDC_FORMULA_SR, &ProjectState::formulaSR},
    {IDC_AC3_PATH1, &ProjectState::ac3Path1},   {IDC_AC3_PATH2, &ProjectState::ac3Path2},
    {IDC_EDIT_PATH, &ProjectState::editPath},   {IDC_SOX_PATH, &ProjectState::soxPath},
};

// A pick button, the edit it fills and the state field that edit is stored in on OK.
struct Picker {
    int button;
    int edit;
    std::string ProjectState::*field;
};

const Picker kPickers[] = {
    {IDC_PICK_AC3_PATH1, IDC_AC3_PATH1, &ProjectState::ac3Path1},
    {IDC_PICK_AC3_PATH2, IDC_AC3_PATH2, &ProjectState::ac3Path2},
    {IDC_PICK_EDIT_PATH, IDC_EDIT_PATH, &ProjectState::editPath},
    {IDC_PICK_SOX_PATH, IDC_SOX_PATH, &ProjectState::soxPath},
};

class EquationsDialog : public ::testing::Test {
protected:
    // Each field gets its own text, from "value 0" in formulaFL to "value 9" in soxPath, so two
    // swapped fields show up as a mismatch. The copy is taken after the filling, as later
    // comparisons need the filled values.
    void SetUp() override {
        int n = 0;
        for (const Binding& b : kBindings) state.*b.field = "value " + std::to_string(n++);
        before = state;
        // These values are no formulas: the question on OK is answered Yes.
        questions.confirmAnswer = true;
    }

    // Destroys the dialog of an earlier call, so a test may open several in turn but must drop its
    // old references.
    CConfigDlg& open() {
        dialog = std::make_unique<CConfigDlg>(state, messages, questions);
        dialog->initialize();
        dialog->show();
        // Qt gives the keyboard focus to widgets of the active window, and the tests on focus and
        // keys depend on it.
        QApplication::setActiveWindow(dialog.get());
        return *dialog;
    }

    // Compares the ten fields of the table; the AC3 bit rate and dialnorm are not among them.
    void expectUnchanged() {
        for (const Binding& b : kBindings) EXPECT_EQ(state.*b.field, before.*b.field);
    }

    ProjectState state;
    ProjectState before;
    testing::ScriptedMessages messages;
    testing::ScriptedQuestions questions;
    std::unique_ptr<CConfigDlg> dialog;
};

TEST_F(EquationsDialog, OpensWithTheTenValuesAndTheFocusInTheFirstFormula) {
    CConfigDlg& d = open();
    for (const Binding& b : kBindings) EXPECT_EQ(editText(d, b.edit), state.*b.field) << b.edit;
    EXPECT_EQ(d.focusWidget(), d.control(IDC_FORMULA_FL));
}

TEST_F(EquationsDialog, TabGoesThroughFormulasOkCancelProgramsAndPickers) {
    CConfigDlg& d = open();
    // OK and Cancel come straight after the formulas, ahead of the program paths, and the pick
    // buttons come after all four paths.
    const int order[] = {IDC_FORMULA_FL,   IDC_FORMULA_FR, IDC_FORMULA_FC,     IDC_FORMULA_LFE,    IDC_FORMULA_SL,
                         IDC_FORMULA_SR,   IDOK,           IDCANCEL,           IDC_AC3_PATH1,      IDC_AC3_PATH2,
                         IDC_EDIT_PATH,    IDC_SOX_PATH,   IDC_PICK_AC3_PATH1, IDC_PICK_AC3_PATH2, IDC_PICK_EDIT_PATH,
                         IDC_PICK_SOX_PATH};
    QWidget* widget = d.control(order[0]);
    for (std::size_t i = 1; i < std::size(order); ++i) {
        // The focus chain also holds labels and other widgets that Tab passes over, so the walk
        // skips them. The test is on one bit because policies such as StrongFocus contain TabFocus
        // along with others.
        do {
            widget = widget->nextInFocusChain();
        } while ((widget->focusPolicy() & Qt::TabFocus) == 0);
        EXPECT_EQ(widget, d.control(order[i])) << "stop " << i;
    }
}

TEST_F(EquationsDialog, OkStoresAllTenFieldsIncludingEmptyAndPickedOnes) {
    CConfigDlg& d = open();
    // An empty formula is a value of its own and has to be stored, not taken for "unchanged".
    testing::setEditText(d, IDC_FORMULA_FL, "");
    testing::setEditText(d, IDC_FORMULA_SR, "(FR-FL)^0.1");
    messages.openAnswers.push_back("/usr/bin/sox");
    testing::clickControl(d, IDC_PICK_SOX_PATH);
    EXPECT_EQ(state.soxPath, before.soxPath) << "a pick reaches the state only on OK";

    testing::clickControl(d, IDOK);
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(state.formulaFL, "");
    EXPECT_EQ(state.formulaSR, "(FR-FL)^0.1");
    EXPECT_EQ(state.soxPath, "/usr/bin/sox");
    // Fields nobody touched are stored with the text they opened with.
    EXPECT_EQ(state.formulaFR, before.formulaFR);
    EXPECT_EQ(state.editPath, before.editPath);
}

TEST_F(EquationsDialog, EnterInAFormulaIsOk) {
    CConfigDlg& d = open();
    auto* edit = d.controlAs<QLineEdit>(IDC_FORMULA_LFE);
    edit->setFocus();
    // The text is set directly, so Return is the only key sent and the only thing that can have
    // closed the dialog.
    edit->setText(QStringLiteral("FC'~80"));
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(state.formulaLFE, "FC'~80");
}

// The ways out are the Cancel button, Escape pressed inside an edit, and closing the window; each
// must give Rejected.
TEST_F(EquationsDialog, CancelEscapeAndCloseStoreNothingEvenAfterAPick) {
    const std::function<void(CConfigDlg&)> ways[] = {
        [](CConfigDlg& d) { testing::clickControl(d, IDCANCEL); },
        [](CConfigDlg& d) { QTest::keyClick(d.controlAs<QLineEdit>(IDC_FORMULA_FL), Qt::Key_Escape); },
        [](CConfigDlg& d) { d.close(); },
    };
    for (const auto& cancel : ways) {
        CConfigDlg& d = open();
        testing::setEditText(d, IDC_FORMULA_FC, "changed");
        messages.openAnswers.push_back("/opt/encoder");
        testing::clickControl(d, IDC_PICK_AC3_PATH1);
        // Shows that the pick did reach the edit, so that there is something for the cancel to
        // throw away.
        EXPECT_EQ(editText(d, IDC_AC3_PATH1), "/opt/encoder");
        cancel(d);
        EXPECT_FALSE(d.isVisible());
        EXPECT_EQ(d.result(), QDialog::Rejected);
        expectUnchanged();
    }
    // The next opening shows the old path again.
    EXPECT_EQ(editText(open(), IDC_AC3_PATH1), before.ac3Path1);
}

TEST_F(EquationsDialog, EachPickerFillsItsOwnEditAndACancelLeavesIt) {
    CConfigDlg& d = open();
    for (const Picker& p : kPickers) {
        SCOPED_TRACE(p.button);
        // An empty optional stands for a picker that was cancelled; the edit must keep its path.
        messages.openAnswers.push_back(std::nullopt);
        testing::clickControl(d, p.button);
        EXPECT_EQ(editText(d, p.edit), state.*p.field);

        // The button's id makes each path unique, so a path that lands in the wrong edit cannot
        // match by chance.
        const std::string chosen = "/opt/program " + std::to_string(p.button);
        messages.openAnswers.push_back(chosen);
        testing::clickControl(d, p.button);
        // All four edits are looked at after each pick: one has the new path, the other three
        // still show the state's.
        for (const Picker& other : kPickers) {
            EXPECT_EQ(editText(d, other.edit), other.edit == p.edit ? chosen : state.*other.field);
        }
        // Puts the old path back, since the next round again expects the other edits to equal the
        // state.
        testing::setEditText(d, p.edit, state.*p.field);
    }
    // Programs on Linux have no extension to list or append.
    ASSERT_FALSE(messages.openRequests.empty());
    EXPECT_EQ(messages.openRequests[0].initialName, "");
    EXPECT_EQ(messages.openRequests[0].defaultExtension, "");
}

// Enter on a pick button must press that button and not the default OK, so the dialog stays open;
// in a formula field the same key accepts it.
TEST_F(EquationsDialog, EnterOnAFocusedPickerPressesIt) {
    CConfigDlg& d = open();
    QWidget* picker = d.control(IDC_PICK_EDIT_PATH);
    picker->setFocus();
    messages.openAnswers.push_back("/usr/bin/audacity");
    QTest::keyClick(picker, Qt::Key_Return);
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(editText(d, IDC_EDIT_PATH), "/usr/bin/audacity");
}

TEST_F(EquationsDialog, ProgramPathsCannotBeTypedInto) {
    CConfigDlg& d = open();
    for (const Picker& p : kPickers) {
        auto* edit = d.controlAs<QLineEdit>(p.edit);
        edit->setFocus();
        QTest::keyClicks(edit, "x");
        QTest::keyClick(edit, Qt::Key_Backspace);
        EXPECT_EQ(editText(d, p.edit), state.*p.field);
    }
}

// The status text is compared whole. A marked field has a non-empty "problem" property and a
// tooltip, an unmarked one has neither.
struct LiveCheckCase {
    const char* name;
    int field;
    const char* typed;
    const char* status;  // the line below the formulas
    bool marked;
};

TEST_F(EquationsDialog, EachFieldShowsItsCheckAsYouType) {
    // Shared by three rows that miss the list in different ways: 800 lies above it, 100 between 96
    // and 112, and 16 below 32.
    static constexpr const char* kBitRateMessage =
        "AC3 kb/s  The AC3 bit rate is one of 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 448, "
        "512, 576, 640 kb/s";
    // The rows share one dialog, so their order matters: each "mended" row needs the fault that
    // the row before it left in the same field, and must clear both message and mark. Positions
    // count from 1: the open bracket in "(FL-FR^0.08" is at 1.
    const LiveCheckCase cases[] = {
        {"good formula", IDC_FORMULA_FC, "FL+FR", "FC'  FL FR  +   (1 operator)", false},
        {"unclosed", IDC_FORMULA_SL, "(FL-FR^0.08", "SL'  Unclosed parenthesis at position 1", true},
        {"unknown operand", IDC_FORMULA_LFE, "FX~120",
         "LFE'  \"FX\" names nothing (the names are FL, FR, FL', FR', FC', LFE', SL', SR', CE, DL, DR, AL, AR, LO)",
         true},
        {"operator alone", IDC_FORMULA_FL, "+FR", "FL'  The operator + has nothing to work on", true},
        {"empty", IDC_FORMULA_SR, "", "SR'  (empty: the channel is not made)", false},
        {"bit rate too high", IDC_AC3_BITRATE, "800", kBitRateMessage, true},
        // Whole numbers below 640 that no AC3 stream carries: the message names the ones it does.
        {"bit rate between the rates", IDC_AC3_BITRATE, "100", kBitRateMessage, true},
        {"bit rate below the rates", IDC_AC3_BITRATE, "16", kBitRateMessage, true},
        {"bit rate mended", IDC_AC3_BITRATE, "448", "", false},
        {"dialnorm positive", IDC_DIALNORM, "5",
         "Dialnorm  Dialogue normalisation is a whole number of dB from -31 to -1", true},
        {"dialnorm mended", IDC_DIALNORM, "-27", "", false},
    };
    CConfigDlg& d = open();
    for (const LiveCheckCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto* edit = d.controlAs<QLineEdit>(c.field);
        edit->setFocus();
        // With the old text selected, the first key typed replaces it.
        edit->selectAll();
        // Typing an empty string sends no key and would leave the old text in place, so the
        // selection is deleted instead.
        if (std::string(c.typed).empty()) {
            QTest::keyClick(edit, Qt::Key_Delete);
        } else {
            QTest::keyClicks(edit, QString::fromUtf8(c.typed));
        }
        // Read after the last key. On the way to 448 the field holds 4 and then 44, neither of
        // them a listed rate, so the final text must have been checked afresh.
        EXPECT_EQ(toolkit::fromQt(d.controlAs<QLabel>(IDC_FORMULA_STATUS)->text()), c.status);
        EXPECT_EQ(!edit->property("problem").toString().isEmpty(), c.marked);
        EXPECT_EQ(!edit->toolTip().isEmpty(), c.marked);
    }
}

TEST_F(EquationsDialog, OkWithAFaultyFormulaAsksFirst) {
    for (const bool keep : {false, true}) {
        SCOPED_TRACE(keep ? "kept" : "back to editing");
        // The fixture's marker texts are no formulas; with the defaults in their place, the one
        // typed below is the fault the question is about.
        state = {};
        setDefaultFormulas(state);
        // Clears the questions recorded in the round before, so that one is counted per round. The
        // answer is set after this, as the reset would overwrite it.
        questions = {};
        questions.confirmAnswer = keep;
        CConfigDlg& d = open();
        testing::setEditText(d, IDC_FORMULA_FC, "FL+(FR");
        testing::clickControl(d, IDOK);
        ASSERT_EQ(questions.confirmations.size(), 1u);
        // In "FL+(FR" the open bracket is the fourth character.
        EXPECT_NE(questions.confirmations[0].find("FC': Unclosed parenthesis at position 4"), std::string::npos);
        EXPECT_EQ(d.isVisible(), !keep);
        // Answered No, the dialog stays open and the state keeps the default; answered Yes, the
        // faulty text is stored as typed.
        EXPECT_EQ(state.formulaFC, keep ? "FL+(FR" : "FL+FR");
    }
}

TEST_F(EquationsDialog, GoodValuesNeedNoQuestionAndTheAc3OptionsAreStored) {
    // Replaces the marker texts with good values, and drops the Yes that the fixture had prepared.
    state = {};
    setDefaultFormulas(state);
    questions = {};
    CConfigDlg& d = open();
    testing::setEditText(d, IDC_AC3_BITRATE, "384");
    testing::setEditText(d, IDC_DIALNORM, "-27");
    testing::setEditText(d, IDC_SOX_PATH, "sox");
    testing::clickControl(d, IDOK);
    EXPECT_TRUE(questions.confirmations.empty());
    EXPECT_EQ(state.ac3BitRate, "384");
    EXPECT_EQ(state.dialNorm, "-27");
    EXPECT_EQ(state.soxPath, "sox") << "a typed bare name is kept, for PATH to find";
}

// Each set button fills the six formula fields from the set table; the
// fields stay editable, and only OK stores them.
TEST_F(EquationsDialog, ASetButtonFillsTheFormulasWhichStayEditable) {
    const auto sets = formulaSets();
    ASSERT_EQ(sets.size(), 2u);
    for (std::size_t s = 0; s < sets.size(); ++s) {
        CConfigDlg& d = open();
        // The buttons' ids follow one another from IDC_FORMULA_SET_FIRST in the order of the sets,
        // so the index picks the button.
        testing::clickControl(d, IDC_FORMULA_SET_FIRST + static_cast<int>(s));
        for (std::size_t i = 0; i < kChannels.size(); ++i) {
            EXPECT_EQ(editText(d, kBindings[i].edit), sets[s].formulas[i]) << sets[s].name << " " << i;
        }
        // Nothing is stored before OK, and the programs keep their values.
        EXPECT_EQ(state.formulaFC, before.formulaFC);
        EXPECT_EQ(editText(d, IDC_SOX_PATH), state.soxPath);
        // Searching backwards from position 0 can match only at the very start. The status line
        // must therefore begin with FL, not merely mention it.
        EXPECT_EQ(toolkit::fromQt(d.controlAs<QLabel>(IDC_FORMULA_STATUS)->text()).rfind("FL'  ", 0), 0u);

        // Types over one formula of the set, so that OK has to store the edited text beside the
        // untouched ones.
        auto* fc = d.controlAs<QLineEdit>(IDC_FORMULA_FC);
        fc->setFocus();
        fc->selectAll();
        QTest::keyClicks(fc, QStringLiteral("FL+FR"));
        testing::clickControl(d, IDOK);
        // Indexes 0 and 5 are the first and last formulas of the set; the edited FC is index 2.
        EXPECT_EQ(state.formulaFL, sets[s].formulas[0]);
        EXPECT_EQ(state.formulaFC, "FL+FR");
        EXPECT_EQ(state.formulaSR, sets[s].formulas[5]);
        EXPECT_EQ(state.soxPath, before.soxPath);
        // Without this the second round would open with "FL+FR" stored as formulaFC, and the check
        // that nothing is stored before OK would fail.
        state = before;
    }
}

TEST_F(EquationsDialog, CancelAfterASetButtonStoresNothing) {
    CConfigDlg& d = open();
    // Uses the second set; its six filled edits must be dropped along with the dialog.
    testing::clickControl(d, IDC_FORMULA_SET_FIRST + 1);
    testing::clickControl(d, IDCANCEL);
    expectUnchanged();
}

}  // namespace
}  // namespace wexlo
