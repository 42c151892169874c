// A library parser's work over an item's text (a JSON text a native is handed, or reads for the
// item) is the item's as the reader's is: it looks at the item's budget every kReadStepsPerLook
// values it builds and counts what it builds against the item's memory limit while the native
// runs, stopping the call with the reader's own error past either. Outside a reading (a package
// read at an item's creation, the host's own texts) it looks and counts nothing.
#pragma once

#include <cstdint>

#include "script/value_reader.h"

namespace kelo {

class ParseWork {
 public:
  ParseWork() : ctx_(ReadingContext()) {}
  ParseWork(const ParseWork&) = delete;
  ParseWork& operator=(const ParseWork&) = delete;

  // Whether the parse is read for an item (otherwise Built does nothing).
  bool counting() const { return ctx_ != nullptr; }
  // One value built, holding `bytes` of the host's memory.
  void Built(uint64_t bytes) {
    if (!ctx_) return;
    bytes_ += bytes;
    if (++steps_ == kReadStepsPerLook || bytes_ >= kReadBytesPerLook) Look();
  }

 private:
  void Look() {
    const uint64_t steps = steps_, bytes = bytes_;
    steps_ = 0;
    bytes_ = 0;
    ReadCopied(ctx_, bytes);
    ReadStep(ctx_, steps);
  }

  duk_context* ctx_;
  uint64_t steps_ = 0;
  uint64_t bytes_ = 0;
};

}  // namespace kelo
