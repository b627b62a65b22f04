#pragma once
// Dialog, menu and resource descriptions as plain data. The window classes
// are built from these; positions and sizes are in dialog units.

#include <span>
#include <string_view>

namespace wexlo::toolkit {

// Ids with a fixed meaning in every template.
inline constexpr int kStaticId = -1;  // a control that nothing addresses (labels, group boxes)
inline constexpr int kOkId = 1;
inline constexpr int kCancelId = 2;

enum class ControlKind {
    GroupBox,
    PushButton,
    DefPushButton,  // the dialog's default button: Enter presses it
    Edit,
    Text,  // static text
    ListBox,
    ProgressBar,
    Icon,  // shows the icon resource `resource`
};

// Style bits beyond what the kind implies.
enum ControlStyle : unsigned {
    StyleNone = 0,
    ReadOnly = 1u << 0,
    AutoHScroll = 1u << 1,  // edit: scrolls horizontally as the text grows
    Border = 1u << 2,
    Centered = 1u << 3,     // static text: centred
    Sort = 1u << 4,         // list box: keeps its lines sorted
    MultipleSel = 1u << 5,  // list box: a click toggles the line's selection
    VScroll = 1u << 6,
    HScroll = 1u << 7,
    Smooth = 1u << 8,          // progress bar: a continuous bar
    WhileBusy = 1u << 9,       // enabled only while a command runs (a Cancel button)
    Multiline = 1u << 10,      // edit: several lines of plain text, wrapped at no width
    LiveWhileBusy = 1u << 11,  // stays usable while a command runs (a log to scroll and copy)
};

// How a control follows a resizable dialog's growth beyond its template size.
enum ControlAnchor : unsigned {
    Fixed = 0,
    GrowWidth = 1u << 0,
    GrowHeight = 1u << 1,
    MoveRight = 1u << 2,
    MoveDown = 1u << 3,
};

struct ControlTemplate {
    int id;  // IDC_STATIC (-1) for controls that nothing addresses
    ControlKind kind;
    std::string_view text;  // "&" marks a mnemonic, "&&" is one ampersand
    int x, y, cx, cy;
    unsigned style = StyleNone;
    int resource = 0;  // the icon of an Icon control
    unsigned anchor = Fixed;
    std::string_view tip = {};  // tooltip, and the description a screen reader gives
    // What a screen reader calls the control ("Pick the FL input file"); the
    // text without its mnemonic when empty.
    std::string_view accessibleName = {};
};

struct DialogTemplate {
    int id;
    std::string_view caption;
    int cx, cy;  // client area
    std::string_view fontName;
    int pointSize;
    int menu = 0;  // menu resource, 0 for none
    bool minimizeBox = false;
    std::span<const ControlTemplate> controls;  // in creation (and tab) order
    // The template's size is the smallest; controls follow by their anchors.
    bool resizable = false;
};

// A separator has the id 0 and no text.
struct MenuItemTemplate {
    std::string_view text;
    int id;
    std::string_view shortcut = {};  // a key sequence such as "Ctrl+O"
};

struct PopupTemplate {
    std::string_view text;
    std::span<const MenuItemTemplate> items;
};

struct MenuTemplate {
    int id;
    std::span<const PopupTemplate> popups;
};

// The program's resources, handed to the toolkit: it looks nothing up itself.
// Each lookup gives nullptr or the empty text for a number with no resource.
struct ResourceSet {
    const DialogTemplate* (*findDialog)(int id);
    const MenuTemplate* (*findMenu)(int id);
    std::string_view (*iconPath)(int id);
};

}  // namespace wexlo::toolkit
