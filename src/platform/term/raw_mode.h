// A terminal switched to reading key by key, without echo or signals, for as long as the
// object lives; the old settings come back when it goes. Nothing happens on a descriptor that
// is no terminal.
#pragma once

#include <termios.h>

namespace platform::term {

class RawMode {
public:
    explicit RawMode(int fd);
    ~RawMode();
    RawMode(const RawMode&) = delete;
    RawMode& operator=(const RawMode&) = delete;

private:
    int fd_;
    bool active_ = false;
    struct termios saved_ {};
};

}  // namespace platform::term
