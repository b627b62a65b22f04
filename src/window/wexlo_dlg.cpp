#include "window/wexlo_dlg.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QListWidget>
#include <QMimeData>
#include <QDateTime>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QScreen>
#include <QScrollBar>
#include <QUrl>
#include <QVBoxLayout>
#include <exception>
#include <utility>

#include "app/after_run.h"
#include "app/run_checks.h"
#include "app/run_outcome.h"
#include "app/run_watch.h"
#include "base/paths.h"
#include "encoders/encoder_commands.h"
#include "join/join_command.h"
#include "res/resource.h"
#include "res/resources.h"
#include "settings/project_commands.h"
#include "settings/project_file.h"
#include "toolkit/controls.h"
#include "toolkit/text.h"
#include "tools/editor_command.h"
#include "window/about_dlg.h"
#include "window/batch_dlg.h"
#include "window/config_dlg.h"
#include "window/output_files.h"
#include "window/report_panel.h"
#include "window/run_clock.h"
#include "window/window_preferences.h"

namespace wexlo {

using namespace res;

namespace {

// One or two local files, not folders. What they hold is the run's to judge:
// it reads WAV and FLAC and names any other format it is given.
std::vector<std::string> droppedFiles(const QMimeData* data) {
    std::vector<std::string> paths;
    if (data == nullptr || !data->hasUrls()) return paths;
    for (const QUrl& url : data->urls()) {
        if (!url.isLocalFile() || QFileInfo(url.toLocalFile()).isDir()) return {};
        paths.push_back(toolkit::fromQt(url.toLocalFile()));
    }
    if (paths.size() > 2) paths.clear();
    return paths;
}

// A pasted path may come with a line end, blanks, quotes around it or as a
// file:// address from a file manager.
std::string cleanTypedPath(const std::string& typed) {
    QString path = toolkit::toQt(typed).trimmed();
    if (path.size() >= 2 && (path.front() == u'"' || path.front() == u'\'') && path.back() == path.front()) {
        path = path.mid(1, path.size() - 2);
    }
    if (path.startsWith(QStringLiteral("file://"))) {
        const QUrl url(path);
        if (url.isLocalFile()) path = url.toLocalFile();
    }
    return toolkit::fromQt(path);
}

// The inputs the pickers list first; "All files" follows for the rest.
const FileDialogOptions kInputPicker{"*.wav", "wav", {}, "WAV and FLAC (*.wav *.flac *.WAV *.FLAC)"};

constexpr int kPathEdits[] = {IDC_STEREO_EDIT, IDC_FL_EDIT, IDC_FR_EDIT, IDC_OUTPUT_EDIT};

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
      reportPanel_(new ReportPanel(this)),
      runClock_(new RunClock(*controlAs<QProgressBar>(IDC_PROGRESS))) {
    runClock_->setParent(this);
    // Below the template's controls, so that none of them moves. Room the
    // window gains goes to the controls (the log grows), none to the panel.
    if (auto* box = qobject_cast<QBoxLayout*>(layout())) {
        box->addWidget(reportPanel_);
        box->setStretchFactor(clientArea(), 1);
    }
    reportPanel_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    reportPanel_->hide();
    setAcceptDrops(true);
    installLogCopy();
    // Typing and pasting change the fields as the pickers do. textEdited
    // comes from the user only; the program's own changes go the other way,
    // fields to controls. Leaving a field shows the path as it is taken.
    for (const int id : kPathEdits) {
        auto* edit = controlAs<QLineEdit>(id);
        connect(edit, &QLineEdit::textEdited, this, [this] {
            takeTypedPaths();
            refreshTitle();
        });
        connect(edit, &QLineEdit::editingFinished, this, [this, edit] {
            if (edit->isModified()) updateData(false);
            edit->setModified(false);
        });
    }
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
    preferences_ = std::make_unique<WindowPreferences>(environment_);
    if (const QByteArray geometry = preferences_->geometry(); !geometry.isEmpty()) restoreGeometry(geometry);
    rebuildRecentMenu();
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

void CWexloDlg::takeTypedPaths() {
    updateData(true);
    for (std::string* path : {&fields_.stereoInput, &fields_.inputFL, &fields_.inputFR, &fields_.outputPath}) {
        *path = cleanTypedPath(*path);
    }
}

void CWexloDlg::takeInputFiles(const std::vector<std::string>& paths) {
    for (const std::string& path : paths) rememberRecent(path);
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
    FileDialogOptions options = kInputPicker;
    options.directory = directoryPart(fields_.*field);
    const std::optional<std::string> chosen = messages_.pickOpenFile(options);
    if (!chosen) return;
    fields_.*field = *chosen;
    rememberRecent(*chosen);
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
    // A project or config.ini may bring formulas the equations dialog never saw.
    if (!formulasMayRun()) return;
    if (!fields_.outputPath.empty() && !mayReplace(channelFilesOf(fields_))) return;
    auto* bar = controlAs<QProgressBar>(IDC_PROGRESS);
    showBarState(BarState::Normal);
    bar->setRange(0, 100);
    bar->setValue(0);
    status_->reset(true);
    runClock_->start();
    const QDateTime started = QDateTime::currentDateTime();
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
            AfterRunSteps steps;
            steps.report = true;
            AfterRun after(watched, steps);
            *report = runKeepingUserPaths(watched);
            if (!report->succeeded()) return;
            after.finish();
            *measured = after.report();
            if (!*measured) watched.log.appendLine("The report could not be measured: " + after.reportError());
        },
        [this, watch, report, measured, user, firstLine, started] {
            runClock_->stop();
            // When the whole run ended and how long it took, after the run's own lines.
            appendLogLine("Run ended at " + toolkit::fromQt(QDateTime::currentDateTime().toString(u"HH:mm:ss")) + ", " +
                          toolkit::fromQt(durationText(started.msecsTo(QDateTime::currentDateTime()))) +
                          " after it started");
            if (report->cancelled) {
                // Stopped on request: the run's line says what it kept; no failure.
                showBarState(BarState::Stopped);
                return;
            }
            const RunOutcome outcome = describeRun(*report, *watch, user);
            if (!outcome.failed) {
                if (*measured) showReport(**measured);
                return;
            }
            showBarState(BarState::Failed);
            std::optional<int> line;
            if (outcome.firstFailureLine) line = firstLine + static_cast<int>(*outcome.firstFailureLine);
            showFailure(outcome.text(), line);
        });
}

bool CWexloDlg::formulasMayRun() {
    std::string faults;
    for (const std::string& fault : formulaFaults(state_)) faults += fault + "\n";
    return faults.empty() || questions_->confirm(faults + "\nRun with these formulas anyway?");
}

void CWexloDlg::onConfig() {
    CConfigDlg dialog(state_, messages_, *questions_, this);
    if (dialog.doModal() != QDialog::Accepted) return;
    if (const std::optional<FileError> error = saveSettings(environment_, state_)) messages_.showFileError(*error);
}

// In set order, as kChannels: FL FR FC LFE SL SR.
void CWexloDlg::onEditFL() { editChannel(0); }
void CWexloDlg::onEditFR() { editChannel(1); }
void CWexloDlg::onEditFC() { editChannel(2); }
void CWexloDlg::onEditLFE() { editChannel(3); }
void CWexloDlg::onEditSL() { editChannel(4); }
void CWexloDlg::onEditSR() { editChannel(5); }

bool CWexloDlg::nameOutputFiles(const std::vector<std::size_t>& needed) {
    if (fields_.outputPath.empty()) {
        messages_.showError(
            "No output file is set: choose it with 5.1 Out (or type it); the channel files are "
            "named after it.");
        return false;
    }
    // The commands act on what the window shows, not on the names of an earlier run.
    deriveOutputNames(fields_);
    const std::vector<std::string> files = channelFilesOf(fields_);
    std::vector<std::string> wanted;
    for (const std::size_t channel : needed) wanted.push_back(files[channel]);
    if (const std::vector<std::string> missing = missingOf(wanted); !missing.empty()) {
        messages_.showError(missingFilesText(missing));
        return false;
    }
    return true;
}

bool CWexloDlg::mayReplace(const std::vector<std::string>& files) {
    if (preferences_ != nullptr && !preferences_->askBeforeReplacing()) return true;
    const std::vector<std::string> existing = existingOf(files);
    if (existing.empty()) return true;
    const toolkit::Questions::ReplaceAnswer answer = questions_->askReplace(replaceQuestionText(existing));
    if (answer.replace && answer.dontAskAgain && preferences_ != nullptr) {
        preferences_->setAskBeforeReplacing(false);
        if (askReplace_ != nullptr) askReplace_->setChecked(false);
    }
    return answer.replace;
}

void CWexloDlg::editChannel(std::size_t channel) {
    if (!nameOutputFiles({channel})) return;
    const std::string file = channelFilesOf(fields_)[channel];
    runProgramCommand([file](RunContext& context) { return editChannelFile(context, file); });
}

void CWexloDlg::encodeAc3(bool (*encode)(RunContext&)) {
    if (!nameOutputFiles({0, 1, 2, 3, 4, 5})) return;
    const std::string ac3 = fields_.outAc3_1;
    if (!mayReplace({ac3})) return;
    runProgramCommand([encode, ac3](RunContext& context) {
        const bool ended = encode(context);
        // An encoder may end well without writing anything: say so only of a file that is there.
        if (ended && QFileInfo::exists(toolkit::toQt(ac3))) context.log.appendLine("Made the AC3 file " + ac3);
        return ended;
    });
}

void CWexloDlg::onAc3Surcode() { encodeAc3(&encodeSurcode); }

void CWexloDlg::onAc3BeSw() { encodeAc3(&encodeBeSw); }

void CWexloDlg::runProgramCommand(std::function<bool(RunContext&)> command) {
    showBarState(BarState::Normal);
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
            if (stopRequested_) {
                showBarState(BarState::Stopped);
                return;
            }
            // Commands that had nothing to work on log nothing and fail quietly, as before.
            if (watch->causes().empty() && !watch->firstFailureLine()) return;
            showBarState(BarState::Failed);
            std::optional<int> line;
            if (watch->firstFailureLine()) line = firstLine + static_cast<int>(*watch->firstFailureLine());
            showFailure(watch->causes().empty() ? "See the log for what failed" : watch->causes().front(), line);
        });
}

