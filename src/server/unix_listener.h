// The unix-socket side of `serve`: a socket only root can reach, served from a task of its own.
#pragma once

#include <sys/types.h>

#include <string>
#include <thread>

#include "lib/logger/logger.h"
#include "platform/http/listener.h"
#include "platform/http/server.h"

namespace server {

// Listens at `path` with the socket file at mode 0600 from the first moment. A missing parent
// folder (one level) is made with mode 0755; a path without "/" makes none. A socket left at
// the path by an earlier run is replaced; any other kind of file there is kept, and fails.
platform::Result<platform::http::Listener> listenUnix(const std::string& path);

// The task: listens, then serves `handler` with keep-alive on and no time-outs. A failed
// listen is one warning line on `log` ("listen unix addr failed, err=") and the end of the
// task. Stopping the task stops serving (running requests' contexts end), waits for it, and
// removes the socket file it made, unless another has taken the path since.
class UnixListenerTask {
public:
    UnixListenerTask(std::string path, platform::http::Handler handler, logger::Logger& log);
    ~UnixListenerTask();
    UnixListenerTask(const UnixListenerTask&) = delete;
    UnixListenerTask& operator=(const UnixListenerTask&) = delete;

private:
    const std::string path_;
    platform::http::Server server_;
    std::thread thread_;
    // The socket file made, set by the task before it serves: device and inode.
    dev_t dev_ = 0;
    ino_t ino_ = 0;
};

}  // namespace server
