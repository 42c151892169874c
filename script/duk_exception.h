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

  // The engine's kind of the error (DUK_ERR_RANGE_ERROR, ...), and its message alone (no kind, no
  // stack): what a native raises again when the error passes through it, so the error keeps its
  // one kind and text. DUK_ERR_NONE, and no message, for a thrown value that is no engine error.
  duk_errcode_t kind() const { return m_kind; }
  const std::string& reason() const { return m_reason; }

 private:
  static std::string ReadText(duk_context* ctx);

  duk_errcode_t m_kind = DUK_ERR_NONE;
  std::string m_reason;
};
