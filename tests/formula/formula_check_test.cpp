/*
 * Checks a formula's text before any run: a good one must yield the Polish form and operator count
 * that the evaluation takes, a bad one a single message for the user. Both groups are tables fed
 * to one test body each, so a new case is a new row. The messages are compared word for word and
 * quote the list of operand names, so a change to the operand table also changes many rows here.
 */
#include <gtest/gtest.h>

#include "formula/formula_check.h"

namespace wexlo {
namespace {

struct GoodCase {
    const char* name;
    const char* formula;
    const char* polish;
    int count;
};

// In the Polish text an operand is followed by a blank and an operator preceded by one, which
// explains the double blanks. FL-(FL+FR)*0.7 becomes FL, FL, FR, +, 0.7, *, -: the bracket first,
// then "*" before "-", three operators in all. A blank typed after a name stays part of it, so "FL
// +FR" has two blanks after FL.
const GoodCase kGood[] = {
    {"DefaultFL", "FL-(FL+FR)*0.7", "FL FL FR  +0.7  * -", 3},
    {"DefaultLFE", "FC'~120", "FC' 120  ~", 1},
    {"DefaultSL", "(FL-FR)^0.08", "FL FR  -0.08  ^", 2},
    {"LoneOperandIsACopy", "FL", "FL ", 0},
    {"PrimedOperand", "FC'+SL'", "FC' SL'  +", 1},
    {"BlankAfterANameIsHarmless", "FL +FR", "FL  FR  +", 1},
    {"EchoThenReverb", "FL@100&50", "FL 100  @50  &", 2},
    {"EmptyMakesNoChannel", "", "", 0},
    {"NumbersWithOneFullStop", "FL*.5+FR^1.", "FL .5  *FR 1.  ^ +", 3},
    {"SeparationStreams", "DL+CE+AL", "DL CE  +AL  +", 2},
    {"LoneStreamIsACopy", "LO", "LO ", 0},
    {"StreamDelayed", "AR^15", "AR 15  ^", 1},
};

class GoodFormula : public ::testing::TestWithParam<GoodCase> {};

// The problem text is streamed into the first check, so an unexpected refusal shows its reason.
TEST_P(GoodFormula, GivesThePolishFormAndCountOfTheRun) {
    const FormulaCheck check = checkFormula(GetParam().formula);
    EXPECT_TRUE(check.ok()) << check.problem;
    EXPECT_EQ(check.polish, GetParam().polish);
    EXPECT_EQ(check.operatorCount, GetParam().count);
}

// The row name becomes part of the test name, so it must be unique in its table and made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Formulas, GoodFormula, ::testing::ValuesIn(kGood),
                         [](const auto& row) { return std::string(row.param.name); });

struct BadCase {
    const char* name;
    const char* formula;
    const char* problem;
};

// Positions count from 1, so the bracket in "FL-(FL+FR*0.7" is at 4. In "((FL+FR)" the closing
// bracket pairs with the inner one, which leaves the one at 1 open. A number with one comma gets a
// corrected proposal, "0,5" to 0.5; "1,2,3" has no single reading and gets only the rule. A number
// on the left of an operator is treated as a name, because a file is needed there.
const BadCase kBad[] = {
    {"Unclosed", "FL-(FL+FR*0.7", "Unclosed parenthesis at position 4"},
    {"UnclosedNamesTheFirstOpen", "((FL+FR)", "Unclosed parenthesis at position 1"},
    {"ExtraClosing", "FL+FR)*0.7", "Extra closing parenthesis at position 6"},
    {"ClosingBeforeOpening", ")FL+FR(", "Extra closing parenthesis at position 1"},
    {"UnknownName", "FL+XY",
     "\"XY\" names nothing (the names are FL, FR, FL', FR', FC', LFE', SL', SR', CE, DL, DR, AL, AR, LO)"},
    {"NamesAreCaseSensitive", "fl+FR",
     "\"fl\" names nothing (the names are FL, FR, FL', FR', FC', LFE', SL', SR', CE, DL, DR, AL, AR, LO)"},
    {"SlashIsPartOfAName", "FL/2",
     "\"FL/2\" names nothing (the names are FL, FR, FL', FR', FC', LFE', SL', SR', CE, DL, DR, AL, AR, LO)"},
    {"LoneNumber", "0.5",
     "\"0.5\" names nothing (the names are FL, FR, FL', FR', FC', LFE', SL', SR', CE, DL, DR, AL, AR, LO)"},
    {"NumberAsLeftOperand", "0.5*FL",
     "\"0.5\" names nothing (the names are FL, FR, FL', FR', FC', LFE', SL', SR', CE, DL, DR, AL, AR, LO)"},
    {"LeadingMinus", "-FL", "The operator - has nothing to work on"},
    {"TrailingOperator", "FL+", "The operator + has nothing to work on"},
    {"VolumeByAName", "FL*FR", "The operator * needs a number after it, not \"FR\""},
    {"LowPassByAName", "FL~FR", "The operator ~ needs a number after it, not \"FR\""},
    {"LowPassByAResult", "FL~(FR+FL)", "The operator ~ needs a number after it, not \"FR+FL\""},
    {"BlankAfterOperator", "FL+ FR", "Unexpected blank at position 4: operators are + - * ~ ^ @ &"},
    {"LeadingBlank", " FL", "Unexpected blank at position 1: operators are + - * ~ ^ @ &"},
    {"OtherCharacterAfterOperator", "FL+#FR", "Unexpected \"#\" at position 4: operators are + - * ~ ^ @ &"},
    {"OtherCharacterInsideAName", "FL#FR",
     "\"FL#FR\" names nothing (the names are FL, FR, FL', FR', FC', LFE', SL', SR', CE, DL, DR, AL, AR, LO)"},
    {"StreamNamesAreCaseSensitive", "ce*1.41",
     "\"ce\" names nothing (the names are FL, FR, FL', FR', FC', LFE', SL', SR', CE, DL, DR, AL, AR, LO)"},
    {"StreamIsNoPrimedName", "CE'+FL",
     "\"CE'\" names nothing (the names are FL, FR, FL', FR', FC', LFE', SL', SR', CE, DL, DR, AL, AR, LO)"},
    {"TwoOperandsNoOperator", "FL(FR)", "\"FL\" and \"FR\" have no operator between them"},
    // Without an operator the run copies a bare operand and makes nothing of anything else.
    {"LoneOperandInParentheses", "(FL)", "A formula without an operator is one operand alone, as in FL"},
    {"EmptyParentheses", "()", "A formula without an operator is one operand alone, as in FL"},
    {"BlankAfterALoneOperand", "FL ",
     "\"FL \" names nothing (the names are FL, FR, FL', FR', FC', LFE', SL', SR', CE, DL, DR, AL, AR, LO)"},
    // The evaluation would read these numbers only in part, and the run would succeed with them.
    {"CommaInAFactor", "FL*0,5",
     "The number \"0,5\" at position 4 is not read whole: write decimals with a full stop, as in 0.5"},
    {"CommaInADelay", "(FL-FR)^1,5",
     "The number \"1,5\" at position 9 is not read whole: write decimals with a full stop, as in 1.5"},
    {"LeadingComma", "FL*,5",
     "The number \",5\" at position 4 is not read whole: write decimals with a full stop, as in .5"},
    {"CommaInACutOff", "FC'~120,5",
     "The number \"120,5\" at position 5 is not read whole: write decimals with a full stop, as in 120.5"},
    {"TwoFullStops", "FL*1.2.3",
     "The number \"1.2.3\" at position 4 is not read whole: write digits with at most one full stop"},
    {"TwoCommas", "FL*1,2,3",
     "The number \"1,2,3\" at position 4 is not read whole: write digits with at most one full stop"},
    {"FullStopAlone", "FL*.", "The number \".\" at position 4 is not read whole: a number needs a digit"},
};

class BadFormula : public ::testing::TestWithParam<BadCase> {};

// A formula can break several rules at once, yet the result carries one problem text, so these
// rows also fix which finding is reported.
TEST_P(BadFormula, SaysWhatIsWrong) {
    const FormulaCheck check = checkFormula(GetParam().formula);
    EXPECT_FALSE(check.ok());
    EXPECT_EQ(check.problem, GetParam().problem);
}

INSTANTIATE_TEST_SUITE_P(Formulas, BadFormula, ::testing::ValuesIn(kBad),
                         [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace wexlo
