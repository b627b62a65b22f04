/*
 * Checks that Polish text splits into the right operands and operators, and that a formula using
 * the low-pass operator is recognised. The token tests run readPolish, and shown flattens its
 * result so that one literal states both the order and the kind of the tokens. The lookup tests go
 * from a single symbol, through Polish text, to a formula as typed, with a different function for
 * each. No state is shared, so the tests can run in any order.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formula/operator_table.h"

namespace wexlo {
namespace {

// Tokens as one string: operands as written, operators as "<op>".
std::string shown(const std::vector<PolishToken>& tokens) {
    std::string out;
    for (const PolishToken& token : tokens) {
        if (!out.empty()) out += '|';
        // info is read only once isOperator() holds.
        out += token.isOperator() ? "<" + std::string(1, token.info->symbol) + ">" : token.text;
    }
    return out;
}

// One blank ends an operand and another introduces an operator. In "FL FR  +" the first blank
// after FR closes the name and the second belongs to the plus.
TEST(PolishReader, ReadsOperandsToTheNextBlankAndSkipsWhatIsNoOperator) {
    struct Case {
        const char* polish;
        const char* tokens;
    };
    const Case cases[] = {
        {"FL FR  +", "FL|FR|<+>"},
        {"FL FL FR  +0.7  * -", "FL|FL|FR|<+>|0.7|<*>|<->"},
        {"FC' 120  ~", "FC'|120|<~>"},
        // A blank the conversion counted as an operator is passed by.
        {"FL  +FR   ", "FL|<+>|FR"},
        // So is a character outside the formula alphabet.
        {"FL  +FR  :", "FL|<+>|FR"},
        // An operand keeps every character up to its blank, operators included.
        {"FL/2+x ", "FL/2+x"},
        {"fl\xE9"
         "FR",
         "fl\xE9"
         "FR"},
        {",5 ", ",5"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(shown(readPolish(c.polish)), c.tokens) << c.polish;
}

TEST(PolishReader, TellsNamesFromNumbers) {
    // A quote in front still makes a name and a point in front a number; isName() is false for the
    // operator as well.
    const auto tokens = readPolish("FL' 0.5 'x .5  *");
    ASSERT_EQ(tokens.size(), 5u);
    EXPECT_TRUE(tokens[0].isName());
    EXPECT_FALSE(tokens[1].isName());
    EXPECT_TRUE(tokens[2].isName());
    EXPECT_FALSE(tokens[3].isName());
    EXPECT_FALSE(tokens[4].isName());
}

TEST(OperatorTable, OnlyTheLowPassNeedsFilesOfItsOwn) {
    for (char symbol : std::string("+-*~^@&")) {
        const OperatorInfo* info = findOperator(symbol);
        ASSERT_NE(info, nullptr) << symbol;
        EXPECT_EQ(needsFiles(*info), symbol == '~') << symbol;
    }
}

TEST(OperatorTable, FindsOperationsThatNeedFilesByTheirOperatorOnly) {
    EXPECT_TRUE(anyOperationNeedsFiles("FC' 120  ~"));
    EXPECT_TRUE(anyOperationNeedsFiles("FL FR  +120  ~0.5  *"));
    EXPECT_FALSE(anyOperationNeedsFiles("FL FR  +0.7  *"));
    EXPECT_FALSE(anyOperationNeedsFiles(""));
}

TEST(OperatorTable, FindsFormulasThatStartAnOutsideProgram) {
    const struct {
        const char* formula;
        bool needsFiles;
    } rows[] = {
        {"FC'~120", true},    {"(FL+FR)~120*0.5", true},
        {"FL~", true},        {"FL-(FL+FR)*0.7", false},
        {"FL^20@5&3", false}, {"", false},
        {"~", true},          {"FL 120", false},
    };
    // The symbol alone decides: "FL~" and "~" count although operands are lacking.
    for (const auto& row : rows) EXPECT_EQ(formulaNeedsFiles(row.formula), row.needsFiles) << row.formula;
}

}  // namespace
}  // namespace wexlo
