#pragma once
// Values placed in command lines are always enclosed in double quotes, so
// blanks and the characters a shell would act on stay inside one argument.
// A value that itself holds a double quote cannot be enclosed safely: callers
// test it with quotable() and refuse to build the line.

#include <string>
#include <utility>

namespace wexlo {

inline bool quotable(const std::string& value) { return value.find('"') == std::string::npos; }

// The value between double quotes, as one argument of a command line.
inline std::string quoted(const std::string& value) { return '"' + value + '"'; }

// std::quoted is found by argument-dependent lookup for every std::string and
// would be the better match for a non-const one; this overload keeps ours.
inline std::string quoted(std::string& value) { return quoted(std::as_const(value)); }

// The log line that says why a command was not run.
inline std::string unquotableText(const std::string& value) {
    return "Refused to run the command: the value " + value + " contains a double quote";
}

}  // namespace wexlo
