// The three dialogs and the menu are built exactly as their templates give
// them: every control in creation order with its id, kind, text and place.

#include <QApplication>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "recorders.h"
#include "res/resource.h"
#include "toolkit/dialog_units.h"
#include "toolkit/text.h"
#include "window/about_dlg.h"
#include "window/config_dlg.h"
#include "window_helpers.h"
#include "window/wexlo_dlg.h"
#include "wexlo_version.h"

namespace wexlo {
namespace {

using toolkit::DialogUnits;
using toolkit::toPixels;

// One conversion from dialog units to pixels: units holds the average character width and the
// height of the font, the next four values are the template's rectangle, and pixels is the
// rectangle expected from toPixels.
struct UnitCase {
    const char* name;
    DialogUnits units;
    int x, y, cx, cy;
    QRect pixels;
};

// Each coordinate is scaled and rounded on its own, halves away from zero.
TEST(DialogUnits, ScaleByQuarterWidthAndEighthHeightRoundingEachValue) {
    // Horizontal values are multiplied by width / 4 and vertical ones by height / 8. In the first
    // row 43 * 6 / 4 = 64.5 gives 65, 17 * 13 / 8 = 27.625 gives 28, 206 * 6 / 4 = 309, and 12 *
    // 13 / 8 = 19.5 gives 20. The third row tells the two ways of finding a width apart: 1 * 6 / 4
    // = 1.5 rounds to 2, while the distance between the rounded edges 2 and 3 would be only 1.
    const UnitCase cases[] = {
        {"stereo edit at 6x13", {6, 13}, 43, 17, 206, 12, QRect(65, 28, 309, 20)},
        {"input group at 7x13", {7, 13}, 3, 7, 250, 69, QRect(5, 11, 438, 112)},
        {"size not a corner difference", {6, 13}, 1, 0, 1, 8, QRect(2, 0, 2, 13)},
        {"zero", {7, 15}, 0, 0, 0, 0, QRect(0, 0, 0, 0)},
    };
    for (const UnitCase& c : cases) {
        EXPECT_EQ(toPixels(c.units, c.x, c.y, c.cx, c.cy), c.pixels) << c.name;
    }
}

// averageCharWidth would be another, smaller figure for most fonts.
TEST(DialogUnits, AverageWidthComesFromTheFiftyTwoLetters) {
    QFont font = QApplication::font();
    // The same point size that expectFrame requires of the dialogs, so the figures checked here
    // are for text of the size they use.
    font.setPointSize(8);
    const QFontMetrics metrics(font);
    // The advances of A to Z and a to z are summed one letter at a time, so kerning between
    // neighbours cannot alter the total.
    int letters = 0;
    for (char c = 'A'; c <= 'Z'; ++c) letters += metrics.horizontalAdvance(QChar(c));
    for (char c = 'a'; c <= 'z'; ++c) letters += metrics.horizontalAdvance(QChar(c));
    const DialogUnits units = toolkit::dialogUnitsOf(font);
    // Half a pixel of tolerance accepts an average rounded to the nearest whole pixel, and the
    // tiny extra keeps an exact half from failing on floating-point error. An average cut down
    // from 6.8 to 6 would fail.
    EXPECT_NEAR(units.averageWidth, letters / 52.0, 0.5 + 1e-9);
    EXPECT_EQ(units.height, metrics.height());
}

// The kinds a template row can ask for. A new kind needs a case in kindName and a branch in
// describe that return the same words, because expectControls compares the two as strings.
enum class Kind { Group, Button, DefButton, Edit, ReadOnlyEdit, Text, List, Progress, Icon };

// One row of a template. The position and size are in dialog units, not pixels, so the tables hold
// for whatever font the machine supplies.
struct ExpectedControl {
    int id;
    Kind kind;
    std::string text;  // as shown
    int x, y, cx, cy;
};

// Gives the wording that describe uses for a real widget, so that a mismatch prints as "edit"
// against "static text" instead of as two numbers.
std::string kindName(Kind kind) {
    switch (kind) {
        case Kind::Group: return "group box";
        case Kind::Button: return "push button";
        case Kind::DefButton: return "default push button";
        case Kind::Edit: return "edit";
        case Kind::ReadOnlyEdit: return "read-only edit";
        case Kind::Text: return "static text";
        case Kind::List: return "list box";
        case Kind::Progress: return "progress bar";
        case Kind::Icon: return "icon";
    }
    // Reached only by a value outside the enumeration. No branch of describe returns this text, so
    // such a row cannot match by chance.
    return "?";
}

// What the widget is, in the words of the expected tables, and what it shows.
std::pair<std::string, std::string> describe(QWidget* widget) {
    using toolkit::fromQt;
    // The casts try unrelated widget classes, so at most one succeeds and their order does not
    // matter. Group boxes report their title, which is the text the template gives them.
    if (auto* group = qobject_cast<QGroupBox*>(widget)) return {"group box", fromQt(group->title())};
    if (auto* button = qobject_cast<QPushButton*>(widget)) {
        // Default and ordinary push buttons share a class and differ only in this flag, so losing
        // the default mark on OK shows up as a wrong kind.
        return {button->isDefault() ? "default push button" : "push button", fromQt(button->text())};
    }
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
        return {edit->isReadOnly() ? "read-only edit" : "edit", fromQt(edit->text())};
    }
    if (auto* label = qobject_cast<QLabel*>(widget)) {
        // An icon is also a QLabel, so the picture has to be looked for before the label is taken
        // as text. Its row in the table has empty text to match.
        if (!label->pixmap().isNull()) return {"icon", ""};
        return {"static text", fromQt(label->text())};
    }
    // Lists and progress bars have no caption to compare, so their rows carry empty text as well.
    if (qobject_cast<QListWidget*>(widget) != nullptr) return {"list box", ""};
    if (qobject_cast<QProgressBar*>(widget) != nullptr) return {"progress bar", ""};
    // A widget of some other class gets a kind that kindName never returns, so it fails the
    // comparison instead of being skipped.
    return {"unknown", ""};
}

// Compares the client area's direct children with the table, position by position. Qt keeps
// children in the order they were added, so the index stands for creation order. Only direct
// children count, which leaves out the inner widgets that a list box makes for itself.
void expectControls(toolkit::Dialog& dialog, const std::vector<ExpectedControl>& expected) {
    const QList<QWidget*> widgets = dialog.clientArea()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    // A missing or extra control would shift every later row, so the comparison stops here. The
    // assertion returns from this helper only, and the calling test goes on.
    ASSERT_EQ(static_cast<std::size_t>(widgets.size()), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const ExpectedControl& want = expected[i];
        QWidget* widget = widgets[static_cast<qsizetype>(i)];
        const auto [kind, text] = describe(widget);
        SCOPED_TRACE("control " + std::to_string(i) + " (" + std::to_string(want.id) + " \"" + want.text + "\")");
        // The id is read from a dynamic property of the widget. If the property was never set, it
        // reads as 0.
        EXPECT_EQ(widget->property("controlId").toInt(), want.id);
        EXPECT_EQ(kind, kindName(want.kind));
        EXPECT_EQ(text, want.text);
        // Expected pixels come from the dialog's own units through toPixels, whose arithmetic the
        // DialogUnits test checks against fixed numbers. A font of another size moves both sides
        // together.
        EXPECT_EQ(widget->geometry(), toPixels(dialog.units(), want.x, want.y, want.cx, want.cy));
        // Static controls share one id, so a lookup by it could not single out a widget. Any other
        // id must lead back to this very widget, which also catches an id used twice in one
        // dialog.
        if (want.id != res::IDC_STATIC) {
            EXPECT_EQ(dialog.control(want.id), widget);
        }
    }
}

// A resizable frame opens at the template's size, which is its smallest.
void expectFrame(toolkit::Dialog& dialog, const std::string& caption, int cx, int cy, bool resizable = false) {
    EXPECT_EQ(toolkit::fromQt(dialog.windowTitle()), caption);
    // Dialog units derive from the font, so another point size would rescale every control and the
    // frame with them.
    EXPECT_EQ(dialog.font().pointSize(), 8);
    EXPECT_EQ(dialog.windowFlags().testFlag(Qt::WindowMaximizeButtonHint), resizable);
    // Shown before measuring, because Qt may settle the sizes of child widgets only when the
    // window appears.
    dialog.show();
    EXPECT_EQ(dialog.clientArea()->size(), toolkit::toPixels(dialog.units(), cx, cy));
    if (resizable) {
        // The minimum belongs to the client area, not to the whole window, so a menu bar takes
        // nothing from the room the controls need.
        EXPECT_EQ(dialog.clientArea()->minimumSize(), toolkit::toPixels(dialog.units(), cx, cy));
    } else {
        EXPECT_EQ(dialog.minimumSize(), dialog.maximumSize()) << "the frame has a fixed size";
    }
}

// Short name that keeps the rows of the tables below narrow.
constexpr int S = res::IDC_STATIC;

// Nothing calls initialize() here, so the test sees the window as its constructor leaves it, with
// the edits empty.
TEST(Templates, MainWindow102) {
    ProjectState state;
    testing::ScriptedMessages messages;
    testing::RecordingRunner runner;
    CWexloDlg window(state, messages, runner);
    // Rows stand in creation order, so a new control needs its row at the matching place, not at
    // the end. The row of edit 1007 is the first case of the DialogUnits test: with a 6x13 font it
    // lands at 65, 28 and measures 309 by 20.
    expectControls(window, {
                               {S, Kind::Group, "Input", 3, 7, 250, 69},
                               {1023, Kind::Button, "Stereo", 6, 17, 34, 12},
                               {1007, Kind::Edit, "", 43, 17, 206, 12},
                               {S, Kind::Text, "Mono Inputs (if needed)", 41, 31, 84, 8},
                               {1016, Kind::Button, "FL", 51, 42, 20, 12},
                               {1002, Kind::Edit, "", 77, 42, 137, 12},
                               {1017, Kind::Button, "FR", 51, 57, 20, 12},
                               {1003, Kind::Edit, "", 77, 57, 137, 12},
                               {S, Kind::Group, "Output", 6, 79, 250, 98},
                               {1022, Kind::Button, "5.1 Out", 9, 89, 34, 12},
                               {1011, Kind::Edit, "", 46, 89, 206, 12},
                               {S, Kind::Text, "Edit wav files (if needed)", 33, 105, 92, 8},
                               {1024, Kind::Button, "FL", 43, 119, 20, 12},
                               {1026, Kind::Button, "FC", 68, 119, 20, 12},
                               {1025, Kind::Button, "FR", 93, 119, 20, 12},
                               {1027, Kind::Button, "LFE", 68, 137, 20, 12},
                               {1028, Kind::Button, "SL", 43, 154, 20, 12},
                               {1029, Kind::Button, "SR", 93, 154, 20, 12},
                               {S, Kind::Text, "Steps", 191, 105, 50, 8},
                               {S, Kind::Text, "1. Select Input file(s)", 153, 114, 97, 8},
                               {S, Kind::Text, "2. Set output file path", 153, 124, 97, 8},
                               {S, Kind::Text, "3. Check Config", 153, 135, 97, 8},
                               {S, Kind::Text, "4. Push Wexlo & Wait", 153, 145, 97, 8},
                               {S, Kind::Text, "5. Check the 6 mono wav files", 153, 154, 97, 8},
                               {S, Kind::Text, "6. Push AC3 Encode", 153, 164, 97, 8},
                               {S, Kind::Group, "Wexloing", 6, 178, 250, 78},
                               {1006, Kind::List, "", 15, 190, 236, 45},
                               {S, Kind::Text, "Progress", 15, 239, 29, 8},
                               {1004, Kind::Progress, "", 45, 238, 162, 14},
                               {1070, Kind::Button, "&Cancel", 211, 238, 40, 14},
                               {1014, Kind::Button, "Config", 40, 260, 50, 14},
                               {1013, Kind::Button, "Wexlo", 95, 260, 50, 14},
                               {1055, Kind::Button, "AC3 (switches)", 150, 260, 50, 14},
                               {1054, Kind::Button, "AC3 (mux)", 205, 260, 50, 14},
                           });
    expectFrame(window, "Stereo - 5.1 Wexlo", 263, 282, true);
    EXPECT_FALSE(window.control(1070)->isEnabled()) << "Cancel works only while a command runs";
    EXPECT_TRUE(window.windowFlags().testFlag(Qt::WindowMinimizeButtonHint));

    // Static texts cannot be fetched by id, so this one is taken by its place: row 11, counting
    // from 0, is "Edit wav files (if needed)". A control added before it in the table changes this
    // number too.
    auto* label = qobject_cast<QLabel*>(window.clientArea()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)[11]);
    ASSERT_NE(label, nullptr);
    EXPECT_TRUE(label->alignment().testFlag(Qt::AlignHCenter));

