/*
 * Checks the conversion of a typed formula into Polish text, the operator count that goes with it,
 * and the messages about parentheses that do not match. Two tables drive convertToPolish: one
 * compares text and count, the other compares the recorded errors and the balanced flag.
 * ScriptedMessages collects what would be shown, and a new one is made for each run so that errors
 * of one row cannot reach the next. Wrong input still yields Polish text, so the tables list
 * results for malformed formulas too.
 */
#include <gtest/gtest.h>

#include "formula/polish.h"
#include "recorders.h"

namespace wexlo {
namespace {

struct PolishCase {
    const char* name;
    const char* formula;
    // An operand is written with a blank after it, an operator with a blank before it. So two
    // blanks stand before an operator that follows an operand and one before an operator that
    // follows another: "0.7  * -".
    const char* polish;
    // Operators written out, including a blank or colon taken as one: "FL+ FR" gives 2.
    int count;
};

// In "FL-(FL+FR)*0.7" the plus is written when its parenthesis closes, the minus waits because the
// multiplication binds stronger, and the order becomes + * -.
const PolishCase kCases[] = {
    {"DefaultFL", "FL-(FL+FR)*0.7", "FL FL FR  +0.7  * -", 3},
    {"DefaultFR", "FR-(FL+FR)*0.7", "FR FL FR  +0.7  * -", 3},
    {"DefaultFC", "FL+FR", "FL FR  +", 1},
    {"DefaultLFE", "FC'~120", "FC' 120  ~", 1},
    {"DefaultSL", "(FL-FR)^0.08", "FL FR  -0.08  ^", 2},
    {"DefaultSR", "(FR-FL)^0.08", "FR FL  -0.08  ^", 2},
    {"LoneOperand", "FL", "FL ", 0},
    {"LonePrimedOperand", "FC'", "FC' ", 0},
    {"StrongBeforeWeak", "FL*0.5+FR*0.5", "FL 0.5  *FR 0.5  * +", 3},
    {"EqualWeightsGroupLeft", "FL-FR-FC'", "FL FR  -FC'  -", 2},
    {"StrongGroupsLeft", "FL^0.1*2", "FL 0.1  ^2  *", 2},
    {"EchoThenReverb", "FL@100&50", "FL 100  @50  &", 2},
    {"NestedParentheses", "FL-(FR-(FC'+SL'))", "FL FR FC' SL'  + - -", 3},
    {"ParenthesesFirst", "((FL+FR)*0.5-FC')*2", "FL FR  +0.5  *FC'  -2  *", 4},
    {"Empty", "", "", 0},
    {"LeadingMinusLacksOperand", "-FL", "FL  -", 1},
    {"BlankBelongsToName", "FL +FR", "FL  FR  +", 1},
    {"BlankIsOperatorToken", "FL+ FR", "FL  +FR   ", 2},
    {"LeadingBlankStaysAtBottom", " FL", "FL   ", 1},
    {"SlashBelongsToName", "FL/2", "FL/2 ", 0},
    {"NamesAreCaseSensitive", "fl+FR", "fl FR  +", 1},
    {"CommaNumberKeptAsWritten", "FL*0,7", "FL 0,7  *", 1},
    {"NumberStartingWithComma", ",5", ",5 ", 0},
    {"UnclosedParenthesis", "(FL+FR", "FL FR  +", 1},
    {"ExtraClosingParenthesis", "FL+FR)", "FL FR  +", 1},
    {"NegativeLevelKeepsPrecedence", "FL)+FR*0.5", "FL FR 0.5  * +", 2},
    {"ByteAbove127IsToken",
     "FL\xE9"
     "FR",
     "FL\xE9"
     "FR ",
     0},
    {"ColonAfterOperatorIsToken", "FL+:FR", "FL  +FR  :", 2},
};

class PolishTable : public ::testing::TestWithParam<PolishCase> {};

TEST_P(PolishTable, ConvertsAndCounts) {
    const PolishCase& c = GetParam();
    testing::ScriptedMessages messages;
    const PolishForm form = convertToPolish(messages, c.formula);
    EXPECT_EQ(form.polish, c.polish);
    EXPECT_EQ(form.operatorCount, c.count);
}

// The name field becomes part of the test name, so it must be unique in the table and hold no
// blanks or punctuation.
INSTANTIATE_TEST_SUITE_P(Formulas, PolishTable, ::testing::ValuesIn(kCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(Polish, LongFormulaHasNoLengthLimit) {
    std::string formula = "FL";
    std::string polish = "FL ";
    // The formula grows to 2 + 400 * 3 = 1202 characters.
    for (int i = 0; i < 400; ++i) {
        formula += "+FR";
        polish += "FR  +";
    }
    // Equal weights group from the left: every "+" is emitted right after its operand.
    testing::ScriptedMessages messages;
    const PolishForm form = convertToPolish(messages, formula);
    EXPECT_EQ(form.polish, polish);
    EXPECT_EQ(form.operatorCount, 400);
}

struct MessageCase {
    const char* name;
    const char* formula;
    // In the order shown. Each surplus closing parenthesis gives a message of its own, while
    // unclosed ones share a single message at the end.
    std::vector<std::string> errors;
};

class ParenthesisMessages : public ::testing::TestWithParam<MessageCase> {};

TEST_P(ParenthesisMessages, AreShownAndDoNotStopTheConversion) {
    const MessageCase& c = GetParam();
    testing::ScriptedMessages messages;
    const PolishForm form = convertToPolish(messages, c.formula);
    EXPECT_EQ(messages.errors, c.errors);
    EXPECT_EQ(form.balanced, c.errors.empty());
    // The same text is expected for each row: parentheses that do not match change the messages
    // and the flag, not the conversion.
    EXPECT_EQ(form.polish, "FL FR  +");
}

INSTANTIATE_TEST_SUITE_P(
    Parentheses, ParenthesisMessages,
    ::testing::Values(MessageCase{"Balanced", "(FL+FR)", {}},
                      MessageCase{"TwoExtraClosing",
                                  "FL+FR))",
                                  {"More closing parenthesis in the formula FL+FR))",
                                   "More closing parenthesis in the formula FL+FR))"}},
                      MessageCase{"TwoUnclosed", "((FL+FR", {"Missing closing parenthesis in the formula ((FL+FR"}},
                      MessageCase{
                          "ClosedTooEarlyThenOpened", ")(FL+FR", {"More closing parenthesis in the formula )(FL+FR"}}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(PolishMessages, QuoteAtMostTheFirst200Characters) {
    EXPECT_EQ(formulaForMessage("(FL+FR"), "(FL+FR");
    // Exactly 200 characters is still quoted whole, without the length added.
    EXPECT_EQ(formulaForMessage(std::string(200, 'F')), std::string(200, 'F'));
    EXPECT_EQ(formulaForMessage(std::string(5000, '(')), std::string(200, '(') + "... (5000 characters)");
    // A character of two bytes across the cut is left out whole.
    EXPECT_EQ(formulaForMessage(std::string(199, 'F') + "\xC3\xA9" + "F"),
              std::string(199, 'F') + "... (202 characters)");

    testing::ScriptedMessages messages;
    EXPECT_FALSE(convertToPolish(messages, std::string(300, '(') + "FL").balanced);
    // 300 unclosed parentheses give one message, whose length of 302 includes the two letters of
    // FL.
    ASSERT_EQ(messages.errors.size(), 1u);
    EXPECT_EQ(messages.errors[0],
              "Missing closing parenthesis in the formula " + std::string(200, '(') + "... (302 characters)");
    // The flag belongs to one conversion: the failure before it, on the same recorder, does not
    // carry over.
    EXPECT_TRUE(convertToPolish(messages, "(FL+FR)*0.7").balanced);
}

}  // namespace
}  // namespace wexlo
