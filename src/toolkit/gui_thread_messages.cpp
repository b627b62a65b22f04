/*
 * Runs each message call on the thread guiObject_ lives in and hands the answer back to the
 * caller, directly or through a blocking queued call.
 */
#include "toolkit/gui_thread_messages.h"

#include <QThread>

namespace wexlo::toolkit {

void GuiThreadMessages::onGuiThread(const std::function<void()>& call) {
    if (QThread::currentThread() == guiObject_.thread()) {
        call();
    } else {
        // Blocks until the call has run, which keeps the lambdas' captured references valid. On
        // the GUI thread itself this connection type would deadlock, hence the check above.
        QMetaObject::invokeMethod(&guiObject_, call, Qt::BlockingQueuedConnection);
    }
}

void GuiThreadMessages::showError(const std::string& text) {
    onGuiThread([&] { inner_.showError(text); });
}

void GuiThreadMessages::showFileError(const FileError& error) {
    onGuiThread([&] { inner_.showFileError(error); });
}

std::optional<std::string> GuiThreadMessages::pickOpenFile(const FileDialogOptions& options) {
    std::optional<std::string> answer;
    onGuiThread([&] { answer = inner_.pickOpenFile(options); });
    return answer;
}

std::optional<std::string> GuiThreadMessages::pickSaveFile(const FileDialogOptions& options) {
    std::optional<std::string> answer;
    onGuiThread([&] { answer = inner_.pickSaveFile(options); });
    return answer;
}

}  // namespace wexlo::toolkit
