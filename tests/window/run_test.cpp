// Commands that run on the worker thread: the conversion run from the Wexlo
// button, and the editor and encoder buttons, with the window live meanwhile.

#include <QListWidget>
#include <QMenuBar>
#include <QProgressBar>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <QThread>
#include <atomic>
#include <cmath>
#include <filesystem>
#include <future>
#include <memory>
#include <numbers>

#include <gtest/gtest.h>

#include "recorders.h"
#include "res/resource.h"
#include "temp_dir.h"
#include "tools/command_interpreter.h"
#include "wav_samples.h"
#include "window/wexlo_dlg.h"
#include "window_helpers.h"

namespace wexlo {
namespace {

using namespace res;

// Records whether each box was shown on the GUI thread.
class ThreadCheckingMessages : public testing::ScriptedMessages {
public:
    void showError(const std::string& text) override {
        errorsOnGuiThread.push_back(QThread::currentThread() == QCoreApplication::instance()->thread());
        ScriptedMessages::showError(text);
    }
    std::vector<bool> errorsOnGuiThread;
};

std::vector<int> tone(int frames, int channels, double frequency) {
    std::vector<int> samples;
    for (int i = 0; i < frames; ++i) {
        for (int c = 0; c < channels; ++c) {
            samples.push_back(
                static_cast<int>(8000.0 * std::sin(2.0 * std::numbers::pi * frequency * (c + 1) * i / 8000.0)));
        }
    }
    return samples;
}

// Prefix match: rfind with position 0 can match only at the start of a line, so text that varies
// after the prefix does not matter.
bool contains(const std::vector<std::string>& lines, const std::string& prefix) {
    for (const std::string& line : lines) {
        if (line.rfind(prefix, 0) == 0) return true;
    }
    return false;
}

class RunFromWindow : public ::testing::Test {
protected:
    // The caller picks the runner: the recording one keeps outside programs from starting, while
    // the interpreter really runs them. The test's paths and formulas go in after initialize(), so
    // loading the settings cannot replace them.
    CWexloDlg& open(CommandRunner& commands) {
        testing::writeText(dir.file("config.ini"), "");  // no start-up report; the formulas are set below
        window = std::make_unique<CWexloDlg>(state, messages, commands);
        window->setQuestions(questions);
        window->setSettingsEnvironment(testing::settingsUnder(dir.path().string()));
        window->initialize();
        window->show();
        setDefaultFormulas(state);
        return *window;
    }

    // A run of two mono tones held at its first outside program (the low-pass
    // of LFE') until release() is called.
    CWexloDlg& startHeldRun() {
        testing::writePcm(dir.file("left.wav"), 1, 8000, 16, tone(2000, 1, 220.0));
        testing::writePcm(dir.file("right.wav"), 1, 8000, 16, tone(2000, 1, 330.0));
        // Set before the button is clicked, since the run may reach its first program at any
        // moment after that.
        runner.onRun = [this](const std::string&) {
            // exchange() returns the old value, so only the first program blocks and later ones
            // pass straight through. The same flag tells the test that the run is now being held.
            if (!waiting.exchange(true)) released.wait();
            // Claims a normal exit with code 0 although no file was written, which is how the
            // tests get a run with a missing channel.
            return CommandResult{CommandResult::Outcome::Exited, 0, {}};
        };
        CWexloDlg& w = open(runner);
        state.soxPath = "sox";
        w.fields().inputFL = dir.file("left.wav");
        w.fields().inputFR = dir.file("right.wav");
        w.fields().outputPath = dir.file("movie.wav");
        testing::clickControl(w, IDC_WEXLO);
        return w;
    }
    void release() {
        // A promise can be fulfilled only once, and a second set_value() would throw. The flag
        // lets a test call release() and the destructor call it again.
        if (!releasedOnce.exchange(true)) releaser.set_value();
    }
    // A test that stopped early still lets a held run end, so the window can close.
    ~RunFromWindow() override { release(); }

    std::promise<void> releaser;
    // Initialised from releaser, so it has to be declared after it.
    std::shared_future<void> released = releaser.get_future().share();
    std::atomic<bool> waiting{false};
    std::atomic<bool> releasedOnce{false};

