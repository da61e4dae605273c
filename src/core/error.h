#pragma once
// Errors travel between subsystems as values: a Russian message, optionally wrapping the
// error that caused it. An error built with Wrap already carries the cause's message in
// its own text ("message: cause"); the cause is kept for callers that inspect it.
#include <expected>
#include <memory>
#include <string>
#include <utility>

namespace vorn {

struct Error {
  std::string message;
  std::shared_ptr<const Error> cause;

  const std::string& Text() const { return message; }
};

inline Error MakeError(std::string message) { return Error{std::move(message), nullptr}; }

// "message: cause" with the cause retained.
inline Error Wrap(std::string message, Error cause) {
  std::string text = std::move(message) + ": " + cause.message;
  return Error{std::move(text), std::make_shared<const Error>(std::move(cause))};
}

template <class T>
using Result = std::expected<T, Error>;
using Status = std::expected<void, Error>;

inline std::unexpected<Error> Fail(std::string message) { return std::unexpected(MakeError(std::move(message))); }
inline std::unexpected<Error> Fail(Error error) { return std::unexpected(std::move(error)); }
inline Status Ok() { return {}; }

}  // namespace vorn
