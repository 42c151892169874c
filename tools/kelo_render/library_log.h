// What kelo-render reads of the library's log as it passes on standard output (stdout_capture.h):
// the first warning a call logged, the items whose part of a frame was not drawn, a creation's
// stop, and the colours the library found no draw call to take. Each line is read by plain
// parsing, in time and memory bounded by kReadLineBytes whatever its length: the library's lines
// carry an item's texts.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// How much of a line is read; the rest of a longer one passes on unread. The library cuts an
// entry of an item's text well before this.
inline constexpr size_t kReadLineBytes = 64 * 1024;

// An item whose part of a frame was not drawn as its look, and why: its script failed ("its script
// failed"), its budget was spent ("stopped, its 300 ms budget spent"), or the library refused it
// what it asked for (a program, "Vantelisk.RenderScreenQuad: the program is refused: ...").
struct ItemFailure {
  int handle;
  std::string why;
};

// The lines of one exported call's log, `call` as the library names it: the library puts "<call>: "
// before the text of each warning and error of the call.
class CallLog {
 public:
  // `instance`: the avatar instance whose unreached colours are read, 0 for none.
  explicit CallLog(std::string call, int instance = 0);

  // One line of the log, without its end (at most kReadLineBytes of it).
  void Read(std::string_view line);

  // The text of the first warning, error or critical line, without the line's time, thread, level,
  // source and "<call>: "; empty when there was none.
  const std::string& first_warning() const { return first_warning_; }

  // The items that failed, each once with its first error, in the order of their first errors: the
  // library says each in an error line that begins with the item ("item <handle> (<name>): ...")
  // and goes on with the frame.
  const std::vector<ItemFailure>& failures() const { return failures_; }

  // The stop of a creation the library refused for want of the item's time: "stopped, its 300 ms
  // budget spent", as the library's line ends; empty when there was none.
  const std::string& creation_stop() const { return creation_stop_; }

  // The colours the log names as reaching no draw call of the instance, comma-separated; empty
  // when it names none. The library names each in one warning at the end of the frame after the
  // colour is set, by a host, a script or a trigger, and reports it nowhere else.
  const std::string& unreached_colours() const { return unreached_; }

 private:
  void ReadItemFailure(bool error, std::string_view text);

  const std::string call_;
  const std::string unreached_mark_;
  std::string first_warning_;
  bool warned_ = false;
  std::vector<ItemFailure> failures_;
  std::string creation_stop_;
  std::string unreached_;
};
