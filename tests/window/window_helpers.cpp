/*
 * Drives dialogs by control id and reads back what they show, polling the event loop where a
 * command needs time. Controls come from the dialog's own lookup and menu items from object names
 * built from the id. Helpers that act stop with a fatal assertion when the target is absent, which
 * ends the helper but not the calling test; those that read return a marker or an empty list
 * instead. A generated script and its reader share a record file to show which arguments a program
 * received.
 */
#include "window_helpers.h"

#include <sys/stat.h>

#include <QAbstractButton>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <fstream>
#include <iterator>
#include <sstream>

#include <gtest/gtest.h>

#include "res/resource.h"
#include "toolkit/text.h"

namespace wexlo::testing {

bool waitUntil(const std::function<bool()>& done, int timeoutMs) {
    QElapsedTimer timer;
    timer.start();
    // The condition is tested before the clock, so one that already holds succeeds even with a
    // timeout of 0.
    while (!done()) {
        if (timer.elapsed() > timeoutMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // processEvents returns at once when nothing is pending, so this pause keeps the loop from
        // using a whole core.
        QThread::msleep(2);
    }
    return true;
}

void clickControl(toolkit::Dialog& dialog, int id) {
    auto* button = dialog.controlAs<QAbstractButton>(id);
    ASSERT_NE(button, nullptr) << "no button " << id;
    QTest::mouseClick(button, Qt::LeftButton);
}

void triggerMenuItem(toolkit::Dialog& dialog, int id) {
    ASSERT_NE(dialog.menuBar(), nullptr);
    auto* action = dialog.menuBar()->findChild<QAction*>(QStringLiteral("cmd_%1").arg(id));
    ASSERT_NE(action, nullptr) << "no menu item " << id;
    action->trigger();
}

void triggerSystemMenuItem(toolkit::Dialog& dialog, int id) {
    auto* action = dialog.systemMenu()->findChild<QAction*>(QStringLiteral("sys_%1").arg(id));
    ASSERT_NE(action, nullptr) << "no window menu item " << id;
    action->trigger();
}

std::string editText(toolkit::Dialog& dialog, int id) {
    auto* edit = dialog.controlAs<QLineEdit>(id);
    return edit == nullptr ? "<no edit>" : toolkit::fromQt(edit->text());
}

void setEditText(toolkit::Dialog& dialog, int id, const std::string& text) {
    auto* edit = dialog.controlAs<QLineEdit>(id);
    ASSERT_NE(edit, nullptr) << "no edit " << id;
    edit->setText(toolkit::toQt(text));
}

std::vector<std::string> logLines(toolkit::Dialog& window) {
    std::vector<std::string> lines;
    auto* list = window.controlAs<QListWidget>(res::IDC_LOG_LIST);
    for (int i = 0; list != nullptr && i < list->count(); ++i) lines.push_back(toolkit::fromQt(list->item(i)->text()));
    return lines;
}

int progressPosition(toolkit::Dialog& window) {
    auto* bar = window.controlAs<QProgressBar>(res::IDC_PROGRESS);
    return bar == nullptr ? -1 : bar->value();
}

void clickAndWait(toolkit::Dialog& dialog, int id) {
    // The spy must exist before the click, or a command that finishes during the click would go
    // unnoticed.
    QSignalSpy finished(&dialog, &toolkit::Dialog::commandFinished);
    clickControl(dialog, id);
    ASSERT_TRUE(waitUntil([&] { return finished.count() > 0; })) << "command " << id << " did not finish";
}

// The temporary stream closes at the end of the statement, so the file is complete on return.
void writeText(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeRecordingScript(const std::string& scriptPath, const std::string& recordPath) {
    // The redirection covers the whole loop, so each run replaces the record, and a run without
    // arguments leaves it empty. Quoting "$@" keeps an argument with spaces on one line.
    writeText(scriptPath, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + recordPath + "'\n");
    chmod(scriptPath.c_str(), 0755);
}

std::vector<std::string> recordedArguments(const std::string& recordPath) {
    std::vector<std::string> arguments;
    std::istringstream in(readText(recordPath));
    for (std::string line; std::getline(in, line);) arguments.push_back(line);
    return arguments;
}

}  // namespace wexlo::testing
