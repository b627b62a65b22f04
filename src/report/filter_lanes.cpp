#include "report/filter_lanes.h"

#include <cmath>

#include "base/vector_clones.h"

namespace wexlo {

namespace {

constexpr double kTiny = 1e-30;

// Written once for a double and for a vector of them: the lanes do what the
// plain loop does, operation for operation. (Vectors go by reference: as
// values their passing would depend on the machine's calling convention.)
template <typename T>
struct Step {
    const Cascade& c;
    T s1, s2, t1, t2;

    // The output for input `x`, in `z`.
    void run(const T& x, T& z) {
        const T y = c.first.b0 * x + s1;
        s1 = c.first.b1 * x - c.first.a1 * y + s2;
        s2 = c.first.b2 * x - c.first.a2 * y;
        z = y + t1;
        t1 = (-(y + y) - c.second.a1 * z) + t2;
        t2 = y - c.second.a2 * z;
    }
};

void flush(double& v) { v = std::fabs(v) < kTiny ? 0.0 : v; }

void flush(Lanes& v) {
    const Lanes magnitude = v < 0 ? -v : v;
    v = magnitude < kTiny ? Lanes{} : v;
}

template <typename T, typename State>
void keep(Step<T>& step, State& state) {
    flush(step.s1), flush(step.s2), flush(step.t1), flush(step.t2);
    state.s1 = step.s1, state.s2 = step.s2, state.t1 = step.t1, state.t2 = step.t2;
}

}  // namespace

double runCascade(const Cascade& cascade, CascadeState& state, const float* x, std::size_t count) {
    Step<double> step{cascade, state.s1, state.s2, state.t1, state.t2};
    double squares = 0.0;
    for (std::size_t i = 0; i < count; ++i) {
        double z;
        step.run(static_cast<double>(x[i]), z);
        squares += z * z;
    }
    keep(step, state);
    return squares;
}

// The compiler makes copies for wider registers (base/vector_clones.h), all
// of which give the same bits.
WEXLO_VECTOR_CLONES void runLanes(const Cascade& cascade, LaneStates& states, const float* const* x, std::size_t count,
                                  Lanes& squares) {
    Step<Lanes> step{cascade, states.s1, states.s2, states.t1, states.t2};
    Lanes sum{};
    for (std::size_t i = 0; i < count; ++i) {
        const Lanes in{x[0][i], x[1][i], x[2][i], x[3][i], x[4][i], x[5][i], x[6][i], x[7][i]};
        Lanes z;
        step.run(in, z);
        sum += z * z;
    }
    squares += sum;
    keep(step, states);
}

}  // namespace wexlo
