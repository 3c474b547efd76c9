/*
 * Declares one flag per option, with the default taken from a plain Options, then parses the
 * arguments once and returns either the filled Options or an exit status.
 */
#include "filemanager/command_line.h"

#include "platform/flags/flag_set.h"

namespace filemanager {

std::variant<Options, int> parseCommandLine(const std::string& program, const std::vector<std::string>& args,
                                            std::ostream& err) {
    const Options defaults;
    platform::flags::FlagSet flags(program);
    // Set before parsing, so that what parse prints goes to `err`.
    flags.setOutput(&err);
    // These are references: parse fills the values behind them, so they are read only after it.
    const auto& dir = flags.string("dir", defaults.dir, "Working directory for file browser");
    const auto& all = flags.boolean("all", defaults.all, "Show all files (including hidden files) when specified");
    const auto& port = flags.string("port", defaults.port, "Port to listen on (default is 8080 if not using socket)");
    const auto& sock = flags.string("sock", defaults.sock, "Listen on unix socket file (leave empty to use port)");
    const auto& user = flags.string("user", defaults.user, "Username for basic authentication");
    const auto& pass = flags.string("pass", defaults.pass, "Password for basic authentication");
    const auto& v = flags.boolean("v", defaults.v, "Print version");
    const auto& luci = flags.string("luci", defaults.luci,
                                    "Base address (scheme, host and optional port) of the LuCI that confirms sessions");
    if (platform::Error e = flags.parse(args)) return platform::flags::exitStatus(e);
    // Filled by position: six of the eight values are strings, so a swapped pair would still
    // compile.
    return Options{dir, all, port, sock, user, pass, v, luci};
}

}  // namespace filemanager
