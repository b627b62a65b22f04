#include "toolkit/window_run_log.h"

#include <QListWidget>
#include <QProgressBar>
#include <QScrollBar>

#include "toolkit/text.h"

namespace wexlo::toolkit {

void WindowRunLog::post(std::function<void()> update) {
    if (list_.isNull()) return;
    // Direct on the GUI thread, queued from a worker; either way in call order.
    QMetaObject::invokeMethod(list_.data(), std::move(update), Qt::AutoConnection);
}

void WindowRunLog::appendLine(const std::string& text) {
    post([list = list_, line = toQt(text)] {
        if (list.isNull()) return;
        // The newest line stays in sight, so a long run is seen moving,
        // unless the user has scrolled up to read an earlier one.
        const QScrollBar* bar = list->verticalScrollBar();
        const bool following = bar->value() >= bar->maximum();
        list->addItem(line);
        if (following) list->scrollToBottom();
    });
}

void WindowRunLog::setProgressRange() {
    post([bar = bar_] {
        if (!bar.isNull()) bar->setRange(0, 100);
    });
}

void WindowRunLog::setProgress(int position) {
    post([bar = bar_, position] {
        if (!bar.isNull()) bar->setValue(position);
    });
}

}  // namespace wexlo::toolkit
