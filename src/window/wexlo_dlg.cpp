#include "window/wexlo_dlg.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QListWidget>
#include <QMimeData>
#include <QProgressBar>
#include <QVBoxLayout>
#include <exception>
#include <utility>

#include "app/run_outcome.h"
#include "app/run_watch.h"
#include "base/paths.h"
#include "join/join_command.h"
#include "res/resource.h"
#include "res/resources.h"
#include "settings/project_commands.h"
#include "toolkit/controls.h"
#include "toolkit/text.h"
#include "tools/editor_encoders.h"
#include "window/about_dlg.h"
#include "window/batch_dlg.h"
#include "window/config_dlg.h"
#include "window/report_panel.h"
#include "window/run_report.h"

namespace wexlo {

using namespace res;

namespace {

std::vector<std::string> droppedWavFiles(const QMimeData* data) {
    std::vector<std::string> paths;
    if (data == nullptr || !data->hasUrls()) return paths;
    for (const QUrl& url : data->urls()) {
        if (!url.isLocalFile() || !url.toLocalFile().endsWith(QStringLiteral(".wav"), Qt::CaseInsensitive)) return {};
        paths.push_back(toolkit::fromQt(url.toLocalFile()));
    }
    if (paths.size() > 2) paths.clear();
    return paths;
}

}  // namespace

CWexloDlg::CWexloDlg(ProjectState& state, UserMessages& messages, CommandRunner& commands, QWidget* parent)
    : Dialog(res::resources(), IDD_WEXLO_DIALOG, parent),
      state_(state),
      messages_(messages),
      commands_(commands),
      icon_(toolkit::loadIcon(res::resources(), IDR_MAINFRAME)),
      workerMessages_(messages, *this),
      log_(std::make_unique<toolkit::WindowRunLog>(*controlAs<QListWidget>(IDC_LOG_LIST),
                                                   *controlAs<QProgressBar>(IDC_PROGRESS))),
      status_(std::make_unique<ProgramStatus>(*controlAs<QListWidget>(IDC_LOG_LIST),
                                              *controlAs<QProgressBar>(IDC_PROGRESS))),
      ownQuestions_(std::make_unique<toolkit::DialogMessages>(this)),
      questions_(ownQuestions_.get()),
      environment_(processSettingsEnvironment()),
      reportPanel_(new ReportPanel(this)) {
    // Below the template's controls, so that none of them moves.
    if (auto* box = qobject_cast<QBoxLayout*>(layout())) box->addWidget(reportPanel_);
    reportPanel_->hide();
    setAcceptDrops(true);
    installLogCopy();
}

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
        {IDC_CANCEL_WORK, &CWexloDlg::onCancelWork},
        {ID_FILE_NEW, &CWexloDlg::onFileNew},
        {ID_FILE_OPEN, &CWexloDlg::onFileOpen},
        {ID_FILE_SAVE, &CWexloDlg::onFileSave},
        {ID_FILE_SAVE_AS, &CWexloDlg::onFileSaveAs},
        {ID_FILE_JOIN, &CWexloDlg::onFileJoin},
        {ID_FILE_BATCH, &CWexloDlg::onFileBatch},
        {ID_APP_EXIT, &CWexloDlg::onAppExit},
        {ID_APP_ABOUT, &CWexloDlg::onAbout},
    };
    return table;
}

bool CWexloDlg::onCommand(int id) {
    const bool handled = toolkit::routeCommand(commandTable(), *this, id) || Dialog::onCommand(id);
    refreshTitle();
    return handled;
}

bool CWexloDlg::onInitDialog() {
    Dialog::onInitDialog();
    setDefaultFormulas(state_);
    // Linux window managers draw their own window menu; the item goes to ours,
    // which the right mouse button opens.
    if (const std::string_view about = loadString(IDS_ABOUTBOX); !about.empty()) {
        appendSystemMenuItem(IDM_ABOUTBOX, about);
    }
    setWindowIcon(icon_);
    loadSettingsFrom(environment_, state_, fields_, messages_);
    updateData(false);
    markSaved();
    // Files to open are the user's change to the settings' project.
    takeInputFiles(startFiles_);
    return true;
}

