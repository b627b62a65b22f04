#pragma once
// RunLog over the main window's log list and progress bar. Safe to call from
// a worker thread: every call is queued to the widgets' thread in order, so
// lines and positions show while the run goes on.

#include <QListWidget>
#include <QPointer>
#include <QProgressBar>
#include <functional>

#include "base/run_log.h"

namespace wexlo::toolkit {

class WindowRunLog : public RunLog {
public:
    WindowRunLog(QListWidget& list, QProgressBar& bar) : list_(&list), bar_(&bar) {}

    void appendLine(const std::string& text) override;
    void setProgressRange() override;
    void setProgress(int position) override;

private:
    void post(std::function<void()> update);

    QPointer<QListWidget> list_;
    QPointer<QProgressBar> bar_;
};

}  // namespace wexlo::toolkit
