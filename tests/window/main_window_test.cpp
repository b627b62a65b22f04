// The main window: start-up, the pickers, the File menu, the about box, the
// equations dialog behind Config, and closing.

#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <memory>

#include <gtest/gtest.h>

#include "recorders.h"
#include "res/resource.h"
#include "temp_dir.h"
#include "toolkit/text.h"
#include "window/about_dlg.h"
#include "window/config_dlg.h"
#include "window/wexlo_dlg.h"
#include "window_helpers.h"

namespace wexlo {
namespace {

using namespace res;
using testing::editText;

const std::string kProject =
    "// Files\r\n/in/concert.wav\r\n/in/left.wav\r\n/in/right.wav\r\n/out/concert.wav\r\n// Formulas\r\n"
    "FL\r\nFR\r\nFL+FR\r\nFC'~100\r\n FL^0.1\r\nFR^0.1 \r\n/bin/a1\r\n/bin/a2\r\n/bin/ed\r\nsox\r\n";

const std::string kEmptyProject = "// Files\r\n\r\n\r\n\r\n\r\n// Formulas\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n";

class MainWindow : public ::testing::Test {
protected:
    // Opens the window the way the application does, without its modal loop.
    CWexloDlg& open() {
        window = std::make_unique<CWexloDlg>(state, messages, runner);
        window->initialize();
        window->show();
        return *window;
    }