// The four project paths; the run's own change of the FL and FR inputs in
// stereo mode never reaches them (runKeepingUserPaths).
void CWexloDlg::doDataExchange(toolkit::DataExchange& exchange) {
    exchange.text(IDC_STEREO_EDIT, fields_.stereoInput);
    exchange.text(IDC_FL_EDIT, fields_.inputFL);
    exchange.text(IDC_FR_EDIT, fields_.inputFR);
    exchange.text(IDC_OUTPUT_EDIT, fields_.outputPath);
}

void CWexloDlg::onSysCommand(int id) {
    if (id == IDM_ABOUTBOX) onAbout();
}

void CWexloDlg::takeInputFiles(const std::vector<std::string>& paths) {
    if (paths.size() == 1) {
        fields_.stereoInput = paths[0];
    } else if (paths.size() == 2) {
        fields_.stereoInput.clear();
        fields_.inputFL = paths[0];
        fields_.inputFR = paths[1];
    } else {
        return;
    }
    updateData(false);
    refreshTitle();
}

void CWexloDlg::onStereoPick() { pickInput(&WindowFields::stereoInput); }
void CWexloDlg::onInputFLPick() { pickInput(&WindowFields::inputFL); }
void CWexloDlg::onInputFRPick() { pickInput(&WindowFields::inputFR); }

// The pickers open in the folder of the field's value, else in the last one used.
void CWexloDlg::pickInput(std::string WindowFields::*field) {
    const std::optional<std::string> chosen = messages_.pickOpenFile({"*.wav", "wav", directoryPart(fields_.*field)});
    if (!chosen) return;
    fields_.*field = *chosen;
    updateData(false);
}

void CWexloDlg::onOutputPick() {
    const std::optional<std::string> chosen =
        messages_.pickSaveFile({"*.wav", "wav", directoryPart(fields_.outputPath)});
    if (!chosen) return;
    fields_.outputPath = *chosen;
    updateData(false);
}

// The run's own boxes are held back: one box after it names the first cause.
void CWexloDlg::onWexlo() {
    auto* bar = controlAs<QProgressBar>(IDC_PROGRESS);
    showProgressFailed(false);
    bar->setRange(0, 100);
    bar->setValue(0);
    status_->reset(true);
    reportPanel_->hide();  // the report of an earlier set must not pass for this one's
    const int firstLine = controlAs<QListWidget>(IDC_LOG_LIST)->count();
    auto watch = std::make_shared<RunWatch>(*log_, commands_, workerMessages_, state_);
    auto report = std::make_shared<RunReport>();
    auto measured = std::make_shared<std::optional<UpmixReport>>();
    const WindowFields user = fields_;
    runOnWorker(
        [watch, report, measured](RunContext& context) {
            RunContext watched{context.state, context.fields, *watch, *watch, *watch};
            watched.cancel = context.cancel;
            const std::unique_ptr<ReportSession> session = startRunReport(watched);
            *report = runKeepingUserPaths(watched);
            watched.channelFinished = nullptr;
            if (report->succeeded()) *measured = finishRunReport(watched, *session);
        },
        [this, watch, report, measured, user, firstLine] {
            const RunOutcome outcome = describeRun(*report, *watch, user);
            if (!outcome.failed) {
                if (*measured) reportPanel_->showReport(**measured);
                return;
            }
            showProgressFailed(true);
            std::optional<int> line;
            if (outcome.firstFailureLine) line = firstLine + static_cast<int>(*outcome.firstFailureLine);
            showFailure(outcome.text(), line);
        });
}

void CWexloDlg::onConfig() {
    CConfigDlg dialog(state_, messages_, *questions_, this);
    if (dialog.doModal() != QDialog::Accepted) return;
    if (const std::optional<FileError> error = saveSettings(environment_, state_)) messages_.showFileError(*error);
}

void CWexloDlg::onEditFL() { editChannel(&WindowFields::outFL); }
void CWexloDlg::onEditFR() { editChannel(&WindowFields::outFR); }
void CWexloDlg::onEditFC() { editChannel(&WindowFields::outFC); }
void CWexloDlg::onEditLFE() { editChannel(&WindowFields::outLFE); }
void CWexloDlg::onEditSL() { editChannel(&WindowFields::outSL); }
void CWexloDlg::onEditSR() { editChannel(&WindowFields::outSR); }

