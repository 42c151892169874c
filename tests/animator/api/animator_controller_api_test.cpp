/*
 * Tests the animator controller API from missing handles through layers, layer order and masks to
 * printed output, and then the shared registry look-up that reports handles it cannot find.
 * Controllers are created and driven by handle, while a small helper opens the object behind the
 * handle to check state that the calls do not return. The captured log is part of what is tested,
 * so messages must match to the letter, including whether they say uid or UID. The printing test
 * also changes the global log module mask, which has to be put back before other tests run.
 */
#include <gtest/gtest.h>

#include <limits>

#include <nlohmann/json.hpp>

#include "animator/animation/node_trees.h"
#include "animator/api/animator_registries.h"
#include "animator/state_machine/animator_controller.h"
#include "core/api/kelo_animator_api.h"
#include "tests/core/log_capture.h"

namespace {

// Uses at(), so an unknown handle throws instead of adding an empty entry to the registry. The
// reference is good only until that controller is deleted.
animator::AnimatorController& Controller(unsigned int handle) { return *animator::animatorControllers().at(handle); }

TEST(AnimatorControllerApi, MissingHandlesAreLoggedAndRefused) {
  kelo::test::LogCapture log;
  EXPECT_EQ(UpdateAnimatorController(0, 1.0), 0);
  EXPECT_TRUE(log.Has("(UpdateAnimatorController) can not find animatorController UID=0"));
  // Handle 0 names no controller. The calls run while the table is built, and the casts bring the
  // unsigned layer handles to the int shared by the other results.
  const struct {
    const char* name;
    int result;
  } calls[] = {
      {"DeleteAnimatorController", DeleteAnimatorController(0)},
      {"PrintAnimatorController", PrintAnimatorController(0, 1)},
      {"AddLayerOrderAnimatorController", AddLayerOrderAnimatorController(0, "a")},
      {"RemoveLayerOrderAnimatorController", RemoveLayerOrderAnimatorController(0, "a")},
      {"ClearLayerOrderAnimatorController", ClearLayerOrderAnimatorController(0)},
      {"MixLayerAnimatorController", MixLayerAnimatorController(0)},
      {"PauseAnimatorController", PauseAnimatorController(0)},
      {"ResetAnimatorController", ResetAnimatorController(0)},
      {"CreateLayer", static_cast<int>(CreateLayer(0, "a", 1.0f, 0))},
      {"CreateLayerExternal", static_cast<int>(CreateLayerExternal(0, "a", 1.0f, 0, 1))},
      {"DeleteLayer", DeleteLayer(0, "a")},
      {"SetLayerMask", SetLayerMask(0, "a", 1, nullptr, 0)},
      {"SetLayerWeight", SetLayerWeight(0, "a", 1.0f)},
      {"SetLayerAllWeight", SetLayerAllWeight(0, 1.0f)},
  };
  for (auto const& call : calls) {
    EXPECT_EQ(call.result, 0) << call.name;
    EXPECT_TRUE(log.Has("(" + std::string(call.name) + ") can not find animatorController UID=0")) << call.name;
  }
  // CreateLayer logs the layer name when it succeeds, so this shows that the failed call stopped
  // before that point.
  EXPECT_FALSE(log.Has("(CreateLayer) name="));

  // Deleting twice: the second names the handle.
  const unsigned int c = CreateAnimatorController();
  EXPECT_EQ(DeleteAnimatorController(c), 1);
  EXPECT_EQ(DeleteAnimatorController(c), 0);
  EXPECT_TRUE(log.Has("(DeleteAnimatorController) can not find animatorController UID=" + std::to_string(c)));
}

TEST(AnimatorControllerApi, LayersByName) {
  kelo::test::LogCapture log;
  const unsigned int c = CreateAnimatorController();
  // The weight of 1.5 lies above the range on purpose: it is stored as 1.0, as read back below. At
  // the other end, -1.0 becomes 0.0.
  const unsigned int base = CreateLayer(c, "base", 1.5f, 0);
  ASSERT_NE(base, 0u);
  EXPECT_TRUE(log.Has("(CreateLayer) name=base"));
  // A second layer of the same name gets no handle and does not replace the first. The checks that
  // follow still find the first uid, a weight of 1.0 and not 0.3, and Override blending.
  EXPECT_EQ(CreateLayer(c, "base", 0.3f, 1), 0u);
  EXPECT_TRUE(log.Has("DO NOT ADD SAME NAME LAYER!!!"));
  // This shared pointer is kept for the rest of the test, so later weight changes made by name can
  // be read directly from the layer.
  auto layer = Controller(c).GetLayerByName("base").lock();
  ASSERT_TRUE(layer);
  EXPECT_EQ(layer->uid, base);
  EXPECT_EQ(layer->GetWeight(), 1.0f);
  EXPECT_EQ(layer->GetBlending(), animator::BlendingType::Override);
  EXPECT_EQ(layer->GetType(), animator::LayerType::StateMachine);

  EXPECT_EQ(SetLayerWeight(c, "base", 0.25f), 1);
  EXPECT_EQ(layer->GetWeight(), 0.25f);
  EXPECT_EQ(SetLayerWeight(c, "nope", 0.25f), 0);
  EXPECT_TRUE(log.Has("(SetLayerWeight) can not find layer name=nope"));
  // Sets the weight of the layers without naming one; at this point the controller has just the
  // one.
  EXPECT_EQ(SetLayerAllWeight(c, -1.0f), 1);
  EXPECT_EQ(layer->GetWeight(), 0.0f);

  // The order: a repeat changes nothing, a name not listed is removed quietly, clear restores.
  ASSERT_NE(CreateLayer(c, "top", 1.0f, 1), 0u);
  EXPECT_EQ(AddLayerOrderAnimatorController(c, "top"), 1);
  EXPECT_EQ(AddLayerOrderAnimatorController(c, "base"), 1);
  EXPECT_EQ(AddLayerOrderAnimatorController(c, "top"), 1);
  // The order follows the Add calls, not creation: base was created first but is listed second.
  // Adding top again neither duplicates it nor moves it to the end.
  EXPECT_EQ(Controller(c).GetLayerOrderName(), (std::vector<std::string>{"top", "base"}));
  EXPECT_EQ(RemoveLayerOrderAnimatorController(c, "ghost"), 1);
  EXPECT_EQ(RemoveLayerOrderAnimatorController(c, "top"), 1);
  // This getter lists uids where the one above lists names, so it is compared with the handle that
  // CreateLayer returned.
  EXPECT_EQ(Controller(c).GetLayerOrder(), (std::vector<uint32_t>{base}));
  EXPECT_EQ(ClearLayerOrderAnimatorController(c), 1);
  // Clearing does not leave an empty order: both layers are back, including top, which had just
  // been removed from it.
  EXPECT_EQ(Controller(c).GetLayerOrder().size(), 2u);

  // Deleting an unknown layer counts as success, unlike setting the weight of one, which returns
  // 0. The layer count afterwards confirms that only top was removed.
  EXPECT_EQ(DeleteLayer(c, "ghost"), 1);
  EXPECT_EQ(DeleteLayer(c, "top"), 1);
  EXPECT_EQ(Controller(c).GetLayerCount(), 1);

  // A time that is not finite is refused and leaves the clock.
  EXPECT_EQ(UpdateAnimatorController(c, 3.0), 1);
  EXPECT_EQ(UpdateAnimatorController(c, std::numeric_limits<double>::quiet_NaN()), 0);
  EXPECT_EQ(UpdateAnimatorController(c, std::numeric_limits<double>::infinity()), 0);
  // The clock still shows 3.0 from the last accepted update. Once stored, a NaN would spread into
  // each time computed from it.
  EXPECT_EQ(Controller(c).current_time, 3.0);
  EXPECT_EQ(PauseAnimatorController(c), 1);
  EXPECT_EQ(ResetAnimatorController(c), 1);
  EXPECT_EQ(DeleteAnimatorController(c), 1);
}

TEST(AnimatorControllerApi, MasksThroughTheExternalLayer) {
  kelo::test::LogCapture log;
  const unsigned int c = CreateAnimatorController();
  // Three bones in a chain, each naming its parent and the root leaving the name empty. The
  // adjacent literals join into one JSON object.
  std::string text = R"({"b0":{"parentname":"","localpos":[0,1,0],"localrot":[0,0,0,1],"localscale":[1,1,1]},)"
                     R"("b1":{"parentname":"b0","localpos":[0,1,0],"localrot":[0,0,0,1],"localscale":[1,1,1]},)"
                     R"("b2":{"parentname":"b1","localpos":[0,1,0],"localrot":[0,0,0,1],"localscale":[1,1,1]}})";
  auto tree = std::make_shared<animator::NodeTrees>(text.c_str());
  // The pair is built by hand and added directly, which gives the test its track indices without
  // going through the bone tree handles.
  auto pair = std::make_shared<animator::PairNodeTrees>(tree);
  pair->MakeIndexNameMap(std::vector<std::string>{"b0", "b1", "b2"});
  ASSERT_NE(Controller(c).AddPair(pair), 0u);

  // The uid is shifted by 999 so that it matches no pair in this controller, which holds only one.
  // The layer must not be created, or reusing the name ext below would fail as a duplicate.
  EXPECT_EQ(CreateLayerExternal(c, "ext", 1.0f, 0, pair->uid + 999), 0u);
  EXPECT_TRUE(log.Has("(CreateLayerExternal) can not find pair UID=" + std::to_string(pair->uid + 999)));
  ASSERT_NE(CreateLayerExternal(c, "ext", 1.0f, 0, pair->uid), 0u);
  auto layer = Controller(c).GetLayerByName("ext").lock();
  // An external layer has a frame unit for the pair's translate track from the start, before any
  // update.
  ASSERT_EQ(layer->animation->frameunits.count(pair->index_translate), 1u);

  const int flags[] = {0, 1, 0};
  // This call and the next two each have a single fault: a negative count, an unknown layer, then
  // an unknown pair. The empty mask map below shows that none of them left a partial change.
  EXPECT_EQ(SetLayerMask(c, "ext", pair->uid, flags, -1), 0);
  EXPECT_EQ(SetLayerMask(c, "nope", pair->uid, flags, 3), 0);
  EXPECT_TRUE(log.Has("(SetLayerMask) can not find layer name=nope"));
  EXPECT_EQ(SetLayerMask(c, "ext", pair->uid + 999, flags, 3), 0);
  EXPECT_TRUE(log.Has("(SetLayerMask) can not find pair UID=" + std::to_string(pair->uid + 999)));
  EXPECT_TRUE(layer->GetMasks().empty());
  EXPECT_EQ(SetLayerMask(c, "ext", pair->uid, flags, 3), 1);
  // One call masks the translate, rotate and scale tracks alike, each under its own index and with
  // the same three flags. With one flag set, maskor reads 1.
  for (uint32_t index : {pair->index_translate, pair->index_rotate, pair->index_scale}) {
    ASSERT_EQ(layer->GetMasks().count(index), 1u);
    EXPECT_EQ(layer->GetMasks().at(index).maskor, 1);
    EXPECT_EQ(layer->GetMasks().at(index).mask, (std::vector<int32_t>{0, 1, 0}));
  }
  // A null array with count 0 is a valid way to drop a mask. The entry stays in the map with
  // maskor 0 and no flags, so at() still finds it.
  EXPECT_EQ(SetLayerMask(c, "ext", pair->uid, nullptr, 0), 1);
  EXPECT_EQ(layer->GetMasks().at(pair->index_rotate).maskor, 0);
  EXPECT_TRUE(layer->GetMasks().at(pair->index_rotate).mask.empty());
  EXPECT_EQ(DeleteAnimatorController(c), 1);
}

TEST(AnimatorControllerApi, PrintLogsJsonOnlyUnderItsModuleBit) {
  kelo::test::LogCapture log;
  const unsigned int c = CreateAnimatorController();
  ASSERT_NE(CreateLayer(c, "base", 1.0f, 0), 0u);
  auto weights = std::make_shared<animator::BlendShape>(2);
  ASSERT_NE(Controller(c).AddPair(std::make_shared<animator::PairBlendShape>(weights)), 0u);
  // Drops the lines logged while setting up, so that the text searched below comes from the print
  // call.
  log.Clear();
  EXPECT_EQ(PrintAnimatorController(c, 2), 1);
  const std::string start = "------------- PrintAnimatorController Start(R) -------------\n\n";
  const std::string end = "\n\n\n------------- PrintAnimatorController End -------------";
  const std::string text = log.text();
  const auto from = text.find(start);
  const auto to = text.find(end);
  ASSERT_NE(from, std::string::npos);
  ASSERT_NE(to, std::string::npos);
  // Takes just the text between the two markers: it starts after the whole start marker, and the
  // length leaves that marker out too. Malformed JSON would throw here and fail the test.
  const auto dump = nlohmann::json::parse(text.substr(from + start.size(), to - from - start.size()));
  EXPECT_EQ(dump["Animator"]["Base"]["uid"], std::to_string(c));
  EXPECT_TRUE(dump.contains("blendShape"));

  // The mask is global, so it is saved here and restored before the last checks. The checks in
  // between are EXPECTs, which do not leave the test early and so cannot skip the restore.
  const uint64_t modules = kelo::Log::m_log_modules;
  kelo::Log::m_log_modules &= ~static_cast<uint64_t>(LOG_MODULE_ANIMATION);
  log.Clear();
  // Printing still returns 1 with its module switched off; only the output disappears. The failed
  // update below is silent as well, so its return value is the only sign of the error.
  EXPECT_EQ(PrintAnimatorController(c, 2), 1);
  EXPECT_EQ(UpdateAnimatorController(0, 1.0), 0);
  kelo::Log::m_log_modules = modules;
  EXPECT_EQ(log.text(), "");
  EXPECT_EQ(DeleteAnimatorController(c), 1);
}

}  // namespace

