/*
 * Builds the command that prints the version texts compiled into the program, without asking the
 * service.
 */
#include "cmd/tarnvale/version.h"

#include <iostream>

namespace cmd {

platform::flags::Command versionCommand() {
    return {
        .name = "version",
        .usage = "Show the current version",
        .flags = {platform::flags::BoolFlag{.name = "more"}},
        .action =
            [](const platform::flags::Context& c) {
                if (c.boolean("more")) {
                    // The date text brings its own leading dot, so the line ends in a space and
                    // then .YYYYMMDD.HHMMSS.
                    std::cout << Version << ' ' << BuildVersion << ' ' << BuildDate << std::endl;
                } else {
                    std::cout << Version << std::endl;
                }
                return platform::Error();
            },
    };
}

}  // namespace cmd
