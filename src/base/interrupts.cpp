#include "base/interrupts.h"

#include <csignal>

namespace wexlo {
namespace {

std::atomic<CancelToken*> handlerToken{nullptr};

extern "C" void onInterrupt(int signal) {
    if (CancelToken* token = handlerToken.load()) token->request(signal);
}

}  // namespace

void installInterruptHandlers(CancelToken& token) {
    handlerToken.store(&token);
    struct sigaction action {};
    action.sa_handler = onInterrupt;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: a blocking call returns with EINTR, and the caller looks at the token.
    action.sa_flags = 0;
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal, &action, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
    ignoreFileSizeSignal();
}

void ignoreFileSizeSignal() { std::signal(SIGXFSZ, SIG_IGN); }

}  // namespace wexlo
