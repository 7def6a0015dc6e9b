#pragma once
// The error raised where the program meets an object that is missing. The application object's
// unhandled-error handling ends the run on it and deletes the preferences file.
#include <stdexcept>

class NilObjectException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
    NilObjectException() : std::runtime_error("nil object") {}
};
