/*
 * Tests package opening, signature checks and model unwrapping on real files from the packing
 * tool. The suite setup creates the keys, certificates and packages once, and the tests read them
 * from a shared temporary directory. Opening and verifying are separate steps: Open decrypts an
 * envelope with the box key, then Verify checks the opened content against the root public key.
 * The package keys are state shared by all calls, so they are installed before each test and
 * cleared after it.
 */
#include "common/bundle_helper.h"

#include <gtest/gtest.h>

#include <map>

#include "common/package_test_support.h"
#include "common/zip_file.h"
#include "core/api/kelo_package_api.h"
#include "support/zip_writer.h"

namespace {

using CVeraRUD::BundleHelper;
using CVeraRUD::CZipFile;
using kelo::test::Bytes;
using kelo::test::LogCapture;
using kelo::test::Quote;
using kelo::test::ReadBytes;

// Keys and packages made once with the packing tool.
class BundleHelperTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new kelo::test::TempDir();
    const std::string tool = Quote(KELO_PACK_EXE);
    // A failed ASSERT_EQ returns from this lambda only, so the failure is recorded but the setup
    // goes on to the next command.
    auto run = [&](const std::string& args) { ASSERT_EQ(kelo::test::Run(tool + " " + args), 0) << args; };
    auto at = [](const char* name) { return Quote(*dir_ / name); };
    // These bytes stay in memory as the reference that archive contents are compared with after
    // opening.
    files_ = new std::map<std::string, Bytes>{
        {"Script.js", kelo::test::TextBytes(3000, 11)},
        {"Images/Mask.png", kelo::test::RandomBytes(2000, 12)},
    };
    for (const auto& [name, bytes] : *files_) kelo::test::WriteBytes(*dir_ / "item" / name, bytes);
    run("keygen secret " + at("box.key"));
    run("keygen secret " + at("model.key"));
    run("keygen sign " + at("root"));
    run("keygen sign " + at("dele"));
    run("keygen sign " + at("other"));
    run("delegate " + at("root.sk") + " " + at("dele.pk") + " " + at("dele.cert"));
    // Certifies the same dele.pk as the line above, but with the other root's key. The resulting
    // certificate is well formed and differs only in who issued it.
    run("delegate " + at("other.sk") + " " + at("dele.pk") + " " + at("foreign.cert"));
    const std::string item = at("item"), box = " --box-key " + at("box.key");
    // The packages all share one box key, so each of them opens under the test keys and they
    // differ only in signer, certificate and marker.
    run("seal " + item + " " + at("root.pkg") + box + " --sign-key " + at("root.sk"));
    run("seal " + item + " " + at("root_marked.pkg") + box + " --sign-key " + at("root.sk") + " --marked");
    run("seal " + item + " " + at("dele.pkg") + box + " --sign-key " + at("dele.sk") + " --cert " + at("dele.cert"));
    run("seal " + item + " " + at("dele_marked.pkg") + box + " --sign-key " + at("dele.sk") + " --cert " +
        at("dele.cert") + " --marked");
    run("seal " + item + " " + at("untrusted.pkg") + box + " --sign-key " + at("other.sk"));
    run("seal " + item + " " + at("foreign.pkg") + box + " --sign-key " + at("dele.sk") + " --cert " + at("foreign.cert"));
    kelo::test::WriteBytes(*dir_ / "model.bin", kelo::test::RandomBytes(777, 13));
    run("wrap-model " + at("model.bin") + " " + at("model.wrapped") + " --model-key " + at("model.key"));
    run("zip " + item + " " + at("plain.zip"));
  }
  static void TearDownTestSuite() {
    delete dir_;
    delete files_;
  }

  // Keys are installed anew for each test, because some tests replace or clear them.
  void SetUp() override { SetKeys(); }
  void TearDown() override { vkSetPackageKeys(nullptr, 0, nullptr, 0, nullptr, 0); }

  static Bytes File(const char* name) { return ReadBytes(*dir_ / name); }
  static void SetKeys() {
    // Only the root's public key is installed, never the delegate's. A package signed by the
    // delegate can therefore be accepted only through the certificate sealed with it.
    const Bytes box = File("box.key"), root = File("root.pk"), model = File("model.key");
    ASSERT_EQ(vkSetPackageKeys(box.data(), int(box.size()), root.data(), int(root.size()), model.data(),
                               int(model.size())),
              1);
  }

  static int Open(const Bytes& pkg, Bytes& out) {
    return BundleHelper::DecryptObfuscatedPackageAndVerify(pkg.data(), int(pkg.size()), out);
  }
  // Gives 0 when the signature is not accepted, 1 for content signed by the root and 2 for content
  // signed by a delegated key. The marked argument must match how the package was sealed.
  static int Verify(const Bytes& content, bool marked) {
    int flag = marked ? 1 : 0;
    return BundleHelper::VerifySignature(content, flag);
  }
  // Takes the sealed package, not the opened content. Building the string from a range keeps zero
  // bytes that a C string would cut off at.
  static bool Marked(const Bytes& pkg) { return BundleHelper::ContainMagicCode(std::string(pkg.begin(), pkg.end())); }

  static kelo::test::TempDir* dir_;
  static std::map<std::string, Bytes>* files_;
};
kelo::test::TempDir* BundleHelperTest::dir_ = nullptr;
std::map<std::string, Bytes>* BundleHelperTest::files_ = nullptr;

