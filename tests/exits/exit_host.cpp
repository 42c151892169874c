// A host that ends one way, for the sweep of the ways a host ends (host_endings_gl_test.cpp): it
// makes an item, renders it, releases everything (a host's earlier release), makes it again and
// renders it, brings it to one state and ends in one way. Nothing of the library may run once it
// ends: the sweep reads its exit status, the sanitizers' reports and what is logged after the
// line "exit_host: ending".
//   exit_host ITEM STATE ENDING CONTEXT [STRETCH N | K N]
//   ITEM     an example (beauty, makeup, face_edit, ..., avatar_minimal) or a probe (ItemNames())
//   STATE    alive, stopped (at the Nth point of frame STRETCH, 1 or 2, after the item is made
//            again), clock_stopped (its frames under a budget of 1 ms), other_destroyed (another
//            item of it drawn beside it and destroyed by vkDestroyItem), queued (vkDestroyItem),
//            destroyed_all, device_lost, lib_destroyed (vkDestroyLibData), moved or moved_same
//            (to a new context of the other kind or the same, the item made again there)
//   ENDING   return or exit, each with the context current or none (return_current,
//            return_released, exit_current, exit_released), or handler_current: a return, then
//            the host's own exit handler ends its items with the context current; registered
//            before the library is loaded, it runs once every static object of the library's
//            is gone, as a host's that loads the library later does; or exit_thread: a second
//            thread calls exit(0) at the Kth of N moments of a frame this thread draws, in
//            the state alive, clock_stopped or queued (each frame after its item's making
//            and vkDestroyItem), as a host's UI thread may end while its GL thread draws
//   CONTEXT  compat or core
//   exit_host points ITEM CONTEXT prints the points of the two frames ("points P1 P2").
// With EXIT_HOST_PACKAGES set, the item's packages are read from that folder (WriteExitPackages).
#include <EGL/egl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "core/api/frame_formats.h"
#include "core/api/kelo_avatar_api.h"
#include "core/api/kelo_c_api.h"
#include "core/api/kelo_render_api.h"
#include "core/api/kelo_settings_api.h"
#include "core/kelo_context.h"
#include "core/script_error_log.h"
#include "script/script_budget.h"
#include "support/egl_context.h"
#include "support/example_package.h"
#include "support/item_packages.h"
#include "support/promised_bounds.h"
#include "tests/exits/driver_teardown.h"
#include "tests/exits/exit_items.h"
#include "tools/kelo_render/scenario.h"

namespace kelo::test {
namespace {

constexpr int kW = 256, kH = 144;
constexpr int kFlags = 0x1F0;

int Fail(const std::string& why) {
  std::fprintf(stderr, "exit_host: %s\n", why.c_str());
  return 2;
}

// The face of the example items' band, as the tracker's stand-in.
bool LoadFace() {
  std::string mapped, error;
  ScenarioPoints points;
  if (!MapScenario(std::string(KELO_EXAMPLES_SOURCE) + "/scenarios/astronaut_face.json", kW, kH, mapped, points,
                   error, {0, 0, 512, 288}) ||
      !LoadScenarioAsHost(mapped, error)) {
    std::fprintf(stderr, "exit_host: no stand-in face: %s\n", error.c_str());
    return false;
  }
  return true;
}

// The host's items of one making: the framed item, then what the host binds to it.
struct Made {
  std::vector<int> items;
  int scene = 0;
};

class Host {
 public:
  explicit Host(const ExitItem& item) : item_(item), input_(size_t(kW) * kH * 4, 120) {}

  bool Make(Made& made) {
    made = {};
    const int item = CreateItem(Package(""));
    if (item <= 0) return false;
    made.items.push_back(item);
    if (!item_.avatar) return true;
    // The camera 60 in front of the box the avatar's bone holds, its body bound to an instance.
    made.scene = vkCreateScene();
    if (made.scene <= 0 || vkSetCurrentScene(made.scene) != 1) return false;
    const int instance = vkCreateInstance(made.scene);
    const int body = CreateItem(Package("_body"));
    if (instance <= 0 || body <= 0) return false;
    made.items.push_back(body);
    return vkBindItemsToInstance(instance, &body, 1) == 1 && vkSetViewMatrix(made.scene, 0, 5, 60, 0, 5, 0, 0, 1, 0) == 1 &&
           vkSetProjectionMatrixFov(made.scene, 30.0f) == 1;
  }

