// The outcome of an operation that reports failure by return value: its value, or the message
// that says why it failed. Result<> (Status) carries no value.
#pragma once

#include <stdexcept>
#include <string>
#include <utility>
#include <variant>

namespace kavrin {

// Why an operation failed, in words for the person or page that asked.
struct Failure {
    std::string message;
};

template <typename T = void>
class [[nodiscard]] Result {
public:
    Result(T value) : m_state(std::in_place_index<0>, std::move(value)) {}
    Result(Failure failure) : m_state(std::in_place_index<1>, std::move(failure)) {}

    bool ok() const { return m_state.index() == 0; }
    explicit operator bool() const { return ok(); }

    // The value; only when ok().
    const T& value() const { return std::get<0>(m_state); }
    T& value() { return std::get<0>(m_state); }
    // The message; only when not ok().
    const std::string& error() const { return std::get<1>(m_state).message; }

private:
    std::variant<T, Failure> m_state;
};

template <>
class [[nodiscard]] Result<void> {
public:
    Result() = default;
    Result(Failure failure) : m_failure(std::move(failure)), m_ok(false) {}

    bool ok() const { return m_ok; }
    explicit operator bool() const { return ok(); }
    // The message; empty when ok().
    const std::string& error() const { return m_failure.message; }

private:
    Failure m_failure;
    bool m_ok = true;
};

using Status = Result<>;

// The thrown form of a failure, for operations whose caller turns every error into its reply
// (the page API's reply envelope reports the message as "errmsg") instead of checking a result.
class OperationError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace kavrin
