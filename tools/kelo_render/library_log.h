// What kelo-render reads of the library's log as it passes on standard output (stdout_capture.h):
// the warnings and errors a call logged, the items whose part of a frame was not drawn, and the
// colours the library found no draw call to take.
#pragma once

#include <string>
#include <vector>

// The texts of the warning, error and critical lines in the log text, in order, each without the
// line's time, thread, level and source, and without the "<call>: " the library puts before the
// lines of an exported call when it is `call`.
std::vector<std::string> WarningTexts(const std::string& log, const std::string& call = std::string());

// An item whose part of a frame was not drawn as its look, and why: its script failed ("its script
// failed"), its budget was spent ("stopped, its 300 ms budget spent"), or the library refused it
// what it asked for (a program, "Vantelisk.RenderScreenQuad: the program is refused: ...").
struct ItemFailure {
  int handle;
  std::string why;
};

// The items that failed in the log text of the exported call `call`, each once with its first
// error, in the order of their first errors: the library says each in an error line that begins
// with the item ("<call>: item <handle> (<name>): ...") and goes on with the frame.
std::vector<ItemFailure> ItemFailures(const std::string& log, const std::string& call);

// The stop of a creation the library refused for want of the item's time, from the log text of
// its vkCreateItemFromPackage: "stopped, its 300 ms budget spent", as the library's line ends;
// empty when the creation was refused for another reason.
std::string CreationStop(const std::string& log);

// The colours the log names as reaching no draw call of the instance, comma-separated; empty
// when it names none. The library names each in one warning at the end of the frame after the
// colour is set, by a host, a script or a trigger, and reports it nowhere else.
std::string UnreachedColours(const std::string& log, int instance);
