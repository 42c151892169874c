// Exceptions of the script host: DukException for native-side failures, DukErrorException for
// a script error that came back to native code.
#pragma once

#include <exception>
#include <sstream>
#include <string>

#include "duktape.h"

class DukException : public std::exception {
 public:
  DukException() = default;
  explicit DukException(std::string message) : m_message(std::move(message)) {}
  ~DukException() override = default;

  const char* what() const noexcept override { return m_message.c_str(); }

  template <typename T>
  DukException& operator<<(const T& value) {
    std::ostringstream os;
    os << value;
    m_message += os.str();
    return *this;
  }

 protected:
  std::string m_message;
};

class DukErrorException : public DukException {
 public:
  // Built from the error on the stack top of a failed protected call (code != 0).
  DukErrorException(duk_context* ctx, int code, bool pop_error = true);
  // A failure that never reached the engine (a call on a value without context).
  explicit DukErrorException(std::string message) : DukException(std::move(message)) {}

 private:
  static std::string ReadText(duk_context* ctx);
};
