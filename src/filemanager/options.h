// The file manager's command-line options: set once at start, then only read.
#pragma once

#include <string>

namespace filemanager {

struct Options {
    std::string dir = "/";  // every request path is resolved below it
    bool all = false;       // list names that begin with a dot
    std::string port = "8080";
    std::string sock;  // a unix socket path; when set, no TCP port is opened
    std::string user;  // basic authentication, when both user and pass are set
    std::string pass;
    bool v = false;                         // print the version and stop
    std::string luci = "http://127.0.0.1";  // the LuCI that confirms sessions

    bool operator==(const Options&) const = default;
};

}  // namespace filemanager
