/*
 * Holds the single slot, built on first use, that sharing writes wait for.
 */
#include "service/share/share_write_turn.h"

namespace service {

platform::Slots& shareWriteTurn() {
    static platform::Slots turn(1);
    return turn;
}

}  // namespace service
