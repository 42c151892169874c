// A host's orientation calls act the same whatever it set and rendered before: every frame of a
// sequence of settings and frames equals the frame a fresh library gives for the settings made so
// far (a phone that turns with the device, a switch between the front and back cameras).
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/api/kelo_frame_api.h"
#include "core/gl/gl_api.h"
#include "tests/core/frame/isolation_fixture.h"

namespace kelo::test {
namespace {

// One host call of a sequence's text: B, T, O a transform of the buffer, texture or output matrix
// (the digit that follows), b, t, o that matrix's state (1 on, 0 off), F a frame, R a texture
// frame the library refuses.
void Call(char kind, int value) {
  const auto t = static_cast<TRANSFORM_MATRIX>(value);
  switch (kind) {
    case 'B': vkSetInputCameraBufferMatrix(t); break;
    case 'b': vkSetInputCameraBufferMatrixState(value != 0); break;
    case 'T': vkSetInputCameraTextureMatrix(t); break;
    case 't': vkSetInputCameraTextureMatrixState(value != 0); break;
    case 'O': vkSetOutputMatrix(t); break;
    case 'o': vkSetOutputMatrixState(value != 0); break;
    default: FAIL() << "no call " << kind;
  }
}

struct Steps {
  std::vector<std::pair<char, int>> calls;  // a frame is ('F', 0), a refused one ('R', 0)
};

Steps Parse(const std::string& text) {
  Steps s;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == ' ') continue;
    if (text[i] == 'F' || text[i] == 'R') {
      s.calls.emplace_back(text[i], 0);
      continue;
    }
    s.calls.emplace_back(text[i], text[i + 1] - '0');
    ++i;
  }
  return s;
}

class HostOrientationSequences : public IsolationTest {
 protected:
  void TearDown() override {
    if (texture_) glDeleteTextures(1, &texture_);
    Fresh();
    IsolationTest::TearDown();
  }

  // As a fresh library: every orientation state as at start.
  static void Fresh() { vkOnDeviceLost(); }

  // The input as an RGBA buffer, or as the host's texture of the same rows.
  std::vector<uint8_t> Frame(bool texture_input) {
    std::vector<uint8_t> out(input_.size(), 0), in = input_;
    if (texture_input && !texture_) {
      glGenTextures(1, &texture_);
      glBindTexture(GL_TEXTURE_2D, texture_);
      glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, kW, kH, 0, GL_RGBA, GL_UNSIGNED_BYTE, input_.data());
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
      glBindTexture(GL_TEXTURE_2D, 0);
    }
    void* in_ptr = texture_input ? static_cast<void*>(&texture_) : in.data();
    EXPECT_NE(vkRenderItemsEx2(FRAME_FORMAT_RGBA_BUFFER, out.data(),
                               texture_input ? FRAME_FORMAT_TEXTURE : FRAME_FORMAT_RGBA_BUFFER, in_ptr, kW, kH, 1,
                               nullptr, 0, 0x1F0, nullptr),
              0);
    return out;
  }

  // From a fresh start: the calls, then `frames` frames.
  std::vector<std::vector<uint8_t>> FreshFrames(const std::vector<std::pair<char, int>>& calls, bool texture_input,
                                                int frames) {
    Fresh();
    for (const auto& [kind, value] : calls)
      if (kind != 'F' && kind != 'R') Call(kind, value);
    std::vector<std::vector<uint8_t>> out;
    for (int i = 0; i < frames; ++i) out.push_back(Frame(texture_input));
    return out;
  }

  GLuint texture_ = 0;
};

// Each frame equals the frame a fresh start gives after the calls before it, as many frames after
// the last call as it is.
struct SequenceCase {
  const char* name;
  const char* steps;
  bool texture_input;
};

