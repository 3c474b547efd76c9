// The temporary file a save writes before it replaces the package file.
#pragma once

#include <sys/types.h>

#include <functional>
#include <memory>
#include <string>

#include "platform/error.h"
#include "platform/io.h"

namespace uci {

// write() is the Write operation; Remove and Rename act on the file's path.
class tmpFile : public platform::io::Writer {
public:
    virtual platform::Error Chmod(mode_t mode) = 0;
    virtual platform::Error Close() = 0;
    virtual platform::Error Remove() = 0;
    virtual platform::Error Rename(const std::string& newPath) = 0;
    virtual platform::Error Sync() = 0;
};

// Makes a new temporary file in `dir`; the last "*" of `pattern` becomes a random part.
using TmpFileMaker =
    std::function<platform::Result<std::unique_ptr<tmpFile>>(const std::string& dir, const std::string& pattern)>;

// The real maker: the platform's temporary file, exclusive, close-on-exec, mode 0600;
// removed when it goes unless renamed into place.
platform::Result<std::unique_ptr<tmpFile>> createTempFile(const std::string& dir, const std::string& pattern);

}  // namespace uci