    testing::TempDir dir;
    testing::CurrentDirectory current{dir.path()};
    ProjectState state;
    ThreadCheckingMessages messages;
    testing::RecordingRunner runner;
    CommandInterpreter interpreter;
    testing::ScriptedQuestions questions;
    // Members are destroyed in reverse order, so the window goes first, while the runner, the
    // messages and the future a held run waits on are still alive.
    std::unique_ptr<CWexloDlg> window;
};

TEST_F(RunFromWindow, WexloMakesTheSixChannelsShowingLogAndProgress) {
    if (QStandardPaths::findExecutable(QStringLiteral("sox")).isEmpty()) GTEST_SKIP() << "sox is not installed";
    const std::string stereo = dir.file("concert.wav");
    testing::writePcm(stereo, 2, 8000, 16, tone(4000, 2, 220.0));
    std::filesystem::create_directory(dir.path() / "out");
    const std::string output = dir.file("out/concert.wav");

    CWexloDlg& w = open(interpreter);
    state.soxPath = "sox";
    // The scripted answer is queued before the click, because the picker asks for it while the
    // click is being handled.
    messages.openAnswers.push_back(stereo);
    testing::clickControl(w, IDC_STEREO_PICK);
    messages.saveAnswers.push_back(output);
    testing::clickControl(w, IDC_OUTPUT_PICK);

    // Both spies are attached before the click, so no early position and no early finish is
    // missed.
    QSignalSpy positions(w.controlAs<QProgressBar>(IDC_PROGRESS), &QProgressBar::valueChanged);
    QSignalSpy finished(&w, &toolkit::Dialog::commandFinished);
    testing::clickControl(w, IDC_WEXLO);
    // The click returns while the run is still going, so the locked controls can be seen before
    // any waiting starts.
    EXPECT_FALSE(w.control(res::IDC_WEXLO)->isEnabled());
    EXPECT_FALSE(w.menuBar()->isEnabled());
    ASSERT_TRUE(testing::waitUntil([&] { return finished.count() == 1; }));

    const std::vector<std::string> lines = testing::logLines(w);
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines.front(), "Starting");
    ASSERT_GE(lines.size(), 2u);
    // The closing line carries a time that differs from run to run, so it is matched by its
    // prefix, while "Finished" just before it is compared whole.
    EXPECT_EQ(lines[lines.size() - 2], "Finished");
    EXPECT_EQ(lines.back().rfind("Run ended at ", 0), 0u) << lines.back();
    EXPECT_TRUE(contains(lines, "Polish Notation [FL] = FL FL FR  +0.7  * -"));
    EXPECT_TRUE(contains(lines, "Polish Notation [SR] = "));
    EXPECT_EQ(testing::progressPosition(w), 100);
    ASSERT_GE(positions.count(), 6) << "the bar moves with each operation";
    // Neighbouring positions may be equal but must never fall; the spy holds the argument of each
    // valueChanged signal at index 0.
    for (qsizetype i = 1; i < positions.count(); ++i) {
        EXPECT_LE(positions[i - 1][0].toInt(), positions[i][0].toInt());
    }
    // The channel tag goes between the name and the extension: out/concert.wav gives
    // out/concert_FL.wav and so on.
    for (const char* channel : {"FL", "FR", "FC", "LFE", "SL", "SR"}) {
        EXPECT_TRUE(std::filesystem::exists(dir.file("out/concert_" + std::string(channel) + ".wav"))) << channel;
    }
    EXPECT_TRUE(messages.errors.empty());
    EXPECT_TRUE(w.control(res::IDC_WEXLO)->isEnabled());
    EXPECT_TRUE(w.menuBar()->isEnabled());
    // The run's change of the inputs in stereo mode is not shown.
    EXPECT_EQ(testing::editText(w, IDC_FL_EDIT), "");
}

TEST_F(RunFromWindow, TheWindowShowsTheRunAsItGoesAndTakesNoInput) {
    CWexloDlg& w = startHeldRun();
    QSignalSpy finished(&w, &toolkit::Dialog::commandFinished);
    // SoX starts as soon as FC' is made, which may be before the log has come to
    // its channel: the log has shown at least the first channel by then.
    ASSERT_TRUE(testing::waitUntil(
        [&] { return waiting.load() && contains(testing::logLines(w), "Polish Notation [FL] = "); }));
    QTest::qWait(50);

    // Mid-run: the lines so far are on screen, the bar short of the end.
    const std::vector<std::string> midway = testing::logLines(w);
    EXPECT_EQ(midway.front(), "Starting");
    EXPECT_FALSE(contains(midway, "Finished"));
    EXPECT_LT(testing::progressPosition(w), 100);
    EXPECT_EQ(finished.count(), 0);
    EXPECT_TRUE(w.isBusy());
    EXPECT_FALSE(w.control(res::IDC_WEXLO)->isEnabled());
    EXPECT_FALSE(w.menuBar()->isEnabled());
    EXPECT_FALSE(w.close());
    QTest::keyClick(&w, Qt::Key_Escape);
    EXPECT_TRUE(w.isVisible());
    EXPECT_FALSE(w.grab().isNull());

    release();
    ASSERT_TRUE(testing::waitUntil([&] { return finished.count() == 1; }));
    EXPECT_TRUE(contains(testing::logLines(w), "Finished"));
    EXPECT_EQ(testing::progressPosition(w), 100);
    EXPECT_TRUE(w.control(res::IDC_WEXLO)->isEnabled());
    EXPECT_FALSE(w.isBusy());

    // The filter did nothing, so LFE' is missing: one box after the run, and the bar says so.
    EXPECT_TRUE(messages.errors.empty()) << ::testing::PrintToString(messages.errors);
    ASSERT_EQ(questions.failures.size(), 1u);
    EXPECT_NE(questions.failures[0].find("Not made: LFE"), std::string::npos) << questions.failures[0];
    EXPECT_TRUE(w.control(res::IDC_PROGRESS)->property("failed").toBool());
}

// The close box during a run asks; on Yes the run stops between its steps,
// removes what it had not finished, and the window closes once it has ended.
TEST_F(RunFromWindow, TheCloseBoxDuringARunAsksStopsItAndCloses) {
    CWexloDlg& w = startHeldRun();
    QSignalSpy finished(&w, &toolkit::Dialog::commandFinished);
    ASSERT_TRUE(testing::waitUntil([&] { return waiting.load(); }));

    questions.confirmAnswer = false;  // No: the run goes on
    EXPECT_FALSE(w.close());
    ASSERT_EQ(questions.confirmations.size(), 1u);
    EXPECT_TRUE(w.isBusy());

    questions.confirmAnswer = true;
    questions.saveAnswer = toolkit::Questions::SaveAnswer::Discard;  // the typed paths are unsaved changes
    EXPECT_FALSE(w.close());                                         // closes only when the run has stopped
    release();
    ASSERT_TRUE(testing::waitUntil([&] { return finished.count() == 1 && !w.isVisible(); }));
    EXPECT_EQ(questions.confirmations.size(), 2u);
    EXPECT_TRUE(questions.failures.empty()) << "a stopped run is not reported as a failure box";
    EXPECT_FALSE(contains(testing::logLines(w), "Polish Notation [SL] = ")) << "the run went on after the stop";
    // Nothing of the run's own is left but finished channel files.
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        const std::string name = entry.path().filename().string();
        EXPECT_TRUE(name == "left.wav" || name == "right.wav" || name == "config.ini" || name == "xdg" ||
                    name.rfind("movie_", 0) == 0)
            << name;
    }
    EXPECT_FALSE(std::filesystem::exists(dir.file("movie_LFE.wav")));
}

