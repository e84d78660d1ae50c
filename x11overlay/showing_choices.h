// What the user chose to see besides the exact gray of every window.
#pragma once

#include <string>
#include <vector>

namespace velmora::x11 {

struct ShowingChoices {
    // Windows whose WM_CLASS instance or class name is one of these (ASCII
    // case-insensitive) keep their colours, with their menus and dialogs.
    std::vector<std::string> keptClasses;
    // How far every other colour goes toward its gray: 100 all the way, 0 not
    // at all.
    int strengthPercent = 100;
};

}  // namespace velmora::x11
