#include "modules/avt_components/instance/component.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "modules/avt_components/instance/instance.h"
#include "modules/avt_components/scene/scene_params.h"
#include "script/duk_value.h"
#include "tests/core/log_capture.h"

namespace {

using Controller::BundleTemplateType;
using Controller::Component;
using Controller::ComponentType;

class TestComponent : public Component {
 public:
  void ReleaseGLResources() override {}
};

class ComponentBindings : public ::testing::Test {
 protected:
  ComponentBindings() { component->m_uuid = 42; }

  static std::shared_ptr<Controller::SceneParams> NewScene() {
    return Controller::MakeGLReleasable<Controller::SceneParams>(nullptr, -1);
  }

  std::shared_ptr<TestComponent> component = Controller::MakeGLReleasable<TestComponent>();
  std::shared_ptr<Controller::SceneParams> scene1 = NewScene();  // handle 1
  std::shared_ptr<Controller::SceneParams> scene2 = NewScene();  // handle 257
  Controller::Instance a{scene1, nullptr, -1};
  Controller::Instance b{scene1, nullptr, -1};
};

TEST_F(ComponentBindings, PairStaysRegisteredUntilEveryBindingOfItIsUndone) {
  EXPECT_TRUE(component->IsNotRegistered());
  EXPECT_TRUE(component->Register(&a, scene1));
  EXPECT_TRUE(component->Register(&a, scene1));
  EXPECT_EQ(component->m_binds.size(), 2u);

  EXPECT_TRUE(component->UnRegister(&a, scene1));
  EXPECT_TRUE(component->IsRegistered(&a, scene1));
  EXPECT_TRUE(component->UnRegister(&a, scene1));
  EXPECT_FALSE(component->IsRegistered(&a, scene1));
  EXPECT_TRUE(component->IsNotRegistered());
}

TEST_F(ComponentBindings, PairIsTheSceneAndTheInstanceTogether) {
  component->Register(&a, scene1);
  EXPECT_TRUE(component->IsRegistered(&a, scene1));
  EXPECT_FALSE(component->IsRegistered(&a, scene2));
  EXPECT_FALSE(component->IsRegistered(&b, scene1));
}

TEST_F(ComponentBindings, UnRegisterFromTheMiddleKeepsTheOthersInOrder) {
  component->Register(&a, scene1);
  component->Register(&b, scene1);
  component->Register(&a, scene2);
  EXPECT_TRUE(component->UnRegister(&b, scene1));
  const uint32_t id = a.entity.getId();
  EXPECT_EQ(component->m_binds, (std::vector<Component::Binding>{{1, id}, {257, id}}));
}

TEST_F(ComponentBindings, UnRegisterWithoutThePairIsRefusedAndLogged) {
  kelo::test::LogCapture log;
  EXPECT_FALSE(component->UnRegister(&b, scene2));
  EXPECT_TRUE(log.Has(fmt::format("component::UnRegister failed, component(id = 42) has no bind toinstance(entity_id = "
                                  "{}) of scene(id = 257)",
                                  b.entity.getId())))
      << log.text();

  component->Register(&a, scene1);
  EXPECT_FALSE(component->UnRegister(&b, scene1));
  EXPECT_EQ(component->m_binds.size(), 1u);
}

TEST_F(ComponentBindings, NullInstanceOrSceneIsRefused) {
  kelo::test::LogCapture log;
  EXPECT_FALSE(component->Register(nullptr, scene1));
  EXPECT_FALSE(component->Register(&a, nullptr));
  EXPECT_FALSE(component->IsRegistered(nullptr, scene1));
  EXPECT_FALSE(component->UnRegister(&a, nullptr));
  EXPECT_TRUE(component->IsNotRegistered());
  EXPECT_TRUE(log.Has("component::Register: component(id = 42) needs an instance and a scene")) << log.text();
}

TEST(ComponentName, TemplateNameGivesTemplateTypeAndComponentType) {
  struct Case {
    const char* name;
    BundleTemplateType type;
    ComponentType kind;
  };
  const Case cases[] = {
      {"hair", BundleTemplateType::Hair, ComponentType::Mesh},
      {"cartoon", BundleTemplateType::Cartoon, ComponentType::Mesh},
      {"animation", BundleTemplateType::Animation, ComponentType::Animation},
      {"face_detail", BundleTemplateType::FaceDetail, ComponentType::FaceDetail},
      {"camera", BundleTemplateType::Camera, ComponentType::Camera},
      {"light", BundleTemplateType::Light, ComponentType::Light},
      {"background", BundleTemplateType::Background, ComponentType::Background},
      {"data", BundleTemplateType::Data, ComponentType::Data},
      {"item_data", BundleTemplateType::ItemData, ComponentType::Data},
      {"eyelid", BundleTemplateType::Eyelid, ComponentType::Data},
      {"deformation_value", BundleTemplateType::DeformationValue, ComponentType::Data},
      {"age_level", BundleTemplateType::AgeLevel, ComponentType::Data},
      {"portal_particle", BundleTemplateType::PortalParticle, ComponentType::Particle},
      {"sprite9", BundleTemplateType::Sprite9, ComponentType::Unknown},
      {"Light", BundleTemplateType::Unknown, ComponentType::Unknown},
  };
  for (const Case& c : cases) {
    auto component = Controller::MakeGLReleasable<TestComponent>();
    component->InitComponentName(c.name);
    EXPECT_EQ(component->m_name, c.name);
    EXPECT_EQ(component->m_name_enum, c.type) << c.name;
    EXPECT_EQ(component->m_type, c.kind) << c.name;
  }
}

TEST(ComponentName, SameNameLeavesTheTypesAsTheyAre) {
  auto component = Controller::MakeGLReleasable<TestComponent>();
  // An empty name equals the initial one: nothing is derived from it.
  component->m_type = ComponentType::Background;
  component->InitComponentName("");
  EXPECT_EQ(component->m_type, ComponentType::Background);
  EXPECT_EQ(component->m_name_enum, BundleTemplateType::Unknown);

  // A nine-slice sprite sets its own type, which binding it again by name must not undo.
  component->InitComponentName("sprite9");
  component->m_type = ComponentType::Background;
  component->InitComponentName("sprite9");
  EXPECT_EQ(component->m_type, ComponentType::Background);
}

class ComponentId : public ::testing::Test {
 protected:
  ~ComponentId() override { heap.finish(); }
  DukValue Eval(const std::string& text) { return dukglue_peval<DukValue>(heap.get(), text.c_str()); }

  DukValue::jscontext heap;
};

TEST_F(ComponentId, ReadsUuidAndNameOfTheBundleObject) {
  struct Case {
    const char* object;
    int uuid;
    const char* name;
    ComponentType kind;
  };
  const Case cases[] = {
      {"({UUID: 42, name: 'hair'})", 42, "hair", ComponentType::Mesh},
      {"({UUID: '17', name: 'data'})", 17, "data", ComponentType::Data},
      {"({UUID: 3.9, name: 5})", 3, "5", ComponentType::Unknown},
      {"({UUID: undefined, name: null})", 0, "", ComponentType::Unknown},
      {"({})", 0, "", ComponentType::Unknown},
  };
  for (const Case& c : cases) {
    auto component = Controller::MakeGLReleasable<TestComponent>();
    DukValue item = Eval(c.object);
    component->InitComponentID(item);
    EXPECT_EQ(component->m_uuid, c.uuid) << c.object;
    EXPECT_EQ(component->m_name, c.name) << c.object;
    EXPECT_EQ(component->m_type, c.kind) << c.object;
  }
}

}  // namespace
