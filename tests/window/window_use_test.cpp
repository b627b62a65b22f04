// The main window as people use it: typed and pasted paths, commands on the
// files of the Output field, Cancel as a stop rather than a failure, the
// question before files are replaced, the log during and after a run, and
// what the window remembers between starts.

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QProgressBar>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSet>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <atomic>
#include <filesystem>
#include <future>
#include <memory>

#include <gtest/gtest.h>

#include "base/replace_file.h"
#include "recorders.h"
#include "res/resource.h"
#include "res/resources.h"
#include "temp_dir.h"
#include "toolkit/text.h"
#include "tools/command_interpreter.h"
#include "wav_samples.h"
#include "window/config_dlg.h"
#include "window/report_panel.h"
#include "window/window_preferences.h"
#include "window/wexlo_dlg.h"
#include "window_helpers.h"

namespace wexlo {
namespace {

using namespace res;

// Tells whether a line starts with `prefix`: rfind with position 0 tries the match only at the
// start. "Stopped: " matches "Stopped: the AC3 file was not made" but not a line with the word
// further on. An empty list gives false.
bool contains(const std::vector<std::string>& lines, const std::string& prefix) {
    for (const std::string& line : lines) {
        if (line.rfind(prefix, 0) == 0) return true;
    }
    return false;
}

// The fixture behind each test here. googletest builds a new one for every test, so the temporary
// directory, settings, project state and window start fresh. No window exists until open() or
// startHeldRun() has been called.
class WindowInUse : public ::testing::Test {
protected:
    // The questions and the settings environment are handed over before initialize(), so a
    // settings file a test wants read must be in place before this call. Loading fills `state`, so
    // tests change `state` only after open() returns.
    CWexloDlg& open(CommandRunner& commands) {
        window = std::make_unique<CWexloDlg>(state, messages, commands);
        window->setQuestions(questions);
        window->setSettingsEnvironment(environment);
        window->initialize();
        window->show();
        return *window;
    }

    // A run of two mono tones held at its first outside program until release().
    CWexloDlg& startHeldRun() {
        // 2000 samples at 8000 Hz make a quarter of a second of sound per file.
        std::vector<int> samples(2000, 1000);
        testing::writePcm(dir.file("left.wav"), 1, 8000, 16, samples);
        testing::writePcm(dir.file("right.wav"), 1, 8000, 16, samples);
        // The first call finds `waiting` false, sets it and blocks until release(); later calls
        // find it true and return exit code 0 at once. `waiting` thus also tells the test that the
        // run has reached its outside program. The call blocks its thread, so it relies on the run
        // being off the event loop's thread.
        runner.onRun = [this](const std::string&) {
            if (!waiting.exchange(true)) released.wait();
            return CommandResult{CommandResult::Outcome::Exited, 0, {}};
        };
        CWexloDlg& w = open(runner);
        // Set after open(), which loads the settings into `state` and could overwrite an earlier
        // value.
        state.soxPath = "sox";
        w.fields().inputFL = dir.file("left.wav");
        w.fields().inputFR = dir.file("right.wav");
        w.fields().outputPath = dir.file("movie.wav");
        // Returns while the run is still going. Callers wait for `waiting` before they act on the
        // held run.
        testing::clickControl(w, IDC_WEXLO);
        return w;
    }
    // May be called more than once: a promise throws when its value is set a second time, and both
    // the test body and the destructor come through here. The exchange lets just the first call
    // set it.
    void release() {
        if (!releasedOnce.exchange(true)) releaser.set_value();
    }
    // A destructor's body runs before the members are destroyed, so a run still held when an
    // ASSERT left the test early is let go before the window is torn down.
    ~WindowInUse() override { release(); }

    // The six channel files of dir/<base>.wav, made as a run would have.
    void makeChannelFiles(const std::string& base) {
        for (const char* tag : {"_FL", "_FR", "_FC", "_LFE", "_SL", "_SR"}) {
            testing::writePcm(dir.file(base + tag + ".wav"), 1, 8000, 16, std::vector<int>(100, 0));
        }
    }

    // Sends key events to the control, so the window learns of the text as it does from a user.
    // Selecting everything first makes the first key replace the old text. An empty text has no
    // keys to send, so Delete removes the selection instead. The window must be open.
    void typeInto(int id, const QString& text) {
        auto* edit = window->controlAs<QLineEdit>(id);
        edit->setFocus();
        edit->selectAll();
        if (text.isEmpty()) {
            QTest::keyClick(edit, Qt::Key_Delete);
        } else {
            QTest::keyClicks(edit, text);
        }
    }

