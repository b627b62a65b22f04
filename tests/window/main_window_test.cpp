// The main window: start-up, the pickers, the File menu, the about box, the
// equations dialog behind Config, and closing.

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <filesystem>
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

// Runs the main window against scripted pickers, questions and messages, and checks its edits, the
// project state and the files it writes. The fixture makes a temporary folder both the current
// directory and the root of the settings, so start-up finds only what a test has put there. Tests
// queue the answers first and then use a menu item or button, because the window asks for them
// during that call. The project text here is what Open reads and what Save As must write back
// unchanged.
const std::string kProject =
    "// Files\r\n/in/concert.wav\r\n/in/left.wav\r\n/in/right.wav\r\n/out/concert.wav\r\n// Formulas\r\n"
    "FL\r\nFR\r\nFL+FR\r\nFC'~100\r\n FL^0.1\r\nFR^0.1 \r\n/bin/a1\r\n/bin/a2\r\n/bin/ed\r\nsox\r\n";

const std::string kEmptyProject = "// Files\r\n\r\n\r\n\r\n\r\n// Formulas\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n";

class MainWindow : public ::testing::Test {
protected:
    // Opens the window the way the application does, without its modal loop.
    CWexloDlg& open() {
        window = std::make_unique<CWexloDlg>(state, messages, runner);
        // Questions and settings environment are handed over before initialize(), so that start-up
        // and everything after it stay within the test's own folder and answers.
        window->setQuestions(questions);
        window->setSettingsEnvironment(environment);
        window->initialize();
        window->show();
        return *window;
    }

    testing::TempDir dir;
    // A config.ini in the current directory is found by its bare name, so the tests move into the
    // temporary folder. This member and the environment below use dir and must be declared after
    // it.
    testing::CurrentDirectory current{dir.path()};
    ProjectState state;
    testing::ScriptedMessages messages;
    testing::RecordingRunner runner;
    testing::ScriptedQuestions questions;
    SettingsEnvironment environment = testing::settingsUnder(dir.path().string());
    // Last member, so the window is destroyed before the state, messages, runner and questions it
    // was given.
    std::unique_ptr<CWexloDlg> window;
};

TEST_F(MainWindow, WithoutSettingsOpensWithTheDefaultsAndNoBox) {
    CWexloDlg& w = open();
    EXPECT_TRUE(messages.fileErrors.empty());
    // The path is set although no file is there yet; it is where OK in the equations dialog later
    // saves.
    EXPECT_EQ(state.settingsPath, dir.file("xdg/wexlo/config.ini"));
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
    // Four paths, then nine empty lines for the six formulas and the first three programs, then
    // "sox" for the last.
    testing::writeText(dir.file("config.ini"),
                       "// Files\r\n/in/st.wav\r\n/in/l.wav\r\n/in/r.wav\r\n/out/o.wav\r\n// Formulas\r\n"
                       "\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\nsox\r\n");
    CWexloDlg& w = open();
    EXPECT_TRUE(messages.fileErrors.empty());
    for (const std::string* formula : {&state.formulaFL, &state.formulaFR, &state.formulaFC, &state.formulaLFE,
                                       &state.formulaSL, &state.formulaSR}) {
        // The defaults must not fill these in again: an empty formula is a choice, meaning that
        // the channel is not made.
        EXPECT_EQ(*formula, "");
    }
    EXPECT_EQ(state.soxPath, "sox");
    // The settings path is now the file in the current directory, in place of the one under xdg.
    EXPECT_EQ(state.settingsPath, "config.ini");
    EXPECT_EQ(editText(w, IDC_STEREO_EDIT), "/in/st.wav");
    EXPECT_EQ(editText(w, IDC_FL_EDIT), "/in/l.wav");
    EXPECT_EQ(editText(w, IDC_FR_EDIT), "/in/r.wav");
    EXPECT_EQ(editText(w, IDC_OUTPUT_EDIT), "/out/o.wav");
}

TEST_F(MainWindow, AFormulaSetBeforeStartKeepsTheOthersEmpty) {
    // Set before open(): a single formula already present is enough for start-up to leave out the
    // defaults, so FL stays empty.
    state.formulaSR = "FR";
    open();
    EXPECT_EQ(state.formulaFL, "");
    EXPECT_EQ(state.formulaSR, "FR");
}

