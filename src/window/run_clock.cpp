/*
 * Rewrites the bar's text once a second and at each value change while the ticker runs. The ticker
 * is also the running state: elapsed() reads the live clock while it is active and the stored
 * length otherwise. start() and stop() refresh the text at once rather than wait for a tick.
 */
#include "window/run_clock.h"

#include <QProgressBar>

namespace wexlo {

QString durationText(qint64 milliseconds) {
    const qint64 seconds = std::max<qint64>(0, milliseconds) / 1000;
    const auto twoDigits = [](qint64 n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); };
    if (seconds < 3600) return QStringLiteral("%1:%2").arg(seconds / 60).arg(twoDigits(seconds % 60));
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600)
        .arg(twoDigits(seconds / 60 % 60))
        .arg(twoDigits(seconds % 60));
}

QString progressText(int percent, qint64 elapsedMs) {
    QString text = QStringLiteral("%1%  %2").arg(percent).arg(durationText(elapsedMs));
    if (percent > 0 && percent < 100) {
        // Multiplying first keeps the fraction: 25% after 30000 ms gives 30000 * 75 / 25 = 90000
        // ms, or 1:30.
        const qint64 left = elapsedMs * (100 - percent) / percent;
        text += QStringLiteral(", about %1 left").arg(durationText(left));
    }
    return text;
}

RunClock::RunClock(QProgressBar& bar) : bar_(&bar) {
    ticker_.setInterval(1000);
    connect(&ticker_, &QTimer::timeout, this, &RunClock::show);
    connect(&bar, &QProgressBar::valueChanged, this, [this] {
        if (ticker_.isActive()) show();
    });
}

void RunClock::start() {
    clock_.start();
    length_ = 0;
    ticker_.start();
    show();
}

void RunClock::stop() {
    if (!ticker_.isActive()) return;
    // Stored before the ticker stops, since the last show() reads it; a second stop() returns
    // early and keeps it.
    length_ = clock_.elapsed();
    ticker_.stop();
    show();
}

qint64 RunClock::elapsed() const { return ticker_.isActive() ? clock_.elapsed() : length_; }

void RunClock::show() {
    // A busy bar has the range 0 to 0, which would divide by zero below.
    if (bar_.isNull() || bar_->maximum() <= bar_->minimum()) return;
    // After a reset the bar's value lies below its minimum; the negative percentage is then shown
    // as 0.
    const int percent =
        static_cast<int>(100LL * (bar_->value() - bar_->minimum()) / (bar_->maximum() - bar_->minimum()));
    bar_->setTextVisible(true);
    // Only "%p", "%v" and "%m" are placeholders of the format; the text has none.
    bar_->setFormat(progressText(std::max(0, percent), elapsed()));
}

}  // namespace wexlo
