#pragma once
// Looks up the resources of the window by number. Each gives nothing
// (nullptr or the empty text) for a number that has no resource.

#include <string_view>

#include "toolkit/dialog_template.h"

namespace wexlo::res {

const toolkit::DialogTemplate* findDialog(int id);
const toolkit::MenuTemplate* findMenu(int id);
std::string_view loadString(int id);
// Path of the icon's image among the program's embedded files.
std::string_view iconPath(int id);

// The three lookups together, as the toolkit takes them.
const toolkit::ResourceSet& resources();

}  // namespace wexlo::res