const SequenceCase kSequences[] = {
    {"a front camera's matrix turned off again", "B5 b1 F b0 F", false},
    {"a quarter turn, then a half turn", "B1 F B2 F", false},
    {"off, on again with another transform", "B1 F b0 F B3 F b1 F", false},
    {"the output matrix beside a changing buffer matrix", "O7 B1 F B6 F o0 F B0 F", false},
    {"a texture matrix the host set stays its own", "T2 B1 F B3 F b0 F", false},
    {"the host's texture matrix turned off after a buffer frame", "B1 F t0 F B2 F", false},
    {"a texture input's matrix turned and turned off", "T1 F F T2 F F t0 F F T3 F F", true},
    {"a texture input's copied buffer matrix the host then sets", "T1 F F B2 F F T0 F F", true},
    {"a refused texture frame leaves the matrices as they were", "T1 R F T3 F R F", false},
};

TEST_P(HostOrientationSequences, EachFrameEqualsTheFreshStartOfTheCallsSoFar) {
  for (const SequenceCase& c : kSequences) {
    SCOPED_TRACE(c.name);
    const Steps steps = Parse(c.steps);
    // The references first: each frame's calls so far from a fresh start, and how many frames
    // since the last call.
    std::vector<std::vector<uint8_t>> wanted;
    std::vector<std::pair<char, int>> so_far;
    int since_call = 0;
    for (const auto& step : steps.calls) {
      if (step.first == 'R') continue;
      if (step.first != 'F') {
        so_far.push_back(step);
        since_call = 0;
        continue;
      }
      wanted.push_back(FreshFrames(so_far, c.texture_input, ++since_call).back());
    }
    Fresh();
    size_t frame = 0;
    for (const auto& [kind, value] : steps.calls) {
      if (kind == 'R') {
        uint32_t none = 0;
        std::vector<uint8_t> out(input_.size());
        EXPECT_EQ(vkRenderItemsEx2(FRAME_FORMAT_RGBA_BUFFER, out.data(), FRAME_FORMAT_TEXTURE, &none, kW, kH, 1,
                                   nullptr, 0, 0x1F0, nullptr),
                  0);
        continue;
      }
      if (kind != 'F') {
        Call(kind, value);
        continue;
      }
      EXPECT_EQ(MaxDifference(Frame(c.texture_input), wanted[frame]), 0) << "frame " << frame;
      ++frame;
    }
  }
}

// Every transform after every other, without and with an output matrix: each frame as from a
// fresh start with that transform alone. The texture side alike, where the library copies the
// host's texture matrix into the buffer matrix.
TEST_P(HostOrientationSequences, EveryPairOfTransformsInTurn) {
  const struct {
    const char* name;
    char setter;
    const char* before;
    bool texture_input;
  } walks[] = {
      {"buffer matrix", 'B', "", false},
      {"buffer matrix with an output matrix", 'B', "O7", false},
      {"texture matrix of a texture input", 'T', "", true},
  };
  for (const auto& walk : walks) {
    SCOPED_TRACE(walk.name);
    const std::vector<std::pair<char, int>> before = Parse(walk.before).calls;
    const int frames = walk.texture_input ? 2 : 1;
    std::map<int, std::vector<std::vector<uint8_t>>> wanted;
    for (int t = 0; t < 8; ++t) {
      std::vector<std::pair<char, int>> calls = before;
      calls.emplace_back(walk.setter, t);
      wanted[t] = FreshFrames(calls, walk.texture_input, frames);
    }
    Fresh();
    for (const auto& [kind, value] : before) Call(kind, value);
    for (int a = 0; a < 8; ++a) {
      for (int b = 0; b < 8; ++b) {
        for (int t : {a, b}) {
          Call(walk.setter, t);
          for (int i = 0; i < frames; ++i)
            EXPECT_EQ(MaxDifference(Frame(walk.texture_input), wanted[t][size_t(i)]), 0)
                << a << " then " << b << ": frame " << i << " of " << t;
        }
      }
    }
  }
}

KELO_ISOLATION_CONTEXTS(HostOrientationSequences);

}  // namespace
}  // namespace kelo::test
