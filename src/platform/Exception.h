// Base exception of the whole system: one message text, meant for a person.
#pragma once

#include <exception>
#include <string>

namespace zarvo {

class Exception : public std::exception {
public:
    explicit Exception(std::string message) : FMessage(std::move(message)) {}
    const std::string& Message() const noexcept { return FMessage; }
    const char* what() const noexcept override { return FMessage.c_str(); }

private:
    std::string FMessage;
};

// Declares an exception class that adds nothing to Exception but its type.
#define ZARVO_DECLARE_EXCEPTION(Name)                               \
    class Name : public ::zarvo::Exception {                        \
    public:                                                         \
        using ::zarvo::Exception::Exception;                        \
    }

} // namespace zarvo