TEST_F(BundleHelperTest, PackagesOpenToTheArchiveAndVerify) {
  const struct {
    const char* file;
    bool marked;
    int signature;
  } cases[] = {
      {"root.pkg", false, 1},
      {"root_marked.pkg", true, 1},
      {"dele.pkg", false, 2},
      {"dele_marked.pkg", true, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const Bytes pkg = File(c.file);
    // The marker is read from the envelope, and Verify then needs the same answer for the opened
    // content.
    EXPECT_EQ(Marked(pkg), c.marked);
    Bytes out;
    ASSERT_EQ(Open(pkg, out), CVeraRUD::VK_SUCCESS);
    EXPECT_EQ(Verify(out, c.marked), c.signature);
    EXPECT_EQ(Verify(out, !c.marked), 0);  // the other digest form does not match
    CZipFile zip(std::make_shared<Bytes>(out));
    // Comparing the count as well as each file rules out extra entries in the archive.
    ASSERT_EQ(zip.EntryCount(), files_->size());
    for (const auto& [name, bytes] : *files_) EXPECT_EQ(zip.ReadAll(name), bytes) << name;
  }
}

TEST_F(BundleHelperTest, AFlippedByteAnywhereIsRefused) {
  // One unmarked package signed by the root and one marked package signed by the delegate, so both
  // digest forms and both signers are covered.
  for (const char* file : {"root.pkg", "dele_marked.pkg"}) {
    SCOPED_TRACE(file);
    const Bytes pkg = File(file);
    const bool marked = Marked(pkg);
    int accepted = 0;
    for (size_t i = 0; i < pkg.size(); ++i) {
      Bytes bad = pkg;
      bad[i] ^= 0x01;
      Bytes out;
      const int opened = Open(bad, out);
      if (opened == CVeraRUD::VK_SUCCESS) {
        // A changed byte may be caught at either step: if the envelope still opens, the signature
        // has to fail. The marker is read again from the changed bytes, since the flip may have
        // hit the marker itself.
        if (Verify(out, Marked(bad)) != 0) ++accepted;
      } else {
        EXPECT_EQ(opened, CVeraRUD::VK_ERROR_NOT_AUTHENTIC);
        EXPECT_TRUE(out.empty());
      }
    }
    EXPECT_EQ(accepted, 0);

    // The signature covers every byte of the opened content, trailer included.
    Bytes content;
    ASSERT_EQ(Open(pkg, content), 0);
    // Changes the opened content directly, so that the signature is tested without the envelope's
    // own check in front of it.
    for (size_t i = 0; i < content.size(); ++i) {
      Bytes bad = content;
      bad[i] ^= 0x80;
      if (Verify(bad, marked) != 0) ++accepted;
    }
    EXPECT_EQ(accepted, 0);
  }
}

TEST_F(BundleHelperTest, ShortOrForeignInputIsRefused) {
  const Bytes pkg = File("root.pkg");
  // Starts non-empty to show that a refused call clears the output instead of leaving old bytes in
  // it.
  Bytes out = {1, 2, 3};
  EXPECT_EQ(BundleHelper::DecryptObfuscatedPackageAndVerify(nullptr, 100, out), CVeraRUD::VK_ERROR_TOO_SHORT);
  for (int size : {0, 1, 31}) EXPECT_EQ(BundleHelper::DecryptObfuscatedPackageAndVerify(pkg.data(), size, out), -1);
  // 32 bytes is the first size to get past the length check: 31 gives -1, while 32 goes on to
  // authentication and fails there with -2.
  EXPECT_EQ(BundleHelper::DecryptObfuscatedPackageAndVerify(pkg.data(), 32, out), -2);
  EXPECT_TRUE(out.empty());

  const Bytes plain = File("plain.zip");
  out = {1};
  EXPECT_EQ(Open(plain, out), CVeraRUD::VK_ERROR_NOT_AUTHENTIC);
  EXPECT_TRUE(out.empty());

  for (size_t size : {0, 63, 68}) EXPECT_EQ(Verify(Bytes(size, 0), false), 0) << size;
  // Signed by a key the root never delegated, or delegated by another root.
  for (const char* file : {"untrusted.pkg", "foreign.pkg"}) {
    // Both packages open because they use the right box key. Opening says nothing about the
    // signer, so a caller has to check the result of Verify too.
    ASSERT_EQ(Open(File(file), out), 0);
    EXPECT_EQ(Verify(out, false), 0) << file;
  }
  // A wrong box key.
  const Bytes wrong(32, 7), root = File("root.pk");
  // A key may be left out by passing null with length 0, as for the model key here.
  ASSERT_EQ(vkSetPackageKeys(wrong.data(), 32, root.data(), 32, nullptr, 0), 1);
  EXPECT_EQ(Open(pkg, out), -2);
}

// A package that does not open is named in one line by how it begins, with keys set and without:
// random bytes are no package at all, and missing keys are named only where keys could have opened
// it, a marked envelope: an unmarked one cannot be told from random bytes, and reads as they do.
TEST_F(BundleHelperTest, APackageThatDoesNotOpenIsNamedByHowItBegins) {
  const char* const kNeither = "package is neither a ZIP archive nor an envelope that opens under the package keys";
  const Bytes wrong(32, 7), root = File("root.pk");
  const struct {
    const char* what;
    Bytes package;
    const char* line;
    // Applies only to the run without keys; with other keys installed, missing keys must not be
    // mentioned for any case.
    bool keys_named;
  } cases[] = {
      {"random bytes", kelo::test::RandomBytes(500, 21), kNeither, false},
      {"a plain ZIP archive", File("plain.zip"), "package is a plain ZIP archive, not an envelope", false},
      {"a marked envelope", File("root_marked.pkg"), "package envelope does not open", true},
      {"an unmarked envelope", File("root.pkg"), kNeither, false},
  };
  for (const bool keys : {true, false}) {
    ASSERT_EQ(keys ? vkSetPackageKeys(wrong.data(), 32, root.data(), 32, nullptr, 0)
                   : vkSetPackageKeys(nullptr, 0, nullptr, 0, nullptr, 0),
              1);
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (keys ? " under other keys" : " without keys"));
      // A new capture for each case, so that the line count below belongs to this one call.
      LogCapture log;
      Bytes out;
      EXPECT_EQ(Open(c.package, out), CVeraRUD::VK_ERROR_NOT_AUTHENTIC);
      EXPECT_TRUE(log.Has(c.line));
      EXPECT_EQ(log.Has("package keys not set"), !keys && c.keys_named);
      // One line says it: nothing but the routine's debug line beside it.
      size_t said = 0;
      // rfind with position 0 matches only at the start of the line, so the comparison adds 1 for
      // each line that does not begin with the debug text.
      for (const std::string& line : log.Lines()) said += line.rfind("enter DecryptObfuscatedPackage", 0) != 0;
      EXPECT_EQ(said, 1u);
      for (const auto& other : cases)
        EXPECT_TRUE(std::string(other.line) == c.line || !log.Has(other.line)) << other.line;
    }
  }
}

