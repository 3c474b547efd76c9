#include "cmd/tarnvale/console.h"

#include <iostream>

namespace cmd {

platform::Error runConsole(const platform::flags::Context&) {
    std::cout << "tarnvale: the console menu is not built yet" << std::endl;
    return {};
}

}  // namespace cmd