// One pick button with the edit and the WindowFields member it fills; save says whether it asks
// with a save dialog or an open dialog, which have separate scripted queues.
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
        // Requests pile up over the cases, so counts are taken from here. Each case asks twice:
        // stereo starts at 0, FL at 2 and FR at 4, while the output case has the save list to
        // itself.
        const std::size_t asked = requests.size();

        answers.push_back(chosen);
        testing::clickControl(w, c.button);
        EXPECT_EQ(w.fields().*c.field, chosen);
        EXPECT_EQ(editText(w, c.edit), chosen);
        ASSERT_EQ(requests.size(), asked + 1);
        EXPECT_EQ(requests.back().initialName, "*.wav");
        EXPECT_EQ(requests.back().defaultExtension, "wav");

        // The second click is cancelled, and must still be recorded as a request while the field
        // and edit keep the path just chosen.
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
    // The file has four paths under its first heading and ten lines under the second: six
    // formulas, then four programs, each line ended by CR LF.
    testing::writeText(project, kProject);
    CWexloDlg& w = open();

    messages.openAnswers.push_back(project);
    testing::triggerMenuItem(w, ID_FILE_OPEN);
    EXPECT_EQ(editText(w, IDC_STEREO_EDIT), "/in/concert.wav");
    EXPECT_EQ(editText(w, IDC_FL_EDIT), "/in/left.wav");
    EXPECT_EQ(editText(w, IDC_FR_EDIT), "/in/right.wav");
    EXPECT_EQ(editText(w, IDC_OUTPUT_EDIT), "/out/concert.wav");
    // The blank before the SL formula and the one after the SR formula are kept, as trimming them
    // would change the file on the next save.
    EXPECT_EQ(state.formulaSL, " FL^0.1");
    EXPECT_EQ(state.formulaSR, "FR^0.1 ");
    EXPECT_EQ(state.editPath, "/bin/ed");
    EXPECT_EQ(state.projectPath, project);

    const std::string copy = dir.file("copy.wxl");
    messages.saveAnswers.push_back(copy);
    testing::triggerMenuItem(w, ID_FILE_SAVE_AS);
    // Compared character by character, so line ends, headings and blanks must all survive reading
    // and writing.
    EXPECT_EQ(testing::readText(copy), kProject);
    // Save As makes the copy the current project, so a later Save goes there.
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
    // Only the project's path is forgotten; the values read from it stay in the window.
    EXPECT_EQ(state.projectPath, "");
    EXPECT_EQ(editText(w, IDC_OUTPUT_EDIT), "/out/concert.wav");

    // With no path left, Save has to ask for one, and this answer cancels that dialog, so the file
    // opened before must stay as it was.
    messages.saveAnswers.push_back(std::nullopt);
    testing::triggerMenuItem(w, ID_FILE_SAVE);
    EXPECT_EQ(messages.saveRequests.size(), 1u);
    EXPECT_EQ(testing::readText(project), kProject);
}

TEST_F(MainWindow, NewAsksAboutChangesThenTakesWhatAFreshStartSets) {
    const std::string project = dir.file("concert.wxl");
    testing::writeText(project, kProject);
    CWexloDlg& w = open();
    messages.openAnswers.push_back(project);
    testing::triggerMenuItem(w, ID_FILE_OPEN);
    // Values read from a project count as saved, so opening one asks nothing later.
    EXPECT_FALSE(w.hasUnsavedChanges());

    messages.openAnswers.push_back("/music/other.wav");
    testing::clickControl(w, IDC_STEREO_PICK);
    EXPECT_TRUE(w.hasUnsavedChanges());
    EXPECT_TRUE(w.isWindowModified());

    // Cancel must stop New before anything is cleared, the stereo path picked above included.
    questions.saveAnswer = testing::ScriptedQuestions::SaveAnswer::Cancel;
    testing::triggerMenuItem(w, ID_FILE_NEW);
    // The question names the project by its file name, without the folder.
    ASSERT_EQ(questions.saveQuestions, std::vector<std::string>{"concert.wxl"});
    EXPECT_EQ(editText(w, IDC_STEREO_EDIT), "/music/other.wav");

    questions.saveAnswer = testing::ScriptedQuestions::SaveAnswer::Discard;
    testing::triggerMenuItem(w, ID_FILE_NEW);
    for (int id : {IDC_STEREO_EDIT, IDC_FL_EDIT, IDC_FR_EDIT, IDC_OUTPUT_EDIT}) EXPECT_EQ(editText(w, id), "");
    EXPECT_EQ(state.formulaFL, "FL-(FL+FR)*0.7");
    EXPECT_EQ(state.formulaLFE, "FC'~120");
    // The programs a fresh start sets: without a settings file and with an
    // empty PATH, none (the project's are not kept).
    EXPECT_EQ(state.soxPath, "");
    EXPECT_EQ(state.editPath, "");
    // A new project starts as unchanged, so closing right after New would ask nothing.
    EXPECT_FALSE(w.hasUnsavedChanges());
    EXPECT_EQ(testing::readText(project), kProject);

    // The new project has no file yet: Save asks for one instead of
    // overwriting the project opened before.
    messages.saveAnswers.push_back(std::nullopt);
    testing::triggerMenuItem(w, ID_FILE_SAVE);
    EXPECT_EQ(messages.saveRequests.size(), 1u);
    EXPECT_EQ(testing::readText(project), kProject);
}

