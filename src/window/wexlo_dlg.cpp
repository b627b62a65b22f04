#include "window/wexlo_dlg.h"

#include <QListWidget>
#include <QProgressBar>
#include <exception>
#include <utility>

#include "res/resource.h"
#include "res/resources.h"
#include "settings/project_commands.h"
#include "toolkit/controls.h"
#include "tools/editor_encoders.h"
#include "window/about_dlg.h"
#include "window/config_dlg.h"

namespace wexlo {

using namespace res;

CWexloDlg::CWexloDlg(ProjectState& state, UserMessages& messages, CommandRunner& commands, QWidget* parent)
    : Dialog(res::resources(), IDD_WEXLO_DIALOG, parent),
      state_(state),
      messages_(messages),
      commands_(commands),
      icon_(toolkit::loadIcon(res::resources(), IDR_MAINFRAME)),
      workerMessages_(messages, *this),
      log_(std::make_unique<toolkit::WindowRunLog>(*controlAs<QListWidget>(IDC_LOG_LIST),
                                                   *controlAs<QProgressBar>(IDC_PROGRESS))) {}

CWexloDlg::~CWexloDlg() = default;

std::span<const toolkit::CommandEntry<CWexloDlg>> CWexloDlg::commandTable() {
    static constexpr toolkit::CommandEntry<CWexloDlg> table[] = {
        {IDC_STEREO_PICK, &CWexloDlg::onStereoPick},
        {IDC_FL_PICK, &CWexloDlg::onInputFLPick},
        {IDC_FR_PICK, &CWexloDlg::onInputFRPick},
        {IDC_OUTPUT_PICK, &CWexloDlg::onOutputPick},
        {IDC_WEXLO, &CWexloDlg::onWexlo},
        {IDC_CONFIG, &CWexloDlg::onConfig},
        {IDC_EDIT_FL, &CWexloDlg::onEditFL},
        {IDC_EDIT_FR, &CWexloDlg::onEditFR},
        {IDC_EDIT_FC, &CWexloDlg::onEditFC},
        {IDC_EDIT_LFE, &CWexloDlg::onEditLFE},
        {IDC_EDIT_SL, &CWexloDlg::onEditSL},
        {IDC_EDIT_SR, &CWexloDlg::onEditSR},
        {IDC_AC3_SURCODE, &CWexloDlg::onAc3Surcode},
        {IDC_AC3_BESW, &CWexloDlg::onAc3BeSw},
        {ID_FILE_NEW, &CWexloDlg::onFileNew},
        {ID_FILE_OPEN, &CWexloDlg::onFileOpen},
        {ID_FILE_SAVE, &CWexloDlg::onFileSave},
        {ID_FILE_SAVE_AS, &CWexloDlg::onFileSaveAs},
        {ID_APP_EXIT, &CWexloDlg::onAppExit},
        {ID_APP_ABOUT, &CWexloDlg::onAbout},
    };
    return table;
}

bool CWexloDlg::onCommand(int id) { return toolkit::routeCommand(commandTable(), *this, id) || Dialog::onCommand(id); }

bool CWexloDlg::onInitDialog() {
    Dialog::onInitDialog();
    setDefaultFormulas(state_);
    // Linux window managers draw their own window menu; the item goes to ours,
    // which the right mouse button opens.
    if (const std::string_view about = loadString(IDS_ABOUTBOX); !about.empty()) {
        appendSystemMenuItem(IDM_ABOUTBOX, about);
    }
    setWindowIcon(icon_);
    loadSettings(state_, fields_, messages_);
    updateData(false);
    return true;
}

// The four project paths; the run's change of the FL and FR inputs in stereo
// mode is not shown, since nothing refreshes the edits after a run.
void CWexloDlg::doDataExchange(toolkit::DataExchange& exchange) {
    exchange.text(IDC_STEREO_EDIT, fields_.stereoInput);
    exchange.text(IDC_FL_EDIT, fields_.inputFL);
    exchange.text(IDC_FR_EDIT, fields_.inputFR);
    exchange.text(IDC_OUTPUT_EDIT, fields_.outputPath);
}

void CWexloDlg::onSysCommand(int id) {
    if (id == IDM_ABOUTBOX) onAbout();
}

void CWexloDlg::onStereoPick() { pickInput(&WindowFields::stereoInput); }
void CWexloDlg::onInputFLPick() { pickInput(&WindowFields::inputFL); }
void CWexloDlg::onInputFRPick() { pickInput(&WindowFields::inputFR); }

void CWexloDlg::pickInput(std::string WindowFields::*field) {
    const std::optional<std::string> chosen = messages_.pickOpenFile({"*.wav", "wav"});
    if (!chosen) return;
    fields_.*field = *chosen;
    updateData(false);
}

void CWexloDlg::onOutputPick() {
    const std::optional<std::string> chosen = messages_.pickSaveFile({"*.wav", "wav"});
    if (!chosen) return;
    fields_.outputPath = *chosen;
    updateData(false);
}

// A run that could not make every channel says so itself, in one "Error"
// box shown through the messages, after "Finished".
void CWexloDlg::onWexlo() {
    runOnWorker([](RunContext& context) { runConversion(context); });
}

void CWexloDlg::onConfig() {
    CConfigDlg dialog(state_, messages_, this);
    dialog.doModal();
}

void CWexloDlg::onEditFL() { editChannel(&WindowFields::outFL); }
void CWexloDlg::onEditFR() { editChannel(&WindowFields::outFR); }
void CWexloDlg::onEditFC() { editChannel(&WindowFields::outFC); }
void CWexloDlg::onEditLFE() { editChannel(&WindowFields::outLFE); }
void CWexloDlg::onEditSL() { editChannel(&WindowFields::outSL); }
void CWexloDlg::onEditSR() { editChannel(&WindowFields::outSR); }

void CWexloDlg::editChannel(std::string WindowFields::*channelFile) {
    runOnWorker([this, channelFile](RunContext& context) { editChannelFile(context, fields_.*channelFile); });
}

void CWexloDlg::onAc3Surcode() {
    runOnWorker([](RunContext& context) { encodeSurcode(context); });
}

void CWexloDlg::onAc3BeSw() {
    runOnWorker([](RunContext& context) { encodeBeSw(context); });
}

void CWexloDlg::runOnWorker(std::function<void(RunContext&)> work, std::function<void()> done) {
    runInBackground(
        [this, work = std::move(work)] {
            RunContext context{state_, fields_, *log_, workerMessages_, commands_};
            try {
                work(context);
            } catch (const std::exception& error) {
                workerFailure_ = error.what();
            } catch (...) {
                workerFailure_ = "The command ended with an unknown error.";
            }
        },
        [this, done = std::move(done)] {
            if (!workerFailure_.empty()) {
                messages_.showError(std::exchange(workerFailure_, {}));
            } else if (done) {
                done();
            }
        });
}

void CWexloDlg::onFileNew() {
    newProject(state_, fields_);
    updateData(false);
}

void CWexloDlg::onFileOpen() {
    openProject(state_, fields_, messages_);
    updateData(false);
}

void CWexloDlg::onFileSave() { saveProject(state_, fields_, messages_); }

void CWexloDlg::onFileSaveAs() { saveProjectAs(state_, fields_, messages_); }

void CWexloDlg::onAppExit() { close(); }

void CWexloDlg::onAbout() {
    CAboutDlg dialog(this);
    dialog.doModal();
}

}  // namespace wexlo
