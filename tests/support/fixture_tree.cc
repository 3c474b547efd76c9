/*
 * Makes a temporary directory stand in for the system root while a FixtureTree lives. The
 * constructor remembers the old root and the destructor puts it back, so trees that overlap must
 * end in reverse order of creation. Methods that take a tree path map it through path(), and those
 * that create entries make the parent folders first.
 */
#include "support/fixture_tree.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "platform/sysroot.h"

namespace fs = std::filesystem;

namespace testsupport {

FixtureTree::FixtureTree() : previous_(platform::systemRoot()) {
    std::string tmpl = (fs::temp_directory_path() / "tv-fixture-XXXXXX").string();
    if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    root_ = tmpl;
    platform::setSystemRoot(root_);
}

FixtureTree::~FixtureTree() {
    platform::setSystemRoot(previous_);
    // The error_code overload reports a failed removal here instead of throwing out of the
    // destructor.
    std::error_code ec;
    fs::remove_all(root_, ec);
}

std::string FixtureTree::path(std::string_view p) const {
    std::string out = root_;
    // Both "etc/x" and "/etc/x" give root_ + "/etc/x"; an empty path gives the root with a
    // trailing slash.
    if (p.empty() || p.front() != '/') out += '/';
    out += p;
    return out;
}

void FixtureTree::write(std::string_view p, std::string_view content, unsigned mode) const {
    fs::path full = path(p);
    fs::create_directories(full.parent_path());
    std::ofstream f(full, std::ios::binary | std::ios::trunc);
    f.write(content.data(), static_cast<std::streamsize>(content.size()));
    f.close();
    ::chmod(full.c_str(), mode);
}

std::string FixtureTree::read(std::string_view p) const {
    std::ifstream f(path(p), std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

void FixtureTree::mkdir(std::string_view p) const { fs::create_directories(path(p)); }

void FixtureTree::symlink(std::string_view target, std::string_view p) const {
    fs::path full = path(p);
    fs::create_directories(full.parent_path());
    // The target is stored as written, not mapped through path().
    fs::create_symlink(std::string(target), full);
}

}  // namespace testsupport
