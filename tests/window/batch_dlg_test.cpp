// The batch dialog: inputs picked or dropped, an output folder, the real
// runner run for each input with the window's formulas, progress, the summary
// table, and Cancel stopping the runs.

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QSignalSpy>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include <gtest/gtest.h>

#include "recorders.h"
#include "res/resource.h"
#include "temp_dir.h"
#include "toolkit/text.h"
#include "window/batch_dlg.h"
#include "window/wexlo_dlg.h"
#include "window_helpers.h"

namespace wexlo {
namespace {

namespace fs = std::filesystem;
using namespace res;

// Works the batch dialog through its own controls and checks both what it shows and what the runs
// leave on disk. A test makes its inputs in the fixture's temporary folder, opens the dialog,
// gives it inputs and an output folder and clicks Start. The runs then go on while the test waits:
// running() tells that a batch is under way and batchFinished marks its end. Answers for the file
// and folder pickers are queued before the click that asks for them. The tags here are the endings
// of the channel files, so a.wav gives a_FL.wav to a_SR.wav.
constexpr const char* kTags[] = {"_FL", "_FR", "_FC", "_LFE", "_SL", "_SR"};

class BatchDialog : public ::testing::Test {
protected:
    // The default formulas and a bare "sox" give each test a project that can run; a test changes
    // the state before open() where it needs something else.
    BatchDialog() {
        setDefaultFormulas(state);
        state.soxPath = "sox";
    }

    // Replaces any dialog opened earlier, so a reference from a former call dangles after the next
    // one. A test that only wants to see how runs are started passes a program of its own.
    CBatchDlg& open(const std::string& program = WEXLO_RUN_PATH) {
        dialog = std::make_unique<CBatchDlg>(state, messages);
        dialog->setRunProgram(program);
        dialog->initialize();
        dialog->show();
        return *dialog;
    }

    // Makes a 16-bit stereo file with a different sine in each channel: tone 300 gives 300 Hz left
    // and 650 Hz right. With unlike channels, formulas that subtract one from the other still have
    // a signal to write.
    void makeInput(const std::string& name, int tone, double seconds) {
        const std::string command = "sox -n -r 44100 -b 16 -c 2 '" + dir.file(name) + "' synth " +
                                    std::to_string(seconds) + " sine " + std::to_string(tone) + " sine " +
                                    std::to_string(tone * 2 + 50) + " 2>/dev/null";
        // A failed ASSERT leaves only this helper, and the test body goes on.
        ASSERT_EQ(std::system(command.c_str()), 0);
    }

    // A batch of one minute-long input, started into "out".
    CBatchDlg& startLongRun() {
        // The length keeps the run going while the test closes or destroys the dialog; a
        // half-second input could be finished first.
        makeInput("a.wav", 300, 60);
        CBatchDlg& d = open();
        d.addInputs({dir.file("a.wav")});
        testing::setEditText(d, IDC_BATCH_FOLDER, dir.file("out"));
        testing::clickControl(d, IDC_BATCH_START);
        return d;
    }

    // Clicks Start and waits for the batch to end.
    void runToTheEnd(CBatchDlg& d) {
        // The spy must exist before the click, or a signal sent early would be missed. A new spy
        // for each call also lets a second batch count from zero.
        QSignalSpy finished(&d, &CBatchDlg::batchFinished);
        testing::clickControl(d, IDC_BATCH_START);
        // A Start that was refused fails here at once, not after the long wait below.
        ASSERT_TRUE(d.running());
        ASSERT_TRUE(testing::waitUntil([&] { return finished.count() == 1; }, 120000));
    }

    std::string results(CBatchDlg& d) {
        return toolkit::fromQt(d.controlAs<QPlainTextEdit>(IDC_BATCH_RESULTS)->toPlainText());
    }

