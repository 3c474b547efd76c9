// The store's typed errors; callers find them with Error::as<T>().
#pragma once

#include <string>

#include "platform/error.h"

namespace uci {

struct ErrConfigAlreadyLoaded : platform::ErrorNode {
    explicit ErrConfigAlreadyLoaded(std::string name) : Name(std::move(name)) {}
    std::string message() const override { return Name + " already loaded"; }
    std::string Name;
};

struct ErrSectionTypeMismatch : platform::ErrorNode {
    ErrSectionTypeMismatch(std::string config, std::string section, std::string existingType, std::string newType)
        : Config(std::move(config)),
          Section(std::move(section)),
          ExistingType(std::move(existingType)),
          NewType(std::move(newType)) {}
    std::string message() const override;
    std::string Config, Section, ExistingType, NewType;
};

struct ErrUnknownOptionType : platform::ErrorNode {
    explicit ErrUnknownOptionType(std::string type) : Type(std::move(type)) {}
    std::string message() const override { return "Unknown Option type " + Type; }
    std::string Type;
};

// A text that is not valid configuration syntax.
struct ParseError : platform::ErrorNode {
    explicit ParseError(std::string text) : Text(std::move(text)) {}
    std::string message() const override { return "parse error: " + Text; }
    std::string Text;
};

// An Error holding a new node of type T.
template <class T, class... Args>
platform::Error makeError(Args&&... args) {
    return platform::Error(std::make_shared<const T>(std::forward<Args>(args)...));
}

}  // namespace uci
