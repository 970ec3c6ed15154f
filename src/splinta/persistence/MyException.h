// The module's one exception type: bad stored data. Raised by the keyword stream and the explode
// data reader, caught by the reader of the whole data set. Holds only its message (Windows-1252).
#pragma once

#include <exception>
#include <string>

class CMyException : public std::exception {
public:
    explicit CMyException(std::string message) : m_message(std::move(message)) {}

    const std::string& Message() const { return m_message; }
    const char* what() const noexcept override { return m_message.c_str(); }

private:
    std::string m_message;
};
