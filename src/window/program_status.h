#pragma once
// Shows an outside program at work: the progress bar runs busy, or shows the
// percentage the program prints; the log's last line names the program and
// the time it has run. Cancel is a flag that the interpreter reads while it waits.

#include <QElapsedTimer>
#include <QListWidget>
#include <QPointer>
#include <QProgressBar>
#include <QTimer>
#include <atomic>

#include "tools/program_watch.h"

namespace wexlo {

class ProgramStatus : public QObject, public ProgramWatch {
    Q_OBJECT

public:
    ProgramStatus(QListWidget& log, QProgressBar& bar);

    // Called on the worker thread; each is carried out on the GUI thread.
    void programStarted(const std::string& program) override;
    void programProgress(int percent) override;
    void programEnded() override;
    bool cancelRequested() override { return cancel_.load(); }

    void requestCancel() { cancel_.store(true); }
    // Before each command: no cancel pending; `keepBar` leaves the bar to a run.
    void reset(bool keepBar);

private:
    void showElapsed();

    QPointer<QListWidget> log_;
    QPointer<QProgressBar> bar_;
    QTimer ticker_;
    QElapsedTimer elapsed_;
    QString program_;
    QListWidgetItem* line_ = nullptr;
    std::atomic<bool> cancel_{false};
    bool keepBar_ = false;
};

}  // namespace wexlo
