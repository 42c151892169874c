// Shared pieces of the tracking, model and settings tests: package keys (model key included),
// signed envelopes, stand-in face bundles and a reset of what these exports change.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/kelo_context.h"
#include "core/api/kelo_package_api.h"
#include "core/api/kelo_settings_api.h"
#include "modules/vkai_wrapper/vkai_wrapper.h"
#include "package_sealer.h"
#include "support/item_packages.h"
#include "support/vkai_test_support.h"
#include "tests/core/frame/face_fixture.h"

namespace kelo::test {

using Blob = std::vector<unsigned char>;

struct Keys {
  Blob box, secret, root, model;
  static const Keys& Get() {
    static const Keys keys = [] {
      Keys k;
      k.box = pack::NewSecretKey();
      k.model = pack::NewSecretKey();
      pack::NewSigningKey(k.secret, k.root);
      return k;
    }();
    return keys;
  }
  static void Set() {
    const Keys& k = Get();
    ASSERT_EQ(vkSetPackageKeys(k.box.data(), int(k.box.size()), k.root.data(), int(k.root.size()), k.model.data(),
                               int(k.model.size())),
              1);
  }
};

inline Blob ToBlob(const std::string& s) { return Blob(s.begin(), s.end()); }

// The content signed with the test root key, sealed with the test box key.
inline Blob Sealed(const Blob& content, bool marked = false) {
  const Keys& k = Keys::Get();
  return pack::SealEnvelope(pack::SignArchive(content, pack::Signer{k.secret, {}}, marked), k.box, marked);
}

// Sealed, then one byte of the signature flipped inside the box (the box still opens).
inline Blob SealedWithBadSignature(const Blob& content) {
  const Keys& k = Keys::Get();
  Blob signed_content = pack::SignArchive(content, pack::Signer{k.secret, {}}, false);
  signed_content[content.size() + 3] ^= 0x40;  // inside the 64-byte signature
  return pack::SealEnvelope(signed_content, k.box, false);
}

inline Blob WrappedModel(const std::string& model) { return pack::WrapModel(ToBlob(model), Keys::Get().model); }

inline nlohmann::json FaceBundle(int faces) {
  nlohmann::json list = nlohmann::json::array();
  for (int k = 0; k < faces; ++k) list.push_back(StandInFace(k));
  return {{"kind", "face"}, {"frames", {{{"faces", list}}}}};
}

inline std::vector<uint8_t> FaceBundleBytes(int faces) { return Bytes(FaceBundle(faces)); }

// Puts back what the tests of this folder change in the context and the AI wrapper.
inline void ResetTrackingState() {
  KeloContext& c = g_context;
  VkAIWrapper& w = VkAIWrapper::Instance();
  w.SetUseAsyncInference(false);
  for (int t : {256, 8, 512, 2, 4, 128}) w.AIOnDemandReleaseModel(t);
  w.SetMaxFace(1);
  w.ResetRunningStatus();
  w.FrameContext() = VkAIFrameContext{};
  c.m_buf_mat.Reset();
  c.m_track_face_ai_type = 0;
  c.m_tongue_tracking = 0;
  c.m_tongue_results.clear();
  c.m_multi_buffer.SetUseMultiBuffer(false, false);
  c.m_use_multibuffer = false;
  c.ClearAIPTR();
}

}  // namespace kelo::test
