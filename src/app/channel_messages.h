#pragma once
// Passes the boxes of one channel's work on with the channel named first
// ("Channel FC: Missing closing parenthesis ...").

#include <string>

#include "base/user_messages.h"

namespace wexlo {

class ChannelMessages : public UserMessages {
public:
    ChannelMessages(UserMessages& inner, const std::string& channel)
        : inner_(inner), prefix_("Channel " + channel + ": ") {}

    void showError(const std::string& text) override { inner_.showError(prefix_ + text); }
    void showFileError(const FileError& error) override { inner_.showError(prefix_ + fileErrorText(error)); }
    std::optional<std::string> pickOpenFile(const FileDialogOptions& options) override {
        return inner_.pickOpenFile(options);
    }
    std::optional<std::string> pickSaveFile(const FileDialogOptions& options) override {
        return inner_.pickSaveFile(options);
    }

private:
    UserMessages& inner_;
    std::string prefix_;
};

}  // namespace wexlo
