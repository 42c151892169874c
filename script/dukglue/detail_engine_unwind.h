// The engine is compiled as C++ and unwinds its own errors with these two types. Native entry
// points catch every other exception and turn it into a script error, so they must recognise
// and rethrow these. The definitions repeat the engine's own, token for token.
#pragma once

#include <stdexcept>

class duk_internal_exception {
	/* intentionally empty */
};

class duk_fatal_exception : public virtual std::runtime_error {
      public:
	duk_fatal_exception(const char *message) : std::runtime_error(message) {
	}
};
