#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace tessivar {

// A failure carried as a value; translated into a reply or a log line at the edge.
class Error {
public:
    explicit Error(std::string message) : m_message(std::move(message)) {}
    // "<context>: <the system's description of code>".
    static Error from_errno(std::string_view context, int code);

    const std::string& message() const { return m_message; }
    // The errno of a failed system call, so that a caller can name the file in its
    // own words; 0 for every other failure.
    int code() const { return m_code; }

private:
    std::string m_message;
    int m_code{0};
};

template <typename T> class [[nodiscard]] ErrorOr {
public:
    ErrorOr(T value) : m_value(std::in_place_index<0>, std::move(value)) {}
    ErrorOr(Error error) : m_value(std::in_place_index<1>, std::move(error)) {}

    bool is_error() const { return m_value.index() == 1; }
    T& value() { return std::get<0>(m_value); }
    const T& value() const { return std::get<0>(m_value); }
    const Error& error() const { return std::get<1>(m_value); }
    T release_value() { return std::move(std::get<0>(m_value)); }
    Error release_error() { return std::move(std::get<1>(m_value)); }

private:
    std::variant<T, Error> m_value;
};

template <> class [[nodiscard]] ErrorOr<void> {
public:
    ErrorOr() = default;
    ErrorOr(Error error) : m_error(std::move(error)), m_failed(true) {}

    bool is_error() const { return m_failed; }
    const Error& error() const { return m_error; }
    Error release_error() { return std::move(m_error); }
    void release_value() {}

private:
    Error m_error{""};
    bool m_failed{false};
};

} // namespace tessivar

// Evaluates a fallible expression; returns its error from the enclosing function,
// or yields its value.
#define TRY(expression)                                                                                      \
    ({                                                                                                       \
        auto _tessivar_result = (expression);                                                                \
        if (_tessivar_result.is_error())                                                                     \
            return _tessivar_result.release_error();                                                         \
        _tessivar_result.release_value();                                                                    \
    })
