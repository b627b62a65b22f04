/*
 * Stores the window's preferences under three keys of an INI file through one QSettings object.
 * Readers ask settings_ on every call and keep no copy, so a stored value shows at once. Writers
 * call sync() after setValue() so that the change reaches the file without waiting for the
 * object's end.
 */
#include "window/window_preferences.h"

#include <QSettings>

#include "base/paths.h"
#include "toolkit/text.h"

namespace wexlo {

namespace {

const QString kRecent = QStringLiteral("recent/files");
const QString kGeometry = QStringLiteral("window/geometry");
const QString kAskReplace = QStringLiteral("questions/askBeforeReplacing");

QString preferencesPath(const SettingsEnvironment& environment) {
    return toolkit::toQt(directoryPart(userSettingsPath(environment)) + "window.ini");
}

}  // namespace

WindowPreferences::WindowPreferences(const SettingsEnvironment& environment)
    : settings_(std::make_unique<QSettings>(preferencesPath(environment), QSettings::IniFormat)) {}

// Defined here, where QSettings is a complete type: the header only declares it, and unique_ptr
// needs the full type to delete it.
WindowPreferences::~WindowPreferences() = default;

QString WindowPreferences::fileName() const { return settings_->fileName(); }

QStringList WindowPreferences::recentFiles() const {
    QStringList files = settings_->value(kRecent).toStringList();
    // The file can be edited by hand, so the list is tidied at each read; of two equal paths the
    // first, newer one stays.
    files.removeAll(QString());
    files.removeDuplicates();
    while (files.size() > kRecentCount) files.removeLast();
    return files;
}

void WindowPreferences::addRecentFile(const QString& path) {
    if (path.isEmpty()) return;
    QStringList files = recentFiles();
    // Taking the path out first moves a known one to the front: a, b, c becomes c, a, b when c is
    // added.
    files.removeAll(path);
    files.prepend(path);
    while (files.size() > kRecentCount) files.removeLast();
    settings_->setValue(kRecent, files);
    settings_->sync();
}

void WindowPreferences::removeRecentFile(const QString& path) {
    QStringList files = recentFiles();
    files.removeAll(path);
    settings_->setValue(kRecent, files);
    settings_->sync();
}

QByteArray WindowPreferences::geometry() const { return settings_->value(kGeometry).toByteArray(); }

void WindowPreferences::setGeometry(const QByteArray& geometry) {
    settings_->setValue(kGeometry, geometry);
    settings_->sync();
}

bool WindowPreferences::askBeforeReplacing() const { return settings_->value(kAskReplace, true).toBool(); }

void WindowPreferences::setAskBeforeReplacing(bool ask) {
    settings_->setValue(kAskReplace, ask);
    settings_->sync();
}

}  // namespace wexlo