namespace {

// Each registry names its own kind when a handle names nothing in it, and a handle of another
// kind names nothing.
TEST(AnimatorRegistries, FailedLookUpsNameTheirKind) {
  kelo::test::LogCapture log;
  const unsigned int controller = CreateAnimatorController();
  // The handle is live but belongs to a controller, so the bone registry must not find it. The
  // caller's name and the kind constant together form the logged line.
  EXPECT_EQ(animator::LookUp(animator::NodeTreesGroup(), controller, "BoneLocalToGlobal", animator::kNoBoneTree), nullptr);
  EXPECT_TRUE(log.Has("(BoneLocalToGlobal) can not find bone uid=" + std::to_string(controller)));
  EXPECT_EQ(animator::LookUp(animator::clipMixers(), 0, "UpdateClipMixer", animator::kNoClipMixer), nullptr);
  EXPECT_TRUE(log.Has("(UpdateClipMixer) can not find clipMixers UID=0"));
  EXPECT_EQ(animator::LookUp(animator::CameraGroup(), 0, "ResetCamera", animator::kNoCamera), nullptr);
  EXPECT_TRUE(log.Has("(ResetCamera) can not find Camera uid=0"));
  // The one look-up that should succeed: the same handle in its own registry, which shows that the
  // first failure was due to the kind and not to a dead handle.
  EXPECT_NE(animator::LookUp(animator::animatorControllers(), controller, "x", animator::kNoController), nullptr);
  EXPECT_EQ(DeleteAnimatorController(controller), 1);
}

}  // namespace
