// The choice between the in-memory and the file-by-file evaluation by the
// memory the delay rings take: in memory every ring of a formula is held at
// once, file by file one at a time.

#include <string>

#include "formula/evaluation_plan.h"
#include "formula/polish.h"
#include "run_fixture.h"
#include "wav_samples.h"

namespace wexlo {
namespace {

class MemoryBudget : public testing::RunFixture {};

TEST_F(MemoryBudget, RingsBeyondTheLargestMustFitTheBudget) {
    nameMonoSet();
    // 1000 samples at 44.1 kHz: a ring of 10 ms is 441 slots of 4 bytes, 1764 bytes.
    testing::writePcm(fields.inputFL, 1, 44100, 16, std::vector<int>(1000, 100));
    testing::writePcm(fields.inputFR, 1, 44100, 16, std::vector<int>(1000, -100));
    struct Row {
        const char* name;
        const char* formula;
        std::uint64_t budget;
        bool inMemory;
    };
    const Row rows[] = {
        {"the two rings besides the largest fit exactly", "FL&10&10@10", 2 * 1764, true},
        {"one byte short", "FL&10&10@10", 2 * 1764 - 1, false},
        {"a lone ring is needed file by file too", "(FL+FR)^10", 0, true},
        {"rings of both operands of a mix", "FL^10+FR^10", 1763, false},
        {"a ring past the end of the file keeps one block, the largest here", "FL^10^100000", 1764, true},
        {"the same, one byte short", "FL^10^100000", 1763, false},
        {"the default formulas' few samples", "(FL-FR)^0.08", 0, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const PolishForm form = convertToPolish(messages, row.formula);
        ASSERT_TRUE(form.balanced);
        const auto plan = planEvaluation(context, form.polish, form.operatorCount, "_SL", nullptr, row.budget);
        EXPECT_EQ(plan.has_value(), row.inMemory);
    }
}

// The budget the run uses lets the delays of usual formulas stay in memory.
TEST_F(MemoryBudget, TheDefaultBudgetHoldsUsualDelays) {
    nameMonoSet();
    testing::writePcm(fields.inputFL, 1, 48000, 16, std::vector<int>(48000 * 2, 100));
    testing::writePcm(fields.inputFR, 1, 48000, 16, std::vector<int>(48000 * 2, -100));
    const PolishForm form = convertToPolish(messages, "((FL-FR)^20@300&1500)^0.08");
    ASSERT_TRUE(form.balanced);
    const auto plan = planEvaluation(context, form.polish, form.operatorCount, "_SL", nullptr);
    ASSERT_TRUE(plan.has_value());
    const RingMemory rings = ringMemoryOf(*plan);
    EXPECT_EQ(rings.largest, 72000u * 4u);  // 1.5 s at 48 kHz
    EXPECT_LT(rings.total - rings.largest, kInMemoryBudget);
}

}  // namespace
}  // namespace wexlo