    // Members are destroyed in reverse order, so the dialog goes first, while the messages and
    // state it was given and the folder its runs write into are still there. Keep it last.
    testing::TempDir dir;
    ProjectState state;
    testing::ScriptedMessages messages;
    std::unique_ptr<CBatchDlg> dialog;
};

TEST_F(BatchDialog, RunsEachInputIntoTheFolderAndShowsTheSummary) {
    makeInput("a.wav", 300, 0.5);
    makeInput("b.wav", 500, 0.5);
    CBatchDlg& d = open();
    EXPECT_FALSE(d.control(IDC_BATCH_CANCEL)->isEnabled());

    // Queued before the click, because the button asks for files at once and takes this answer.
    messages.openFilesAnswers.push_back({dir.file("a.wav"), dir.file("b.wav")});
    testing::clickControl(d, IDC_BATCH_ADD);
    ASSERT_EQ(messages.openRequests.size(), 1u);
    EXPECT_EQ(messages.openRequests[0].initialName, "*.wav");
    // The same file added again stays one line.
    messages.openFilesAnswers.push_back({dir.file("a.wav")});
    testing::clickControl(d, IDC_BATCH_ADD);
    EXPECT_EQ(d.inputs(), (std::vector<std::string>{dir.file("a.wav"), dir.file("b.wav")}));

    // A folder that does not exist yet is made.
    const std::string out = dir.file("out");
    messages.folderAnswers.push_back(out);
    testing::clickControl(d, IDC_BATCH_PICK_FOLDER);
    EXPECT_EQ(testing::editText(d, IDC_BATCH_FOLDER), out);

    runToTheEnd(d);
    EXPECT_TRUE(messages.errors.empty());
    for (const char* name : {"a", "b"}) {
        for (const char* tag : kTags) {
            const fs::path channel = fs::path(out) / (std::string(name) + tag + ".wav");
            // The order of the two tests matters: file_size throws for a missing file. A plain PCM
            // WAV header takes 44 bytes, so a larger file holds more than a header.
            EXPECT_TRUE(fs::exists(channel) && fs::file_size(channel) > 44) << channel;
        }
        EXPECT_TRUE(fs::exists(fs::path(out) / (std::string(name) + ".log"))) << name;
    }
    // Checked first because the loop below would pass without testing anything on an empty list.
    ASSERT_EQ(d.runs().size(), 2u);
    for (const BatchRun& run : d.runs()) EXPECT_EQ(run.result, BatchResult::Succeeded) << run.item.name;
    const std::string text = results(d);
    // The line break in the pattern pins the end of the line: nothing may follow the result. The
    // name is shown without its extension.
    EXPECT_NE(text.find("a: succeeded\n"), std::string::npos) << text;
    EXPECT_NE(text.find("b: succeeded\n"), std::string::npos) << text;
    EXPECT_NE(text.find("file"), std::string::npos) << text;
    EXPECT_NE(text.find("2 succeeded, 0 failed"), std::string::npos) << text;
    EXPECT_EQ(d.controlAs<QProgressBar>(IDC_BATCH_PROGRESS)->value(), 100);
    EXPECT_NE(toolkit::fromQt(d.controlAs<QLabel>(IDC_BATCH_STATUS)->text()).find("2/2 files"), std::string::npos);
    EXPECT_TRUE(d.control(IDC_BATCH_START)->isEnabled());
    EXPECT_FALSE(d.control(IDC_BATCH_CANCEL)->isEnabled());

    // Started again, both are found finished and skipped.
    runToTheEnd(d);
    for (const BatchRun& run : d.runs()) EXPECT_EQ(run.result, BatchResult::Skipped) << run.item.name;
}

// Each run gets the window's formulas and SoX, and no config.ini.
TEST_F(BatchDialog, RunsAreGivenTheWindowsFormulasAndPrograms) {
    makeInput("a.wav", 300, 0.1);
    // One formula is changed, one emptied and the others stay at their defaults, so the list below
    // covers all three kinds.
    state.formulaFL = "-FR*0.5";
    state.formulaLFE = "";
    // The space in the path shows whether the path reaches the program as one argument.
    state.soxPath = "/opt/sox dir/sox";
    const std::string program = dir.file("fake-run");
    // The script takes the runner's place and records its arguments, so the test looks at the
    // command line and not at any sound files.
    testing::writeRecordingScript(program, dir.file("arguments.txt"));
    CBatchDlg& d = open(program);
    d.addInputs({dir.file("a.wav")});
    testing::setEditText(d, IDC_BATCH_FOLDER, dir.file("out/"));
    runToTheEnd(d);

    const std::vector<std::string> arguments = testing::recordedArguments(dir.file("arguments.txt"));
    for (const std::string expected : {"--no-config", "--formula-fl=-FR*0.5", "--formula-fr=FR-(FL+FR)*0.7",
                                       "--formula-lfe=", "--formula-sr=(FR-FL)^0.08", "--sox=/opt/sox dir/sox"}) {
        // Whole arguments are compared, so "--formula-lfe=" matches only if the empty formula is
        // passed on as empty; a left-out option or a default formula would fail.
        EXPECT_NE(std::find(arguments.begin(), arguments.end(), expected), arguments.end()) << expected;
    }
    ASSERT_EQ(d.runs().size(), 1u);
}

TEST_F(BatchDialog, CancelStopsTheRunsAndTheyReportInterrupted) {
    makeInput("a.wav", 300, 120);
    makeInput("b.wav", 500, 120);
    CBatchDlg& d = open();
    d.addInputs({dir.file("a.wav"), dir.file("b.wav")});
    testing::setEditText(d, IDC_BATCH_FOLDER, dir.file("out"));

    QSignalSpy finished(&d, &CBatchDlg::batchFinished);
    testing::clickControl(d, IDC_BATCH_START);
    // Cancel has to wait until a run has really begun. Clicked sooner, it could find every run
    // still waiting, and the count of interrupted runs would stay at zero.
    ASSERT_TRUE(testing::waitUntil([&] {
        for (const BatchRun& run : d.runs()) {
            if (run.result == BatchResult::Running) return true;
        }
        return false;
    }));
    EXPECT_FALSE(d.control(IDC_BATCH_START)->isEnabled());
    EXPECT_TRUE(d.control(IDC_BATCH_CANCEL)->isEnabled());
    testing::clickControl(d, IDC_BATCH_CANCEL);
    ASSERT_TRUE(testing::waitUntil([&] { return finished.count() == 1; }));

    std::size_t interrupted = 0;
    for (const BatchRun& run : d.runs()) {
        // How many runs go at once is left open: the second input may have started, and is then
        // interrupted, or may still be waiting its turn.
        EXPECT_TRUE(run.result == BatchResult::Interrupted || run.result == BatchResult::Waiting) << run.item.name;
        if (run.result == BatchResult::Interrupted) {
            ++interrupted;
            for (const char* tag : kTags) {
                // An interrupted run must leave no channel file under its final name, where it
                // could pass for a finished one.
                EXPECT_FALSE(fs::exists(dir.file("out/" + run.item.name + tag + ".wav"))) << run.item.name << tag;
            }
        }
    }
    EXPECT_GE(interrupted, 1u);
    const std::string text = results(d);
    EXPECT_NE(text.find("interrupted"), std::string::npos) << text;
    EXPECT_NE(text.find("Stopped"), std::string::npos) << text;
    EXPECT_TRUE(d.control(IDC_BATCH_START)->isEnabled());
    // The batch's Cancel button ends the runs but leaves the dialog open, unlike closing the
    // window.
    EXPECT_TRUE(d.isVisible());
}

// Closing while runs go stops them; the dialog goes once they have ended,
// so no run is left behind it.
TEST_F(BatchDialog, CloseWhileRunningStopsTheRunsFirst) {
    CBatchDlg& d = startLongRun();
    // The empty() test comes first since runs()[0] may not be read before the list is filled.
    ASSERT_TRUE(testing::waitUntil([&] { return !d.runs().empty() && d.runs()[0].result == BatchResult::Running; }));
    d.close();
    // close() returns with the dialog still showing: the request is held until the run has ended.
    EXPECT_TRUE(d.isVisible());
    ASSERT_TRUE(testing::waitUntil([&] { return !d.running(); }));
    // Nothing is waited for between this check and the last, so the dialog must be hidden by the
    // time running() is seen to be false.
    EXPECT_FALSE(d.isVisible());
    ASSERT_EQ(d.runs().size(), 1u);
    EXPECT_EQ(d.runs()[0].result, BatchResult::Interrupted);
}

// A dialog destroyed with runs going stops them and waits: nothing of them
// is left to finish later.
TEST_F(BatchDialog, DestroyedWhileRunningLeavesNoRunBehind) {
    CBatchDlg& d = startLongRun();
    ASSERT_TRUE(testing::waitUntil([&] { return !d.runs().empty() && d.runs()[0].result == BatchResult::Running; }));
    // From here on d dangles, so the remaining checks read only the disk. They do so without
    // waiting, which works only if the destructor returns after the run has written its log and
    // gone.
    dialog.reset();
    const std::string log = testing::readText(dir.file("out/a.log"));
    EXPECT_NE(log.find("interrupted"), std::string::npos) << log;
    for (const char* tag : kTags) EXPECT_FALSE(fs::exists(dir.file(std::string("out/a") + tag + ".wav"))) << tag;
}

TEST_F(BatchDialog, StartRefusesWhatItCannotRun) {
    makeInput("a.wav", 300, 0.1);
    // A second a.wav in another folder: both inputs would write the same names, such as a_FL.wav,
    // into one output folder.
    fs::create_directory(dir.file("x"));
    fs::copy_file(dir.file("a.wav"), dir.file("x/a.wav"));
    testing::writeText(dir.file("plain"), "x");
    // An empty error means that the wording is not compared; the case still has to show exactly
    // one error.
    struct Case {
        const char* name;
        std::vector<std::string> inputs;
        std::string folder;
        std::string error;
    };
    // The folder made of two spaces has to count as no folder.
    const Case cases[] = {
        {"no inputs", {}, dir.file("out"), "Add the stereo WAV files to run first."},
        {"no folder", {dir.file("a.wav")}, "  ", "Choose the output folder first."},
        {"folder is a file",
         {dir.file("a.wav")},
         dir.file("plain"),
         dir.file("plain") + " is a file; a batch writes into a folder."},
        {"missing input", {dir.file("gone.wav")}, dir.file("out"), ""},
        {"two inputs of one name", {dir.file("a.wav"), dir.file("x/a.wav")}, dir.file("out"), ""},
    };
    for (const Case& c : cases) {
        // The messages outlive each dialog, so the errors of the case before must go for the count
        // of one to hold.
        messages.errors.clear();
        dialog.reset();
        CBatchDlg& d = open();
        d.addInputs(c.inputs);
        testing::setEditText(d, IDC_BATCH_FOLDER, c.folder);
        testing::clickControl(d, IDC_BATCH_START);
        EXPECT_FALSE(d.running()) << c.name;
        ASSERT_EQ(messages.errors.size(), 1u) << c.name;
        if (!c.error.empty()) {
            EXPECT_EQ(messages.errors[0], c.error) << c.name;
        }
        EXPECT_TRUE(d.runs().empty()) << c.name;
    }
    // Three of the cases name this folder, and a refused start must not create it.
    EXPECT_FALSE(fs::exists(dir.file("out")));
}

// No file a.WAV is made, while "more" is a real folder: a dropped file is taken by its name, with
// the extension in either case.
TEST_F(BatchDialog, DroppedWavFilesAndFoldersAreAddedOtherFilesRefused) {
    CBatchDlg& d = open();
    fs::create_directory(dir.file("more"));
    QMimeData data;
    data.setUrls(
        {QUrl::fromLocalFile(toolkit::toQt(dir.file("a.WAV"))), QUrl::fromLocalFile(toolkit::toQt(dir.file("more")))});
    // The events are sent straight to the dialog, without a real drag. They keep only a pointer to
    // the data, which must therefore outlive them.
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&d, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&d, &drop);
    EXPECT_EQ(d.inputs(), (std::vector<std::string>{dir.file("a.WAV"), dir.file("more")}));
    d.controlAs<QListWidget>(IDC_BATCH_INPUTS)->item(0)->setSelected(true);
    testing::clickControl(d, IDC_BATCH_REMOVE);
    EXPECT_EQ(d.inputs(), (std::vector<std::string>{dir.file("more")}));

