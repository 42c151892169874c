// kelo-pack: makes packages the library opens. An argument it cannot use exits with 2, any other
// failure (a file it cannot read or write, a key file keygen would replace without --force, a key
// of the wrong size, a scenario it cannot fit) with 1; each with one line on stderr.
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "key_files.h"
#include "package_sealer.h"
#include "scenario_fit.h"

namespace {

using kelo::pack::Bytes;

const char kUsage[] =
    "usage:\n"
    "  kelo-pack keygen secret FILE [--force]\n"
    "                                      32-byte secret-box or model-wrapping key\n"
    "  kelo-pack keygen sign PREFIX [--force]\n"
    "                                      Ed25519 key pair: PREFIX.sk (64 bytes), PREFIX.pk (32 bytes)\n"
    "                                      secret keys are readable by their owner only (0600); a key\n"
    "                                      file that exists is kept unless --force replaces it;\n"
    "                                      a pair is replaced whole or not at all; a run stopped\n"
    "                                      midway leaves FILE.new.keygen or FILE.old.keygen, which\n"
    "                                      the next keygen names, writing nothing\n"
    "  kelo-pack delegate ROOT.sk KEY.pk CERT\n"
    "                                      certificate: KEY.pk signed by the root key\n"
    "  kelo-pack zip FOLDER OUT.zip        archive a folder\n"
    "  kelo-pack seal INPUT OUT --box-key FILE --sign-key FILE [--cert FILE] [--marked]\n"
    "                 [--fit WIDTHxHEIGHT]\n"
    "                                      INPUT is a folder (zipped first) or a file: an\n"
    "                                      archive, or a model for vkLoadAIModelFromPackage\n"
    "                                      --fit: INPUT is a stand-in AI scenario whose points\n"
    "                                      are mapped first from its band of the photograph\n"
    "                                      into a picture of that size, as kelo-render maps them\n"
    "  kelo-pack wrap-model MODEL OUT --model-key FILE\n";

// An argument kelo-pack cannot use: one line that points to --help, and exit code 2.
struct ArgumentError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

constexpr int kArgumentErrorExit = 2, kFailureExit = 1;

// What Parse gathers for any command. An empty string counts as an option not given; fit is
// optional instead, so that an empty size after --fit still reaches the size check.
struct Args {
  std::vector<std::string> positional;
  std::string box_key, sign_key, cert, model_key;
  std::optional<std::string> fit;
  bool marked = false;
  bool force = false;  // keygen replaces key files that exist
};

// Starts behind the command's name in argv[1]. Options and operands may be mixed, and operands
// keep their order. Options are not tied to a command here: each command reads the fields it uses.
Args Parse(int argc, char** argv) {
  Args a;
  for (int i = 2; i < argc; ++i) {
    const std::string arg = argv[i];
    // Taking a value advances i, so the loop does not see it again: in "kelo-pack seal in out
    // --cert c" the option is argv[4], its value argv[5], and the loop goes on at 6. The next
    // argument is taken whatever it looks like, even with two leading dashes.
    auto value = [&](std::string& into) {
      if (i + 1 >= argc) throw ArgumentError(arg + " needs a value");
      into = argv[++i];
    };
    // The order matters at the end: any other argument with two leading dashes is refused before
    // the last branch can take it as an operand. A single dash, as in -x, makes an operand.
    if (arg == "--box-key") value(a.box_key);
    else if (arg == "--sign-key") value(a.sign_key);
    else if (arg == "--cert") value(a.cert);
    else if (arg == "--model-key") value(a.model_key);
    else if (arg == "--fit") value(a.fit.emplace());
    else if (arg == "--marked") a.marked = true;
    else if (arg == "--force") a.force = true;
    else if (arg.rfind("--", 0) == 0) throw ArgumentError("unknown option " + arg);
    else a.positional.push_back(arg);
  }
  return a;
}

// The scenario's text with its points mapped into a picture of the size "WIDTHxHEIGHT".
Bytes FittedScenario(const std::filesystem::path& scenario, const std::string& size) {
  int width = 0, height = 0;
  // A bad size or a folder is an argument error and exits with 2; a scenario that cannot be mapped
  // throws a plain runtime_error below and exits with 1.
  if (!ParsePictureSize(size, width, height))
    throw ArgumentError("--fit takes WIDTHxHEIGHT, whole numbers of pixels from 1 to " +
                        std::to_string(kLargestPictureSide) + ", not \"" + size + "\"");
  if (std::filesystem::is_directory(scenario)) throw ArgumentError("--fit takes a scenario file, not a folder");
  std::string fitted, error;
  ScenarioPoints points;
  if (!MapScenario(scenario.string(), width, height, fitted, points, error)) throw std::runtime_error(error);
  return Bytes(fitted.begin(), fitted.end());
}

namespace kp = kelo::pack;

void Keygen(const Args& a) {
  const std::string& kind = a.positional[0];
  const std::string& out = a.positional[1];
  if (kind == "secret") {
    kp::WriteKeyFiles({{out, kp::NewSecretKey(), kp::FileAccess::kOwnerOnly}}, a.force);
  } else if (kind == "sign") {
    Bytes sk, pk;
    kp::NewSigningKey(sk, pk);
    // Both files go in one call, so that the pair falls under WriteKeyFiles' whole-or-nothing
    // rule; two calls could leave a new secret key beside an old public one. PREFIX keys/a gives
    // keys/a.sk and keys/a.pk.
    kp::WriteKeyFiles({{out + ".sk", sk, kp::FileAccess::kOwnerOnly}, {out + ".pk", pk, kp::FileAccess::kAnyone}},
                      a.force);
  } else {
    throw ArgumentError("keygen makes 'secret' or 'sign' keys, not '" + kind + "'");
  }
}

void Delegate(const Args& a) {
  // Both keys are read and their sizes checked before WriteFile opens the output, so a key of the
  // wrong size leaves an existing CERT as it was.
  kp::WriteFile(a.positional[2], kp::MakeCertificate(kp::ReadFile(a.positional[0]), kp::ReadFile(a.positional[1])));
}

void Zip(const Args& a) { kp::WriteFile(a.positional[1], kp::ZipFolder(a.positional[0])); }

// Signs first and encrypts second, so the signature and any certificate travel inside the box. The
// output is opened last, once every input is read and checked.
void Seal(const Args& a) {
  if (a.box_key.empty() || a.sign_key.empty()) throw ArgumentError("seal needs --box-key and --sign-key");
  const std::filesystem::path input = a.positional[0];
  // --fit is tested first, so a folder given with it reaches FittedScenario and is refused instead
  // of being zipped.
  const Bytes archive = a.fit                                  ? FittedScenario(input, *a.fit)
                        : std::filesystem::is_directory(input) ? kp::ZipFolder(input)
                                                               : kp::ReadFile(input);
  // Empty certificate bytes tell SignArchive that the key signs as the root and not as a delegated
  // key.
  kp::Signer signer{kp::ReadFile(a.sign_key), a.cert.empty() ? Bytes{} : kp::ReadFile(a.cert)};
  // This call and SealEnvelope must get the same marked flag: here it enters the signed digest,
  // there it puts the marker in front of the box.
  const Bytes content = kp::SignArchive(archive, signer, a.marked);
  kp::WriteFile(a.positional[1], kp::SealEnvelope(content, kp::ReadFile(a.box_key), a.marked));
}

// Encrypts only: unlike Seal, it adds no signature and no marker.
void WrapModel(const Args& a) {
  if (a.model_key.empty()) throw ArgumentError("wrap-model needs --model-key");
  kp::WriteFile(a.positional[1], kp::WrapModel(kp::ReadFile(a.positional[0]), kp::ReadFile(a.model_key)));
}

// One row of the dispatch table. Run compares count with the operands Parse found before it calls
// run, so a command may index positional up to count - 1 without a check of its own.
struct Command {
  const char* name;
  const char* operands;  // what its arguments are, as the usage names them
  size_t count;
  void (*run)(const Args&);
};

// kUsage is not built from this table, so a new command needs a row here and its own text there.
const Command kCommands[] = {
    {"keygen", "secret FILE or sign PREFIX", 2, Keygen},
    {"delegate", "ROOT.sk KEY.pk CERT", 3, Delegate},
    {"zip", "FOLDER OUT.zip", 2, Zip},
    {"seal", "INPUT OUT", 2, Seal},
    {"wrap-model", "MODEL OUT", 2, WrapModel},
};

bool IsHelp(const std::string& arg) { return arg == "--help" || arg == "-h" || arg == "help"; }

// Looks the command up before parsing the rest, so an unknown command is reported ahead of a bad
// option. Failures leave as exceptions, which main turns into exit codes.
int Run(int argc, char** argv) {
  if (argc < 2) throw ArgumentError("no command");
  const std::string name = argv[1];
  if (IsHelp(name)) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  for (const Command& command : kCommands) {
    if (name != command.name) continue;
    const Args a = Parse(argc, argv);
    // For "kelo-pack zip a" one operand is found where two are needed, which gives "zip takes
    // FOLDER OUT.zip, not 1 argument".
    if (a.positional.size() != command.count)
      throw ArgumentError(name + " takes " + command.operands + ", not " + std::to_string(a.positional.size()) +
                          (a.positional.size() == 1 ? " argument" : " arguments"));
    command.run(a);
    return 0;
  }
  throw ArgumentError("unknown command " + name);
}

}  // namespace

int main(int argc, char** argv) {
  // ArgumentError is itself a std::exception, so its handler must come first; the other way round,
  // a bad argument would exit with 1 and lose the pointer to --help.
  try {
    return Run(argc, argv);
  } catch (const ArgumentError& e) {
    std::fprintf(stderr, "kelo-pack: %s (kelo-pack --help)\n", e.what());
    return kArgumentErrorExit;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "kelo-pack: %s\n", e.what());
    return kFailureExit;
  }
}