    // The order of the members matters: they are built from top to bottom and destroyed in
    // reverse. `dir` comes first because the current directory and the settings paths are made
    // from it, and it goes last.
    testing::TempDir dir;
    // Destroyed before `dir`, so the process has left the temporary directory by the time that
    // object goes.
    testing::CurrentDirectory current{dir.path()};
    SettingsEnvironment environment = testing::settingsUnder(dir.path().string());
    // Shared with the window: tests change it after open() and the commands see the new values. It
    // is declared above `window` and so outlives it, as do the messages, runners and questions.
    ProjectState state;
    testing::ScriptedMessages messages;
    testing::RecordingRunner runner;
    // Really starts programs, for tests that use shell scripts or sox. Tests that need no real
    // program pass `runner` instead.
    CommandInterpreter interpreter;
    testing::ScriptedQuestions questions;
    // Null until open() fills it; typeInto() uses it without a check.
    std::unique_ptr<CWexloDlg> window;

    std::promise<void> releaser;
    // Built from `releaser`, which must therefore be declared first. Once the value is set, each
    // later wait() returns at once.
    std::shared_future<void> released = releaser.get_future().share();
    std::atomic<bool> waiting{false};
    std::atomic<bool> releasedOnce{false};
};

TEST_F(WindowInUse, TypedAndPastedPathsAreTheFields) {
    CWexloDlg& w = open(runner);
    typeInto(IDC_OUTPUT_EDIT, QStringLiteral("/music/typed.wav"));
    // Checked while the focus is still in the field: typing alone updates the value, with no need
    // to leave the control.
    EXPECT_EQ(w.fields().outputPath, "/music/typed.wav");
    EXPECT_TRUE(w.hasUnsavedChanges());

    // What a paste brings along around the path is not part of it.
    const std::pair<QString, std::string> pasted[] = {
        {QStringLiteral("  /music/a b.wav\n"), "/music/a b.wav"},
        {QStringLiteral("\"/music/quoted.wav\""), "/music/quoted.wav"},
        {QStringLiteral("'/music/single.wav'"), "/music/single.wav"},
        {QStringLiteral("file:///music/with%20space.flac"), "/music/with space.flac"},
    };
    // The field must hold the bare path as soon as the text is pasted. What the control itself
    // shows is checked only after editing has finished.
    for (const auto& [clip, field] : pasted) {
        SCOPED_TRACE(clip.toStdString());
        auto* edit = w.controlAs<QLineEdit>(IDC_STEREO_EDIT);
        edit->setFocus();
        edit->selectAll();
        QApplication::clipboard()->setText(clip);
        edit->paste();
        EXPECT_EQ(w.fields().stereoInput, field);
        // Leaving the field shows the path as it was taken.
        w.controlAs<QLineEdit>(IDC_FL_EDIT)->setFocus();
        // Emitted by hand, so the check does not depend on the window system making the test
        // window active and delivering a real focus change.
        emit edit->editingFinished();
        EXPECT_EQ(testing::editText(w, IDC_STEREO_EDIT), field);
    }
}

TEST_F(WindowInUse, ARunTakesTheTypedPaths) {
    std::vector<int> samples(800, 1000);
    testing::writePcm(dir.file("left.wav"), 1, 8000, 16, samples);
    testing::writePcm(dir.file("right.wav"), 1, 8000, 16, samples);
    std::filesystem::create_directory(dir.path() / "out");
    CWexloDlg& w = open(runner);
    state.formulaLFE.clear();  // no outside program needed
    typeInto(IDC_FL_EDIT, toolkit::toQt(dir.file("left.wav")));
    typeInto(IDC_FR_EDIT, toolkit::toQt(dir.file("right.wav")));
    typeInto(IDC_OUTPUT_EDIT, toolkit::toQt(dir.file("out/typed.wav")));
    testing::clickAndWait(w, IDC_WEXLO);
    // The channel names come from the typed output: out/typed.wav gives out/typed_FL.wav to
    // out/typed_SR.wav. The first and the last stand for the set.
    EXPECT_TRUE(std::filesystem::exists(dir.file("out/typed_FL.wav")));
    EXPECT_TRUE(std::filesystem::exists(dir.file("out/typed_SR.wav")));
    EXPECT_TRUE(questions.failures.empty()) << ::testing::PrintToString(questions.failures);
}

// After File > Open, or with another output typed, the buttons act on the
// files the Output field names, never on those of an earlier run.
TEST_F(WindowInUse, ButtonsActOnTheFilesOfTheOutputField) {
    const std::string script = dir.file("program.sh");
    const std::string record = dir.file("record.txt");
    testing::writeRecordingScript(script, record);
    CWexloDlg& w = open(interpreter);
    state.editPath = script;
    state.ac3Path1 = script;
    state.ac3Path2 = script;
    // These files exist and their names are derived below. A button still working from the earlier
    // names would find its file and start the script, rather than report the shown_ files as
    // missing.
    makeChannelFiles("earlier");
    w.fields().outputPath = dir.file("earlier.wav");
    deriveOutputNames(w.fields());  // the names a run on earlier.wav left
    typeInto(IDC_OUTPUT_EDIT, toolkit::toQt(dir.file("shown.wav")));

    struct Case {
        const char* name;
        int button;
        std::vector<std::string> missing;
    };
    // `missing` lists names the error must contain, which need not be all that it names: the
    // second AC3 button is checked by two of them.
    const Case cases[] = {
        {"editor FL", IDC_EDIT_FL, {"shown_FL.wav"}},
        {"editor LFE", IDC_EDIT_LFE, {"shown_LFE.wav"}},
        {"AC3 1",
         IDC_AC3_SURCODE,
         {"shown_FL.wav", "shown_FR.wav", "shown_FC.wav", "shown_LFE.wav", "shown_SL.wav", "shown_SR.wav"}},
        {"AC3 2", IDC_AC3_BESW, {"shown_FL.wav", "shown_SR.wav"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        messages.errors.clear();
        // A plain click without waiting, because no command should start: the missing files are
        // found before any work is handed over, so the error is there when the click returns.
        testing::clickControl(w, c.button);
        EXPECT_FALSE(w.isBusy()) << "nothing runs";
        ASSERT_EQ(messages.errors.size(), 1u);
        for (const std::string& file : c.missing) {
            EXPECT_NE(messages.errors[0].find(dir.file(file)), std::string::npos) << messages.errors[0];
        }
        EXPECT_NE(messages.errors[0].find("Push Wexlo"), std::string::npos) << messages.errors[0];
    }
    testing::triggerMenuItem(w, ID_FILE_JOIN);
    // The list was last cleared at the start of the final case, so it holds that case's error plus
    // the one from joining.
    EXPECT_EQ(messages.errors.size(), 2u) << "the 5.1 file as well";
    // Joining is refused before the user is asked where to save.
    EXPECT_TRUE(messages.saveRequests.empty());
    // The script would have created this file, so its absence shows that none of the clicks
    // started a program.
    EXPECT_FALSE(std::filesystem::exists(record));
    EXPECT_TRUE(testing::logLines(w).empty());

    // Once they are there, the editor opens the shown one.
    makeChannelFiles("shown");
    testing::clickAndWait(w, IDC_EDIT_SR);
    EXPECT_EQ(testing::recordedArguments(record), std::vector<std::string>{dir.file("shown_SR.wav")});
    // Removed so that the next check cannot read the editor's argument in place of the encoder's.
    std::filesystem::remove(record);
    testing::clickAndWait(w, IDC_AC3_SURCODE);
    // The last argument is the output path joined straight to "/o", with the output's extension
    // exchanged: shown.wav becomes shown.ac3.
    EXPECT_EQ(testing::recordedArguments(record).back(), "/o" + dir.file("shown.ac3"));
    EXPECT_FALSE(contains(testing::logLines(w), "Made the AC3 file"))
        << "the recording script ends well but makes none";

    // An encoder that writes the file behind /o: the log names it.
    const std::string encoder = dir.file("encoder.sh");
    // The loop leaves the last argument in `last`, and ${last#/o} cuts the leading "/o" off:
    // "/o/tmp/shown.ac3" becomes "/tmp/shown.ac3", the file that echo then writes.
    testing::writeText(encoder, "#!/bin/sh\nfor a; do last=$a; done\necho ac3 > \"${last#/o}\"\n");
    // The script is started as a program, so it needs the execute permission besides read and
    // write.
    std::filesystem::permissions(encoder, std::filesystem::perms::owner_all);
    state.ac3Path1 = encoder;
    testing::clickAndWait(w, IDC_AC3_SURCODE);
    EXPECT_EQ(testing::logLines(w).back(), "Made the AC3 file " + dir.file("shown.ac3"));

    // No output at all: the box says what to set.
    messages.errors.clear();
    typeInto(IDC_OUTPUT_EDIT, QString());
    testing::clickControl(w, IDC_EDIT_FL);
    ASSERT_EQ(messages.errors.size(), 1u);
    EXPECT_NE(messages.errors[0].find("No output file is set"), std::string::npos);
}

TEST_F(WindowInUse, CancelOfARunIsAStopNotAFailure) {
    CWexloDlg& w = startHeldRun();
    // Attached while the run is held and cannot finish, so the signal is not missed.
    QSignalSpy finished(&w, &toolkit::Dialog::commandFinished);
    // Cancel has to arrive in the middle of the run, so wait until the outside program has been
    // entered.
    ASSERT_TRUE(testing::waitUntil([&] { return waiting.load(); }));
    testing::clickControl(w, IDC_CANCEL_WORK);
    // Only after the click: released earlier, the run could get to its end before Cancel. The held
    // program still returns exit code 0, so the stop comes from the request and not from a failing
    // program.
    release();
    ASSERT_TRUE(testing::waitUntil([&] { return finished.count() == 1; }));

    EXPECT_TRUE(questions.failures.empty()) << ::testing::PrintToString(questions.failures);
    EXPECT_TRUE(messages.errors.empty()) << ::testing::PrintToString(messages.errors);
    auto* bar = w.controlAs<QProgressBar>(IDC_PROGRESS);
    EXPECT_TRUE(bar->property("stopped").toBool());
    EXPECT_FALSE(bar->property("failed").toBool());
    EXPECT_EQ(bar->text(), QStringLiteral("Stopped"));
    EXPECT_TRUE(contains(testing::logLines(w), "Stopped: ")) << "the line that says what was kept";
    EXPECT_TRUE(contains(testing::logLines(w), "Run ended at "));

    // The next command starts from a plain bar again.
    testing::clickAndWait(w, IDC_WEXLO);
    // The second run is not held, since `waiting` is already true. The default replace answer lets
    // it write over files that the stopped run may have kept.
    EXPECT_FALSE(bar->property("stopped").toBool());
}

// An encoder stopped on request: no error, and neither its unfinished file
// nor the channel list it was given stays behind.
TEST_F(WindowInUse, CancelOfAnEncodingRemovesItsUnfinishedFiles) {
    makeChannelFiles("movie");
    const std::string ac3 = dir.file("movie.ac3");
    const std::string staging = stagingPathFor(ac3);
    const std::string started = dir.file("started");
    // Writes its output under the staging name, as the encoders do, then works on.
    const std::string encoder = dir.file("slow_encoder.sh");
    // The order of the script's lines matters: the staging file is written before `started`
    // appears, so once the test sees `started` there is an unfinished file to remove. exec puts
    // sleep in the shell's place, so stopping the process stops the sleep itself and leaves no
    // child running.
    testing::writeText(
        encoder, "#!/bin/sh\nhead -c 4096 /dev/zero > '" + staging + "'\ntouch '" + started + "'\nexec sleep 30\n");
    std::filesystem::permissions(encoder, std::filesystem::perms::owner_all);

    CWexloDlg& w = open(interpreter);
    // Connects the interpreter to this window's program status, so that Cancel can reach a program
    // that is already running.
    interpreter.setWatch(&w.programStatus());
    state.ac3Path1 = encoder;
    state.ac3Path2 = encoder;
    w.fields().outputPath = dir.file("movie.wav");
    w.updateData(false);

    for (const int button : {IDC_AC3_SURCODE, IDC_AC3_BESW}) {
        SCOPED_TRACE(button);
        // The marker of the previous turn would end the wait below before the new encoder had
        // started. On the first turn there is none, which remove() accepts.
        std::filesystem::remove(started);
        // A new spy for each button, so the count starts from zero.
        QSignalSpy finished(&w, &toolkit::Dialog::commandFinished);
        testing::clickControl(w, button);
        ASSERT_TRUE(testing::waitUntil([&] { return std::filesystem::exists(started); }));
        testing::clickControl(w, IDC_CANCEL_WORK);
        ASSERT_TRUE(testing::waitUntil([&] { return finished.count() == 1; }));

        EXPECT_TRUE(questions.failures.empty()) << ::testing::PrintToString(questions.failures);
        EXPECT_TRUE(w.controlAs<QProgressBar>(IDC_PROGRESS)->property("stopped").toBool());
        EXPECT_FALSE(std::filesystem::exists(staging));
        EXPECT_FALSE(std::filesystem::exists(dir.file("movie.mux")));
        EXPECT_FALSE(std::filesystem::exists(ac3));
        EXPECT_EQ(testing::logLines(w).back(),
                  "Stopped: the AC3 file was not made; its unfinished file has been removed");
    }
    // The interpreter is declared before the window and outlives it, so it must not keep a pointer
    // into the window.
    interpreter.setWatch(nullptr);
}

TEST_F(WindowInUse, AskOnceBeforeReplacingOutputs) {
    std::vector<int> samples(800, 1000);
    testing::writePcm(dir.file("left.wav"), 1, 8000, 16, samples);
    testing::writePcm(dir.file("right.wav"), 1, 8000, 16, samples);
    makeChannelFiles("movie");
    // One gap among the six files, to show that the question names only those that would really be
    // replaced.
    std::filesystem::remove(dir.file("movie_FC.wav"));
    const auto before = std::filesystem::last_write_time(dir.file("movie_FL.wav"));
    CWexloDlg& w = open(runner);
    state.formulaLFE.clear();
    w.fields().inputFL = dir.file("left.wav");
    w.fields().inputFR = dir.file("right.wav");
    w.fields().outputPath = dir.file("movie.wav");

    // The first value says whether to replace, the second whether to stop asking. This is a plain
    // no.
    questions.replaceAnswer = {false, false};
    testing::clickControl(w, IDC_WEXLO);
    EXPECT_FALSE(w.isBusy());
    ASSERT_EQ(questions.replaceQuestions.size(), 1u);
    // Refers to an element of the vector, which may move when another question is added, so it is
    // used only before the next run.
    const std::string& asked = questions.replaceQuestions[0];
    EXPECT_NE(asked.find(dir.file("movie_FL.wav")), std::string::npos) << asked;
    EXPECT_NE(asked.find(dir.file("movie_SR.wav")), std::string::npos) << asked;
    EXPECT_EQ(asked.find("movie_FC.wav"), std::string::npos) << "only files that exist: " << asked;
    EXPECT_TRUE(testing::logLines(w).empty());
    // The unchanged time shows that the declined run wrote nothing to this file.
    EXPECT_EQ(std::filesystem::last_write_time(dir.file("movie_FL.wav")), before);

    // Replace, and don't ask again: kept for the next start too.
    questions.replaceAnswer = {true, true};
    testing::clickAndWait(w, IDC_WEXLO);
    EXPECT_EQ(questions.replaceQuestions.size(), 2u);
    EXPECT_TRUE(contains(testing::logLines(w), "Finished"));
    testing::clickAndWait(w, IDC_WEXLO);
    // Still two: the first question was declined, the second was accepted with "don't ask again",
    // and the third run went ahead silently.
    EXPECT_EQ(questions.replaceQuestions.size(), 2u);
    // A separate preferences object made from the same environment, so the value comes from what
    // was stored and not from the window's memory.
    EXPECT_FALSE(WindowPreferences(environment).askBeforeReplacing());

    // The File menu turns the question back on.
    auto* ask = w.menuBar()->findChild<QAction*>(QStringLiteral("askBeforeReplacing"));
    ASSERT_NE(ask, nullptr);
    EXPECT_FALSE(ask->isChecked());
    ask->trigger();
    questions.replaceAnswer = {false, false};
    testing::clickControl(w, IDC_WEXLO);
    EXPECT_EQ(questions.replaceQuestions.size(), 3u);
}

TEST_F(WindowInUse, AnEncodingAsksBeforeReplacingTheAc3File) {
    // The channel files must be there, or the button would report them as missing instead of
    // asking about the AC3 file.
    makeChannelFiles("movie");
    testing::writeText(dir.file("movie.ac3"), "earlier");
    CWexloDlg& w = open(runner);
    state.ac3Path1 = "/bin/true";
    w.fields().outputPath = dir.file("movie.wav");
    questions.replaceAnswer = {false, false};
    testing::clickControl(w, IDC_AC3_SURCODE);
    EXPECT_EQ(questions.replaceQuestions, std::vector<std::string>{"This file exists and will be replaced:\n    " +
                                                                   dir.file("movie.ac3") + "\n\nReplace it?"});
    // No command line reached the runner, so the refusal came before the encoder was started.
    EXPECT_TRUE(runner.lines.empty());
}

// During a run the log can be read, scrolled and copied; it follows new lines
// unless the user scrolled up; the bar shows the share done and the time.
TEST_F(WindowInUse, TheLogAndTheBarDuringARun) {
    CWexloDlg& w = startHeldRun();
    QSignalSpy finished(&w, &toolkit::Dialog::commandFinished);
    ASSERT_TRUE(testing::waitUntil([&] { return waiting.load(); }));
    auto* log = w.controlAs<QListWidget>(IDC_LOG_LIST);
    EXPECT_TRUE(log->isEnabled());
    EXPECT_FALSE(w.control(IDC_WEXLO)->isEnabled());
    auto* bar = w.controlAs<QProgressBar>(IDC_PROGRESS);
    EXPECT_TRUE(bar->isTextVisible());
    // Matches a text such as "5%  0:03": the share, two spaces, then minutes and two-digit
    // seconds.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d+%  \\d+:\\d\\d")).match(bar->text()).hasMatch())
        << bar->text().toStdString();

    // Enough lines to scroll; the user scrolls to the top.
    for (int i = 0; i < 40; ++i) log->addItem(QStringLiteral("filler %1").arg(i));
    QApplication::processEvents();  // the list sets its scroll range when it lays itself out
    log->scrollToTop();
    // With nothing to scroll, the position would be 0 whatever the window did, and the check after
    // the run would prove nothing.
    ASSERT_GT(log->verticalScrollBar()->maximum(), 0);
    release();
    ASSERT_TRUE(testing::waitUntil([&] { return finished.count() == 1; }));
    EXPECT_EQ(log->verticalScrollBar()->value(), 0) << "the log did not jump away from what the user reads";

    const std::vector<std::string> lines = testing::logLines(w);
    // Matches, for example, "Run ended at 14:03:27, 0:02 after it started".
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^Run ended at \\d\\d:\\d\\d:\\d\\d, \\d+:\\d\\d after it started$"))
                    .match(toolkit::toQt(lines.back()))
                    .hasMatch())
        << lines.back();
    EXPECT_TRUE(contains(lines, "Finished")) << "the run's own last line stays";
}

TEST_F(WindowInUse, NewTakesWhatAFreshStartTakes) {
    std::filesystem::create_directories(dir.path() / "xdg/wexlo");
    // Four empty file lines, six formulas, then the program paths. The fourth formula is the LFE
    // one, "FC'~90", which the test expects to find in `state` after the start.
    testing::writeText(dir.file("xdg/wexlo/config.ini"),
                       "// Files\r\n\r\n\r\n\r\n\r\n// Formulas\r\nFL*0.5\r\nFR*0.5\r\nFL+FR\r\nFC'~90\r\nFL^0.02\r\n"
                       "FR^0.02\r\n/bin/a1\r\n/bin/a2\r\n/bin/ed\r\n/usr/bin/sox\r\n");
    CWexloDlg& w = open(runner);
    // A copy, taken before the changes below; New must bring `state` back to these values.
    const ProjectState started = state;
    ASSERT_EQ(started.formulaLFE, "FC'~90");
    state.formulaLFE = "FC'~200";
    state.soxPath = "/elsewhere/sox";
    w.fields().outputPath = "/music/x.wav";
    // The changes make New ask about saving, and the scripted answer is Cancel unless a test sets
    // another.
    questions.saveAnswer = toolkit::Questions::SaveAnswer::Discard;
    testing::triggerMenuItem(w, ID_FILE_NEW);
    EXPECT_EQ(state.formulaLFE, started.formulaLFE);
    EXPECT_EQ(state.formulaFL, started.formulaFL);
    EXPECT_EQ(state.soxPath, started.soxPath);
    EXPECT_EQ(state.ac3BitRate, started.ac3BitRate);
    EXPECT_EQ(w.fields().outputPath, "");
    EXPECT_FALSE(w.hasUnsavedChanges());
}

TEST_F(WindowInUse, RecentProjectsAndInputsAndTheWindowsPlace) {
    const std::string project = dir.file("concert.wxl");
    // The first line under "// Files" is the stereo input and the fourth the output. The audio
    // files named there need not exist for the project to open.
    testing::writeText(project,
                       "// Files\r\n/in/concert.wav\r\n\r\n\r\n/out/concert.wav\r\n// Formulas\r\n"
                       "FL\r\nFR\r\nFL+FR\r\nFC'~100\r\nFL\r\nFR\r\n\r\n\r\n\r\nsox\r\n");
    const std::string input = dir.file("take.flac");
    testing::writeText(input, "fLaC");
    CWexloDlg& w = open(runner);
    // Answers for the file dialog are queued before the action that opens it.
    messages.openAnswers.push_back(project);
    testing::triggerMenuItem(w, ID_FILE_OPEN);
    messages.openAnswers.push_back(input);
    testing::clickControl(w, IDC_STEREO_PICK);
    EXPECT_NE(messages.openRequests.back().filter.find("*.flac"), std::string::npos) << "FLAC is listed with WAV";

    auto* recent = w.menuBar()->findChild<QMenu*>(QStringLiteral("recentMenu"));
    ASSERT_NE(recent, nullptr);
    ASSERT_EQ(recent->actions().size(), 2);
    EXPECT_EQ(recent->actions()[0]->data().toString(), toolkit::toQt(input)) << "newest first";
    EXPECT_EQ(recent->actions()[1]->data().toString(), toolkit::toQt(project));

    // Choosing the project opens it; the input becomes the stereo input.
    questions.saveAnswer = toolkit::Questions::SaveAnswer::Discard;
    // Choosing an entry moves it to the front, so the actions are fetched anew each time. From
    // input, project this gives project, input; choosing the second again gives input, project,
    // which is why the removed input is at index 0 below.
    recent->actions()[1]->trigger();
    EXPECT_EQ(testing::editText(w, IDC_STEREO_EDIT), "/in/concert.wav");
    EXPECT_EQ(state.projectPath, project);
    recent->actions()[1]->trigger();  // the input is second now
    EXPECT_EQ(testing::editText(w, IDC_STEREO_EDIT), input);

    // A file that has gone is said so and taken off.
    std::filesystem::remove(input);
    recent->actions()[0]->trigger();
    ASSERT_EQ(messages.errors.size(), 1u);
    EXPECT_EQ(recent->actions().size(), 1);

    // At most eight, and they outlive the window, with its place and size.
    for (int i = 0; i < 10; ++i) w.preferences().addRecentFile(QStringLiteral("/in/%1.wav").arg(i));
    // Differs from the size the window opened with; otherwise the second window would match even
    // if no size had been kept.
    w.resize(w.width() + 40, w.height() + 30);
    const QSize size = w.size();
    questions.saveAnswer = toolkit::Questions::SaveAnswer::Discard;
    // close() returns false when the window refuses, for instance over unsaved changes, hence the
    // Discard above.
    ASSERT_TRUE(w.close());
    // The second window gets a state of its own and shares the settings environment, so the recent
    // files and the size must come from what was stored.
    ProjectState again;
    CWexloDlg second(again, messages, runner);
    second.setQuestions(questions);
    second.setSettingsEnvironment(environment);
    second.initialize();
    second.show();
    EXPECT_EQ(second.size(), size);
    auto* recentAgain = second.menuBar()->findChild<QMenu*>(QStringLiteral("recentMenu"));
    ASSERT_NE(recentAgain, nullptr);
    // Ten files were added after the earlier entry, so /in/9.wav down to /in/2.wav remain and the
    // older ones have dropped off.
    EXPECT_EQ(recentAgain->actions().size(), 8);
    EXPECT_EQ(recentAgain->actions()[0]->data().toString(), QStringLiteral("/in/9.wav"));
}

// A screen reader tells every control apart: the FL input picker from the
// FL editor button, each path field by what it holds.
TEST_F(WindowInUse, EveryControlHasItsOwnAccessibleName) {
    CWexloDlg& w = open(runner);
    CConfigDlg config(state, messages, questions);
    // The casts give both pointers one type, which the braced list needs for the loop.
    for (toolkit::Dialog* dialog : {static_cast<toolkit::Dialog*>(&w), static_cast<toolkit::Dialog*>(&config)}) {
        // One set per dialog: names must be unique within a window, not across both.
        QSet<QString> names;
        // Only direct children: a list has inner widgets of its own, such as its viewport, which
        // are not controls of the dialog.
        for (QWidget* control : dialog->clientArea()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (control->objectName().isEmpty()) continue;  // labels and frames
            const QString name = control->accessibleName();
            SCOPED_TRACE(control->objectName().toStdString());
            EXPECT_FALSE(name.isEmpty());
            EXPECT_FALSE(names.contains(name)) << name.toStdString();
            names.insert(name);
        }
    }
    EXPECT_EQ(w.control(IDC_FL_PICK)->accessibleName(), QStringLiteral("Pick the FL input file"));
    EXPECT_EQ(w.control(IDC_EDIT_FL)->accessibleName(), QStringLiteral("Edit the FL channel file"));
    EXPECT_FALSE(w.control(IDC_EDIT_FL)->accessibleDescription().isEmpty());
}

TEST_F(WindowInUse, DroppedFilesAreTakenForTheRunToJudge) {
    CWexloDlg& w = open(runner);
    const std::string flac = dir.file("take.flac");
    const std::string mp3 = dir.file("take.mp3");
    testing::writeText(flac, "fLaC");
    testing::writeText(mp3, "ID3");
    // Plays a drop as Qt delivers it, the drag entering first and the drop after it. sendEvent()
    // calls the handlers before it returns, so the local `data` lives long enough and the fields
    // can be read right after the lambda.
    const auto drop = [&](const std::vector<std::string>& paths) {
        QMimeData data;
        QList<QUrl> urls;
        for (const std::string& path : paths) urls << QUrl::fromLocalFile(toolkit::toQt(path));
        data.setUrls(urls);
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&w, &enter);
        QDropEvent event(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&w, &event);
        return event.isAccepted();
    };
    EXPECT_TRUE(drop({flac}));
    EXPECT_EQ(w.fields().stereoInput, flac);
    // Another format is taken too: the run names it and says what it reads.
    EXPECT_TRUE(drop({mp3}));
    EXPECT_EQ(w.fields().stereoInput, mp3);
}

}  // namespace
}  // namespace wexlo

