#pragma once
// What the core asks of the user: message boxes and the standard file pickers.
// The window shows real dialogs; the runner prints; tests script the answers.

#include <optional>
#include <string>
#include <vector>

#include "base/file_error.h"

namespace wexlo {

struct FileDialogOptions {
    std::string initialName;       // such as "*.wav"
    std::string defaultExtension;  // without the dot, appended to a typed name without one
    std::string directory = {};    // where the dialog opens; empty: the last folder used
    std::string filter = {};       // such as "WAV and FLAC (*.wav *.flac)"; empty: initialName's pattern
};

class UserMessages {
public:
    virtual ~UserMessages() = default;
    // Modal box titled "Error" with the error icon.
    virtual void showError(const std::string& text) = 0;
    // The standard file-error report, with the stop icon.
    virtual void showFileError(const FileError& error) = 0;
    // Standard open dialog; a typed name of a file that does not exist is accepted.
    // Empty optional when the user cancels.
    virtual std::optional<std::string> pickOpenFile(const FileDialogOptions& options) = 0;
    // Standard save dialog; asks before overwriting an existing file.
    virtual std::optional<std::string> pickSaveFile(const FileDialogOptions& options) = 0;
    // Open dialog that takes several existing files; empty when the user
    // cancels. Where only one file can be asked for, that one.
    virtual std::vector<std::string> pickOpenFiles(const FileDialogOptions& options) {
        std::optional<std::string> one = pickOpenFile(options);
        return one ? std::vector<std::string>{*one} : std::vector<std::string>{};
    }
    // A folder, existing or made in the dialog, starting in `directory`.
    // Empty optional when the user cancels or no folder can be asked for.
    virtual std::optional<std::string> pickFolder(const std::string& directory) {
        (void)directory;
        return std::nullopt;
    }
};

}  // namespace wexlo
