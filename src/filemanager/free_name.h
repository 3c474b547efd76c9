// A name for a new file that takes nothing already in its directory:
// "a.tar.gz", then "a.tar (1).gz", "a.tar (2).gz", ...
#pragma once

#include <string>
#include <string_view>

#include "platform/error.h"
#include "platform/fd.h"

namespace filemanager {

// The counter-th candidate for `name`: the name itself for 0, else the part
// before its last dot, " (counter)", and the dot with the rest (".profile"
// gives " (1).profile", "notes" gives "notes (1)").
std::string candidateName(std::string_view name, int counter);

struct ClaimedFile {
    platform::UniqueFd fd;  // open for writing, empty
    std::string name;       // the candidate claimed, as requested ("sub/x (1).bin")
};

// Why no name could be claimed, and the candidate it failed on.
struct ClaimFailure {
    platform::Error error;
    std::string name;
};

// Creates the first candidate for `name` that is free (mode 0666 less the
// umask). Each candidate is a request path resolved below `dir`, so a name
// with folders in it lands in them when they exist and fails when they do
// not, and none can leave `dir`. Each is created exclusively, so two claims
// of the same name at once never get the same file, and a link left at a
// name is never followed.
tl::expected<ClaimedFile, ClaimFailure> claimFreeName(const std::string& dir, std::string_view name);

}  // namespace filemanager