TEST_F(RunFromWindow, NothingSelectedLogsTheMissingInputs) {
    CWexloDlg& w = open(runner);
    testing::clickAndWait(w, IDC_WEXLO);
    std::vector<std::string> lines = testing::logLines(w);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines.back().rfind("Run ended at ", 0), 0u) << lines.back();
    // The line with the time is removed so that the other three can be compared exactly.
    lines.pop_back();
    EXPECT_EQ(lines, (std::vector<std::string>{"Starting", " ", "Missing input files(s) !!!"}));
    // The bar goes to the end even though nothing was made, and the runner was never asked to
    // start a program.
    EXPECT_EQ(testing::progressPosition(w), 100);
    EXPECT_TRUE(runner.lines.empty());
}

// A formula the equations dialog never saw (from a project or config.ini) is
// checked when Wexlo is pressed: the run starts only when the user says so.
TEST_F(RunFromWindow, AFaultyFormulaAsksBeforeTheRun) {
    CWexloDlg& w = open(runner);
    state.formulaFC = "FL*0,5";
    questions.confirmAnswer = false;
    testing::clickControl(w, IDC_WEXLO);  // refused: no run starts, so none finishes
    ASSERT_EQ(questions.confirmations.size(), 1u);
    EXPECT_FALSE(w.isBusy());
    EXPECT_NE(questions.confirmations[0].find("the formula of FC' \"FL*0,5\": The number \"0,5\""), std::string::npos)
        << questions.confirmations[0];
    EXPECT_FALSE(contains(testing::logLines(w), "Starting")) << "the run started without the user's answer";

    questions.confirmAnswer = true;
    testing::clickAndWait(w, IDC_WEXLO);
    EXPECT_EQ(questions.confirmations.size(), 2u);
    EXPECT_TRUE(contains(testing::logLines(w), "Starting"));
}

