#pragma once
// UserMessages for code that runs on a worker thread: each call is carried out
// on the GUI thread, and the worker waits for the answer, so the boxes stay
// modal over the window. Called on the GUI thread it calls straight through.

#include <QObject>
#include <functional>

#include "base/user_messages.h"

namespace wexlo::toolkit {

class GuiThreadMessages : public UserMessages {
public:
    // `guiObject` lives on the GUI thread and outlives every call.
    GuiThreadMessages(UserMessages& inner, QObject& guiObject) : inner_(inner), guiObject_(guiObject) {}

    void showError(const std::string& text) override;
    void showFileError(const FileError& error) override;
    std::optional<std::string> pickOpenFile(const FileDialogOptions& options) override;
    std::optional<std::string> pickSaveFile(const FileDialogOptions& options) override;

private:
    void onGuiThread(const std::function<void()>& call);

    UserMessages& inner_;
    QObject& guiObject_;
};

}  // namespace wexlo::toolkit
