// Proves each third-party dependency is the real one and works as used.
#include <gtest/gtest.h>

#include <Eigen/Dense>
#include <boost/random/mersenne_twister.hpp>
#include <boost/version.hpp>

#include "deps/two_variable_lp.h"

TEST(Dependencies, BoostMt19937TenThousandthOutput) {
    // BOOST_VERSION ends in two patch digits, so the division accepts any 1.81 patch release.
    EXPECT_EQ(BOOST_VERSION / 100, 1081);
    boost::random::mt19937 engine;
    uint32_t x = 0;
    for (int i = 0; i < 10000; ++i) x = engine();
    // The C++ standard fixes this value for a default-seeded mt19937.
    EXPECT_EQ(x, 4123659995u);
}

TEST(Dependencies, EigenFullPivLuSolves2x2) {
    Eigen::Matrix2d a;
    // Filled row by row: 2x + y = 3 and x + 3y = 5 give 0.8 and 1.4.
    a << 2, 1, 1, 3;
    Eigen::Vector2d b(3, 5);
    Eigen::FullPivLU<Eigen::Matrix2d> lu(a);
    EXPECT_EQ(lu.rank(), 2);
    Eigen::Vector2d x = lu.solve(b);
    EXPECT_NEAR(x(0), 0.8, 1e-12);
    EXPECT_NEAR(x(1), 1.4, 1e-12);
}

TEST(Dependencies, HighsSolvesTwoVariableLp) {
    double x[2] = {0, 0};
    double objective = 0;
    ASSERT_TRUE(solveTwoVariableLp(x, &objective));
    EXPECT_NEAR(x[0], 1.6, 1e-9);
    EXPECT_NEAR(x[1], 1.2, 1e-9);
    EXPECT_NEAR(objective, 2.8, 1e-9);
}