void CWexloDlg::editChannel(std::string WindowFields::*channelFile) {
    runProgramCommand([this, channelFile](RunContext& context) { return editChannelFile(context, fields_.*channelFile); });
}

void CWexloDlg::onAc3Surcode() { runProgramCommand(&encodeSurcode); }

void CWexloDlg::onAc3BeSw() { runProgramCommand(&encodeBeSw); }

void CWexloDlg::runProgramCommand(std::function<bool(RunContext&)> command) {
    showProgressFailed(false);
    status_->reset(false);
    const int firstLine = controlAs<QListWidget>(IDC_LOG_LIST)->count();
    auto watch = std::make_shared<RunWatch>(*log_, commands_, workerMessages_, state_);
    auto ok = std::make_shared<bool>(false);
    runOnWorker(
        [watch, ok, command = std::move(command)](RunContext& context) {
            RunContext watched{context.state, context.fields, *watch, *watch, *watch};
            watched.cancel = context.cancel;
            *ok = command(watched);
        },
        [this, watch, ok, firstLine] {
            auto* bar = controlAs<QProgressBar>(IDC_PROGRESS);
            if (*ok) {
                bar->setRange(0, 100);
                bar->setValue(100);
                return;
            }
            // Commands that had nothing to work on log nothing and fail quietly, as before.
            if (watch->causes().empty() && !watch->firstFailureLine()) return;
            showProgressFailed(true);
            std::optional<int> line;
            if (watch->firstFailureLine()) line = firstLine + static_cast<int>(*watch->firstFailureLine());
            showFailure(watch->causes().empty() ? "See the log for what failed" : watch->causes().front(), line);
        });
}

void CWexloDlg::onFileJoin() {
    const std::optional<std::string> output = pickJoinOutput(fields_, messages_);
    if (!output) return;
    runProgramCommand(
        [output = *output](RunContext& context) { return joinChannelFiles(context, output, JoinLayout::Side); });
}

void CWexloDlg::onFileBatch() {
    CBatchDlg dialog(state_, messages_, this);
    if (batchProgram_) dialog.setRunProgram(*batchProgram_);
    dialog.doModal();
}

// Stops the outside program being waited for, and a run between its steps
// (the run then removes the files it had not finished).
void CWexloDlg::onCancelWork() {
    status_->requestCancel();
    runCancel_.request();
}

void CWexloDlg::runOnWorker(std::function<void(RunContext&)> work, std::function<void()> done) {
    runCancel_.reset();
    runInBackground(
        [this, work = std::move(work)] {
            RunContext context{state_, fields_, *log_, workerMessages_, commands_};
            context.cancel = &runCancel_;
            try {
                work(context);
            } catch (const std::exception& error) {
                workerFailure_ = error.what();
            } catch (...) {
                workerFailure_ = "The command ended with an unknown error.";
            }
        },
        [this, done = std::move(done)] {
            if (closeAfterWork_) {
                // Asked to close during the work: no report of the stopped work, just close
                // (still asking about unsaved changes) once the worker has gone.
                closeAfterWork_ = false;
                workerFailure_.clear();
                QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
                return;
            }
            if (!workerFailure_.empty()) {
                showProgressFailed(true);
                messages_.showError(std::exchange(workerFailure_, {}));
            } else if (done) {
                done();
            }
            refreshTitle();
        });
}

void CWexloDlg::showFailure(const std::string& text, std::optional<int> logLine) {
    if (!questions_->showRunFailure(text) || !logLine) return;
    auto* list = controlAs<QListWidget>(IDC_LOG_LIST);
    if (QListWidgetItem* item = list->item(*logLine)) {
        list->clearSelection();
        item->setSelected(true);
        list->scrollToItem(item, QAbstractItemView::PositionAtTop);
        list->setCurrentItem(item, QItemSelectionModel::NoUpdate);
    }
}

