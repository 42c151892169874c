// Writes the seed corpora of the fuzzers: make_seeds ZIP_DIR ENVELOPE_DIR.
// The envelope seeds use the fixed keys of fuzz_keys.h, as the envelope fuzzer does.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>

#include "fuzz_keys.h"
#include "package_sealer.h"
#include "support/zip_writer.h"

namespace {

using kelo::pack::Bytes;
using kelo::test::ZipWriter;

// Builds a two-entry archive with separate options for each entry, so one call can mix methods.
// The run of 300 equal characters gives deflate something to shrink.
Bytes Archive(ZipWriter::Options a, ZipWriter::Options b) {
  ZipWriter writer;
  writer.Add("Script.js", "({ Render: function () { return 1; } })", a);
  writer.Add("shaders/Frag.glsl", std::string(300, 'v') + "void main() { gl_FragColor = vec4(1.0); }", b);
  return writer.Finish();
}

template <size_t N>
Bytes B(const std::array<unsigned char, N>& a) { return Bytes(a.begin(), a.end()); }

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s ZIP_DIR ENVELOPE_DIR\n", argv[0]);
    return 1;
  }
  const std::filesystem::path zip_dir = argv[1], env_dir = argv[2];
  std::filesystem::create_directories(zip_dir);
  std::filesystem::create_directories(env_dir);
  using M = ZipWriter::Method;
  const Bytes stored = Archive({M::kStored, false}, {M::kStored, false});
  const Bytes deflated = Archive({M::kDeflate, false}, {M::kDeflate, false});
  // Mixes a stored and a deflated entry, both with the second option set, which the two archives
  // above leave off.
  const Bytes descriptors = Archive({M::kStored, true}, {M::kDeflate, true});
  ZipWriter with_folder;
  with_folder.Add("Images/", "", {M::kStored, false});
  // The hex escape ends at P, which is no hex digit, so the content starts with the single byte
  // 0x89.
  with_folder.Add("Images/a.png", "\x89PNG not really", {M::kDeflate, false});
  Bytes commented = with_folder.Finish();
  const std::string comment = "comment";
  // A zip without a comment ends in a two-byte little-endian comment length, so size() - 2 is its
  // low byte. It becomes 7 here while the high byte stays 0, which holds only for comments under
  // 256 bytes. It must be set before the insert, which moves the end of the archive.
  commented[commented.size() - 2] = uint8_t(comment.size());
  commented.insert(commented.end(), comment.begin(), comment.end());
  const Bytes empty = ZipWriter().Finish();

  kelo::pack::WriteFile(zip_dir / "stored.zip", stored);
  kelo::pack::WriteFile(zip_dir / "deflated.zip", deflated);
  kelo::pack::WriteFile(zip_dir / "descriptors.zip", descriptors);
  kelo::pack::WriteFile(zip_dir / "folder_comment.zip", commented);
  kelo::pack::WriteFile(zip_dir / "empty.zip", empty);

  const kelo::fuzz::Keys k = kelo::fuzz::FixedKeys();
  const kelo::pack::Signer root{B(k.root_sk), {}};
  // The root signer carries an empty certificate; this one carries a certificate made from the
  // root's secret key and the delegated public key, which ties it to the root.
  const kelo::pack::Signer delegated{B(k.delegated_sk), kelo::pack::MakeCertificate(B(k.root_sk), B(k.delegated_pk))};
  const Bytes root_content = kelo::pack::SignArchive(deflated, root, false);
  const Bytes delegated_content = kelo::pack::SignArchive(descriptors, delegated, true);
  // The same signed bytes go to both corpora, so the archive reader also meets an archive that has
  // been through signing.
  kelo::pack::WriteFile(zip_dir / "signed.zip", root_content);
  kelo::pack::WriteFile(env_dir / "root.content", root_content);
  kelo::pack::WriteFile(env_dir / "delegated_marked.content", delegated_content);
  kelo::pack::WriteFile(env_dir / "root.pkg", kelo::pack::SealEnvelope(root_content, B(k.box), false));
  // The last argument repeats the one given to SignArchive for the same content: false for root,
  // true for delegated.
  kelo::pack::WriteFile(env_dir / "delegated_marked.pkg", kelo::pack::SealEnvelope(delegated_content, B(k.box), true));
  Bytes to_seal(delegated_content.size() + 1, 0xA5);  // the envelope fuzzer seals inputs led by 0xA5 itself
  // Copying from index 1 keeps the leading 0xA5, which the fuzzer drops before sealing, so what it
  // seals is exactly delegated_content.
  std::copy(delegated_content.begin(), delegated_content.end(), to_seal.begin() + 1);
  kelo::pack::WriteFile(env_dir / "seal_in_harness.content", to_seal);
  kelo::pack::WriteFile(env_dir / "model.wrapped", kelo::pack::WrapModel(Bytes(64, 0x5A), B(k.model)));
  return 0;
}
