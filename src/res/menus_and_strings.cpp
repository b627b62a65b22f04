// Menu 143 of the main window, the string table and the icon.

#include "res/resource.h"
#include "res/resources.h"

namespace wexlo::res {

using toolkit::MenuItemTemplate;
using toolkit::MenuTemplate;
using toolkit::PopupTemplate;

namespace {

// Rows with an empty text and id 0 are the dividing lines between groups.
constexpr MenuItemTemplate kFileItems[] = {
    {"&New", ID_FILE_NEW, "Ctrl+N"},
    {"&Open ...", ID_FILE_OPEN, "Ctrl+O"},
    {"&Save", ID_FILE_SAVE, "Ctrl+S"},
    {"Save &As ...", ID_FILE_SAVE_AS, "Ctrl+Shift+S"},
    {"", 0},
    {"5.1 &file...", ID_FILE_JOIN},
    {"&Batch...", ID_FILE_BATCH},
    {"", 0},
    {"E&xit", ID_APP_EXIT, "Ctrl+Q"},
};

constexpr MenuItemTemplate kHelpItems[] = {
    {"&About Wexlo", ID_APP_ABOUT},
};

constexpr PopupTemplate kMainPopups[] = {
    {"&File", kFileItems},
    {"&Help", kHelpItems},
};

constexpr MenuTemplate kMenus[] = {
    {IDR_MAIN_MENU, kMainPopups},
};

struct StringEntry {
    int id;
    std::string_view text;
};

constexpr StringEntry kStrings[] = {
    {IDS_ABOUTBOX, "&About Wexlo"},
};

// Reuses the id and text pair; here the text is the path of an embedded image.
constexpr StringEntry kIcons[] = {
    {IDR_MAINFRAME, ":/wexlo/icons/wexlo.png"},
};

// The view returned points at a string literal, so it stays valid after the call. An unknown id
// gives the same empty view as an entry with empty text would.
std::string_view lookUp(std::span<const StringEntry> table, int id) {
    for (const StringEntry& entry : table) {
        if (entry.id == id) return entry.text;
    }
    return {};
}

}  // namespace

const MenuTemplate* findMenu(int id) {
    // By reference, since the address of the entry is returned.
    for (const MenuTemplate& menu : kMenus) {
        if (menu.id == id) return &menu;
    }
    return nullptr;
}

std::string_view loadString(int id) { return lookUp(kStrings, id); }

std::string_view iconPath(int id) { return lookUp(kIcons, id); }

const toolkit::ResourceSet& resources() {
    // Built on the first call and shared from then on. The order is dialog, menu, icon; loadString
    // is not part of the set.
    static const toolkit::ResourceSet set{&findDialog, &findMenu, &iconPath};
    return set;
}

}  // namespace wexlo::res
