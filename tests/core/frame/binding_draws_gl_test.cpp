// Binding is no frame: a drawing native called from a binding callback (OnBind, OnUnbind,
// OnUnbindAll), the target's own or a source's method the target calls through its view, is
// refused by name, as in a frame, and the call logs that one line naming the item, no line of the
// library's own; the host's frames show nothing of it.
#include <sstream>
#include <string>
#include <vector>

#include "core/api/kelo_c_api.h"
#include "core/script_error_log.h"
#include "tests/core/frame/isolation_fixture.h"
#include "tests/core/log_capture.h"

namespace kelo::test {
namespace {

// The natives that draw into the frame's current target, or into the bound framebuffer, each as a
// call in the realm that runs it.
constexpr char kNatives[] = R"JS(
var FS = 'void main(){ gl_FragColor = vec4(1.0, 0.0, 0.0, 1.0); }';
var natives = {
  RunVideoFilters: function () { return Vantelisk.RunVideoFilters('bound_vf', FS, null, {}); },
  GaussianBlur: function () { return Vantelisk.GaussianBlur(1.0); },
  RenderBodyMask: function () { return Vantelisk.RenderBodyMask('bound_mask', FS, undefined, {}); },
  RenderScreenQuad: function () {
    return Vantelisk.RenderScreenQuad('vec4 shader_main(){ return vec4(1.0, 0.0, 0.0, 1.0); }', {}, {});
  }
};
)JS";

// The source: its video filters, as a frame would call them, and any native by name.
const std::string kSource = std::string(kNatives) + R"JS(
({ VideoFilters: function (p) { return natives.RunVideoFilters(); },
   draw: function (name) { return natives[name](); } })
)JS";

// The target draws in the callback `when` names: its own native, or the source's through the view.
const std::string kTarget = std::string(kNatives) + R"JS(
({ src: null, when: '', native: '', by_source: 0,
   draw: function () {
     if (!this.by_source) return natives[this.native]();
     return this.native === 'RunVideoFilters' ? this.src.VideoFilters({}) : this.src.draw(this.native);
   },
   OnBind: function (s) { this.src = s; if (this.when === 'OnBind') this.draw(); return 1; },
   OnUnbind: function (s) { if (this.when === 'OnUnbind') this.draw(); return 1; },
   OnUnbindAll: function () { if (this.when === 'OnUnbindAll') this.draw(); return 1; },
   SetParam: function (n, v) { this[n] = v; return 1; } })
)JS";

using BindingDraws = IsolationTest;

// The entries of a log, each with its stack (lines of "    at ...") after it.
std::vector<std::string> Entries(const std::string& text) {
  std::vector<std::string> entries;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("    at ", 0) == 0 && !entries.empty()) continue;
    entries.push_back(line);
  }
  return entries;
}

struct Callback {
  const char* name;
  const char* call;
};
const Callback kCallbacks[] = {
    {"OnBind", "vkBindItems"}, {"OnUnbind", "vkUnbindItems"}, {"OnUnbindAll", "vkUnbindAllItems"}};

// Before any frame and after one alike: no target of the last frame takes a draw.
TEST_P(BindingDraws, ADrawingNativeInABindingCallbackIsRefusedInOneLine) {
  const int source = CreateItem({{"script.js", kSource}});
  ASSERT_GT(source, 0);
  for (const bool after_a_frame : {false, true}) {
    if (after_a_frame) {
      ASSERT_TRUE(NoItemFrameIsRight());
    }
    for (const Callback& callback : kCallbacks) {
      for (const char* native : {"RunVideoFilters", "GaussianBlur", "RenderBodyMask", "RenderScreenQuad"}) {
        for (const bool by_source : {false, true}) {
          SCOPED_TRACE(std::string(callback.name) + ", " + (by_source ? "the source's " : "the target's own ") +
                       native + (after_a_frame ? ", after a frame" : ", before any frame"));
          const int target = CreateItem({{"script.js", kTarget}});
          ASSERT_GT(target, 0);
          int sources[] = {source};
          ASSERT_EQ(vkItemSetParams(target, "native", native), 1);
          ASSERT_EQ(vkItemSetParamd(target, "by_source", by_source ? 1 : 0), 1);
          if (std::string(callback.name) != "OnBind") {
            ASSERT_EQ(vkBindItems(target, sources, 1), 1);
          }
          ASSERT_EQ(vkItemSetParams(target, "when", callback.name), 1);
          std::vector<std::string> said;
          {
            LogCapture log(3);
            const std::string name = callback.name;
            const int answer = name == "OnBind"     ? vkBindItems(target, sources, 1)
                               : name == "OnUnbind" ? vkUnbindItems(target, sources, 1)
                                                    : vkUnbindAllItems(target);
            EXPECT_EQ(answer, 0) << "the callback failed";
            said = Entries(log.text());
          }
          const std::string line = std::string(callback.call) + ": " + ItemLabel(g_context.ItemAt(target).get()) +
                                   ": duk error:Error: Vantelisk." + native + ": refused, ";
          ASSERT_EQ(said.size(), 1u) << ::testing::PrintToString(said);
          EXPECT_EQ(said[0].rfind(line, 0), 0u) << said[0];
          vkDestroyItem(target);
        }
      }
    }
    EXPECT_TRUE(NoItemFrameIsRight()) << "the host's frame shows none of it";
  }
}

KELO_ISOLATION_CONTEXTS(BindingDraws);

}  // namespace
}  // namespace kelo::test
