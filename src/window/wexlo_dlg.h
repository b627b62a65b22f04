#pragma once
// The main window (template 102, menu 143): the input and output pickers,
// the run with its log and progress bar, the editor and encoder buttons, the
// File menu and the about box. It owns the main-window fields of the project.

#include <QIcon>
#include <functional>
#include <memory>
#include <string>

#include "app/conversion_run.h"
#include "base/command_runner.h"
#include "base/user_messages.h"
#include "project/project_state.h"
#include "project/run_context.h"
#include "toolkit/dialog.h"
#include "toolkit/gui_thread_messages.h"
#include "toolkit/window_run_log.h"

namespace wexlo {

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

protected:
    bool onInitDialog() override;
    void doDataExchange(toolkit::DataExchange& exchange) override;
    void onSysCommand(int id) override;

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
    void onFileNew();
    void onFileOpen();
    void onFileSave();
    void onFileSaveAs();
    void onAppExit();
    void onAbout();

    void pickInput(std::string WindowFields::*field);
    void editChannel(std::string WindowFields::*channelFile);
    // Runs a command of the core on the worker thread, then `done` here.
    void runOnWorker(std::function<void(RunContext&)> work, std::function<void()> done = {});

    ProjectState& state_;
    UserMessages& messages_;
    CommandRunner& commands_;
    WindowFields fields_;
    QIcon icon_;
    toolkit::GuiThreadMessages workerMessages_;
    std::unique_ptr<toolkit::WindowRunLog> log_;
    std::string workerFailure_;
};

}  // namespace wexlo
