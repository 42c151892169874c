// An avatar whose programs a host can prepare ahead, as packages: a controller item with the
// example's mesh shaders (the fragment one also as the default that plain parts use, with a
// switch BROKEN that keeps it from linking) and shared textures, a skinned garment of three draw calls in three
// material variants, and a data bundle naming the define sets those draws write. Needs only the
// mesh writer and JSON, so hosts that link nothing but libkelo.so can use it.
#pragma once

#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/mesh_package_writer.h"

namespace kelo::test::prepared_avatar {

using Files = std::map<std::string, std::string>;

// The controller item: named "controller", owning the controller, and passing the host's item
// parameters to it.
inline constexpr const char kControllerScript[] = R"((function () {
  Vantelisk.ControllerCreate(0);
  return { name: "controller", controller_manager: 1,
           SetParam: function (n, v) { return Vantelisk.ControllerSetParam(0, n, v); } };
})())";

// A file of the example's controller bundle, as it is.
inline std::string ExampleControllerFile(const std::string& path) {
  std::ifstream in(std::string(KELO_FIXTURES_DIR) + "/../../examples/items/avatar/controller/" + path,
                   std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
inline std::string ExampleShader(const std::string& file) { return ExampleControllerFile("complete_shader/" + file); }

inline Files Controller() {
  Files files{{"script.js", kControllerScript}};
  for (const char* name : {"vert_default.glsl", "frag_body.glsl", "frag_eye.glsl", "frag_head.glsl", "frag_hair.glsl",
                           "frag_facepup.glsl", "frag_cartoon.glsl", "background_vs.glsl", "background_fs.glsl",
                           "quad_vs.glsl", "quad_fs.glsl", "threshold_fs.glsl", "dual_kawase_blur_vs.glsl",
                           "dual_kawase_blur_fs.glsl"})
    files[std::string("complete_shader/") + name] = ExampleShader(name);
  // BROKEN calls a function that is declared and never defined: the program does not link.
  std::string fragment = ExampleShader("frag_body.glsl");
  const std::string name_line = "#define SHADER_NAME frag_body\n";
  const size_t at = fragment.find(name_line);
  const size_t end = fragment.rfind('}');
  if (at != std::string::npos && end != std::string::npos) {
    fragment.insert(end, "#ifdef BROKEN\n  missing_part();\n#endif\n");
    fragment.replace(at, name_line.size(),
                     "#define SHADER_NAME frag_default\n#pragma shader_feature BROKEN\n#ifdef BROKEN\nvoid missing_part();\n#endif\n");
  }
  files["complete_shader/frag_default.glsl"] = fragment;
  // The textures the scene shares with every material that looks them up.
  for (const char* name : {"sharetextures.json", "textures/white.png", "textures/black.png", "textures/normal.png",
                           "textures/m_g_ao.png", "textures/ibl_specular.png"})
    files[name] = ExampleControllerFile(name);
  return files;
}

inline constexpr const char kBones[] =
    R"({"Root":{"index":0,"parentname":"None","localpos":[0,0,0],"localrot":[0,0,0,1],"localscale":[1,1,1]},)"
    R"("Spine":{"index":1,"parentname":"Root","localpos":[0,1,0],"localrot":[0,0,0,1],"localscale":[1,1,1]}})";

// A floor that receives the shadow, a box that casts it, and a cut-out quad.
inline Files Garment() {
  std::vector<PkgDrawCall> drawcalls = {FloorQuad("floor", 1.0f, 0.0f),
                                        BoxMesh("box", {-0.2f, 0.4f, -0.2f}, {0.2f, 0.5f, 0.2f}),
                                        FloorQuad("cutout", 0.3f, 0.6f)};
  for (PkgDrawCall& drawcall : drawcalls) drawcall.dynamic = false;  // no blendshapes to apply
  const Package mesh = WritePackage(MakeSpec(drawcalls));
  const nlohmann::json materials = {{"floor", {{"receive_shadow", 1.0}}},
                                    {"box", nlohmann::json::object()},
                                    {"cutout", {{"has_transparency", 1.0}, {"has_alphacut", 1.0}}}};
  return {{"builtin_info.json", R"({"name": "cloth"})"},
          {"avatar.json", mesh.HeaderText()},
          {"avatar.bin", std::string(mesh.blob.begin(), mesh.blob.end())},
          {"boneMap.json", kBones},
          {"materials.json", materials.dump()}};
}

// The define sets past the compatibility and skeleton lines, which the preparation writes itself.
inline Files Data(const nlohmann::json& sets) {
  return {{"builtin_info.json", R"({"name": "data"})"},
          {"gl_shader_define.json", nlohmann::json{{"prepare_gl_shader_define", sets}}.dump()}};
}

// What the garment's draws write in a shadowed scene under the two default lights.
inline const nlohmann::json& GarmentVariants() {
  static const nlohmann::json sets = {{"USE_SHADOW", "ENABLE_LIGHT_0", "ENABLE_LIGHT_1"},
                                      {"ENABLE_LIGHT_0", "ENABLE_LIGHT_1"},
                                      {"ENABLE_LIGHT_0", "ENABLE_LIGHT_1", "has_alphacut"}};
  return sets;
}

}  // namespace kelo::test::prepared_avatar