TEST_F(MainWindow, TitleNamesTheProjectAndMarksUnsavedChanges) {
    const std::string project = dir.file("concert.wxl");
    testing::writeText(project, kProject);
    CWexloDlg& w = open();
    // "[*]" is Qt's place for the modified mark: windowTitle() returns it as it stands, and the
    // window shows an asterisk there only while isWindowModified() is true.
    EXPECT_EQ(toolkit::fromQt(w.windowTitle()), "Untitled[*] - Stereo - 5.1 Wexlo");
    EXPECT_FALSE(w.isWindowModified());
    messages.openAnswers.push_back(project);
    testing::triggerMenuItem(w, ID_FILE_OPEN);
    EXPECT_EQ(toolkit::fromQt(w.windowTitle()), "concert.wxl[*] - Stereo - 5.1 Wexlo");
    messages.saveAnswers.push_back("/out/x.wav");
    testing::clickControl(w, IDC_OUTPUT_PICK);
    EXPECT_TRUE(w.isWindowModified());
    // The project has a path, so Save writes straight to it with no dialog and clears the mark.
    testing::triggerMenuItem(w, ID_FILE_SAVE);
    EXPECT_FALSE(w.isWindowModified());
    EXPECT_NE(testing::readText(project).find("/out/x.wav\r\n"), std::string::npos);
}

TEST_F(MainWindow, AFileErrorOfOpenIsReported) {
    CWexloDlg& w = open();
    // Drops whatever start-up may have reported, so the count below belongs to Open.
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
    // The handler must be in place before the click, which returns only when the modal dialog has
    // closed. The flag shows that it ran at all, since the checks inside it would otherwise be
    // skipped unnoticed.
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
    // Menu actions are found by object name, built from the command id: "sys_" for the window menu
    // and "cmd_" for the menu bar.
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
    // A handler serves the next modal dialog only, so it is set again for the second way in.
    testing::onNextModal<CAboutDlg>(closeIt);
    testing::triggerSystemMenuItem(w, IDM_ABOUTBOX);
    EXPECT_EQ(shown, 2);
    EXPECT_TRUE(w.isVisible());
}

TEST_F(MainWindow, EscapeAndEnterNeverCloseTheWindow) {
    CWexloDlg& w = open();
    QApplication::setActiveWindow(&w);
    // The keys go to the window itself and then to an edit, because Qt passes a key that a child
    // does not take on to its parent.
    QTest::keyClick(&w, Qt::Key_Escape);
    EXPECT_TRUE(w.isVisible());
    auto* edit = w.controlAs<QLineEdit>(IDC_OUTPUT_EDIT);
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_Return);
    QTest::keyClick(edit, Qt::Key_Escape);
    EXPECT_TRUE(w.isVisible());
}

// A way of leaving the window: whether there is something to save, what the question is answered,
// and whether the window then closes and a project file exists.
struct CloseCase {
    const char* name;
    bool changed;
    testing::ScriptedQuestions::SaveAnswer answer;
    bool saveDialogAnswered;  // a name is given when Save asks for one
    bool closes;
    bool saved;
};