namespace wexlo {
namespace {

// The report comes below the log without taking the log's room, and the
// log's end stays in sight.
TEST_F(WindowInUse, TheReportLeavesTheLogItsRoom) {
    // The test runs the real program, so it is skipped rather than failed where there is none.
    if (QStandardPaths::findExecutable(QStringLiteral("sox")).isEmpty()) GTEST_SKIP() << "sox is not installed";
    std::vector<int> samples;
    // Both pushes belong to the loop, joined by the comma, and give interleaved stereo: 8000
    // pairs, one second at 8000 Hz. The left ramp goes from -2500 to 2450 and repeats every 100
    // samples, the right from -2100 to 2040 every 70, so the channels differ.
    for (int i = 0; i < 8000; ++i) samples.push_back(i % 100 * 50 - 2500), samples.push_back(i % 70 * 60 - 2100);
    testing::writePcm(dir.file("concert.wav"), 2, 8000, 16, samples);
    CWexloDlg& w = open(interpreter);
    state.soxPath = "sox";
    w.fields().stereoInput = dir.file("concert.wav");
    w.fields().outputPath = dir.file("concert_out.wav");
    // A window taller than its smallest, as people size it.
    w.resize(w.width(), w.height() + 60);
    // Lets the layout take in the new size before the height is measured; the same is needed after
    // the run, when the report has appeared.
    QApplication::processEvents();
    auto* log = w.controlAs<QListWidget>(IDC_LOG_LIST);
    const int logHeight = log->height();
    testing::clickAndWait(w, IDC_WEXLO);
    // An ASSERT because the checks below say something only when the report is shown; a failed run
    // prints its message here.
    ASSERT_TRUE(w.reportPanel().isVisible()) << ::testing::PrintToString(questions.failures);
    QApplication::processEvents();
    EXPECT_GE(log->height(), logHeight);
    // Value and maximum are equal when the list is scrolled to its very end.
    EXPECT_EQ(log->verticalScrollBar()->value(), log->verticalScrollBar()->maximum());
}

}  // namespace
}  // namespace wexlo