    auto* log = window.controlAs<QListWidget>(res::IDC_LOG_LIST);
    // With sorting on, log lines would be arranged by their text and no longer in the order they
    // were added.
    EXPECT_FALSE(log->isSortingEnabled());
    EXPECT_EQ(log->selectionMode(), QAbstractItemView::MultiSelection);
    auto* bar = window.controlAs<QProgressBar>(res::IDC_PROGRESS);
    // The range makes the position a percentage, so 100 means a full bar.
    EXPECT_EQ(bar->minimum(), 0);
    EXPECT_EQ(bar->maximum(), 100);
    EXPECT_FALSE(bar->isTextVisible());
}

// Walks the menu two levels deep: the popups on the bar, then the entries of each, both in display
// order.
TEST(Templates, Menu143) {
    ProjectState state;
    testing::ScriptedMessages messages;
    testing::RecordingRunner runner;
    CWexloDlg window(state, messages, runner);
    ASSERT_NE(window.menuBar(), nullptr);
    struct Item {
        std::string text;
        int id;  // 0: separator
    };
    // The ampersand marks the access key and is part of the action's text, so moving it to another
    // letter counts as a change.
    const std::vector<std::pair<std::string, std::vector<Item>>> expected = {
        {"&File",
         {{"&New", 57600},
          {"&Open ...", 57601},
          {"&Save", 57603},
          {"Save &As ...", 32771},
          {"", 0},
          {"5.1 &file...", 32772},
          {"&Batch...", 32774},
          {"", 0},
          {"E&xit", 57665}}},
        {"&Help", {{"&About Wexlo", 32773}}},
    };
    const QList<QAction*> popups = window.menuBar()->actions();
    ASSERT_EQ(static_cast<std::size_t>(popups.size()), expected.size());
    for (std::size_t p = 0; p < expected.size(); ++p) {
        QAction* popup = popups[static_cast<qsizetype>(p)];
        EXPECT_EQ(toolkit::fromQt(popup->text()), expected[p].first);
        // The entries are read through this pointer next, so a bar item without a popup ends the
        // test here.
        ASSERT_NE(popup->menu(), nullptr);
        const QList<QAction*> items = popup->menu()->actions();
        ASSERT_EQ(static_cast<std::size_t>(items.size()), expected[p].second.size());
        for (std::size_t i = 0; i < expected[p].second.size(); ++i) {
            const Item& want = expected[p].second[i];
            QAction* item = items[static_cast<qsizetype>(i)];
            SCOPED_TRACE(want.text);
            EXPECT_EQ(item->isSeparator(), want.id == 0);
            // Separators carry neither a caption nor a command, so only their place in the order
            // is checked.
            if (want.id == 0) continue;
            EXPECT_EQ(toolkit::fromQt(item->text()), want.text);
            // The command number is kept as a property on the action. An action without it reads
            // as 0, which differs from every command in the table.
            EXPECT_EQ(item->property("commandId").toInt(), want.id);
        }
    }
}

