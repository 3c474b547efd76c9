/*
 * Maps MAC address prefixes to vendor names and loads that table in a background thread.
 * loadManufFile cuts the file into lines for ManufTable::addLine, which files each prefix under
 * its bit length. ManufData owns the table and the thread: search() starts the loader if needed,
 * waits until ready_ is raised or the context ends, and only then reads the table. mu_ guards
 * ready_ and the start of the thread, not the table itself.
 */
#include "service/statistics/manuf.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <optional>
#include <vector>

#include "lib/logger/plain_logger.h"
#include "platform/fd.h"
#include "platform/strings.h"
#include "platform/sysroot.h"
#include "utils/trim.h"

namespace service {
namespace {

constexpr int kMacBits = 48;
constexpr size_t kReadBuffer = 4096;

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// The 48-bit value of up to six octets (only each octet's first two digits
// count); none when an octet is shorter or not hexadecimal.
std::optional<uint64_t> octetsValue(const std::vector<std::string_view>& octets) {
    uint64_t value = 0;
    for (size_t i = 0; i < octets.size() && i < 6; ++i) {
        if (octets[i].size() < 2) return std::nullopt;
        int hi = hexDigit(octets[i][0]), lo = hexDigit(octets[i][1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        // The first octet lands in the highest bits, so short prefixes are left-aligned:
        // "AA:BB:CC" gives 0xAABBCC000000.
        value |= static_cast<uint64_t>(hi * 16 + lo) << (40 - 8 * i);
    }
    return value;
}

uint64_t topBits(uint64_t value, int bits) {
    // Keeps the shift below within 0 to 47, as shifting by a negative count or by 64 and more is
    // undefined.
    if (bits <= 0 || bits > kMacBits) return 0;
    return value & (~uint64_t{0} << (kMacBits - bits)) & ((uint64_t{1} << kMacBits) - 1);
}

// Turns each pair of tabs into one, so that NAME is still the second field when two tabs precede
// it. Three tabs become two.
std::string replaceDoubleTabs(std::string_view line) {
    std::string out;
    out.reserve(line.size());
    for (size_t i = 0; i < line.size(); ++i) {
        out += line[i];
        if (line[i] == '\t' && i + 1 < line.size() && line[i + 1] == '\t') ++i;
    }
    return out;
}

}  // namespace

void ManufTable::addLine(std::string_view raw) {
    // The fields and octets below are views into this string, so it has to outlive them; the name
    // is copied when stored.
    std::string line = replaceDoubleTabs(utils::trimSpace(raw));
    auto fields = platform::split(line, '\t');
    if (fields.size() < 2) return;
    std::string_view prefix = fields[0];
    int length = 0;
    std::vector<std::string_view> octets;
    auto slashes = platform::split(prefix, '/');
    if (slashes.size() == 2) {
        octets = platform::split(slashes[0], ':');
        auto bits = slashes[1];
        if (std::from_chars(bits.data(), bits.data() + bits.size(), length).ptr != bits.data() + bits.size())
            length = 0;
    } else {
        octets = platform::split(prefix, ':');
        // Without "/BITS" each octet counts 8 bits, so "AA:BB:CC" has length 24.
        length = static_cast<int>(octets.size()) * 8;
    }
    auto value = octetsValue(octets);
    if (!value) return;
    byLength_[length].insert_or_assign(*value, std::string(fields[1]));
}

std::string ManufTable::search(std::string_view mac) const {
    std::string upper = platform::upperCase(std::string(mac));
    auto value = octetsValue(platform::split(upper, ':'));
    if (!value) return {};
    // Lengths come in falling order, so the first hit is the most specific. For AA:BB:CC:D1:22:33,
    // length 28 looks up 0xAABBCCD00000 before length 24 tries 0xAABBCC000000.
    for (const auto& [length, names] : byLength_) {
        auto it = names.find(topBits(*value, length));
        if (it != names.end()) return it->second;
    }
    return {};
}

size_t ManufTable::size() const {
    size_t n = 0;
    for (const auto& [length, names] : byLength_) n += names.size();
    return n;
}

void loadManufFile(const std::string& routerPath, ManufTable& table, const std::atomic<bool>* stop) {
    std::string path = platform::sysPath(routerPath);
    platform::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd) {
        logger::Plain().Printf("read manuf file failed, err=open {}: {}", path, platform::errnoText(errno));
        return;
    }
    std::string pending;
    char buf[kReadBuffer];
    for (;;) {
        ssize_t n = ::read(fd.get(), buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            logger::Plain().Printf("read manuf file failed, err=read {}: {}", path, platform::errnoText(errno));
            return;
        }
        if (n == 0) break;
        // Checked before the new piece is parsed, so a stop request discards that piece.
        if (stop && stop->load()) return;
        pending.append(buf, static_cast<size_t>(n));
        size_t start = 0;
        for (size_t nl; (nl = pending.find('\n', start)) != std::string::npos; start = nl + 1)
            table.addLine(std::string_view(pending).substr(start, nl - start));
        // What remains is a line cut by the end of the buffer; the next read completes it.
        pending.erase(0, start);
    }
    // The last line may lack a newline. If it had one, pending is empty here and addLine skips it.
    table.addLine(pending);
}

ManufData::~ManufData() {
    // Set before the join, which would otherwise last until the whole file is read. A thread still
    // joinable at destruction would end the process.
    stop_ = true;
    if (loader_.joinable()) loader_.join();
}

void ManufData::start() {
    std::lock_guard lock(mu_);
    // The thread stays joinable after it has finished, until the destructor joins it, so the file
    // is loaded once only.
    if (loader_.joinable()) return;
    loader_ = std::thread([this] {
        // Raised however loading ends, so that no lookup waits for ever.
        struct Raise {
            ManufData& d;
            ~Raise() {
                {
                    std::lock_guard lock(d.mu_);
                    d.ready_ = true;
                }
                d.readyCv_.notify_all();
            }
        } raise{*this};
        loadManufFile(path_, table_, &stop_);
    });
}

std::string ManufData::search(const platform::Context& ctx, std::string_view mac) {
    start();
    // Wakes the wait when the context ends; released below, outside the lock it takes.
    platform::CancelHook hook = ctx.onCancel([this] {
        // Taking the lock keeps the wake-up from falling between the waiter's test of ctx.done()
        // and its sleep, where it would be lost.
        std::lock_guard lock(mu_);
        readyCv_.notify_all();
    });
    bool ready = false;
    {
        std::unique_lock lock(mu_);
        readyCv_.wait(lock, [&] { return ready_ || ctx.done(); });
        ready = ready_;
    }
    hook.release();
    // Read without the lock: the loader no longer touches the table once ready_ is raised, and
    // setting it under mu_ makes its writes visible here.
    return ready ? table_.search(mac) : std::string();
}

namespace {
ManufData& systemManufData() {
    // Built on first use and destroyed at normal process exit, where the destructor stops a load
    // still running.
    static ManufData data("/usr/share/tarnvale/manuf");
    return data;
}
}  // namespace

void initializeManufData() { systemManufData().start(); }

std::string GomanufSearch(const platform::Context& ctx, std::string_view mac) {
    return systemManufData().search(ctx, mac);
}

}  // namespace service
