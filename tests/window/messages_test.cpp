// The real message boxes and file dialogs as they are set up, and the two
// bridges that let the worker thread reach the window.

#include <QAbstractButton>
#include <QFileDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QProgressBar>
#include <QThread>
#include <filesystem>
#include <thread>

#include <gtest/gtest.h>

#include "recorders.h"
#include "temp_dir.h"
#include "toolkit/gui_thread_messages.h"
#include "toolkit/message_boxes.h"
#include "toolkit/text.h"
#include "toolkit/window_run_log.h"
#include "window_helpers.h"

namespace wexlo {
namespace {

using toolkit::FileDialogKind;
using toolkit::fromQt;

// Checks the toolkit's message boxes and file dialogs by reading properties straight off the
// object a factory returns, or by driving a modal one through a handler registered with
// testing::onNextModal. That handler has to be in place before the call that opens the dialog,
// because the call blocks until somebody answers. The two tests at the end start a std::thread and
// then let the GUI thread handle events, since a worker's question or log line gets through only
// while it does. Files the dialogs deal with lie in a TempDir made anew for each test.
TEST(MessageBoxes, ErrorBoxIsTitledErrorWithTheErrorIcon) {
    auto box = toolkit::makeErrorBox(nullptr, "Wrong formula: FL+");
    EXPECT_EQ(fromQt(box->windowTitle()), "Error");
    EXPECT_EQ(box->icon(), QMessageBox::Critical);
    EXPECT_EQ(fromQt(box->text()), "Wrong formula: FL+");
    EXPECT_EQ(box->standardButtons(), QMessageBox::Ok);
}

// Unlike makeErrorBox, which takes finished text, this factory turns the kind and path of a
// FileError into a sentence, and its title is "Wexlo" instead of "Error".
TEST(MessageBoxes, FileErrorBoxGivesTheStandardWording) {
    auto box = toolkit::makeFileErrorBox(nullptr, FileError{FileError::Kind::AccessDenied, "/etc/p.wxl"});
    EXPECT_EQ(fromQt(box->text()), "Access to /etc/p.wxl was denied.");
    EXPECT_EQ(box->icon(), QMessageBox::Critical);
    EXPECT_EQ(fromQt(box->windowTitle()), "Wexlo");
}

class FileDialogs : public ::testing::Test {
protected:
    // The directory is set so that bare names such as "movie" resolve inside the temporary
    // directory; otherwise the expected paths built with dir.file() would not match.
    std::unique_ptr<QFileDialog> make(FileDialogKind kind) {
        auto dialog = toolkit::makeFileDialog(nullptr, {"*.wav", "wav"}, kind);
        dialog->setDirectory(toolkit::toQt(dir.path().string()));
        return dialog;
    }

