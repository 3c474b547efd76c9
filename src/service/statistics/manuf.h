// The MAC vendor table: vendor names by address prefix, loaded once per
// process in the background from the file installed with the system.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>

#include "platform/context.h"

namespace service {

class ManufTable {
public:
    // One line of the vendor file: "PREFIX<TAB>NAME[<TAB>...]", where PREFIX is
    // upper-case hex octets joined by ":" with an optional "/BITS". A line that
    // does not read so is skipped; a later line for the same prefix wins.
    void addLine(std::string_view line);
    // The vendor of the longest matching prefix; empty when none matches.
    std::string search(std::string_view mac) const;
    size_t size() const;

private:
    // Longest prefix length first.
    std::map<int, std::unordered_map<uint64_t, std::string>, std::greater<int>> byLength_;
};

// Reads the vendor file at router path `path` into `table`. A failure writes one
// line on the plain logger, naming the file as opened, and keeps the lines read before it.
// When `stop` is given and set, reading ends after the piece read last.
void loadManufFile(const std::string& path, ManufTable& table, const std::atomic<bool>* stop = nullptr);

// A table loaded by a task of its own; lookups wait until loading has ended,
// however it ended.
class ManufData {
public:
    explicit ManufData(std::string path) : path_(std::move(path)) {}
    // Stops the loader and waits for it: a short run does not wait for the whole table.
    ~ManufData();
    ManufData(const ManufData&) = delete;
    ManufData& operator=(const ManufData&) = delete;

    // Starts the loader; later calls do nothing.
    void start();
    // Waits for the loader (starting it when nobody has) and searches; empty
    // when `ctx` ends before loading has.
    std::string search(const platform::Context& ctx, std::string_view mac);

private:
    std::string path_;
    ManufTable table_;
    std::mutex mu_;
    std::condition_variable readyCv_;
    bool ready_ = false;
    std::atomic<bool> stop_{false};
    std::thread loader_;
};

// Starts loading the system's vendor file (/usr/share/tarnvale/manuf) for the process.
void initializeManufData();

// The vendor of a MAC address from the system's file; empty when unknown, or
// when `ctx` ends while the file is still being loaded.
std::string GomanufSearch(const platform::Context& ctx, std::string_view mac);

}  // namespace service