// The constructor alone must build this dialog, since initialize() is not called. That is why
// every edit is expected empty, whatever the state holds.
TEST(Templates, EquationsDialog134) {
    ProjectState state;
    testing::ScriptedMessages messages;
    testing::ScriptedQuestions questions;
    CConfigDlg dialog(state, messages, questions);
    // Ids are unique only within a dialog: 1004 is an edit here and the progress bar in the main
    // window, and 1054 and 1055 are edits here but buttons there. The order is not that of the
    // screen either, as OK comes before the formula labels.
    expectControls(dialog, {
                               {1052, Kind::Edit, "", 32, 7, 232, 14},
                               {1053, Kind::Edit, "", 32, 24, 232, 14},
                               {1004, Kind::Edit, "", 32, 43, 232, 14},
                               {1054, Kind::Edit, "", 32, 63, 232, 14},
                               {1055, Kind::Edit, "", 32, 80, 232, 14},
                               {1007, Kind::Edit, "", 32, 98, 232, 14},
                               {1, Kind::DefButton, "OK", 247, 200, 50, 14},
                               {S, Kind::Text, "FL' = ", 7, 10, 18, 8},
                               {S, Kind::Text, "FR' = ", 7, 29, 20, 8},
                               {S, Kind::Text, "FC' = ", 7, 48, 19, 8},
                               {S, Kind::Text, "LFE' = ", 7, 66, 23, 8},
                               {S, Kind::Text, "SL' = ", 7, 82, 19, 8},
                               {S, Kind::Text, "SR' = ", 7, 102, 20, 8},
                               {2, Kind::Button, "Cancel", 305, 200, 50, 14},
                               {1008, Kind::Edit, "", 32, 132, 217, 14},
                               {1009, Kind::Edit, "", 32, 149, 217, 14},
                               {S, Kind::Text, "Path", 7, 120, 87, 8},
                               {S, Kind::Text, "Operators", 291, 12, 48, 8},
                               {1080, Kind::Text, "+ => Mix Files", 285, 25, 48, 8},
                               {1081, Kind::Text, "- => Diff Files", 285, 35, 48, 8},
                               {1082, Kind::Text, "* => Volume", 285, 45, 48, 8},
                               {1083, Kind::Text, "~ => SOX Lowpass", 285, 55, 61, 8},
                               {1084, Kind::Text, "^ => Delay", 285, 65, 61, 8},
                               {1085, Kind::Text, "@ => Echo", 285, 75, 61, 8},
                               {1086, Kind::Text, "& => Reverb", 285, 85, 61, 8},
                               {1011, Kind::Edit, "", 32, 165, 217, 14},
                               {S, Kind::Text, "EDIT", 7, 168, 18, 8},
                               {1012, Kind::Edit, "", 32, 181, 217, 14},
                               {S, Kind::Text, "SOX", 8, 182, 16, 8},
                               {S, Kind::Text, "AC3 2", 7, 153, 20, 8},
                               {S, Kind::Text, "AC3 1", 7, 136, 20, 8},
                               {1059, Kind::Button, "...", 248, 132, 20, 14},
                               {1060, Kind::Button, "...", 248, 149, 20, 14},
                               {1061, Kind::Button, "...", 248, 165, 20, 14},
                               {1062, Kind::Button, "...", 248, 181, 20, 14},
                               {1065, Kind::Text, "", 32, 112, 232, 8},
                               {S, Kind::Text, "AC3 kb/s", 275, 121, 40, 8},
                               {1063, Kind::Edit, "", 318, 118, 36, 14},
                               {S, Kind::Text, "Dialnorm dB", 275, 139, 42, 8},
                               {1064, Kind::Edit, "", 318, 136, 36, 14},
                               {1066, Kind::Text, "Operands", 291, 98, 48, 8},
                               {S, Kind::Text, "Formula set", 7, 203, 40, 8},
                               {1090, Kind::Button, "Classic", 48, 200, 45, 14},
                               {1091, Kind::Button, "Separation", 97, 200, 50, 14},
                           });
    // The last argument is left at its default, so this frame must have a fixed size and no
    // maximize button.
    expectFrame(dialog, "Wexlo Equations", 362, 221);
    EXPECT_EQ(dialog.menuBar(), nullptr);
}

// The smallest template, and the one with an icon, so it is what exercises the picture branch of
// describe.
TEST(Templates, AboutBox100) {
    CAboutDlg dialog;
    // WEXLO_VERSION is joined to the text before it as adjacent string literals, so it must stay a
    // quoted literal. The expected line then follows a version change by itself.
    expectControls(dialog, {
                               {S, Kind::Icon, "", 13, 14, 21, 20},
                               {S, Kind::Text, "Stereo - 5.1 Wexlo", 40, 10, 119, 8},
                               {S, Kind::Text, "Wexlo Version " WEXLO_VERSION, 39, 22, 159, 8},
                               {1, Kind::DefButton, "OK", 178, 7, 50, 14},
                           });
    expectFrame(dialog, "About wexlo", 235, 69);
}

}  // namespace
}  // namespace wexlo