TEST_F(MainWindow, ExitAndTheCloseBoxAskOnlyWhenThereAreUnsavedChanges) {
    using Answer = testing::ScriptedQuestions::SaveAnswer;
    const CloseCase cases[] = {
        {"unchanged closes at once", false, Answer::Cancel, false, true, false},
        {"Cancel keeps the window", true, Answer::Cancel, false, false, false},
        {"Discard closes", true, Answer::Discard, false, true, false},
        {"Save writes, then closes", true, Answer::Save, true, true, true},
        {"Save cancelled keeps the window", true, Answer::Save, false, false, false},
    };
    for (bool closeBox : {false, true}) {
        for (const CloseCase& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (closeBox ? " (close box)" : " (File Exit)"));
            // Every case starts from an empty state and a new window, so changes made in the case
            // before do not count as unsaved here.
            state = {};
            CWexloDlg& w = open();
            questions = {};
            questions.saveAnswer = c.answer;
            const std::string project = dir.file(std::string("saved") + (closeBox ? "1" : "2") + ".wxl");
            // The cases of one round share this file name: "Save writes, then closes" leaves the
            // file behind, and the next case expects none.
            std::filesystem::remove(project);
            if (c.changed) {
                // Picking an input is the change that makes the window ask on closing.
                messages.openAnswers.push_back("/music/in.wav");
                testing::clickControl(w, IDC_STEREO_PICK);
            }
            // Queued in every case but taken only when Save has to ask for a name, so what is left
            // over is cleared at the end of the round. Otherwise the unused empty answer of
            // "unchanged closes at once" would cancel the save dialog of a later case.
            messages.saveAnswers.push_back(c.saveDialogAnswered ? std::optional(project) : std::nullopt);
            if (closeBox) {
                w.close();
            } else {
                testing::triggerMenuItem(w, ID_APP_EXIT);
            }
            EXPECT_EQ(questions.saveQuestions.size(), c.changed ? 1u : 0u);
            // A cancelled save dialog must keep the window open, as closing then would lose the
            // changes.
            EXPECT_EQ(w.isVisible(), !c.closes);
            EXPECT_EQ(std::filesystem::exists(project), c.saved);
            messages.saveAnswers.clear();
        }
    }
}

TEST_F(MainWindow, FilesGivenAtStartOrDroppedBecomeTheInputs) {
    // Built by hand instead of with open(), because the start files have to be set before
    // initialize() reads them.
    window = std::make_unique<CWexloDlg>(state, messages, runner);
    window->setQuestions(questions);
    window->setSettingsEnvironment(environment);
    window->setStartFiles({"/music/concert.wav"});
    window->initialize();
    EXPECT_EQ(editText(*window, IDC_STEREO_EDIT), "/music/concert.wav");
    // Files given at start count as a change, since no project holds them yet.
    EXPECT_TRUE(window->hasUnsavedChanges());

    // Two files are taken as left and right in the order given, and the stereo path is cleared so
    // that the two kinds of input do not stand side by side.
    window->takeInputFiles({"/music/l.wav", "/music/r.wav"});
    EXPECT_EQ(editText(*window, IDC_STEREO_EDIT), "");
    EXPECT_EQ(editText(*window, IDC_FL_EDIT), "/music/l.wav");
    EXPECT_EQ(editText(*window, IDC_FR_EDIT), "/music/r.wav");

    // Three files fit neither case and are ignored whole; the earlier inputs stay.
    window->takeInputFiles({"/a.wav", "/b.wav", "/c.wav"});
    EXPECT_EQ(editText(*window, IDC_FL_EDIT), "/music/l.wav");
}

TEST_F(MainWindow, DroppingWavFilesOnTheWindow) {
    CWexloDlg& w = open();
    const std::string stereo = dir.file("drop.wav");
    // Four letters are not a complete WAV file, so taking the drop does not depend on reading the
    // sound.
    testing::writeText(stereo, "RIFF");
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(toolkit::toQt(stereo))});
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&w, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&w, &drop);
    EXPECT_EQ(editText(w, IDC_STEREO_EDIT), stereo);

    // A folder is no input (a file of another format is taken: the run names its format).
    QMimeData folder;
    // Unlike the batch dialog, which lists folders, this window takes only files.
    folder.setUrls({QUrl::fromLocalFile(toolkit::toQt(dir.path().string()))});
    QDragEnterEvent refused(QPoint(5, 5), Qt::CopyAction, &folder, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&w, &refused);
    EXPECT_FALSE(refused.isAccepted());
}

