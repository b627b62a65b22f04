#pragma once
// The batch dialog (template 150): stereo inputs run one by one (several at
// once on several cores) into an output folder with the project's current
// formulas and programs, each as a wexlo-run process of its own. A timer
// drives the runs, so the dialog stays responsive and Cancel stops them.

#include <QElapsedTimer>
#include <QTimer>
#include <memory>
#include <string>
#include <vector>

#include "base/user_messages.h"
#include "batch/batch_runner.h"
#include "project/project_state.h"
#include "toolkit/dialog.h"

class QDragEnterEvent;
class QDropEvent;

namespace wexlo {

// What every run of a batch is given besides its input and output: the
// formulas and SoX of `state`, and no config.ini, whose values might differ.
std::vector<std::string> batchRunArguments(const ProjectState& state);

class CBatchDlg : public toolkit::Dialog, private BatchListener {
    Q_OBJECT

public:
    CBatchDlg(const ProjectState& state, UserMessages& messages, QWidget* parent = nullptr);
    ~CBatchDlg() override;

    bool onCommand(int id) override;

    // The program each run starts; wexlo-run beside this program unless set.
    void setRunProgram(std::string path) { runProgram_ = std::move(path); }
    // Adds inputs to the list, each once.
    void addInputs(const std::vector<std::string>& paths);
    std::vector<std::string> inputs() const;
    bool running() const { return runner_ != nullptr; }
    // The runs of the batch going or last ended; empty before the first.
    const std::vector<BatchRun>& runs() const;

signals:
    // After the last run of a batch has ended (or was stopped).
    void batchFinished();

protected:
    bool onInitDialog() override;
    void onCancel() override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    static std::span<const toolkit::CommandEntry<CBatchDlg>> commandTable();
    void onAdd();
    void onRemove();
    void onPickFolder();
    void onStart();
    void onStop();
    void onTick();
    void finishBatch();
    void showProgress();
    void setRunning(bool running);

    void runEnded(const BatchRun& run) override;

    const ProjectState& state_;
    UserMessages& messages_;
    std::string runProgram_;
    std::unique_ptr<BatchRunner> runner_;
    std::vector<BatchRun> lastRuns_;
    std::string endedLines_;  // a line per run ended, shown above the table at the end
    QTimer timer_;
    QElapsedTimer clock_;
    bool closeWhenDone_ = false;
};

}  // namespace wexlo
