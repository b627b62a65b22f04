#pragma once
// The interpreter's own commands, run in this process. They work on files
// only (a folder is never deleted, renamed, copied or moved) and take names
// literally except for del's wildcards.
//
//   del <pattern> ...     deletes the files matching each pattern; * and ?
//                         may stand only in the last path component. A
//                         pattern that matches nothing is not a failure: the
//                         result says so in its message.
//   ren <path> <newname>  renames the file within its folder; newname is a
//                         file name only. An existing file of that name is
//                         replaced.
//   copy <src> <dest>     copies the bytes to the full path dest, replacing it.
//   move <src> <dest>     moves the file to the full path dest, replacing it;
//                         across file systems it copies and then removes src.
//
// Each gives Exited with status 0 when it did all it was asked, or status 1
// and a message naming what it could not do.

#include <string>
#include <vector>

#include "base/command_runner.h"

namespace wexlo {

// del, ren, copy or move, in any mix of case.
bool isBuiltinCommand(const std::string& name);

// arguments[0] is the command name, the rest its arguments.
CommandResult runBuiltinCommand(const std::vector<std::string>& arguments);

// A file name against a del pattern: * stands for any run of characters
// (also none), ? for exactly one; everything else matches itself, with case.
bool matchesPattern(const std::string& name, const std::string& pattern);

}  // namespace wexlo
