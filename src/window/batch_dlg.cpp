/*
 * Runs a list of WAV inputs as separate processes without blocking the dialog. onStart checks the
 * inputs and the folder, turns them into a plan and creates runner_; from then on the timer calls
 * onTick, which gives the runner a short step, during which runEnded reports finished runs. When a
 * step returns false, finishBatch keeps the results and destroys runner_. A non-null runner_ is
 * what counts as running, so a stop only asks for cancellation and the ticks must go on until the
 * runs have ended.
 */
#include "window/batch_dlg.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <algorithm>
#include <csignal>
#include <filesystem>
#include <system_error>

#include "base/paths.h"
#include "batch/batch_plan.h"
#include "batch/batch_progress.h"
#include "batch/batch_summary.h"
#include "res/resource.h"
#include "res/resources.h"
#include "toolkit/text.h"

namespace wexlo {

using namespace res;

namespace {

// How long one tick waits for the runs' output: short, so the dialog stays live.
constexpr int kStepMs = 20;
// Longer than kStepMs: a step that waits its full 20 ms leaves about 30 ms of each period to the
// event loop.
constexpr int kTickMs = 50;

// Local WAV files and folders (the WAV files in them); nothing when any
// dropped item is something else.
std::vector<std::string> droppedInputs(const QMimeData* data) {
    std::vector<std::string> paths;
    if (data == nullptr || !data->hasUrls()) return paths;
    for (const QUrl& url : data->urls()) {
        // One unsuitable item refuses the whole drop: two WAV files and a web link give an empty
        // list.
        if (!url.isLocalFile()) return {};
        const QString path = url.toLocalFile();
        std::error_code error;
        // The error_code form does not throw; a path that cannot be examined counts as no folder
        // and must then end in .wav.
        const bool folder = std::filesystem::is_directory(toolkit::fromQt(path), error);
        if (!folder && !path.endsWith(QStringLiteral(".wav"), Qt::CaseInsensitive)) return {};
        paths.push_back(toolkit::fromQt(path));
    }
    return paths;
}

// "/out//" becomes "/out", a lone "/" stays the root, and empty text stays empty for onStart to
// report.
std::string withoutTrailingSeparators(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

}  // namespace

// An empty formula is passed too, for example as "--formula-fc=", so each run is told of all six
// channels.
std::vector<std::string> batchRunArguments(const ProjectState& state) {
    // The "--name=value" form: a formula that starts with "-" stays a value.
    return {"--no-config",
            "--formula-fl=" + state.formulaFL,
            "--formula-fr=" + state.formulaFR,
            "--formula-fc=" + state.formulaFC,
            "--formula-lfe=" + state.formulaLFE,
            "--formula-sl=" + state.formulaSL,
            "--formula-sr=" + state.formulaSR,
            "--sox=" + state.soxPath};
}

// Keeps references to state and messages, so both must outlive the dialog. The formulas are read
// when a batch starts, not here.
CBatchDlg::CBatchDlg(const ProjectState& state, UserMessages& messages, QWidget* parent)
    : Dialog(res::resources(), IDD_BATCH_DIALOG, parent),
      state_(state),
      messages_(messages),
      runProgram_(toolkit::fromQt(QCoreApplication::applicationDirPath()) + "/wexlo-run") {
    setAcceptDrops(true);
    timer_.setInterval(kTickMs);
    connect(&timer_, &QTimer::timeout, this, &CBatchDlg::onTick);
}

// The runs are stopped and waited for here, while the lines and controls
// their endings are reported to still exist.
CBatchDlg::~CBatchDlg() {
    timer_.stop();
    if (!runner_) return;
    runner_->cancel(SIGTERM);
    while (runner_->step(100)) {
    }
}

std::span<const toolkit::CommandEntry<CBatchDlg>> CBatchDlg::commandTable() {
    // Static because the returned span points into the table and must stay valid after the return.
    static constexpr toolkit::CommandEntry<CBatchDlg> table[] = {
        {IDC_BATCH_ADD, &CBatchDlg::onAdd},
        {IDC_BATCH_REMOVE, &CBatchDlg::onRemove},
        {IDC_BATCH_PICK_FOLDER, &CBatchDlg::onPickFolder},
        {IDC_BATCH_START, &CBatchDlg::onStart},
        {IDC_BATCH_CANCEL, &CBatchDlg::onStop},
    };
    return table;
}

bool CBatchDlg::onCommand(int id) { return toolkit::routeCommand(commandTable(), *this, id) || Dialog::onCommand(id); }

bool CBatchDlg::onInitDialog() {
    Dialog::onInitDialog();
    setRunning(false);
    return true;
}

// During a batch the reference points into runner_, which finishBatch destroys; callers must ask
// again after batchFinished.
const std::vector<BatchRun>& CBatchDlg::runs() const { return runner_ ? runner_->runs() : lastRuns_; }

void CBatchDlg::addInputs(const std::vector<std::string>& paths) {
    auto* list = controlAs<QListWidget>(IDC_BATCH_INPUTS);
    for (const std::string& path : paths) {
        const QString text = toolkit::toQt(path);
        // Compares the path text only, so "/a/b" and "/a/b/" are two entries. Duplicates within
        // paths are caught too, as the list grows with the loop.
        if (list->findItems(text, Qt::MatchExactly).isEmpty()) list->addItem(text);
    }
}

std::vector<std::string> CBatchDlg::inputs() const {
    std::vector<std::string> paths;
    auto* list = controlAs<QListWidget>(IDC_BATCH_INPUTS);
    for (int i = 0; i < list->count(); ++i) paths.push_back(toolkit::fromQt(list->item(i)->text()));
    return paths;
}

void CBatchDlg::onAdd() {
    const std::vector<std::string> current = inputs();
    addInputs(
        messages_.pickOpenFiles({"*.wav", "wav", current.empty() ? std::string() : directoryPart(current.back())}));
}

void CBatchDlg::onRemove() {
    if (running()) return;
    auto* list = controlAs<QListWidget>(IDC_BATCH_INPUTS);
    // Deleting an item also takes it out of the widget; selectedItems returned a separate list, so
    // the loop is not disturbed.
    for (QListWidgetItem* item : list->selectedItems()) delete item;
}

void CBatchDlg::onPickFolder() {
    auto* edit = controlAs<QLineEdit>(IDC_BATCH_FOLDER);
    if (const auto folder = messages_.pickFolder(toolkit::fromQt(edit->text()))) edit->setText(toolkit::toQt(*folder));
}

// Each check shows its error and returns before runner_ is set, so a refused start leaves the
// dialog idle with the last results still shown.
void CBatchDlg::onStart() {
    if (running()) return;
    const std::vector<std::string> paths = inputs();
    const std::string folder =
        withoutTrailingSeparators(toolkit::fromQt(controlAs<QLineEdit>(IDC_BATCH_FOLDER)->text().trimmed()));
    if (paths.empty()) {
        messages_.showError("Add the stereo WAV files to run first.");
        return;
    }
    if (folder.empty()) {
        messages_.showError("Choose the output folder first.");
        return;
    }
    std::error_code error;
    if (std::filesystem::exists(folder, error) && !std::filesystem::is_directory(folder, error)) {
        messages_.showError(folder + " is a file; a batch writes into a folder.");
        return;
    }
    std::string problem;
    // expandInputs and planBatch return nothing on failure, with the reason in problem. A
    // successful expansion can still be empty, which has its own message below.
    const auto expanded = expandInputs(paths, false, folder, problem);
    if (!expanded) {
        messages_.showError(problem);
        return;
    }
    if (expanded->empty()) {
        messages_.showError("There are no WAV files in the inputs given.");
        return;
    }
    const auto plan = planBatch(*expanded, folder, problem);
    if (!plan) {
        messages_.showError(problem);
        return;
    }
    // create_directories returns false for a folder that already exists, so is_directory is asked
    // first; without it a second batch into the same folder would be reported as an error.
    if (!std::filesystem::is_directory(folder, error) && !std::filesystem::create_directories(folder, error)) {
        messages_.showError("Cannot make the folder " + folder + ": " + error.message());
        return;
    }
    // sysconf gives -1 when the count is unknown; max turns that into one job.
    const int jobs = std::max(static_cast<int>(sysconf(_SC_NPROCESSORS_ONLN)), 1);
    endedLines_.clear();
    controlAs<QPlainTextEdit>(IDC_BATCH_RESULTS)->clear();
    // The cast is made here because BatchListener is a private base: make_unique could not convert
    // the dialog itself.
    runner_ = std::make_unique<BatchRunner>(*plan, BatchCommand{runProgram_, batchRunArguments(state_)}, jobs, false,
                                            static_cast<BatchListener&>(*this));
    // Must precede showProgress, which reads the elapsed time.
    clock_.start();
    setRunning(true);
    showProgress();
    timer_.start();
}

void CBatchDlg::onStop() {
    if (runner_ && !runner_->cancelled()) runner_->cancel(SIGTERM);
}

void CBatchDlg::onTick() {
    if (!runner_) return;
    const bool going = runner_->step(kStepMs);
    // Comes before finishBatch so that the bar and the counts include the runs that ended in this
    // step.
    showProgress();
    if (!going) finishBatch();
}

// Called from within runner_->step. A run named "song" with failed channels FL and SL gives "song:
// ", the result text, then " (FL, SL)", and " - " with the problem if there is one.
void CBatchDlg::runEnded(const BatchRun& run) {
    std::string line = run.item.name + ": " + batchResultText(run.result);
    if (!run.failedChannels.empty()) {
        line += " (";
        for (std::size_t i = 0; i < run.failedChannels.size(); ++i) line += (i ? ", " : "") + run.failedChannels[i];
        line += ")";
    }
    if (!run.problem.empty()) line += " - " + run.problem;
    endedLines_ += line + "\n";
    controlAs<QPlainTextEdit>(IDC_BATCH_RESULTS)->appendPlainText(toolkit::toQt(line));
}

// The runs and the cancelled flag are copied out before reset, since both belong to the runner.
// The table then replaces the lines appended so far, which endedLines_ repeats above it.
void CBatchDlg::finishBatch() {
    timer_.stop();
    lastRuns_ = runner_->runs();
    const bool cancelled = runner_->cancelled();
    runner_.reset();
    std::string text = endedLines_ + "\n" + formatBatchTable(lastRuns_);
    if (cancelled) text += "Stopped; Start again to finish the batch.\n";
    controlAs<QPlainTextEdit>(IDC_BATCH_RESULTS)->setPlainText(toolkit::toQt(text));
    setRunning(false);
    // Emitted once runner_ is gone, so a receiver finds running() false and the final results in
    // runs().
    emit batchFinished();
    if (closeWhenDone_) reject();
}

void CBatchDlg::showProgress() {
    const BatchProgress progress = measureBatchProgress(runs(), static_cast<double>(clock_.elapsed()) / 1000.0);
    // Measured by audio when its length is known, else by files, else 0. With 50 of 200 done the
    // share is 0.25 and the bar shows 25; one file of three gives 33.
    const double share = progress.audio > 0.0 ? progress.audioDone / progress.audio
                         : progress.files > 0
                             ? static_cast<double>(progress.filesDone) / static_cast<double>(progress.files)
                             : 0.0;
    controlAs<QProgressBar>(IDC_BATCH_PROGRESS)->setValue(static_cast<int>(share * 100.0 + 0.5));
    // The bar shows the share; the line the counts and the time left.
    std::string line = formatBatchProgress(progress, 0);
    // With a bar width of 0 the text can start with an empty "[] ", which is cut off as the
    // progress bar replaces it.
    if (line.rfind("[] ", 0) == 0) line.erase(0, 3);
    controlAs<QLabel>(IDC_BATCH_STATUS)->setText(toolkit::toQt(line));
}

// Only switches the controls; whether a batch is going is decided by runner_.
void CBatchDlg::setRunning(bool going) {
    for (int id : {IDC_BATCH_ADD, IDC_BATCH_REMOVE, IDC_BATCH_FOLDER, IDC_BATCH_PICK_FOLDER, IDC_BATCH_START}) {
        control(id)->setEnabled(!going);
    }
    control(IDC_BATCH_CANCEL)->setEnabled(going);
}

// Escape and the close box while runs go stop them first; the dialog closes
// once they have ended.
void CBatchDlg::onCancel() {
    if (!running()) {
        Dialog::onCancel();
        return;
    }
    // finishBatch reads this after the last run has ended and then closes the dialog.
    closeWhenDone_ = true;
    onStop();
}

void CBatchDlg::dragEnterEvent(QDragEnterEvent* event) {
    if (!running() && !droppedInputs(event->mimeData()).empty()) event->acceptProposedAction();
}

void CBatchDlg::dropEvent(QDropEvent* event) {
    // Tests again what dragEnterEvent tested, so a drop during a batch changes nothing.
    const std::vector<std::string> paths = droppedInputs(event->mimeData());
    if (running() || paths.empty()) return;
    addInputs(paths);
    event->acceptProposedAction();
}

}  // namespace wexlo
