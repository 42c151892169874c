// The techniques the library builds from texts are found again only for the very texts they were
// built from, whatever else sits under their key.
#include "core/gl/gl_technique_by_text.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace kelo {
namespace {

// A technique as a pass makes one, counting how often it is made.
struct Maker {
  int made = 0;
  std::shared_ptr<GLTechnique> operator()() {
    ++made;
    return std::make_shared<GLTechnique>();
  }
};

TEST(TechniqueByText, AnEntryNotBuiltFromTheseTextsIsMadeAgainAndTheSameTextsFindItsOwn) {
  struct Case {
    const char* name;
    std::shared_ptr<GLTechnique> planted;  // what sits under the key first
  };
  auto other = std::make_shared<GLTechnique>();
  other->builtFrom.emplace("other texts");
  const Case cases[] = {
      {"an empty key", nullptr},
      {"a script's technique under the key", std::make_shared<GLTechnique>()},
      {"a technique built from other texts", other},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TechniqueTable table;
    if (c.planted) table["crop_shader"] = c.planted;
    Maker maker;
    GLTechnique* first = TechniqueNamed(table, "crop_shader", {"vs", "fs"}, std::ref(maker)).get();
    EXPECT_EQ(maker.made, 1);
    EXPECT_NE(first, c.planted.get());
    EXPECT_EQ(table.at("crop_shader").get(), first);
    EXPECT_EQ(TechniqueNamed(table, "crop_shader", {"vs", "fs"}, std::ref(maker)).get(), first);
    EXPECT_EQ(maker.made, 1);
    // Other texts under the same name are not this one's.
    EXPECT_NE(TechniqueNamed(table, "crop_shader", {"vs", "other"}, std::ref(maker)).get(), first);
    EXPECT_EQ(maker.made, 2);
  }
}

TEST(TechniqueByText, ANameFindsItsTechniqueOnlyForTheTextsSplitAsItsOwn) {
  TechniqueTable table;
  Maker maker;
  const auto vs_fs = TechniqueNamed(table, "crop_shader", {"vs", "fs"}, std::ref(maker));
  // Each of these makes the technique again; the last ones find it.
  EXPECT_NE(TechniqueNamed(table, "crop_shader", {"vsf", "s"}, std::ref(maker)), vs_fs);
  EXPECT_NE(TechniqueNamed(table, "crop_shader", {"vsf", "s", ""}, std::ref(maker)), vs_fs);
  EXPECT_NE(TechniqueNamed(table, "crop_shader", {"vsfs"}, std::ref(maker)), vs_fs);
  EXPECT_NE(TechniqueNamed(table, "crop_shader", {"2:vs2:fs"}, std::ref(maker)), vs_fs);
  EXPECT_EQ(maker.made, 5);
  const auto again = TechniqueNamed(table, "crop_shader", {"vs", "fs"}, std::ref(maker));
  EXPECT_EQ(TechniqueNamed(table, "crop_shader", {"vs", "fs"}, std::ref(maker)), again);
  EXPECT_EQ(maker.made, 6);
}

TEST(TechniqueByText, TextsAreToldApartWhereverTheyAreSplit) {
  TechniqueTable table;
  Maker maker;
  const auto ab_c = TechniqueOfTexts(table, "green_screen", {"ab", "c"}, std::ref(maker));
  const auto a_bc = TechniqueOfTexts(table, "green_screen", {"a", "bc"}, std::ref(maker));
  const auto abc = TechniqueOfTexts(table, "green_screen", {"abc"}, std::ref(maker));
  const auto abc_empty = TechniqueOfTexts(table, "green_screen", {"abc", ""}, std::ref(maker));
  const auto other_kind = TechniqueOfTexts(table, "video_filter", {"ab", "c"}, std::ref(maker));
  EXPECT_EQ(maker.made, 5);
  EXPECT_EQ(table.size(), 5u);
  EXPECT_EQ(TechniqueOfTexts(table, "green_screen", {"ab", "c"}, std::ref(maker)), ab_c);
  EXPECT_EQ(TechniqueOfTexts(table, "green_screen", {"a", "bc"}, std::ref(maker)), a_bc);
  EXPECT_EQ(maker.made, 5);
  for (const auto& t : {a_bc, abc, abc_empty, other_kind}) EXPECT_NE(t, ab_c);
}

TEST(TechniqueByText, AHintServesOnlyTheTextsOfTheTechniqueItNamesInEachTable) {
  // Two tables (two owners) under the same key: each finds its own, the record is each one's.
  TechniqueTable first, second;
  std::string key, digest;
  for (TechniqueTable* table : {&first, &second}) {
    auto found = FindTechniqueBuiltFrom(*table, key, "m_tech_rgba", "text", "", digest);
    ASSERT_EQ(found, table->end());
    found = table->insert_or_assign(key, std::make_shared<GLTechnique>()).first;
    NoteTechniqueBuiltFrom(found, "text");
  }
  const std::string digestOfText = digest;
  EXPECT_EQ(FindTechniqueBuiltFrom(first, key, "m_tech_rgba", "text", digestOfText, digest)->second,
            first.at("m_tech_rgba" + digestOfText));
  EXPECT_EQ(FindTechniqueBuiltFrom(second, key, "m_tech_rgba", "text", digestOfText, digest)->second,
            second.at("m_tech_rgba" + digestOfText));
  // The digest of one text names nothing for another: it is looked up by its own digest.
  EXPECT_EQ(FindTechniqueBuiltFrom(first, key, "m_tech_rgba", "other", digestOfText, digest), first.end());
  EXPECT_NE(key, "m_tech_rgba" + digestOfText);
  // A technique a script put under the digest is not the library's.
  first["m_tech_rgba" + digestOfText] = std::make_shared<GLTechnique>();
  EXPECT_EQ(FindTechniqueBuiltFrom(first, key, "m_tech_rgba", "text", digestOfText, digest), first.end());
}

}  // namespace
}  // namespace kelo