void CWexloDlg::showProgressFailed(bool failed) {
    auto* bar = controlAs<QProgressBar>(IDC_PROGRESS);
    bar->setProperty("failed", failed);
    bar->setTextVisible(failed);
    bar->setFormat(failed ? QStringLiteral("Failed") : QStringLiteral("%p%"));
    bar->setStyleSheet(failed ? QStringLiteral("QProgressBar::chunk { background-color: #c62828; }") : QString());
    if (failed && bar->maximum() == 0) bar->setRange(0, 100);
}

void CWexloDlg::installLogCopy() {
    auto* list = controlAs<QListWidget>(IDC_LOG_LIST);
    list->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto* copy = new QAction(QStringLiteral("&Copy"), list);
    copy->setObjectName(QStringLiteral("logCopy"));
    copy->setShortcut(QKeySequence::Copy);
    copy->setShortcutContext(Qt::WidgetShortcut);
    // The selected lines, or the whole log when none is selected.
    connect(copy, &QAction::triggered, list, [list] {
        QStringList lines;
        for (int i = 0; i < list->count(); ++i) {
            if (list->selectedItems().isEmpty() || list->item(i)->isSelected()) lines << list->item(i)->text();
        }
        QApplication::clipboard()->setText(lines.join(u'\n') + u'\n');
    });
    list->addAction(copy);
}

bool CWexloDlg::mayDiscardChanges() {
    if (!hasUnsavedChanges()) return true;
    switch (questions_->askSaveChanges(projectTitleName(state_))) {
        case toolkit::Questions::SaveAnswer::Save:
            onFileSave();
            return !hasUnsavedChanges();
        case toolkit::Questions::SaveAnswer::Discard:
            return true;
        case toolkit::Questions::SaveAnswer::Cancel:
            break;
    }
    return false;
}

void CWexloDlg::markSaved() {
    changes_.markSaved(state_, fields_);
    refreshTitle();
}

void CWexloDlg::refreshTitle() {
    setWindowTitle(toolkit::toQt(projectTitleName(state_)) + QStringLiteral("[*] - Stereo - 5.1 Wexlo"));
    setWindowModified(hasUnsavedChanges());
}

// The programs are settings, not project: a new project keeps them, and
// starts from the default formulas and without a file of its own.
void CWexloDlg::onFileNew() {
    if (!mayDiscardChanges()) return;
    const ProjectState programs = state_;
    newProject(state_, fields_);
    state_.ac3Path1 = programs.ac3Path1;
    state_.ac3Path2 = programs.ac3Path2;
    state_.editPath = programs.editPath;
    state_.soxPath = programs.soxPath;
    state_.ac3BitRate.clear();
    state_.dialNorm.clear();
    setDefaultFormulas(state_);
    state_.projectPath.clear();
    updateData(false);
    markSaved();
}

void CWexloDlg::onFileOpen() {
    if (!mayDiscardChanges()) return;
    const bool read = openProject(state_, fields_, messages_);
    updateData(false);
    if (read) markSaved();
}

void CWexloDlg::onFileSave() {
    if (saveProject(state_, fields_, messages_)) markSaved();
}

void CWexloDlg::onFileSaveAs() {
    if (saveProjectAs(state_, fields_, messages_)) markSaved();
}

void CWexloDlg::onAppExit() { close(); }

void CWexloDlg::closeEvent(QCloseEvent* event) {
    if (isBusy()) {
        // The close box during a run or an outside program asks, then stops the work.
        if (!closeAfterWork_ && questions_->confirm("A run or an outside program is still going. Stop it and close?")) {
            closeAfterWork_ = true;
            onCancelWork();
        }
        event->ignore();
        return;
    }
    if (isVisible() && !mayDiscardChanges()) {
        event->ignore();
        return;
    }
    Dialog::onCancel();
    event->accept();
}

void CWexloDlg::dragEnterEvent(QDragEnterEvent* event) {
    if (!isBusy() && !droppedWavFiles(event->mimeData()).empty()) event->acceptProposedAction();
}

void CWexloDlg::dropEvent(QDropEvent* event) {
    const std::vector<std::string> paths = droppedWavFiles(event->mimeData());
    if (paths.empty()) return;
    takeInputFiles(paths);
    event->acceptProposedAction();
}

void CWexloDlg::onAbout() {
    CAboutDlg dialog(this);
    dialog.doModal();
}

}  // namespace wexlo
