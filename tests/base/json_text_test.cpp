/*
 * Compares jsonString's whole output, surrounding quotes included, with a table of expected
 * strings; a failing row is reported by name.
 */
#include "base/json_text.h"

#include <gtest/gtest.h>

namespace wexlo {
namespace {

TEST(JsonText, EscapesWhatJsonNeedsAndReplacesEveryByteThatIsNotUtf8) {
    struct Case {
        const char* name;
        std::string text;
        std::string json;
    };
    const Case cases[] = {
        {"plain", "take 1.wav", "\"take 1.wav\""},
        {"quote and backslash", "a\"b\\c", "\"a\\\"b\\\\c\""},
        {"control bytes", std::string("a\nb\tc\x01", 6) + std::string(1, '\0'), "\"a\\u000ab\\u0009c\\u0001\\u0000\""},
        {"valid UTF-8 kept", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xb5",
         "\"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xb5\""},
        {"Latin-1 byte", "caf\xe9.wav", "\"caf\\ufffd.wav\""},
        {"stray continuation byte",
         "a\x80"
         "b",
         "\"a\\ufffdb\""},
        {"sequence cut by the end", "a\xe2\x82", "\"a\\ufffd\\ufffd\""},
        {"overlong slash", "\xc0\xaf", "\"\\ufffd\\ufffd\""},
        {"surrogate", "\xed\xa0\x80", "\"\\ufffd\\ufffd\\ufffd\""},
        {"past U+10FFFF", "\xf4\x90\x80\x80", "\"\\ufffd\\ufffd\\ufffd\\ufffd\""},
    };
    for (const Case& c : cases) EXPECT_EQ(jsonString(c.text), c.json) << c.name;
}

}  // namespace
}  // namespace wexlo