    testing::TempDir dir;
    testing::CurrentDirectory current{dir.path()};
    ProjectState state;
    testing::ScriptedMessages messages;
    testing::RecordingRunner runner;
    std::unique_ptr<CWexloDlg> window;
};

TEST_F(MainWindow, WithoutConfigIniReportsItAndOpensWithTheDefaults) {
    CWexloDlg& w = open();
    ASSERT_EQ(messages.fileErrors.size(), 1u);
    EXPECT_EQ(fileErrorText(messages.fileErrors[0]), "config.ini was not found.");
    EXPECT_EQ(state.formulaFL, "FL-(FL+FR)*0.7");
    EXPECT_EQ(state.formulaFR, "FR-(FL+FR)*0.7");
    EXPECT_EQ(state.formulaFC, "FL+FR");
    EXPECT_EQ(state.formulaLFE, "FC'~120");
    EXPECT_EQ(state.formulaSL, "(FL-FR)^0.08");
    EXPECT_EQ(state.formulaSR, "(FR-FL)^0.08");
    for (int id : {IDC_STEREO_EDIT, IDC_FL_EDIT, IDC_FR_EDIT, IDC_OUTPUT_EDIT}) EXPECT_EQ(editText(w, id), "");
    EXPECT_FALSE(w.windowIcon().isNull());
    EXPECT_TRUE(testing::logLines(w).empty());
}

TEST_F(MainWindow, ConfigIniIsReadAfterTheDefaultsSoItsEmptyFormulasStayEmpty) {
    testing::writeText(dir.file("config.ini"),
                       "// Files\r\n/in/st.wav\r\n/in/l.wav\r\n/in/r.wav\r\n/out/o.wav\r\n// Formulas\r\n"
                       "\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\nsox\r\n");
    CWexloDlg& w = open();
    EXPECT_TRUE(messages.fileErrors.empty());
    for (const std::string* formula : {&state.formulaFL, &state.formulaFR, &state.formulaFC, &state.formulaLFE,
                                       &state.formulaSL, &state.formulaSR}) {
        EXPECT_EQ(*formula, "");
    }
    EXPECT_EQ(state.soxPath, "sox");
    EXPECT_EQ(state.settingsPath, "config.ini");
    EXPECT_EQ(editText(w, IDC_STEREO_EDIT), "/in/st.wav");
    EXPECT_EQ(editText(w, IDC_FL_EDIT), "/in/l.wav");
    EXPECT_EQ(editText(w, IDC_FR_EDIT), "/in/r.wav");
    EXPECT_EQ(editText(w, IDC_OUTPUT_EDIT), "/out/o.wav");
}

TEST_F(MainWindow, AFormulaSetBeforeStartKeepsTheOthersEmpty) {
    state.formulaSR = "FR";
    open();
    EXPECT_EQ(state.formulaFL, "");
    EXPECT_EQ(state.formulaSR, "FR");
}

struct PickerCase {
    const char* name;
    int button;
    int edit;
    std::string WindowFields::*field;
    bool save;
};

TEST_F(MainWindow, PickersFillFieldAndEditAndACancelChangesNothing) {
    const PickerCase cases[] = {
        {"stereo", IDC_STEREO_PICK, IDC_STEREO_EDIT, &WindowFields::stereoInput, false},
        {"FL", IDC_FL_PICK, IDC_FL_EDIT, &WindowFields::inputFL, false},
        {"FR", IDC_FR_PICK, IDC_FR_EDIT, &WindowFields::inputFR, false},
        {"5.1 Out", IDC_OUTPUT_PICK, IDC_OUTPUT_EDIT, &WindowFields::outputPath, true},
    };
    CWexloDlg& w = open();
    for (const PickerCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string chosen = "/music/" + std::string(c.name) + " pick.wav";
        auto& answers = c.save ? messages.saveAnswers : messages.openAnswers;
        auto& requests = c.save ? messages.saveRequests : messages.openRequests;
        const std::size_t asked = requests.size();

        answers.push_back(chosen);
        testing::clickControl(w, c.button);
        EXPECT_EQ(w.fields().*c.field, chosen);
        EXPECT_EQ(editText(w, c.edit), chosen);
        ASSERT_EQ(requests.size(), asked + 1);
        EXPECT_EQ(requests.back().initialName, "*.wav");
        EXPECT_EQ(requests.back().defaultExtension, "wav");

        answers.push_back(std::nullopt);
        testing::clickControl(w, c.button);
        EXPECT_EQ(requests.size(), asked + 2);
        EXPECT_EQ(w.fields().*c.field, chosen);
        EXPECT_EQ(editText(w, c.edit), chosen);
    }
    // The output picker's path is not yet a base for names: only a run derives them.
    EXPECT_EQ(w.fields().outFL, "");
}

TEST_F(MainWindow, OpenShowsThePathsAndSaveAsWritesTheSameFourteenValues) {
    const std::string project = dir.file("concert.wxl");
    testing::writeText(project, kProject);
    CWexloDlg& w = open();

    messages.openAnswers.push_back(project);
    testing::triggerMenuItem(w, ID_FILE_OPEN);
    EXPECT_EQ(editText(w, IDC_STEREO_EDIT), "/in/concert.wav");
    EXPECT_EQ(editText(w, IDC_FL_EDIT), "/in/left.wav");
    EXPECT_EQ(editText(w, IDC_FR_EDIT), "/in/right.wav");
    EXPECT_EQ(editText(w, IDC_OUTPUT_EDIT), "/out/concert.wav");
    EXPECT_EQ(state.formulaSL, " FL^0.1");
    EXPECT_EQ(state.formulaSR, "FR^0.1 ");
    EXPECT_EQ(state.editPath, "/bin/ed");
    EXPECT_EQ(state.projectPath, project);

    const std::string copy = dir.file("copy.wxl");
    messages.saveAnswers.push_back(copy);
    testing::triggerMenuItem(w, ID_FILE_SAVE_AS);
    EXPECT_EQ(testing::readText(copy), kProject);
    EXPECT_EQ(state.projectPath, copy);
    EXPECT_EQ(messages.saveRequests.back().initialName, "*.wxl");
}

TEST_F(MainWindow, CancellingOpenForgetsTheProjectSoSaveAsksForAName) {
    const std::string project = dir.file("concert.wxl");
    testing::writeText(project, kProject);
    CWexloDlg& w = open();
    messages.openAnswers.push_back(project);
    testing::triggerMenuItem(w, ID_FILE_OPEN);

    messages.openAnswers.push_back(std::nullopt);
    testing::triggerMenuItem(w, ID_FILE_OPEN);
    EXPECT_EQ(state.projectPath, "");
    EXPECT_EQ(editText(w, IDC_OUTPUT_EDIT), "/out/concert.wav");

    messages.saveAnswers.push_back(std::nullopt);
    testing::triggerMenuItem(w, ID_FILE_SAVE);
    EXPECT_EQ(messages.saveRequests.size(), 1u);
    EXPECT_EQ(testing::readText(project), kProject);
}

TEST_F(MainWindow, NewThenSaveOverwritesTheOpenProjectWithoutAsking) {
    const std::string project = dir.file("concert.wxl");
    testing::writeText(project, kProject);
    CWexloDlg& w = open();
    messages.openAnswers.push_back(project);
    testing::triggerMenuItem(w, ID_FILE_OPEN);

    testing::triggerMenuItem(w, ID_FILE_NEW);
    for (int id : {IDC_STEREO_EDIT, IDC_FL_EDIT, IDC_FR_EDIT, IDC_OUTPUT_EDIT}) EXPECT_EQ(editText(w, id), "");
    EXPECT_EQ(state.formulaFC, "");

    testing::triggerMenuItem(w, ID_FILE_SAVE);
    EXPECT_TRUE(messages.saveRequests.empty());
    EXPECT_EQ(testing::readText(project), kEmptyProject);
}

TEST_F(MainWindow, AFileErrorOfOpenIsReported) {
    CWexloDlg& w = open();
    messages.fileErrors.clear();
    const std::string missing = dir.file("missing.wxl");
    messages.openAnswers.push_back(missing);
    testing::triggerMenuItem(w, ID_FILE_OPEN);
    ASSERT_EQ(messages.fileErrors.size(), 1u);
    EXPECT_EQ(fileErrorText(messages.fileErrors[0]), missing + " was not found.");
}

TEST_F(MainWindow, ConfigOpensTheEquationsDialogWhoseOkTakesEffect) {
    CWexloDlg& w = open();
    bool seen = false;
    testing::onNextModal<CConfigDlg>([&](CConfigDlg& dialog) {
        seen = true;
        EXPECT_EQ(editText(dialog, IDC_FORMULA_FL), "FL-(FL+FR)*0.7");
        testing::setEditText(dialog, IDC_FORMULA_FL, "FL*0.5");
        testing::clickControl(dialog, IDOK);
    });
    testing::clickControl(w, IDC_CONFIG);
    EXPECT_TRUE(seen);
    EXPECT_EQ(state.formulaFL, "FL*0.5");
}

TEST_F(MainWindow, AboutBoxFromTheHelpMenuAndFromTheWindowMenu) {
    CWexloDlg& w = open();
    QAction* item = w.systemMenu()->findChild<QAction*>(QStringLiteral("sys_%1").arg(IDM_ABOUTBOX));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(toolkit::fromQt(item->text()), "&About Wexlo");

    int shown = 0;
    auto closeIt = [&](CAboutDlg& about) {
        ++shown;
        EXPECT_EQ(toolkit::fromQt(about.windowTitle()), "About wexlo");
        QTest::keyClick(&about, Qt::Key_Return);
    };
    testing::onNextModal<CAboutDlg>(closeIt);
    testing::triggerMenuItem(w, ID_APP_ABOUT);
    testing::onNextModal<CAboutDlg>(closeIt);
    testing::triggerSystemMenuItem(w, IDM_ABOUTBOX);
    EXPECT_EQ(shown, 2);
    EXPECT_TRUE(w.isVisible());
}

TEST_F(MainWindow, ExitEscapeAndEnterCloseTheWindow) {
    struct CloseCase {
        const char* name;
        std::function<void(CWexloDlg&)> close;
        int result;
    };
    const CloseCase cases[] = {
        {"File Exit", [](CWexloDlg& w) { testing::triggerMenuItem(w, ID_APP_EXIT); }, QDialog::Rejected},
        {"Escape", [](CWexloDlg& w) { QTest::keyClick(&w, Qt::Key_Escape); }, QDialog::Rejected},
        {"Enter in an edit",
         [](CWexloDlg& w) {
             auto* edit = w.controlAs<QLineEdit>(IDC_OUTPUT_EDIT);
             QApplication::setActiveWindow(&w);
             edit->setFocus();
             ASSERT_TRUE(edit->hasFocus());
             QTest::keyClick(edit, Qt::Key_Return);
         },
         QDialog::Accepted},
        {"close box", [](CWexloDlg& w) { w.close(); }, QDialog::Rejected},
    };
    for (const CloseCase& c : cases) {
        SCOPED_TRACE(c.name);
        CWexloDlg& w = open();
        w.setResult(-1);
        c.close(w);
        EXPECT_FALSE(w.isVisible());
        EXPECT_EQ(w.result(), c.result);
    }
}

}  // namespace
}  // namespace wexlo
