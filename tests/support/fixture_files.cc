/*
 * Joins a name onto the TV_FIXTURES folder and reads the file in binary mode through one stream
 * copy, so the bytes arrive unchanged.
 */
#include "support/fixture_files.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace testsupport {

std::string fixtureFile(std::string_view relative) {
    std::string path = std::string(TV_FIXTURES) + "/" + std::string(relative);
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        ADD_FAILURE() << "no fixture file " << path;
        return {};
    }
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

}  // namespace testsupport
