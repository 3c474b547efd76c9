// A pseudo-terminal for tests: the far end of a terminal that a program under test reads its
// keys from and draws on, driven by expecting text and sending keys, with a watchdog that fails
// instead of hanging.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "platform/fd.h"
#include "support/eventually.h"

namespace testsupport {

class Pty {
public:
    // Opens the pair; `ok()` tells whether it worked.
    Pty();
    ~Pty();
    Pty(const Pty&) = delete;
    Pty& operator=(const Pty&) = delete;

    bool ok() const { return master_.get() >= 0 && slave_.get() >= 0; }
    // The terminal side, for code under test in this process.
    int slave() const { return slave_.get(); }

    // Runs `argv` (searched on PATH) with the terminal as its controlling terminal and its
    // standard input, output and error.
    bool spawn(const std::vector<std::string>& argv);
    // The spawned program's exit status (128+N for signal N); -1 when it did not end in time.
    int wait(std::chrono::milliseconds limit = kEventually);

    // Reads until the output since the last expectation holds `text`; false at the time limit
    // or when the other side closed first.
    bool expect(std::string_view text, std::chrono::milliseconds limit = kEventually);
    void send(std::string_view keys);
    // Everything read so far.
    const std::string& transcript() const { return transcript_; }
    // Reads what is left until the other side closes, for at most `limit`.
    void drain(std::chrono::milliseconds limit = kEventually);

private:
    // One read of at most what is there, waiting at most `limit`; false on close or time-out.
    bool readSome(std::chrono::milliseconds limit);

    platform::UniqueFd master_, slave_;
    std::string transcript_;
    size_t mark_ = 0;  // where the next expectation starts looking
    pid_t child_ = -1;
};

}  // namespace testsupport
