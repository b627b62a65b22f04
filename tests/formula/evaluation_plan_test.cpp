#include "formula/evaluation_plan.h"

#include <optional>

#include "formula/operands.h"
#include "formula/polish.h"
#include "run_fixture.h"
#include "text_files.h"

namespace wexlo {
namespace {

class EvaluationPlanning : public testing::RunFixture {
protected:
    void SetUp() override { nameMonoSet(); }

    std::optional<EvaluationPlan> plan(const std::string& formula, ChannelOutcomes* outcomes = nullptr) {
        const PolishForm form = convertToPolish(messages, formula);
        EXPECT_TRUE(form.balanced) << formula;
        return planEvaluation(context, form.polish, form.operatorCount, "_FC", outcomes);
    }
};

// A plain tree is planned; what fails or makes a result nothing reads is not,
// and goes file by file. Planning itself logs nothing.
TEST_F(EvaluationPlanning, PlansPlainTreesOnly) {
    struct Case {
        const char* formula;
        std::size_t operations;  // 0: not planned
    };
    const Case cases[] = {
        {"FL-(FL+FR)*0.7", 3},
        {"(FL~120)+(FR~300)", 3},
        {"FL^0.08", 1},
        {"FL", 0},
        {"FL*(FR+FL)", 0},  // a result used as a number
        {"FL~(FR+FL)", 0},  // a result used as a cut-off
        {"FL+", 0},         // an operator with one operand
        {"FL+FR:", 0},      // counted, never carried out: the channel file is never made
        {"FL+X", 0},        // an operand that names no file
        {"2*FL", 0},        // a number where a file is needed
    };
    for (const Case& c : cases) {
        const auto planned = plan(c.formula);
        EXPECT_EQ(planned ? planned->operations.size() : 0u, c.operations) << c.formula;
    }
    // Memory stays bounded: a formula of thousands of operations goes file by file.
    std::string most = "FL", tooMany = "FL";
    for (std::size_t i = 0; i < kMostOperationsInMemory; ++i) most += "+FR";
    for (std::size_t i = 0; i < 4000; ++i) tooMany += "+FR";
    EXPECT_TRUE(plan(most));
    EXPECT_FALSE(plan(most + "+FR"));
    EXPECT_FALSE(plan(tooMany));
    EXPECT_TRUE(log.lines.empty());
}

TEST_F(EvaluationPlanning, NamesEachResultByTheFileItWouldBeAndTheLastByTheChannel) {
    const auto planned = plan("FL-(FL+FR)*0.7");
    ASSERT_TRUE(planned);
    const auto& ops = planned->operations;
    EXPECT_EQ(ops[0].output, context.temporaryPath("$temp_1.wav"));
    EXPECT_EQ(ops[1].left.result, 0u);
    EXPECT_FLOAT_EQ(ops[1].number, 0.7f);
    EXPECT_EQ(ops[2].left.path, fields.inputFL);
    EXPECT_EQ(ops[2].right.result, 1u);
    EXPECT_EQ(ops[2].output, dir.file("movie_FC.wav"));
}

// A primed operand of a channel not made yet is the file from before this
// run: the line that says so comes before the operation that reads it, once.
TEST_F(EvaluationPlanning, PrimedOperandsFromBeforeAreAnnouncedOnceBeforeTheirOperation) {
    testing::writeText(dir.file("movie_SR.wav"), "");
    ChannelOutcomes outcomes;
    outcomes.state[0] = ChannelOutcomes::State::Made;
    const auto planned = plan("(FL'+FL)*0.5+SR'-SR'", &outcomes);
    ASSERT_TRUE(planned);
    const auto& ops = planned->operations;
    ASSERT_EQ(ops.size(), 4u);
    EXPECT_TRUE(ops[0].linesBefore.empty());
    EXPECT_EQ(ops[2].linesBefore, std::vector<std::string>{"SR' is movie_SR.wav from before this run"});
    EXPECT_EQ(ops[2].announces, std::vector<std::size_t>{5});
    EXPECT_TRUE(ops[3].linesBefore.empty());
    EXPECT_FALSE(outcomes.announced[5]);  // only the evaluation says it

    outcomes.state[5] = ChannelOutcomes::State::Failed;
    EXPECT_FALSE(plan("FL+SR'", &outcomes));
    EXPECT_TRUE(log.lines.empty());
}

}  // namespace
}  // namespace wexlo