class OutsidePrograms : public RunFromWindow {
protected:
    // A script takes the place of the editor and the encoders and writes the arguments it received
    // to the record file. That file does not exist until the script has run, so its absence proves
    // that nothing was started.
    void SetUp() override {
        script = dir.file("program.sh");
        record = dir.file("record.txt");
        testing::writeRecordingScript(script, record);
    }

    // The output dir/movie.wav with the six channel files a run on it makes.
    void pretendARanOnMovie(CWexloDlg& w) {
        w.fields().outputPath = dir.file("movie.wav");
        w.updateData(false);
        for (const char* tag : {"_FL", "_FR", "_FC", "_LFE", "_SL", "_SR"}) {
            // Four bytes are enough, as these tests compare names and arguments and not audio.
            testing::writeText(dir.file(std::string("movie") + tag + ".wav"), "RIFF");
        }
    }

    // Log lines show paths in quotes while the recorded arguments come without them, so the tests
    // build both forms.
    std::string quoted(const std::string& text) { return "\"" + text + "\""; }

    std::string script;
    std::string record;
};

TEST_F(OutsidePrograms, EditorButtonsOpenTheChannelFilesOfTheOutput) {
    CWexloDlg& w = open(interpreter);
    state.editPath = script;
    pretendARanOnMovie(w);
    const std::pair<int, std::string> buttons[] = {
        {IDC_EDIT_FL, "_FL.wav"},   {IDC_EDIT_FR, "_FR.wav"}, {IDC_EDIT_FC, "_FC.wav"},
        {IDC_EDIT_LFE, "_LFE.wav"}, {IDC_EDIT_SL, "_SL.wav"}, {IDC_EDIT_SR, "_SR.wav"},
    };
    for (const auto& [button, suffix] : buttons) {
        SCOPED_TRACE(suffix);
        std::filesystem::remove(record);
        testing::clickAndWait(w, button);
        const std::string file = dir.file("movie" + suffix);
        EXPECT_EQ(testing::recordedArguments(record), std::vector<std::string>{file});
        EXPECT_EQ(testing::logLines(w).back(), quoted(script) + " " + quoted(file));
    }
    EXPECT_EQ(testing::progressPosition(w), 100) << "a program that ended well leaves the bar full";
}

TEST_F(OutsidePrograms, WithoutAnOutputEachButtonSaysSoAndRunsNothing) {
    CWexloDlg& w = open(interpreter);
    state.editPath = script;
    // All three program paths are set, so the missing output is the only reason left for a button
    // to refuse.
    state.ac3Path1 = script;
    state.ac3Path2 = script;
    for (const int button : {IDC_AC3_SURCODE, IDC_AC3_BESW, IDC_EDIT_SR}) {
        // Plain clickControl is used because no command starts, so there would be no end to wait
        // for.
        testing::clickControl(w, button);
        EXPECT_FALSE(w.isBusy());
    }
    EXPECT_EQ(messages.errors.size(), 3u);
    EXPECT_FALSE(std::filesystem::exists(record));
    EXPECT_TRUE(testing::logLines(w).empty());
}

