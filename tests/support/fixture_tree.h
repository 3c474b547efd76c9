// A router file tree in a temporary directory, installed as the system root
// for its lifetime.
#pragma once

#include <string>
#include <string_view>

namespace testsupport {

class FixtureTree {
public:
    FixtureTree();
    ~FixtureTree();
    FixtureTree(const FixtureTree&) = delete;
    FixtureTree& operator=(const FixtureTree&) = delete;

    // The real path of router path `p` inside the tree.
    std::string path(std::string_view p) const;
    // Writes a file, making its folders.
    void write(std::string_view p, std::string_view content, unsigned mode = 0644) const;
    std::string read(std::string_view p) const;
    void mkdir(std::string_view p) const;
    void symlink(std::string_view target, std::string_view p) const;
    const std::string& root() const { return root_; }

private:
    std::string root_;
    std::string previous_;
};

}  // namespace testsupport
