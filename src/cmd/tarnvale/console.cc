#include "cmd/tarnvale/console.h"

#include <unistd.h>

#include <cstdlib>
#include <iostream>

#include "console/console_menu.h"
#include "platform/term/tty_terminal.h"

namespace cmd {

platform::Error runConsole(const platform::flags::Context&) {
    platform::term::TtyTerminal term(STDIN_FILENO, std::cout);
    console::ConsoleEnd end = console::mainPrompt(term);
    if (end.exitStatus != 0) {
        // The interrupted main menu ends the process at once, with nothing more printed.
        std::cout.flush();
        std::exit(end.exitStatus);
    }
    return end.err;
}

}  // namespace cmd
