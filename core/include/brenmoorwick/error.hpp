#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace brenmoorwick {

// The one error type of the core: which layer refused the input, and a complete English message.
class Error {
  public:
    enum class Kind { Xml, Json, Parse, Decimal, Pdf, Format, Limit };

    Error(Kind kind, std::string message) : kind_(kind), message_(std::move(message)) {}

    Kind kind() const { return kind_; }
    const std::string& message() const { return message_; }

    // Prefix of the kind followed by the message: the only text of an error a user sees.
    std::string to_string() const;
    // Kind name and the quoted, escaped message, for internal consistency failures only.
    std::string debug_string() const;

    bool operator==(const Error&) const = default;

  private:
    Kind kind_;
    std::string message_;
};

// The text to_string() puts before the message, e.g. "XML error: ".
std::string_view error_kind_prefix(Error::Kind kind);

// Either a value or an Error; the project's stand-in for std::expected.
template <class T>
class [[nodiscard]] Result {
  public:
    Result(T value) : data_(std::in_place_index<0>, std::move(value)) {}
    Result(Error error) : data_(std::in_place_index<1>, std::move(error)) {}

    bool ok() const { return data_.index() == 0; }
    explicit operator bool() const { return ok(); }

    T& value() & { return std::get<0>(data_); }
    const T& value() const& { return std::get<0>(data_); }
    T&& value() && { return std::get<0>(std::move(data_)); }

    const Error& error() const { return std::get<1>(data_); }
    Error&& take_error() { return std::get<1>(std::move(data_)); }

    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }

  private:
    std::variant<T, Error> data_;
};

}  // namespace brenmoorwick
