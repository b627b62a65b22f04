// What the window shows beside the words: the bar's time text and the mark
// of a faulty field in light and dark palettes.

#include <QApplication>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTest>
#include <memory>

#include <gtest/gtest.h>

#include "recorders.h"
#include "res/resource.h"
#include "window/config_dlg.h"
#include "window/field_colors.h"
#include "window/run_clock.h"
#include "window_helpers.h"

namespace wexlo {
namespace {

// The time left is the time gone * (100 - percent) / percent. At 25% after 10 s that is 10 * 75 /
// 25 = 30 s. At 0% there is nothing to divide by and at 100% nothing is left, so both show only
// the time gone.
TEST(RunClockText, PercentTimeGoneAndTimeLeft) {
    struct Case {
        const char* name;
        int percent;
        qint64 elapsedMs;
        const char* text;
    };
    // Fractions of a second are dropped: 62,500 ms shows as 1:02. An hours part appears once
    // needed, as 3,723 s is 1 h, 2 min and 3 s.
    const Case cases[] = {
        {"at the start no estimate", 0, 400, "0%  0:00"},
        {"a quarter after ten seconds", 25, 10'000, "25%  0:10, about 0:30 left"},
        {"seconds below a minute keep two digits", 50, 65'000, "50%  1:05, about 1:05 left"},
        {"an hour and more", 50, 3'723'000, "50%  1:02:03, about 1:02:03 left"},
        {"at the end the run's length alone", 100, 62'500, "100%  1:02"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(progressText(c.percent, c.elapsedMs).toStdString(), c.text);
    }
}

QPalette darkPalette() {
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(45, 45, 45));
    dark.setColor(QPalette::WindowText, Qt::white);
    dark.setColor(QPalette::Base, QColor(30, 30, 30));
    dark.setColor(QPalette::Text, Qt::white);
    return dark;
}

QPalette lightPalette() {
    QPalette light;
    light.setColor(QPalette::Window, QColor(239, 239, 239));
    light.setColor(QPalette::WindowText, Qt::black);
    light.setColor(QPalette::Base, Qt::white);
    light.setColor(QPalette::Text, Qt::black);
    return light;
}

// The mark is in the dialog's palette: readable (WCAG AA, 4.5:1) in both,
// and still to be told from a field without a fault.
TEST(FaultyField, ReadableInLightAndDarkPalettes) {
    // The palette belongs to the whole application, so it is kept here and put back after the loop
    // for the tests that follow.
    const QPalette saved = QApplication::palette();
    for (const auto& [name, palette] : {std::pair{"light", lightPalette()}, std::pair{"dark", darkPalette()}}) {
        SCOPED_TRACE(name);
        // Set before the dialog is built, so that its widgets start out with these colors.
        QApplication::setPalette(palette);
        ProjectState state;
        testing::ScriptedMessages messages;
        testing::ScriptedQuestions questions;
        CConfigDlg dialog(state, messages, questions);
        dialog.initialize();
        dialog.show();
        auto* edit = dialog.controlAs<QLineEdit>(res::IDC_AC3_BITRATE);
        edit->setFocus();
        // Typed key by key, as a user would, so the mark has to appear through the field's own
        // handling of input.
        QTest::keyClicks(edit, QStringLiteral("100"));
        // Relies on the exact form of the style sheet: background first, then text, both as six
        // lowercase hex digits.
        const QRegularExpressionMatch colors =
            QRegularExpression(QStringLiteral("background-color: (#[0-9a-f]{6}); color: (#[0-9a-f]{6})"))
                .match(edit->styleSheet());
        ASSERT_TRUE(colors.hasMatch()) << edit->styleSheet().toStdString();
        const QColor background(colors.captured(1));
        const QColor text(colors.captured(2));
        EXPECT_GE(contrastRatio(background, text), 4.5);
        EXPECT_NE(background, palette.color(QPalette::Base));
        EXPECT_EQ(text, palette.color(QPalette::Text));

        // One backspace for each digit typed; otherwise the new digits would be appended and give
        // 100448.
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, QStringLiteral("448"));
        EXPECT_TRUE(edit->styleSheet().isEmpty()) << "the mark goes with the fault";
    }
    QApplication::setPalette(saved);
}

TEST(FaultyField, ContrastRatioOfKnownPairs) {
    EXPECT_NEAR(contrastRatio(Qt::black, Qt::white), 21.0, 0.01);
    EXPECT_NEAR(contrastRatio(Qt::white, Qt::white), 1.0, 0.001);
    // The fixed pale pink the fields had, under the white text of a dark theme.
    EXPECT_LT(contrastRatio(QColor(0xfd, 0xe0, 0xe0), Qt::white), 1.5);
}

}  // namespace
}  // namespace wexlo