TEST_F(MainWindow, PickersOpenInTheFolderOfTheFieldsValue) {
    CWexloDlg& w = open();
    // The first click picks a file and the second is cancelled; the second is there only to see
    // where the dialog starts.
    messages.openAnswers = {"/music/a/in.wav", std::nullopt};
    testing::clickControl(w, IDC_STEREO_PICK);
    // The field was still empty on the first click, so no folder is asked for.
    EXPECT_EQ(messages.openRequests[0].directory, "");
    testing::clickControl(w, IDC_STEREO_PICK);
    // The folder comes from the path in the field, with its last slash kept: "/music/a/in.wav"
    // gives "/music/a/".
    EXPECT_EQ(messages.openRequests[1].directory, "/music/a/");
}

TEST_F(MainWindow, ResizesFromTheTemplateSizeAndTheLogAndPathsGrow) {
    CWexloDlg& w = open();
    auto* log = w.controlAs<QListWidget>(IDC_LOG_LIST);
    auto* path = w.controlAs<QLineEdit>(IDC_STEREO_EDIT);
    auto* wexlo = w.control(IDC_WEXLO);
    const QSize logBefore = log->size();
    const int pathBefore = path->width();
    const QPoint buttonBefore = wexlo->pos();
    // The size at opening is also the smallest, so the window can only grow from it.
    EXPECT_EQ(w.clientArea()->minimumSize(), w.clientArea()->size());

    w.resize(w.width() + 200, w.height() + 150);
    // Lets pending layout events be handled before the sizes are read.
    QApplication::processEvents();
    // The log takes the growth both ways and the path edits only the width, while the button keeps
    // its size and column and moves down by the added height.
    EXPECT_EQ(log->width(), logBefore.width() + 200);
    EXPECT_EQ(log->height(), logBefore.height() + 150);
    EXPECT_EQ(path->width(), pathBefore + 200);
    EXPECT_EQ(wexlo->pos(), buttonBefore + QPoint(0, 150));
}

TEST_F(MainWindow, MenuShortcutsAndButtonTips) {
    CWexloDlg& w = open();
    const std::pair<int, const char*> shortcuts[] = {
        {ID_FILE_NEW, "Ctrl+N"}, {ID_FILE_OPEN, "Ctrl+O"}, {ID_FILE_SAVE, "Ctrl+S"}, {ID_FILE_SAVE_AS, "Ctrl+Shift+S"}};
    for (const auto& [id, keys] : shortcuts) {
        auto* action = w.menuBar()->findChild<QAction*>(QStringLiteral("cmd_%1").arg(id));
        ASSERT_NE(action, nullptr);
        EXPECT_EQ(action->shortcut(), QKeySequence(QString::fromLatin1(keys)));
    }
    // Covers every push button in the client area, so a button added later without a tip fails
    // here.
    for (QPushButton* button : w.clientArea()->findChildren<QPushButton*>()) {
        EXPECT_FALSE(button->toolTip().isEmpty()) << button->text().toStdString();
    }
    EXPECT_NE(w.control(IDC_AC3_SURCODE)->toolTip().indexOf(QStringLiteral("wexlo-ac3-switches")), -1);
    EXPECT_NE(w.control(IDC_AC3_BESW)->toolTip().indexOf(QStringLiteral("wexlo-ac3-mux")), -1);
}

TEST_F(MainWindow, ConfigOkSavesTheSettingsReadAtTheNextStart) {
    CWexloDlg& w = open();
    testing::onNextModal<CConfigDlg>([&](CConfigDlg& dialog) {
        testing::setEditText(dialog, IDC_SOX_PATH, "sox");
        testing::setEditText(dialog, IDC_FORMULA_FC, "FL+FR");
        testing::clickControl(dialog, IDOK);
    });
    testing::clickControl(w, IDC_CONFIG);
    // No config.ini lies in the current directory, so OK saves to the xdg path that start-up
    // settled on.
    const std::string saved = testing::readText(dir.file("xdg/wexlo/config.ini"));
    // The line ends on both sides make sure that "sox" is a whole line and not part of a longer
    // path.
    EXPECT_NE(saved.find("\r\nsox\r\n"), std::string::npos);

    // Loading into an empty state proves that the values come from the file and not from the open
    // window.
    ProjectState next;
    WindowFields fields;
    loadSettingsFrom(environment, next, fields, messages);
    EXPECT_EQ(next.soxPath, "sox");
    EXPECT_EQ(next.formulaFC, "FL+FR");
    // The default FL formula was never touched in the dialog, yet it is saved with the others.
    EXPECT_EQ(next.formulaFL, state.formulaFL);
}

}  // namespace
}  // namespace wexlo
