// Writes down each build a process's GL driver makes, the moment it makes it: preloaded into the
// shader trial process, and linked into a test program for the test's own driver (driver_builds.h
// reads what it wrote). llvmpipe builds every variant of a program (a fragment stage for each state
// it is drawn in, a vertex stage for each vertex format, a triangle set-up for each rasteriser
// state) as an LLVM module of its own, and hands each module to LLVMSetDataLayout once it is whole,
// right before it optimises and compiles it: whether or not its shader cache holds the code, on
// whichever thread draws. Each build is one line, appended at once to the file
// KELO_TEST_DRIVER_BUILDS names: its kind (the module's name without its numbers) and a digest of the
// module's text with the module's own name left out, since the name numbers the process's programs
// and variants and the rest is what the driver builds, and with each address of a helper of the
// driver's that the code calls given as its place in the driver's library. Where
// KELO_TEST_DRIVER_BUILD_TEXTS names a folder, each build's text is kept there too.
#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

namespace {

using Module = void*;
using SetDataLayout = void (*)(Module, const char*);
using PrintModule = char* (*)(Module);
using DisposeMessage = void (*)(char*);
using ModuleIdentifier = const char* (*)(Module, size_t*);

// The driver's own LLVM, which it loaded before its first build.
template <class F>
F Llvm(const char* name, bool next) {
  return reinterpret_cast<F>(dlsym(next ? RTLD_NEXT : RTLD_DEFAULT, name));
}

// An address the driver wrote into the code (a helper of its own it calls), as the place in its
// library it names: the libraries lie at other addresses in another process.
constexpr char kAddress[] = "inttoptr (i64 ";

size_t MixAddress(const char* at, uint64_t& h, void (*mix)(uint64_t&, unsigned char)) {
  char* end = nullptr;
  const unsigned long long address = strtoull(at, &end, 10);
  Dl_info info{};
  if (end == at || !dladdr(reinterpret_cast<void*>(uintptr_t(address)), &info) || !info.dli_fname) return 0;
  const char* file = strrchr(info.dli_fname, '/');
  char place[256];
  const int n = snprintf(place, sizeof place, "%s+%llx", file ? file + 1 : info.dli_fname,
                         static_cast<unsigned long long>(address - reinterpret_cast<uintptr_t>(info.dli_fbase)));
  for (int i = 0; i < n && i < int(sizeof place); ++i) mix(h, static_cast<unsigned char>(place[i]));
  return size_t(end - at);
}

// FNV-1a over the text, each occurrence of `own` counted as one mark of its own.
uint64_t Digest(const char* text, const char* own, size_t own_length) {
  uint64_t h = 14695981039346656037ull;
  const auto mix = [](uint64_t& into, unsigned char c) { into = (into ^ c) * 1099511628211ull; };
  for (const char* p = text; *p != '\0';) {
    if (own_length > 0 && strncmp(p, own, own_length) == 0) {
      mix(h, 0);
      p += own_length;
      continue;
    }
    if (strncmp(p, kAddress, sizeof kAddress - 1) == 0) {
      for (size_t i = 0; i < sizeof kAddress - 1; ++i) mix(h, static_cast<unsigned char>(p[i]));
      p += sizeof kAddress - 1;
      p += MixAddress(p, h, mix);
      continue;
    }
    mix(h, static_cast<unsigned char>(*p++));
  }
  return h;
}

// What a build is, for a person looking into a build of one driver the other did not make: the
// module's text, as <digest>.ll in the folder named.
void KeepText(const char* folder, uint64_t digest, const char* text) {
  char path[512];
  snprintf(path, sizeof path, "%s/%016llx.ll", folder, static_cast<unsigned long long>(digest));
  if (FILE* file = fopen(path, "w")) {
    fputs(text, file);
    fclose(file);
  }
}

pthread_mutex_t g_lock = PTHREAD_MUTEX_INITIALIZER;

void NoteBuild(Module module) {
  const char* log = getenv("KELO_TEST_DRIVER_BUILDS");
  static const PrintModule print = Llvm<PrintModule>("LLVMPrintModuleToString", false);
  static const DisposeMessage dispose = Llvm<DisposeMessage>("LLVMDisposeMessage", false);
  static const ModuleIdentifier identifier = Llvm<ModuleIdentifier>("LLVMGetModuleIdentifier", false);
  if (!log || !print || !dispose || !identifier) return;
  size_t name_length = 0;
  const char* name = identifier(module, &name_length);
  char own[128];
  const size_t own_length = name_length < sizeof own ? name_length : 0;
  memcpy(own, name, own_length);
  own[own_length] = '\0';
  char* text = print(module);
  const uint64_t digest = Digest(text, own, own_length);
  if (const char* texts = getenv("KELO_TEST_DRIVER_BUILD_TEXTS")) KeepText(texts, digest, text);
  dispose(text);
  char line[192];
  size_t n = 0;
  for (size_t i = 0; i < own_length && n < 64; ++i)
    if (own[i] < '0' || own[i] > '9') line[n++] = own[i];
  n += size_t(snprintf(line + n, sizeof line - n, ":%016llx\n", static_cast<unsigned long long>(digest)));
  pthread_mutex_lock(&g_lock);
  static int fd = -1;
  if (fd < 0) fd = open(log, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd >= 0) {
    [[maybe_unused]] const ssize_t written = write(fd, line, n);
  }
  pthread_mutex_unlock(&g_lock);
}

}  // namespace

extern "C" void LLVMSetDataLayout(Module module, const char* layout) {
  static const SetDataLayout next = Llvm<SetDataLayout>("LLVMSetDataLayout", true);
  NoteBuild(module);
  if (next) next(module, layout);
}
