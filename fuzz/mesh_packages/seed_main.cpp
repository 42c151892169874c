// Writes the seed inputs of the mesh-package fuzzer: whole packages of each kind the mesh
// objects tell apart, packages with one fault each, and the host's bad bodies.
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "fixtures/avatar_host/bad_avatar_packages.h"
#include "mesh_package_input.h"
#include "support/mesh_package_writer.h"

namespace {

using Files = std::map<std::string, std::string>;

// Builds a package with one draw call per name, in the order given, each with the same six
// indices: two triangles that share the corners 0 and 2.
kelo::test::Package Mesh(const std::vector<std::string>& names) {
  std::vector<kelo::test::PkgDrawCall> calls;
  for (const std::string& name : names) {
    kelo::test::PkgDrawCall call;
    call.name = name;
    call.indices = {0, 1, 2, 0, 2, 3};
    calls.push_back(call);
  }
  return kelo::test::WritePackage(kelo::test::MakeSpec(calls));
}

// The package's files in the input's order, "avatar.bin" last; files the input has no place for
// are left out.
void Write(const std::filesystem::path& dir, const std::string& name, Files files) {
  // Binary mode keeps the zero bytes and the blob as they are. `files` is a copy because
  // operator[] below adds an empty string for a missing name.
  std::ofstream out(dir / name, std::ios::binary);
  for (const char* file : kelo::fuzz::kMeshPackageFiles) {
    out << files[file];
    // Written after an empty part too, since a part is known only by its position: leaving one out
    // would shift the later files to wrong names.
    out.put('\0');
  }
  // No zero byte follows, as the blob may hold zeros itself and runs to the end of the input.
  out << files["avatar.bin"];
}

// Adds a mesh to the text files. A header already in `files` stays, which lets a seed pair a
// faulty "avatar.json" with a good blob; "avatar.bin" is always replaced.
void Write(const std::filesystem::path& dir, const std::string& name, Files files, const kelo::test::Package& mesh) {
  if (!files.count("avatar.json")) files["avatar.json"] = mesh.HeaderText();
  files["avatar.bin"].assign(mesh.blob.begin(), mesh.blob.end());
  Write(dir, name, std::move(files));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 1;
  const std::filesystem::path dir(argv[1]);
  std::filesystem::create_directories(dir);
  const kelo::test::Package head = Mesh({"Face", "EyeLeft", "Neck"});
  const kelo::test::Package body = Mesh({"body01", "body02", "hand01", "body03", "leg"});
  // "Face" has a full flip-book, 2 rows by 3 columns for 6 frames, while "Neck" asks for 7 frames
  // with 2 rows and gives no column count. The fractional 3.5 and 3.6 put non-integer numbers into
  // the settings.
  Write(dir, "head",
        {{"builtin_info.json", R"({"name": "avatar"})"},
         {"globals.json", R"({"name": "head", "mipmap_count": 3.5, "ar_mode_mask_type": 3.6,
                          "facepup_bs_groups": {"nose": {"long": 1}}, "face_pup_runtime": {"m": {"face_pup_idx": [1]}},
                          "drawcall_combine_groups": {"eyes": ["EyeLeft", "Face"]}})"},
         {"materials.json", R"({"Face": {"tex_albedo": "skin.png", "uv_anim_frame_num": 6,
                          "uv_anim_row": 2, "uv_anim_column": 3}, "Neck": {"uv_anim_frame_num": 7, "uv_anim_row": 2}})"},
         {"deformationConfig.json", R"({"version": 1, "map": [{"target_bs": [1]}], "height_set": ["h"],
                          "configGroup": {"g": {"default_v": 0, "v": 0, "config": [
                          {"type": "Rotate", "bonename": "b", "a": [0, 0, 0, 1], "b": [1]}]}}})"},
         {"info.json", R"({"gender_given": 1})"},
         {"expressionConfig.json", R"({"average_color": [1, 0.5, 0], "enable_change_color": true})"}},
        head);
  Write(dir, "body",
        {{"builtin_info.json", R"({"name": "body"})"},
         {"globals.json", R"({"drawcall_combine_groups": {"bodymerged": ["leg"]}})"},
         {"boneMap_new.json", R"({"root": {"index": 0, "parent": -1}})"}},
        body);
  // "Face" is a draw call of this mesh and "Missing" is not, so the replacement list has a name
  // that matches and one that doesn't.
  Write(dir, "donor",
        {{"builtin_info.json", R"({"name": "cartoon"})"},
         {"globals.json", R"({"is_head": 1, "replace_dc": ["Face", "Missing"]})"}},
        head);
  Write(dir, "master",
        {{"builtin_info.json", R"({"name": "default"})"},
         {"globals.json", R"({"is_head": 1, "enable_replace_dc": 1, "is_hat": 2})"}},
        head);
  // Two faults in one seed: a gender given as a string, and a materials text that ends after its
  // opening brace.
  Write(dir, "bad_json", {{"globals.json", R"({"gender": "1"})"}, {"materials.json", "{"}}, head);
  // The header claims a count of 99999, while the blob comes from three draw calls of 6 indices
  // each.
  Write(dir, "bad_header", {{"avatar.json", R"({"drawcalls": [{"name": "x", "count": 99999}]})"}}, head);
  Write(dir, "no_mesh", {{"avatar.json", "{}"}}, kelo::test::Package{});
  Write(dir, "figure", kelo::test::BoxFigure());
  int n = 0;
  // Only body packages are written, and the number grows only with those, so the seed names run on
  // without gaps from bad_body_1.
  for (const kelo::test::BadPackage& bad : kelo::test::BadAvatarPackages({}))
    if (bad.kind == kelo::test::BundleKind::kBody) Write(dir, "bad_body_" + std::to_string(++n), bad.files);
  return 0;
}
