#pragma once
// The report of the last run under the log: six level meters (sample peak as
// the bar, true peak as a mark, red where a channel clips) and the figures of
// the set beside them.

#include <QWidget>
#include <optional>

#include "report/upmix_report.h"

class QLabel;

namespace wexlo {

// Six bars from -60 dBFS to 0 dBFS, in set order.
class LevelMeters : public QWidget {
    Q_OBJECT

public:
    explicit LevelMeters(QWidget* parent = nullptr);

    void setReport(const UpmixReport& report);
    // True when channel `index` (0 FL ... 5 SR) of the shown report clips.
    bool clipped(int index) const;
    // The colour the bar of channel `index` is painted in.
    QColor barColor(int index) const;
    // Where the bar of channel `index` is drawn.
    QRect barRect(int index) const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<UpmixReport> report_;
};

class ReportPanel : public QWidget {
    Q_OBJECT

public:
    explicit ReportPanel(QWidget* parent = nullptr);

    void showReport(const UpmixReport& report);

    LevelMeters* meters() const { return meters_; }
    QLabel* figures() const { return figures_; }

private:
    LevelMeters* meters_;
    QLabel* figures_;
};

// The text beside the meters: the set's loudness, fold-down error, LFE share
// and surround correlation, then each channel's peaks.
QString reportFiguresText(const UpmixReport& report);

}  // namespace wexlo