  // A frame of the framed item: 0 when the call refused it.
  int Frame(const Made& made) { return Frame(std::vector<int>{made.items.front()}); }
  int Frame(std::vector<int> items) {
    std::vector<uint8_t> out(input_.size(), 0), in = input_;
    return (item_.full_path ? vkRender : vkRenderItemsEx2)(FRAME_FORMAT_RGBA_BUFFER, out.data(),
                                                           FRAME_FORMAT_RGBA_BUFFER, in.data(), kW, kH, ++frame_id_,
                                                           items.data(), int(items.size()), kFlags, nullptr);
  }

  // Another item of the package, drawn beside the made one, then destroyed by vkDestroyItem and
  // the next frame (an avatar's second controller is refused: then there is none).
  void OtherMadeAndDestroyed(const Made& made) {
    const int other = CreateItem(Package(""));
    if (other <= 0) return;
    Frame({made.items.front(), other});
    vkDestroyItem(other);
    Frame(made);
  }

  bool Frames(const Made& made, int n) {
    for (int i = 0; i < n; ++i)
      if (Frame(made) == 0) return false;
    return true;
  }

  // The host's earlier release, then the item made again: what it let go of at first is gone.
  bool MadeAgain(Made& made) {
    if (!Make(made) || !Frames(made, 2)) return false;
    if (made.scene > 0) vkDestroyScene(made.scene);
    vkDestroyAllItems();
    return Make(made);
  }

 private:
  // From the folder EXIT_HOST_PACKAGES names (host_endings_gl_test writes them once), or made.
  std::vector<unsigned char> Package(const std::string& part) const {
    if (const char* folder = std::getenv("EXIT_HOST_PACKAGES"))
      return ReadExitPackage(folder, std::string(item_.name) + part + ".zip");
    return part.empty() ? item_.package() : item_.body();
  }