void CWexloDlg::onFileJoin() {
    if (!nameOutputFiles({0, 1, 2, 3, 4, 5})) return;
    // The save picker asks before an existing file is replaced, so the join
    // may then replace any file, not only one an earlier join made.
    const std::optional<std::string> output = pickJoinOutput(fields_, messages_);
    if (!output) return;
    runProgramCommand([output = *output](RunContext& context) {
        return joinChannelFiles(context, output, JoinLayout::Side, JoinReplace::Any);
    });
}

void CWexloDlg::onFileBatch() {
    CBatchDlg dialog(state_, messages_, this);
    if (batchProgram_) dialog.setRunProgram(*batchProgram_);
    dialog.doModal();
}

// Stops the outside program being waited for, and a run between its steps
// (the run then removes the files it had not finished).
void CWexloDlg::onCancelWork() {
    stopRequested_ = true;
    status_->requestCancel();
    runCancel_.request();
}

void CWexloDlg::runOnWorker(std::function<void(RunContext&)> work, std::function<void()> done) {
    runCancel_.reset();
    stopRequested_ = false;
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
                runClock_->stop();
                showBarState(BarState::Failed);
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

// A failure shows red; a stop on request is neutral, in the palette's colours.
void CWexloDlg::showBarState(BarState state) {
    auto* bar = controlAs<QProgressBar>(IDC_PROGRESS);
    const bool failed = state == BarState::Failed;
    const bool stopped = state == BarState::Stopped;
    bar->setProperty("failed", failed);
    bar->setProperty("stopped", stopped);
    if (failed || stopped) {
        bar->setTextVisible(true);
        bar->setFormat(failed ? QStringLiteral("Failed") : QStringLiteral("Stopped"));
        if (bar->maximum() == 0) bar->setRange(0, 100);
    } else {
        bar->setTextVisible(false);
        bar->setFormat(QStringLiteral("%p%"));
    }
    bar->setStyleSheet(failed ? QStringLiteral("QProgressBar::chunk { background-color: #c62828; }") : QString());
}

void CWexloDlg::appendLogLine(const std::string& text) { log_->appendLine(text); }

// The panel comes below the log without taking its room: the window grows by
// the panel's height as far as the screen allows, and the log's end stays in sight.
void CWexloDlg::showReport(const UpmixReport& report) {
    const bool appearing = reportPanel_->isHidden();
    reportPanel_->showReport(report);
    if (appearing) {
        const int wanted = height() + reportPanel_->sizeHint().height();
        const QScreen* where = screen();
        const int room =
            where != nullptr ? where->availableGeometry().height() - (frameGeometry().height() - height()) : wanted;
        resize(width(), std::max(height(), std::min(wanted, room)));
    }
    controlAs<QListWidget>(IDC_LOG_LIST)->scrollToBottom();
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
        case toolkit::Questions::SaveAnswer::Save: onFileSave(); return !hasUnsavedChanges();
        case toolkit::Questions::SaveAnswer::Discard: return true;
        case toolkit::Questions::SaveAnswer::Cancel: break;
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

// A new project starts as a fresh start of the program would: the default
// formulas, then the settings file's formulas, programs and AC3 values; the
// paths empty and no file of its own.
void CWexloDlg::onFileNew() {
    if (!mayDiscardChanges()) return;
    ProjectState fresh;
    WindowFields freshFields;
    setDefaultFormulas(fresh);
    loadSettingsFrom(environment_, fresh, freshFields, messages_);
    newProject(state_, fields_);
    for (std::string ProjectState::*value :
         {&ProjectState::formulaFL, &ProjectState::formulaFR, &ProjectState::formulaFC, &ProjectState::formulaLFE,
          &ProjectState::formulaSL, &ProjectState::formulaSR, &ProjectState::ac3Path1, &ProjectState::ac3Path2,
          &ProjectState::editPath, &ProjectState::soxPath, &ProjectState::ac3BitRate, &ProjectState::dialNorm}) {
        state_.*value = fresh.*value;
    }
    state_.projectPath.clear();
    updateData(false);
    markSaved();
}

void CWexloDlg::onFileOpen() {
    if (!mayDiscardChanges()) return;
    const bool read = openProject(state_, fields_, messages_);
    updateData(false);
    if (read) {
        markSaved();
        rememberRecent(state_.projectPath);
    }
}

void CWexloDlg::onFileSave() {
    if (saveProject(state_, fields_, messages_)) {
        markSaved();
        rememberRecent(state_.projectPath);
    }
}

void CWexloDlg::onFileSaveAs() {
    if (saveProjectAs(state_, fields_, messages_)) {
        markSaved();
        rememberRecent(state_.projectPath);
    }
}

void CWexloDlg::rememberRecent(const std::string& path) {
    if (preferences_ == nullptr || path.empty()) return;
    preferences_->addRecentFile(QFileInfo(toolkit::toQt(path)).absoluteFilePath());
    rebuildRecentMenu();
}

// File > Recent, above Exit: the last projects and inputs, newest first.
void CWexloDlg::rebuildRecentMenu() {
    if (menuBar() == nullptr || preferences_ == nullptr) return;
    if (recentMenu_ == nullptr) {
        QAction* exit = menuBar()->findChild<QAction*>(QStringLiteral("cmd_%1").arg(ID_APP_EXIT));
        QMenu* file = exit != nullptr ? qobject_cast<QMenu*>(exit->parent()) : nullptr;
        if (file == nullptr) return;
        recentMenu_ = new QMenu(QStringLiteral("&Recent"), file);
        recentMenu_->setObjectName(QStringLiteral("recentMenu"));
        QAction* before = exit;
        // Above the separator that comes before Exit.
        const QList<QAction*> actions = file->actions();
        if (const qsizetype at = actions.indexOf(exit); at > 0 && actions[at - 1]->isSeparator())
            before = actions[at - 1];
        file->insertMenu(before, recentMenu_);
        // The question before files are replaced can be turned back on here
        // after its "Don't ask again".
        askReplace_ = new QAction(QStringLiteral("Ask &Before Replacing Files"), file);
        askReplace_->setObjectName(QStringLiteral("askBeforeReplacing"));
        askReplace_->setCheckable(true);
        connect(askReplace_, &QAction::toggled, this, [this](bool ask) { preferences_->setAskBeforeReplacing(ask); });
        file->insertAction(before, askReplace_);
    }
    askReplace_->setChecked(preferences_->askBeforeReplacing());
    recentMenu_->clear();
    const QStringList files = preferences_->recentFiles();
    for (int i = 0; i < files.size(); ++i) {
        QAction* item = recentMenu_->addAction(QStringLiteral("&%1 %2").arg(i + 1).arg(files[i]));
        item->setData(files[i]);
        connect(item, &QAction::triggered, this, [this, path = files[i]] {
            openRecent(toolkit::fromQt(path));
            refreshTitle();
        });
    }
    recentMenu_->setEnabled(!files.isEmpty());
}

// A project (.wxl) is opened; any other file becomes the stereo input.
void CWexloDlg::openRecent(const std::string& path) {
    if (isBusy()) return;
    const QString file = toolkit::toQt(path);
    if (!QFileInfo::exists(file)) {
        messages_.showError(path + " no longer exists; it is taken off the list.");
        preferences_->removeRecentFile(file);
        rebuildRecentMenu();
        return;
    }
    if (!file.endsWith(QStringLiteral(".wxl"), Qt::CaseInsensitive)) {
        takeInputFiles({path});
        return;
    }
    if (!mayDiscardChanges()) return;
    state_.projectPath = path;
    const std::optional<FileError> error = readProjectFile(path, state_, fields_);
    updateData(false);
    if (error) {
        state_.projectPath.clear();
        messages_.showFileError(*error);
        return;
    }
    markSaved();
    rememberRecent(path);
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
    if (preferences_ != nullptr && isVisible()) preferences_->setGeometry(saveGeometry());
    Dialog::onCancel();
    event->accept();
}

void CWexloDlg::dragEnterEvent(QDragEnterEvent* event) {
    if (!isBusy() && !droppedFiles(event->mimeData()).empty()) event->acceptProposedAction();
}

void CWexloDlg::dropEvent(QDropEvent* event) {
    const std::vector<std::string> paths = droppedFiles(event->mimeData());
    if (paths.empty()) return;
    takeInputFiles(paths);
    event->acceptProposedAction();
}

void CWexloDlg::onAbout() {
    CAboutDlg dialog(this);
    dialog.doModal();
}

}  // namespace wexlo
