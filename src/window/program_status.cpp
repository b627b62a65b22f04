#include "window/program_status.h"

#include <QFileInfo>

#include "toolkit/text.h"

namespace wexlo {

ProgramStatus::ProgramStatus(QListWidget& log, QProgressBar& bar) : log_(&log), bar_(&bar) {
    ticker_.setInterval(1000);
    connect(&ticker_, &QTimer::timeout, this, &ProgramStatus::showElapsed);
}

void ProgramStatus::reset(bool keepBar) {
    cancel_.store(false);
    keepBar_ = keepBar;
}

void ProgramStatus::programStarted(const std::string& program) {
    QMetaObject::invokeMethod(this, [this, name = QFileInfo(toolkit::toQt(program)).fileName()] {
        program_ = name;
        elapsed_.start();
        if (!log_.isNull()) {
            line_ = new QListWidgetItem(log_);
            log_->scrollToBottom();
        }
        // A run keeps its own positions; a lone program shows a busy bar
        // until it prints a percentage.
        if (!keepBar_ && !bar_.isNull()) bar_->setRange(0, 0);
        showElapsed();
        ticker_.start();
    });
}

void ProgramStatus::programProgress(int percent) {
    QMetaObject::invokeMethod(this, [this, percent] {
        if (keepBar_ || bar_.isNull()) return;
        bar_->setRange(0, 100);
        bar_->setValue(percent);
    });
}

void ProgramStatus::programEnded() {
    QMetaObject::invokeMethod(this, [this] {
        ticker_.stop();
        // The status line goes: the log keeps the command line as the run writes it.
        delete line_;
        line_ = nullptr;
        if (!keepBar_ && !bar_.isNull() && bar_->maximum() == 0) bar_->setRange(0, 100);
    });
}

void ProgramStatus::showElapsed() {
    if (line_ == nullptr) return;
    const qint64 seconds = elapsed_.elapsed() / 1000;
    line_->setText(QStringLiteral("Running %1 ... %2:%3")
                       .arg(program_)
                       .arg(seconds / 60)
                       .arg(seconds % 60, 2, 10, QLatin1Char('0')));
}

}  // namespace wexlo
