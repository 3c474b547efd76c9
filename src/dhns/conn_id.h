// Connection ids: random (version 4) UUIDs in their canonical 36-character text.
#pragma once

#include <string>

namespace dhns {

// From the OS's cryptographic random source.
std::string newV4UUID();

}  // namespace dhns
