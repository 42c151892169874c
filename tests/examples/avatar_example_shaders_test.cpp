// The example avatar's mesh shaders see only the switches the draw sets as shader features (each
// becomes "#define SF_<name>" in the built source), so a branch on any other name is never built.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

namespace {

std::string Read(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(AvatarExampleShaders, BranchesNameTheFeaturesTheyDeclare) {
  const std::filesystem::path folder =
      std::filesystem::path(KELO_EXAMPLES_SOURCE) / "items/avatar/controller/complete_shader";
  // The fragment shader's shadow, post-processing and recolouring branches (recolouring is on and
  // its method one of three), the vertex shader's skinning.
  for (const auto& [file, least] : {std::pair{"frag_body.glsl", 7}, std::pair{"vert_default.glsl", 1}}) {
    SCOPED_TRACE(file);
    const std::string text = Read(folder / file);
    ASSERT_FALSE(text.empty());
    const std::regex branch(R"(#ifn?def\s+(\w+)|defined\s*\(\s*(\w+)\s*\))");
    int branches = 0;
    for (std::sregex_iterator it(text.begin(), text.end(), branch), end; it != end; ++it, ++branches) {
      const std::string name = (*it)[1].matched ? (*it)[1] : (*it)[2];
      EXPECT_NE(text.find("#pragma shader_feature " + name + "\n"), std::string::npos) << name;
    }
    EXPECT_GE(branches, least);
  }
}

}  // namespace
