// The result type of every packer operation that can fail: a value, or one
// line that names the file and the problem. Nothing throws across modules.
#pragma once

#include <optional>
#include <string>
#include <utility>

namespace packer {

struct Error {
    std::string message;
};

inline Error error(std::string message) { return Error{std::move(message)}; }

template <class T>
class [[nodiscard]] Result {
   public:
    Result(T value) : value_(std::move(value)) {}
    Result(Error failure) : message_(std::move(failure.message)) {}

    bool ok() const { return value_.has_value(); }
    explicit operator bool() const { return ok(); }
    T& value() { return *value_; }
    const T& value() const { return *value_; }
    T& operator*() { return *value_; }
    const T& operator*() const { return *value_; }
    T* operator->() { return &*value_; }
    const T* operator->() const { return &*value_; }
    const std::string& message() const { return message_; }
    Error failure() const { return Error{message_}; }

   private:
    std::optional<T> value_;
    std::string message_;
};

// Success with nothing to give back.
class [[nodiscard]] Status {
   public:
    Status() = default;
    Status(Error failure) : failed_(true), message_(std::move(failure.message)) {}

    bool ok() const { return !failed_; }
    explicit operator bool() const { return ok(); }
    const std::string& message() const { return message_; }
    Error failure() const { return Error{message_}; }

   private:
    bool failed_ = false;
    std::string message_;
};

}  // namespace packer
