// Files kept under tests/fixtures: recorded command outputs and configuration files.
#pragma once

#include <string>
#include <string_view>

namespace testsupport {

// The whole file at `relative` under tests/fixtures ("storage/smart/sas.txt"); a missing
// file fails the calling test and reads as empty.
std::string fixtureFile(std::string_view relative);

}  // namespace testsupport
