// Paths named by requests, always resolved below the work directory.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include "platform/error.h"
#include "platform/http/url.h"

namespace filemanager {

// Lexical clean-up as the URL layer does it: ".." never climbs above "/".
using platform::http::pathClean;
// The last element of `path`, trailing slashes ignored ("/" for "/", "." for "").
std::string baseName(std::string_view path);
// Everything before the last element of an absolute clean path ("/" at the top).
std::string parentDir(std::string_view path);
// Whether `path` lies strictly below `dir` (both absolute and clean).
bool isBelow(std::string_view path, std::string_view dir);

// Whether a resolved path is the work directory itself.
inline bool isWorkDir(std::string_view workDir, std::string_view path) { return path == pathClean(workDir); }

// Each component cleaned as an absolute path, then all joined under `workDir`:
// no component, however written, can leave it. A component holding a NUL byte
// is refused, as every system call would refuse it: the string would otherwise
// reach the file system cut short at the NUL, naming the folder it stands in.
// The error reads "<joined path>: invalid argument", so a route can put its
// operation in front ("chmod /w/a: invalid argument").
platform::Result<std::string> resolveRequestPath(std::string_view workDir,
                                                 std::initializer_list<std::string_view> parts);
// As resolveRequestPath, for a route that acts on an entry inside the work
// directory: a path that resolves to the work directory itself ("", ".", "..",
// "/") is refused too, so it is never removed, renamed, moved or changed.
platform::Result<std::string> resolveEntryPath(std::string_view workDir, std::initializer_list<std::string_view> parts);

}  // namespace filemanager
