/*
 * Checks which part of a path stripExtension cuts off, over a table of paths.
 */
#include "base/paths.h"

#include <gtest/gtest.h>

namespace wexlo {
namespace {

struct ExtensionCase {
    const char* path;
    const char* base;
};

TEST(StripExtension, OnlyAFullStopInTheFileNameStartsTheExtension) {
    // Only the last full stop after the last slash counts: a.b.c gives a.b, while my.dir/out stays
    // whole.
    const ExtensionCase cases[] = {
        {"/music/movie.wav", "/music/movie"},
        {"movie.wav", "movie"},
        {"a.b.c", "a.b"},
        {"out/mix", "out/mix"},
        {"../out/mix", "../out/mix"},
        {"my.dir/out", "my.dir/out"},
        {"/a.b/out", "/a.b/out"},
        {"noextension", "noextension"},
        {"dir/.wav", "dir/"},
        {"", ""},
    };
    for (const ExtensionCase& c : cases) EXPECT_EQ(stripExtension(c.path), c.base) << c.path;
}

}  // namespace
}  // namespace wexlo
