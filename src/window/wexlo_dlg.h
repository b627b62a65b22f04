#pragma once
// The main window (template 102, menu 143): the input and output pickers,
// the run with its log and progress bar, the editor and encoder buttons, the
// File menu and the about box. It owns the main-window fields of the project.

#include <QIcon>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/conversion_run.h"
#include "base/command_runner.h"
#include "base/interrupts.h"
#include "base/user_messages.h"
#include "project/project_state.h"
#include "project/run_context.h"
#include "report/upmix_report.h"
#include "settings/project_changes.h"
#include "settings/settings_location.h"
#include "toolkit/dialog.h"
#include "toolkit/gui_thread_messages.h"
#include "toolkit/message_boxes.h"
#include "toolkit/window_run_log.h"
#include "window/program_status.h"

class QAction;
class QMenu;

namespace wexlo {

class RunWatch;
class ReportPanel;
class RunClock;
class WindowPreferences;

class CWexloDlg : public toolkit::Dialog {
    Q_OBJECT

public:
    // `messages` is used on the GUI thread only; commands that run on the
    // worker thread reach it through a GuiThreadMessages.
    CWexloDlg(ProjectState& state, UserMessages& messages, CommandRunner& commands, QWidget* parent = nullptr);
    ~CWexloDlg() override;

    bool onCommand(int id) override;

    ProjectState& state() { return state_; }
    WindowFields& fields() { return fields_; }

    // The questions before changes are lost, and the box after a failed run;
    // the window's own boxes unless set.
    void setQuestions(toolkit::Questions& questions) { questions_ = &questions; }
    // Where the settings are read and saved; the process's unless set before opening.
    void setSettingsEnvironment(SettingsEnvironment environment) { environment_ = std::move(environment); }
    // Files named on the command line, taken once the settings are read.
    void setStartFiles(std::vector<std::string> paths) { startFiles_ = std::move(paths); }
    // The program File > Batch runs for each input; wexlo-run beside this program unless set.
    void setBatchProgram(std::string path) { batchProgram_ = std::move(path); }
    // Progress and cancel of outside programs; the interpreter reports to it.
    ProgramStatus& programStatus() { return *status_; }
    // The measurements of the last run without failures, under the log; hidden until then.
    ReportPanel& reportPanel() { return *reportPanel_; }

    // One file is the stereo input; two are FL and FR. Others are ignored.
    void takeInputFiles(const std::vector<std::string>& paths);
    // The recent projects and inputs, the window's place, the replace question;
    // read when the window opens, from beside the settings file.
    WindowPreferences& preferences() { return *preferences_; }
    // Opens a project or takes an input from File > Recent.
    void openRecent(const std::string& path);
    bool hasUnsavedChanges() const { return changes_.unsaved(state_, fields_); }

protected:
    bool onInitDialog() override;
    void doDataExchange(toolkit::DataExchange& exchange) override;
    void onSysCommand(int id) override;
    // Enter and Escape never close the main window.
    void onOK() override {}
    void onCancel() override {}
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    static std::span<const toolkit::CommandEntry<CWexloDlg>> commandTable();

    void onStereoPick();
    void onInputFLPick();
    void onInputFRPick();
    void onOutputPick();
    void onWexlo();
    void onConfig();
    void onEditFL();
    void onEditFR();
    void onEditFC();
    void onEditLFE();
    void onEditSL();
    void onEditSR();
    void onAc3Surcode();
    void onAc3BeSw();
    void onCancelWork();
    void onFileNew();
    void onFileOpen();
    void onFileSave();
    void onFileSaveAs();
    void onFileJoin();
    void onFileBatch();
    void onAppExit();
    void onAbout();

    void pickInput(std::string WindowFields::*field);
    void editChannel(std::size_t channel);
    void encodeAc3(bool (*encode)(RunContext&));
    // The typed paths into the fields, cleaned of what pasting brings along.
    void takeTypedPaths();
    // Names the files of the Output field for the commands after a run; with
    // a box and false when the output is not set or `needed` (indexes into
    // the six channels) are missing.
    bool nameOutputFiles(const std::vector<std::size_t>& needed);
    // Asks before files that exist are replaced (unless told not to ask): true to go on.
    bool mayReplace(const std::vector<std::string>& files);
    // True when every formula passes the check, or the user runs them as they are.
    bool formulasMayRun();
    void rememberRecent(const std::string& path);
    void rebuildRecentMenu();
    void appendLogLine(const std::string& text);
    void showReport(const UpmixReport& report);
    // Runs an editor or encoder command with its failure named in one box.
    void runProgramCommand(std::function<bool(RunContext&)> command);
    // Runs a command of the core on the worker thread, then `done` here.
    void runOnWorker(std::function<void(RunContext&)> work, std::function<void()> done = {});
    // Before the project changes: false when the user keeps it (Cancel).
    bool mayDiscardChanges();
    void markSaved();
    void refreshTitle();
    enum class BarState { Normal, Failed, Stopped };
    void showBarState(BarState state);
    void showFailure(const std::string& text, std::optional<int> logLine);
    void installLogCopy();

    ProjectState& state_;
    UserMessages& messages_;
    CommandRunner& commands_;
    // Stops a run from the Cancel button or the close box; reset before each command.
    CancelToken runCancel_;
    // Cancel was pressed during the command that is running: its end is "Stopped", no failure.
    bool stopRequested_ = false;
    // The close box asked to stop the work: the window closes when it has ended.
    bool closeAfterWork_ = false;
    WindowFields fields_;
    QIcon icon_;
    toolkit::GuiThreadMessages workerMessages_;
    std::unique_ptr<toolkit::WindowRunLog> log_;
    std::unique_ptr<ProgramStatus> status_;
    std::unique_ptr<toolkit::DialogMessages> ownQuestions_;
    toolkit::Questions* questions_;
    SettingsEnvironment environment_;
    ProjectChanges changes_;
    std::vector<std::string> startFiles_;
    std::optional<std::string> batchProgram_;
    std::string workerFailure_;
    ReportPanel* reportPanel_;
    RunClock* runClock_;
    std::unique_ptr<WindowPreferences> preferences_;
    QMenu* recentMenu_ = nullptr;
    QAction* askReplace_ = nullptr;
};

}  // namespace wexlo
