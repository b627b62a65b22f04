#pragma once
// The application class of our toolkit. run() calls initInstance(); an
// application whose work is done there reports false, and run() ends at once
// instead of entering an event loop of its own.

class QWidget;

namespace wexlo::toolkit {

class Application {
public:
    Application() = default;
    virtual ~Application() = default;
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // The process's exit status.
    int run();

    // Routes an application command; false when nothing handles it.
    virtual bool onCommand(int id);

    QWidget* mainWindow() const { return mainWindow_; }

protected:
    virtual bool initInstance() = 0;
    // After initInstance reported false, or after the event loop.
    virtual int exitInstance() { return 0; }
    void setMainWindow(QWidget* window) { mainWindow_ = window; }

private:
    QWidget* mainWindow_ = nullptr;
};

}  // namespace wexlo::toolkit