  const ExitItem& item_;
  std::vector<uint8_t> input_;
  int frame_id_ = 0;
};

// The points of the budget looks of the made item's frame `stretch` (1 or 2), and a stop at the
// nth of them.
uint64_t Points(Host& host, const Made& made, int stretch, uint64_t stop_at) {
  const uint32_t realm = ItemRealmId(g_context.ItemAt(made.items.front()).get());
  if (stretch == 2) host.Frame(made);
  PlanBudgetStop(stop_at, realm);
  host.Frame(made);
  const uint64_t points = BudgetLooks();
  PlanBudgetStop(0, 0);
  return points;
}

// A new context, the library set up on it and the item made there (the old context let go of
// first, with it current, as the README says).
bool Move(EglContext*& context, GLVariant to, Host& host, Made& made) {
  vkOnDeviceLost();
  context->Destroy();
  delete context;
  context = new EglContext();
  if (!context->Create(to)) return false;
  return vkSetup(nullptr, 0, nullptr) == 1 && host.Make(made) && host.Frames(made, 2);
}

// Ends the process from below main's frame.
[[noreturn]] void ExitNow() { std::exit(0); }

void PrintEnding() {
  std::printf("exit_host: ending\n");
  std::fflush(stdout);
}

// The frames a second thread's exit(0) lands in: each round draws one, after the item is made
// and queued by vkDestroyItem where that is the state. The exit comes `at` (of its length) into
// a round's frame, measured on the first round; this thread goes on drawing until the process
// is gone.
[[noreturn]] void ExitFromAnotherThread(Host& host, Made& made, bool queued, double at) {
  std::atomic<int> frames{0};
  std::chrono::steady_clock::duration length{};
  const auto round = [&] {
    if (queued) {
      if (!host.Make(made)) return false;
      host.Frame(made);
      for (int i : made.items) vkDestroyItem(i);
    }
    frames.fetch_add(1);
    frames.notify_all();
    const auto begun = std::chrono::steady_clock::now();
    host.Frame(made);
    length = std::chrono::steady_clock::now() - begun;
    return true;
  };
  if (!round()) std::_Exit(Fail("the item was not made again"));
  const int before = frames.load();
  std::thread([&frames, before, delay = length * at] {
    frames.wait(before);
    std::this_thread::sleep_for(delay);
    PrintEnding();
    std::exit(0);
  }).detach();
  // Bounded only against a hang: the exit comes within a frame or two.
  alarm(300);
  for (;;) {
    HoldIfExiting();
    if (!round()) std::_Exit(Fail("the item was not made again"));
  }
}

// The host's end, as the README says, from its exit handler.
void EndItemsAtExit() {
  vkDestroyAllItems();
  vkDestroyLibData();
  PrintEnding();
}

// Run before any library's initialisers, so that the handler runs after every exit handler of
// theirs (glibc hands a pre-initialiser the program's arguments).
void RegisterExitHandler(int argc, char** argv, char**) {
  if (argc > 3 && std::strcmp(argv[3], "handler_current") == 0) std::atexit(EndItemsAtExit);
  if (argc > 3 && std::strcmp(argv[3], "exit_thread") == 0) KeepExitHandlersForMain();
}
[[gnu::section(".preinit_array"), gnu::used]] void (*const kRegisterExitHandler)(int, char**, char**) =
    RegisterExitHandler;

}  // namespace

int Main(int argc, char** argv) {
  if (argc < 4) return Fail("usage: exit_host ITEM STATE ENDING CONTEXT [STRETCH N] | exit_host points ITEM CONTEXT");
  const bool count = std::strcmp(argv[1], "points") == 0;
  const char* name = count ? argv[2] : argv[1];
  const std::string state = count ? "" : argv[2], ending = count ? "" : argv[3];
  const std::string kind = count ? argv[3] : (argc > 4 ? argv[4] : "");
  const ExitItem* item = FindExitItem(name);
  if (!item) return Fail(std::string("no item ") + name);
  if (kind != "compat" && kind != "core") return Fail("no context " + kind);
  const GLVariant variant = kind == "core" ? GLVariant::Core33 : GLVariant::Compat33;
  const int stretch = argc > 6 ? std::atoi(argv[5]) : 0;
  const uint64_t nth = argc > 6 ? std::strtoull(argv[6], nullptr, 10) : 0;
  const bool threaded = ending == "exit_thread";
  if (threaded && (stretch < 0 || nth == 0 || uint64_t(stretch) >= nth)) return Fail("exit_thread needs K and N, K < N");
  if (threaded) KeepTheGLStackFromTheFrame();

  // Kept for the process, as a host keeps its context: only the ending lets go of it.
  EglContext* context = new EglContext();
  if (!context->Create(variant)) return Fail(context->error());
  if (vkSetup(nullptr, 0, nullptr) != 1 || !LoadFace()) return Fail("no set-up");
  // Not about time: the stops are the sweep's, at the points it picks, whatever the machine.
  SetScriptTimeBudget(kRoomyBudget);
  Host host(*item);
  Made made;
  // Another thread's exit lands in frames of the item as made and drawn once.
  if (threaded ? !host.Make(made) || !host.Frames(made, 1) : !host.MadeAgain(made))
    return Fail("the item was not made and drawn");
  if (count) {
    const uint64_t first = Points(host, made, 1, 0);
    Made again;
    if (!host.MadeAgain(again)) return Fail("the item was not made again");
    std::printf("points %llu %llu\n", static_cast<unsigned long long>(first),
                static_cast<unsigned long long>(Points(host, again, 2, 0)));
    return 0;
  }

  if (threaded) {
    if (state == "clock_stopped") SetScriptTimeBudget(std::chrono::milliseconds(1));
    else if (state != "alive" && state != "queued") return Fail("exit_thread needs alive, clock_stopped or queued");
    ExitFromAnotherThread(host, made, state == "queued", double(stretch) / double(nth));
  }

  if (state == "alive") {
    if (!host.Frames(made, 2)) return Fail("a frame was refused");
  } else if (state == "stopped") {
    if (stretch < 1 || stretch > 2 || nth == 0) return Fail("stopped needs STRETCH 1 or 2 and N from 1");
    Points(host, made, stretch, nth);
  } else if (state == "clock_stopped") {
    SetScriptTimeBudget(std::chrono::milliseconds(1));
    host.Frames(made, 3);
  } else if (state == "other_destroyed") {
    host.OtherMadeAndDestroyed(made);
  } else if (state == "queued") {
    host.Frames(made, 1);
    for (int i : made.items) vkDestroyItem(i);
  } else if (state == "destroyed_all") {
    host.Frames(made, 1);
    vkDestroyAllItems();
  } else if (state == "device_lost") {
    host.Frames(made, 1);
    vkOnDeviceLost();
  } else if (state == "lib_destroyed") {
    host.Frames(made, 1);
    vkDestroyLibData();
  } else if (state == "moved" || state == "moved_same") {
    host.Frames(made, 1);
    const GLVariant other = variant == GLVariant::Compat33 ? GLVariant::Core33 : GLVariant::Compat33;
    if (!Move(context, state == "moved" ? other : variant, host, made)) return Fail("no move to another context");
  } else {
    return Fail("no state " + state);
  }

  if (ending == "handler_current") return 0;  // the handler ends the items and says so
  PrintEnding();
  if (ending == "return_released" || ending == "exit_released") {
    context->Destroy();
    eglReleaseThread();
  } else if (ending != "return_current" && ending != "exit_current") {
    return Fail("no ending " + ending);
  }
  if (ending.compare(0, 4, "exit") == 0) ExitNow();
  return 0;
}

}  // namespace kelo::test

int main(int argc, char** argv) { return kelo::test::Main(argc, argv); }