    testing::TempDir dir;
};

TEST_F(FileDialogs, OpenAndSaveAreQtsOwnDialogsListingTheInitialPattern) {
    for (FileDialogKind kind : {FileDialogKind::Open, FileDialogKind::Save}) {
        auto dialog = make(kind);
        // Other tests look up the fileNameEdit child, which exists only in Qt's own dialog and not
        // in a native one.
        EXPECT_TRUE(dialog->testOption(QFileDialog::DontUseNativeDialog));
        // With this option off, Qt itself asks before a save replaces a file, so no caller has to
        // check for one.
        EXPECT_FALSE(dialog->testOption(QFileDialog::DontConfirmOverwrite));
        // AnyFile holds for Open too: ExistingFile would make the dialog refuse a name that is not
        // on disk.
        EXPECT_EQ(dialog->fileMode(), QFileDialog::AnyFile);
        EXPECT_EQ(dialog->acceptMode(),
                  kind == FileDialogKind::Save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        EXPECT_EQ(dialog->nameFilters(), QStringList{QStringLiteral("*.wav")});
    }
}

TEST_F(FileDialogs, ATypedNameWithoutExtensionGetsTheDefaultOne) {
    auto dialog = make(FileDialogKind::Save);
    dialog->selectFile(QStringLiteral("movie"));
    // Stops the test here if nothing is selected, because first() must not be called on an empty
    // list.
    ASSERT_EQ(dialog->selectedFiles().size(), 1);
    EXPECT_EQ(fromQt(dialog->selectedFiles().first()), dir.file("movie.wav"));
    // A name that already has an extension keeps it: "movie.mp3" does not become "movie.mp3.wav".
    dialog->selectFile(QStringLiteral("movie.mp3"));
    EXPECT_EQ(fromQt(dialog->selectedFiles().first()), dir.file("movie.mp3"));
}

TEST_F(FileDialogs, OpenTakesTheNameOfAFileThatDoesNotExist) {
    auto dialog = make(FileDialogKind::Open);
    dialog->selectFile(QStringLiteral("missing.wav"));
    // accept() is protected in QFileDialog, so it is called by name through the meta-object. On
    // the same thread the call is direct, and the result can be read on the next line.
    QMetaObject::invokeMethod(dialog.get(), "accept");
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(fromQt(dialog->selectedFiles().first()), dir.file("missing.wav"));
}

TEST_F(FileDialogs, SaveOverAnExistingFileAsksFirst) {
    testing::writeText(dir.file("movie.wav"), "RIFF");
    auto dialog = make(FileDialogKind::Save);
    // Shown without exec(), so that isVisible() can tell at the end whether the dialog stayed
    // open.
    dialog->show();
    dialog->selectFile(QStringLiteral("movie.wav"));
    bool asked = false;
    testing::onNextModal<QMessageBox>([&](QMessageBox& question) {
        asked = true;
        question.button(QMessageBox::No)->click();
    });
    QMetaObject::invokeMethod(dialog.get(), "accept");
    EXPECT_TRUE(asked);
    // Answering No must leave the dialog open and not accepted, so that the user can choose
    // another name.
    EXPECT_NE(dialog->result(), QDialog::Accepted);
    EXPECT_TRUE(dialog->isVisible());
}

// As the user types into the name box.
void typeName(QFileDialog& dialog, const char* name) {
    auto* edit = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(edit, nullptr);
    edit->setText(QString::fromUtf8(name));
}

// The dialog's own loop runs here, answered by the handlers below.
TEST_F(FileDialogs, APatternTypedAsTheNameListsTheMatchingFilesInstead) {
    testing::writeText(dir.file("a.txt"), "");
    toolkit::DialogMessages messages;
    QStringList filtersOnSecondShow;
    testing::onNextModal<QFileDialog>([&](QFileDialog& first) {
        // This dialog is created inside pickOpenFile and not by make(), so its directory has to be
        // set here.
        first.setDirectory(toolkit::toQt(dir.path().string()));
        typeName(first, "*.txt");
        QMetaObject::invokeMethod(&first, "accept");
        // Registered from within the first handler, so that it answers the dialog that follows the
        // pattern and not the one now open.
        testing::onNextModal<QFileDialog>([&](QFileDialog& second) {
            filtersOnSecondShow = second.nameFilters();
            typeName(second, "a.txt");
            QMetaObject::invokeMethod(&second, "accept");
        });
    });
    // One call spans both dialogs: it starts with "*.wav", "*.txt" replaces the filter, and
    // "a.txt" is then returned as a full path.
    EXPECT_EQ(messages.pickOpenFile({"*.wav", "wav"}), dir.file("a.txt"));
    EXPECT_EQ(filtersOnSecondShow, QStringList{QStringLiteral("*.txt")});
}

TEST_F(FileDialogs, CancelGivesNothing) {
    toolkit::DialogMessages messages;
    testing::onNextModal<QFileDialog>([](QFileDialog& dialog) { dialog.reject(); });
    // Cancelling is reported as an absent value, which callers can tell apart from an empty name.
    EXPECT_EQ(messages.pickSaveFile({"*.wxl", "wxl"}), std::nullopt);
}

TEST(GuiThreadMessages, AWorkerWaitsForTheAnswerGivenOnTheGuiThread) {
    struct Recording : testing::ScriptedMessages {
        void showError(const std::string& text) override {
            onGui.push_back(QThread::currentThread() == QCoreApplication::instance()->thread());
            ScriptedMessages::showError(text);
        }
        std::optional<std::string> pickOpenFile(const FileDialogOptions& options) override {
            onGui.push_back(QThread::currentThread() == QCoreApplication::instance()->thread());
            return ScriptedMessages::pickOpenFile(options);
        }
        std::vector<bool> onGui;
    };
    Recording inner;
    inner.openAnswers.push_back("/music/picked.wav");
    // A QObject belongs to the thread that creates it, which here is the GUI thread.
    QObject guiObject;
    toolkit::GuiThreadMessages bridge(inner, guiObject);

    std::optional<std::string> answer;
    std::atomic<bool> done{false};
    std::thread worker([&] {
        bridge.showError("Wrong formula: x");
        answer = bridge.pickOpenFile({"*.wav", "wav"});
        done = true;
    });
    // Waiting has to come before join(): a bare join() would block the GUI thread that must answer
    // the bridge, and neither thread could go on.
    const bool finished = testing::waitUntil([&] { return done.load(); });
    worker.join();
    // Checked only after join(), because a failed ASSERT returns at once and destroying a joinable
    // std::thread ends the program.
    ASSERT_TRUE(finished);
    EXPECT_EQ(answer, "/music/picked.wav");
    EXPECT_EQ(inner.errors, std::vector<std::string>{"Wrong formula: x"});
    // One entry for each bridged call, showError and then pickOpenFile.
    EXPECT_EQ(inner.onGui, (std::vector<bool>{true, true}));

    // On the GUI thread itself it calls straight through.
    bridge.showError("direct");
    EXPECT_EQ(inner.errors.back(), "direct");
}

TEST(WindowRunLog, LinesAndPositionsFromAWorkerArriveInOrder) {
    QListWidget list;
    QProgressBar bar;
    // Starts with a maximum other than 100, so that the check at the end proves setProgressRange()
    // took effect.
    bar.setRange(0, 1);
    toolkit::WindowRunLog log(list, bar);
    std::thread worker([&] {
        log.setProgressRange();
        for (int i = 0; i < 200; ++i) log.appendLine("line " + std::to_string(i));
        log.setProgress(42);
    });
    // Joining without handling events works here because the log's calls do not wait for the GUI
    // thread; their effects are still pending afterwards.
    worker.join();
    EXPECT_EQ(list.count(), 0) << "nothing is touched from the worker itself";
    // Position 42 is sent last, so once it shows, the 200 lines sent before it must be there as
    // well.
    ASSERT_TRUE(testing::waitUntil([&] { return bar.value() == 42; }));
    ASSERT_EQ(list.count(), 200);
    for (int i = 0; i < 200; ++i) EXPECT_EQ(fromQt(list.item(i)->text()), "line " + std::to_string(i));
    EXPECT_EQ(bar.maximum(), 100);
}

}  // namespace
}  // namespace wexlo
