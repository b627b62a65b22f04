#pragma once
// The time of a run on its progress bar: the percentage, the time gone and
// about how much is left, from the share done so far.

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

class QProgressBar;

namespace wexlo {

// "1:05", or "1:02:05" from an hour on.
QString durationText(qint64 milliseconds);
// The bar's text at `percent` after `elapsedMs`: "42%  0:12, about 0:17 left";
// no estimate before the first percent, nor once the run is at its end.
QString progressText(int percent, qint64 elapsedMs);

class RunClock : public QObject {
    Q_OBJECT

public:
    explicit RunClock(QProgressBar& bar);

    void start();
    // The bar keeps the last text; elapsed() stays at the run's length.
    void stop();
    qint64 elapsed() const;
    bool running() const { return ticker_.isActive(); }

private:
    void show();

    QPointer<QProgressBar> bar_;
    QTimer ticker_;
    QElapsedTimer clock_;
    qint64 length_ = 0;
};

}  // namespace wexlo
