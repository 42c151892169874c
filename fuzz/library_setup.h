// The library set up once per fuzz process on a headless EGL context of its own, quiet.
#pragma once

#include <cstdio>
#include <cstdlib>

#include "core/api/kelo_c_api.h"
#include "support/egl_context.h"
#include "utils/log.h"

namespace kelo::fuzz {

inline void SetUpLibrary(kelo::test::EglContext& egl) {
  kelo::Log::Instance()->SetLogLevel(6);
  if (!egl.Create(kelo::test::GLVariant::Compat33)) {
    std::fprintf(stderr, "fuzz set-up: %s\n", egl.error().c_str());
    std::abort();
  }
  if (vkSetup(nullptr, 0, nullptr) != 1) std::abort();
}

}  // namespace kelo::fuzz