    QMimeData mixed;
    mixed.setUrls({QUrl::fromLocalFile(toolkit::toQt(dir.file("b.wav"))),
                   QUrl::fromLocalFile(toolkit::toQt(dir.file("notes.txt")))});
    // One unsuitable file is enough to refuse the whole drag, though b.wav is a WAV name.
    QDragEnterEvent refused(QPoint(5, 5), Qt::CopyAction, &mixed, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&d, &refused);
    EXPECT_FALSE(refused.isAccepted());
}

TEST_F(BatchDialog, FileMenuOpensItOverTheMainWindow) {
    testing::RecordingRunner runner;
    testing::ScriptedQuestions questions;
    CWexloDlg window(state, messages, runner);
    window.setQuestions(questions);
    window.setSettingsEnvironment(testing::settingsUnder(dir.path().string()));
    window.initialize();
    window.show();
    bool opened = false;
    // Set up before the menu item is triggered, because a modal dialog holds that call until it is
    // closed. If no batch dialog appears, opened stays false and the test fails.
    testing::onNextModal<CBatchDlg>([&](CBatchDlg& batch) {
        opened = batch.windowTitle() == QStringLiteral("Wexlo Batch") && !batch.running();
        // IDCANCEL closes the dialog and lets the menu call return; IDC_BATCH_CANCEL is the button
        // that stops runs.
        testing::clickControl(batch, IDCANCEL);
    });
    testing::triggerMenuItem(window, ID_FILE_BATCH);
    EXPECT_TRUE(opened);
}

}  // namespace
}  // namespace wexlo
