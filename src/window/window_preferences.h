#pragma once
// What the window remembers of itself between starts, apart from the settings
// file (which holds formulas and programs in the project file's format): the
// recent projects and inputs, the window's place and size, and whether to ask
// before files are replaced. Kept in window.ini beside the settings file.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>

#include "settings/settings_location.h"

class QSettings;

namespace wexlo {

class WindowPreferences {
public:
    // The file lives beside the user's settings file of `environment`.
    explicit WindowPreferences(const SettingsEnvironment& environment);
    ~WindowPreferences();

    static constexpr int kRecentCount = 8;

    // Newest first, at most kRecentCount, each path once.
    QStringList recentFiles() const;
    void addRecentFile(const QString& path);
    void removeRecentFile(const QString& path);

    QByteArray geometry() const;
    void setGeometry(const QByteArray& geometry);

    // Before a run or an encoding replaces files that exist.
    bool askBeforeReplacing() const;
    void setAskBeforeReplacing(bool ask);

    QString fileName() const;

private:
    std::unique_ptr<QSettings> settings_;
};

}  // namespace wexlo
