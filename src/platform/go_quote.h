// Go's %q for texts: the form in which flag defaults and help topics are shown.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// `text` in double quotes with Go's escapes: \" and \\, \a \b \f \n \r \t \v,
// \xNN for other control bytes and for bytes that are not valid UTF-8, \uNNNN
// or \UNNNNNNNN for characters that do not print; printable UTF-8 is kept.
std::string goQuote(std::string_view text);

}  // namespace platform