TEST_F(BundleHelperTest, WithoutKeysEnvelopesAreRefusedAndPlainZipStillOpens) {
  vkSetPackageKeys(nullptr, 0, nullptr, 0, nullptr, 0);
  LogCapture log;
  Bytes out;
  EXPECT_EQ(Open(File("root.pkg"), out), CVeraRUD::VK_ERROR_NOT_AUTHENTIC);
  EXPECT_EQ(Open(File("root_marked.pkg"), out), CVeraRUD::VK_ERROR_NOT_AUTHENTIC);
  EXPECT_TRUE(log.Has("package envelope does not open: package keys not set"));

  SetKeys();
  ASSERT_EQ(Open(File("root.pkg"), out), 0);
  // The content was opened while the keys were set. Verify looks up the root key when it is
  // called, so clearing the keys now makes it refuse that same content.
  vkSetPackageKeys(nullptr, 0, nullptr, 0, nullptr, 0);
  EXPECT_EQ(Verify(out, false), 0);
  Bytes model;
  EXPECT_NE(BundleHelper::DecryptObfuscatedPackageTF(File("model.wrapped"), model), 0);

  // Reading a plain archive goes straight to CZipFile and needs no package keys.
  CZipFile zip(std::make_shared<Bytes>(File("plain.zip")));
  for (const auto& [name, bytes] : *files_) EXPECT_EQ(zip.ReadAll(name), bytes) << name;
}

