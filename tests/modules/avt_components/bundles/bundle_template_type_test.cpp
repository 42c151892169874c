/*
 * Checks that a bundle's name alone settles its template type and that the type settles its
 * component kind. The lookup functions are tried first, against a table of plain numbers, so that
 * a renumbered enumerator fails here. The same rule is then followed through InitBaseBundle, which
 * takes an evaluated script object and fills handle, name, templateType and componentKind in one
 * call.
 */
#include "modules/avt_components/bundles/bundle_template_type.h"

#include <gtest/gtest.h>

#include <string>

#include "modules/avt_components/bundles/base_bundle.h"
#include "script/duk_value.h"
#include "tests/script/script_fixture.h"

namespace {

using Controller::BundleTemplateType;

TEST(BundleTemplateType, NameGivesTypeAndComponentKind) {
  struct Case {
    std::string name;
    int type;
    int kind;
  };
  const Case cases[] = {
      {"avatar", 0, 0},           {"body", 1, 0},
      {"hair", 2, 0},             {"cloth", 3, 0},
      {"hat", 4, 0},              {"glass", 5, 0},
      {"decoration", 6, 0},       {"facepup", 7, 0},
      {"default", 8, 0},          {"cartoon", 9, 0},
      {"animation", 10, 1},       {"face_detail", 11, 2},
      {"camera", 12, 3},          {"light", 13, 4},
      {"background", 14, 5},      {"data", 15, 6},
      {"flower_particle", 16, 7}, {"portal_particle", 17, 7},
      {"item_data", 18, 6},       {"eyelid", 19, 6},
      {"deformation_value", 20, 6}, {"age_level", 21, 6},
      {"sprite9", 22, 9},
      // Exact matches only.
      {"Light", 23, 9},           {"light ", 23, 9},
      {"", 23, 9},                {"5", 23, 9},
      {std::string("light\0", 6), 23, 9},
  };
  for (const Case& c : cases) {
    const BundleTemplateType type = Controller::GetBundleTemplateType(c.name);
    EXPECT_EQ(static_cast<int>(type), c.type) << c.name;
    EXPECT_EQ(Controller::BundleComponentKind(type), c.kind) << c.name;
  }
  // Numbers that are no template type share kind 9 with unknown names, below the range as well as
  // above it.
  EXPECT_EQ(Controller::BundleComponentKind(static_cast<BundleTemplateType>(-1)), 9);
  EXPECT_EQ(Controller::BundleComponentKind(static_cast<BundleTemplateType>(100)), 9);
}

using BaseBundleInit = kelo::test::ScriptTest;

TEST_F(BaseBundleInit, ReadsHandleAndTemplateFromTheDescription) {
  struct Case {
    const char* object;
    int handle;
    const char* name;
    BundleTemplateType type;
    int kind;
  };
  // Fields are converted, not rejected: 2.9 is cut to handle 2, '7' becomes 7 and null becomes 0.
  // The number 5 becomes the name "5", which matches no type. An absent handle gives 0 and an
  // undefined name the empty string.
  const Case cases[] = {
      {"({handle: 2.9, name: 'light'})", 2, "light", BundleTemplateType::Light, 4},
      {"({handle: '7', name: 'sprite9'})", 7, "sprite9", BundleTemplateType::Sprite9, 9},
      {"({handle: null, name: 5})", 0, "5", BundleTemplateType::Unknown, 9},
      {"({name: undefined})", 0, "", BundleTemplateType::Unknown, 9},
  };
  for (const Case& c : cases) {
    Controller::BaseBundle bundle;
    // Set beforehand to show that the description's name goes to name and never replaces this one.
    bundle.declaredName = "from its own file";
    DukValue description = Eval(c.object);
    bundle.InitBaseBundle(description);
    EXPECT_EQ(bundle.handle, c.handle) << c.object;
    EXPECT_EQ(bundle.name, c.name) << c.object;
    EXPECT_EQ(bundle.templateType, c.type) << c.object;
    EXPECT_EQ(bundle.componentKind, c.kind) << c.object;
    EXPECT_EQ(bundle.declaredName, "from its own file");
  }
}

}  // namespace
