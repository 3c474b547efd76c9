// A router whose disks change as the preparation commands run: answers are given per
// stage, and the commands that change the disks move the machine to a later stage.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/exec/exec.h"
#include "support/fake_executor.h"

namespace storagetest {

// The script that adds a new fstab entry.
inline std::string newFstabEntry(const std::string& uuid, const std::string& target) {
    return "set -e\nuci add fstab mount\nuci set 'fstab.@mount[-1].uuid=" + uuid +
           "'\nuci set 'fstab.@mount[-1].target=" + target + "'\nuci set 'fstab.@mount[-1].enabled=1'\n";
}

class StagedMachine {
public:
    explicit StagedMachine(testsupport::FakeExecutor& fake) : fake_(fake) {}

    // `script` answers `reply` while the machine is at `stage`.
    void at(int stage, const std::string& script, testsupport::Reply reply) {
        auto s = stage_;
        fake_.on([s, stage, script](
                     const platform::exec::Command& c) { return *s == stage && testsupport::scriptOf(c) == script; },
                 std::move(reply));
    }
    // A command (shell text or words joined by blanks) that moves the machine to `stage`.
    // Declared in the order the request must run them.
    void moves(const std::string& command, int stage, testsupport::Reply reply = {}) {
        declared_.push_back(command);
        auto s = stage_;
        fake_.on(
            [s, stage, command](const platform::exec::Command& c) {
                if (text(c) != command) return false;
                *s = stage;
                return true;
            },
            std::move(reply));
    }
    const std::vector<std::string>& declared() const { return declared_; }

    // The shell text of a bash run, else the words.
    static std::string text(const platform::exec::Command& c) {
        if (auto s = testsupport::scriptOf(c); !s.empty()) return s;
        std::string out;
        for (const auto& w : c.argv) out += (out.empty() ? "" : " ") + w;
        return out;
    }

    // The calls that are not reads of the inventory, in order.
    std::vector<std::string> changes() const {
        static const char* const kReads[] = {"lsblk ", "findmnt ",      "uci get ",  "touch ", "rm -f ",   "block info",
                                             "df ",    "parted -s -m ", "smartctl ", "pgrep ", "mdadm -D "};
        std::vector<std::string> out;
        for (const auto& c : fake_.calls()) {
            std::string t = text(c);
            bool read = t == "mount";
            for (const char* r : kReads) read = read || t.starts_with(r);
            if (!read) out.push_back(t);
        }
        return out;
    }

private:
    testsupport::FakeExecutor& fake_;
    std::vector<std::string> declared_;
    std::shared_ptr<int> stage_ = std::make_shared<int>(0);
};

}  // namespace storagetest
