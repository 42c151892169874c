// Writes down each build a process's GL driver looks up in its shader cache, at the moment it looks
// it up: preloaded into the shader trial process, and linked into a test program for the test's
// own driver (cache_lookups.h reads what it wrote). The driver looks each build up by its key, as
// the file named by the key under MESA_SHADER_CACHE_DIR, on the thread that draws, right before it
// builds what it has not got; it writes the builds there only later, from a thread of the lowest
// priority that a busy machine starves for seconds, so what the cache holds at a moment says
// nothing of what was built before it. Each lookup by the process's main thread (the cache's writer
// looks its file up too, in a thread of its own) is one line, the key as "xx/rest", appended at
// once to the file KELO_TEST_CACHE_LOOKUPS names.
#include <dlfcn.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

namespace {

using Open = int (*)(const char*, int, ...);

// The driver's lookups open their file by this call.
Open Next() {
  static const Open next = reinterpret_cast<Open>(dlsym(RTLD_NEXT, "open64"));
  return next;
}

bool HexOf(const char* text, size_t length) {
  for (size_t i = 0; i < length; ++i)
    if (!((text[i] >= '0' && text[i] <= '9') || (text[i] >= 'a' && text[i] <= 'f'))) return false;
  return true;
}

// The key of a build's file under the cache: a folder named by its first byte, a file by the rest.
constexpr size_t kFolder = 2, kRest = 38;

void NoteLookup(const char* path, int flags) {
  if ((flags & O_ACCMODE) != O_RDONLY || (flags & O_DIRECTORY) || gettid() != getpid()) return;
  const char* cache = getenv("MESA_SHADER_CACHE_DIR");
  const char* log = getenv("KELO_TEST_CACHE_LOOKUPS");
  if (!cache || !log || strncmp(path, cache, strlen(cache)) != 0) return;
  const size_t length = strlen(path);
  if (length < kFolder + kRest + 2) return;
  const char* key = path + length - (kFolder + 1 + kRest);
  if (key[-1] != '/' || key[kFolder] != '/' || !HexOf(key, kFolder) || !HexOf(key + kFolder + 1, kRest)) return;
  static int fd = -1;  // the main thread's alone
  if (fd < 0) fd = Next()(log, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return;
  char line[kFolder + 1 + kRest + 1];
  memcpy(line, key, sizeof line - 1);
  line[sizeof line - 1] = '\n';
  [[maybe_unused]] const ssize_t n = write(fd, line, sizeof line);
}

}  // namespace

extern "C" int open64(const char* path, int flags, ...) {
  mode_t mode = 0;
  if ((flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE) {
    va_list arguments;
    va_start(arguments, flags);
    mode = mode_t(va_arg(arguments, int));
    va_end(arguments);
  }
  NoteLookup(path, flags);
  return Next()(path, flags, mode);
}
