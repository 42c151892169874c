// One headless GL context for a whole test suite, as a host keeps its own across the library's
// set-up and tear-down: a fixture derives from SuiteGLContext<its GoogleTest base>.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "support/egl_context.h"

namespace kelo::test {

template <class Base>
class SuiteGLContext : public Base {
 protected:
  static void SetUpTestSuite() {
    context_ = std::make_unique<EglContext>();
    ASSERT_TRUE(context_->Create(GLVariant::Compat33)) << context_->error();
  }
  static void TearDownTestSuite() { context_.reset(); }

 private:
  inline static std::unique_ptr<EglContext> context_;
};

}  // namespace kelo::test