TEST_F(BundleHelperTest, KeysOfTheWrongSizeAreRefused) {
  const Bytes key(32, 1), short_key(31, 1);
  LogCapture log;
  EXPECT_EQ(vkSetPackageKeys(short_key.data(), 31, key.data(), 32, key.data(), 32), 0);
  // The box key here has a valid size and only the root key's length is wrong. Had the call stored
  // the keys it could use, root.pkg would no longer open below.
  EXPECT_EQ(vkSetPackageKeys(key.data(), 32, key.data(), 0, key.data(), 32), 0);
  // A null pointer counts as a key left out only when its length is 0.
  EXPECT_EQ(vkSetPackageKeys(nullptr, 32, nullptr, 0, nullptr, 0), 0);
  EXPECT_TRUE(log.Has("vkSetPackageKeys"));
  Bytes out;
  EXPECT_EQ(Open(File("root.pkg"), out), 0);  // the keys set before are unchanged
}

TEST_F(BundleHelperTest, WrappedModelsUnwrap) {
  Bytes model;
  ASSERT_EQ(BundleHelper::DecryptObfuscatedPackageTF(File("model.wrapped"), model), 0);
  EXPECT_EQ(model, File("model.bin"));
  Bytes bad = File("model.wrapped");
  // Flips one bit in the middle of the file. The model still holds the good bytes from the first
  // call, so the check for empty shows that failure clears them.
  bad[bad.size() / 2] ^= 4;
  EXPECT_NE(BundleHelper::DecryptObfuscatedPackageTF(bad, model), 0);
  EXPECT_TRUE(model.empty());
  EXPECT_NE(BundleHelper::DecryptObfuscatedPackageTF(Bytes(39, 0), model), 0);
}

TEST(BundleHelperMarkerTest, MarkerNeedsFourBytes) {
  EXPECT_TRUE(BundleHelper::ContainMagicCode(std::string("\xF3\x5B\x06\x12", 4)));
  // The marker is matched as a prefix, so bytes after it do not matter. The z ends the \x12
  // escape, as it is not a hex digit.
  EXPECT_TRUE(BundleHelper::ContainMagicCode(std::string("\xF3\x5B\x06\x12zip", 7)));
  EXPECT_FALSE(BundleHelper::ContainMagicCode(std::string("\xF3\x5B\x06", 3)));
  // The four bytes that begin a ZIP local file header, so a plain archive does not pass as marked.
  EXPECT_FALSE(BundleHelper::ContainMagicCode("PK\x03\x04"));
  EXPECT_FALSE(BundleHelper::ContainMagicCode(""));
}

}  // namespace
