#pragma once
// Driving the window classes in tests: finding controls by id, clicking them,
// waiting for a command that runs on the worker thread, and answering a
// modal dialog that a handler opens.

#include <QApplication>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "settings/settings_location.h"
#include "toolkit/dialog.h"
#include "toolkit/message_boxes.h"

class QLineEdit;

namespace wexlo::testing {

// Spins the event loop until `done` holds; false after `timeoutMs`.
bool waitUntil(const std::function<bool()>& done, int timeoutMs = 30000);

// Clicks button `id` with the mouse; fails the test when there is none.
void clickControl(toolkit::Dialog& dialog, int id);
// Triggers menu item `id` of the dialog's menu bar.
void triggerMenuItem(toolkit::Dialog& dialog, int id);
// Triggers item `id` of the dialog's window (system) menu.
void triggerSystemMenuItem(toolkit::Dialog& dialog, int id);
std::string editText(toolkit::Dialog& dialog, int id);
void setEditText(toolkit::Dialog& dialog, int id, const std::string& text);
// The lines of the log list 1006 of the main window.
std::vector<std::string> logLines(toolkit::Dialog& window);
int progressPosition(toolkit::Dialog& window);

// Clicks button `id` and waits until the command it started has finished.
void clickAndWait(toolkit::Dialog& dialog, int id);

// Calls `handle` with the next modal dialog of type T once it is open. Call
// before the code that opens it; the dialog's own loop runs the handler.
template <class T>
void onNextModal(std::function<void(T&)> handle) {
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer, handle = std::move(handle)] {
        auto* modal = qobject_cast<T*>(QApplication::activeModalWidget());
        if (modal == nullptr || !modal->isVisible()) return;
        timer->stop();
        timer->deleteLater();
        handle(*modal);
    });
    timer->start(10);
}

// Makes `path` the current directory for the lifetime of the object.
class CurrentDirectory {
public:
    explicit CurrentDirectory(const std::filesystem::path& path) : previous_(std::filesystem::current_path()) {
        std::filesystem::current_path(path);
    }
    ~CurrentDirectory() { std::filesystem::current_path(previous_); }
    CurrentDirectory(const CurrentDirectory&) = delete;
    CurrentDirectory& operator=(const CurrentDirectory&) = delete;

private:
    std::filesystem::path previous_;
};

// Answers the window's questions from queues; records what was asked.
class ScriptedQuestions : public toolkit::Questions {
public:
    SaveAnswer askSaveChanges(const std::string& projectName) override {
        saveQuestions.push_back(projectName);
        return saveAnswer;
    }
    bool confirm(const std::string& text) override {
        confirmations.push_back(text);
        return confirmAnswer;
    }
    bool showRunFailure(const std::string& text) override {
        failures.push_back(text);
        return pressShowLog;
    }

    ReplaceAnswer askReplace(const std::string& text) override {
        replaceQuestions.push_back(text);
        return replaceAnswer;
    }

    SaveAnswer saveAnswer = SaveAnswer::Cancel;
    ReplaceAnswer replaceAnswer{true, false};
    std::vector<std::string> replaceQuestions;
    bool confirmAnswer = false;
    bool pressShowLog = false;
    std::vector<std::string> saveQuestions;
    std::vector<std::string> confirmations;
    std::vector<std::string> failures;
};

// Settings places inside `root`: no PATH, no program folder, so a first
// start sets no program.
inline SettingsEnvironment settingsUnder(const std::string& root) {
    SettingsEnvironment environment;
    environment.xdgConfigHome = root + "/xdg";
    environment.home = root + "/home";
    return environment;
}

void writeText(const std::string& path, const std::string& text);
std::string readText(const std::string& path);
// A shell script standing in for an outside program: it writes each of its
// arguments on a line of its own to `recordPath`.
void writeRecordingScript(const std::string& scriptPath, const std::string& recordPath);
std::vector<std::string> recordedArguments(const std::string& recordPath);

}  // namespace wexlo::testing