TEST_F(OutsidePrograms, SurcodeGetsEachChannelBehindItsSwitch) {
    CWexloDlg& w = open(interpreter);
    state.ac3Path1 = script;
    pretendARanOnMovie(w);
    testing::clickAndWait(w, IDC_AC3_SURCODE);
    const auto name = [&](const char* suffix) { return dir.file(std::string("movie") + suffix); };
    EXPECT_EQ(testing::recordedArguments(record),
              (std::vector<std::string>{"/Lf" + name("_FL.wav"), "/Rf" + name("_FR.wav"), "/C" + name("_FC.wav"),
                                        "/Ls" + name("_SL.wav"), "/Rs" + name("_SR.wav"), "/Fx", name("_LFE.wav"),
                                        "/o" + name(".ac3")}));
    EXPECT_EQ(testing::logLines(w).back(), quoted(script) + " /Lf" + quoted(name("_FL.wav")) + " /Rf" +
                                               quoted(name("_FR.wav")) + " /C" + quoted(name("_FC.wav")) + " /Ls" +
                                               quoted(name("_SL.wav")) + " /Rs" + quoted(name("_SR.wav")) + " /Fx " +
                                               quoted(name("_LFE.wav")) + " /o" + quoted(name(".ac3")));
}

TEST_F(OutsidePrograms, BeSwGetsTheChannelListFile) {
    CWexloDlg& w = open(interpreter);
    state.ac3Path2 = script;
    pretendARanOnMovie(w);
    testing::clickAndWait(w, IDC_AC3_BESW);
    const std::string mux = dir.file("movie.mux");
    const std::string ac3 = dir.file("movie.ac3");
    // "-core(" and "-ac3enc(" are single arguments, while each closing parenthesis is separate.
    // The log line has two spaces before the first one, which leave no trace in the arguments.
    EXPECT_EQ(testing::recordedArguments(record),
              (std::vector<std::string>{"-core(", "-input", mux, "-output", ac3, ")", "-ac3enc(", "-b", "448", "-6ch",
                                        "-intel", ")"}));
    std::string list;
    // The order matters: FC comes between FL and FR, and LFE is last, unlike the order of the
    // files elsewhere. Each line, the last included, ends in CR LF.
    for (const char* suffix : {"_FL.wav", "_FC.wav", "_FR.wav", "_SL.wav", "_SR.wav", "_LFE.wav"}) {
        list += quoted(dir.file(std::string("movie") + suffix)) + "\r\n";
    }
    EXPECT_EQ(testing::readText(mux), list);
    EXPECT_EQ(testing::logLines(w).back(), quoted(script) + " -core( -input " + quoted(mux) + " -output " +
                                               quoted(ac3) + "  ) -ac3enc( -b 448 -6ch -intel )");
}

TEST_F(OutsidePrograms, AChannelListThatCannotBeWrittenIsReportedOnTheGuiThread) {
    CWexloDlg& w = open(interpreter);
    state.ac3Path2 = script;
    pretendARanOnMovie(w);
    // A directory that already has the list's name makes opening the file for writing fail.
    std::filesystem::create_directory(dir.file("movie.mux"));  // no file can be made there
    testing::clickAndWait(w, IDC_AC3_BESW);
    // Told in the one box after the command, on the GUI thread.
    EXPECT_TRUE(messages.fileErrors.empty());
    ASSERT_EQ(questions.failures.size(), 1u);
    EXPECT_EQ(questions.failures[0].rfind(dir.file("movie.mux"), 0), 0u) << questions.failures[0];
    // The encoder must not be started when its channel list could not be written.
    EXPECT_FALSE(std::filesystem::exists(record));
}

}  // namespace
}  // namespace wexlo
