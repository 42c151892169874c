/*
 * Turns argv into an Options record through a table whose rows hold an option's name, a
 * description of its value and a function that checks and stores it. ParseOptions walks the
 * arguments, looks dashed ones up with Find and passes the next argument to the row's function
 * when a value is taken; the others are collected as item packages. The small parsers wrap strtol
 * and strtod so that a number must fill its whole piece of text. Disagreement comes last, because
 * combinations can only be judged once all arguments are read.
 */
#include "render_options.h"

#include <cctype>
#include <cerrno>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

const char kUsage[] =
    "usage: kelo-render --input IMAGE [--output OUT.png] [--frames N] [--scenario FILE [--show-landmarks]]\n"
    "                   [--param NAME=NUMBER[,NUMBER...]]... [--text NAME=TEXT]... [--gl compat|core|2.1]\n"
    "                   [--path item|full|bundles|split] [--bundle PACKAGE]... [--bloom THRESHOLD:INTENSITY]\n"
    "                   [--instance-color NAME=R,G,B]... [--item-budget MS] ITEM_PACKAGE...\n"
    "Renders IMAGE through the item packages on a headless GL context and writes OUT.png.\n"
    "  --frames N        frames to render, 1/30 s apart (3)\n"
    "  --scenario FILE   a stand-in AI scenario, sealed and loaded as the face model\n"
    "  --show-landmarks  the scenario's points drawn over the picture\n"
    "  --param NAME=N    set on every item; some item must take it. Several numbers, comma-separated,\n"
    "                    set the array form (a colour: red,green,blue,strength)\n"
    "  --text NAME=TEXT  a text parameter, the same way\n"
    "  --gl              the context: 3.3 compatibility (compat), 3.3 core or 2.1\n"
    "  --path            vkRenderItemsEx (item), vkRender (full), vkRenderBundles (bundles), or\n"
    "                    vkRenderBundlesSplitView with the input beside the frame (split)\n"
    "  --bundle PACKAGE  bound into a scene of the controller item among the packages\n"
    "  --bloom T:I       bloom of that scene: the brightness above which it glows and how strongly,\n"
    "                    each 0 or more\n"
    "  --instance-color NAME=R,G,B  a colour of the bundles' instance (skin_color, shirt_color, ...),\n"
    "                    0 to 255 a channel; some draw call of the instance must take it\n"
    "  --item-budget MS  the time each item may take in each call, in milliseconds (the library's\n"
    "                    3000); a render that is not about time gives it room on a busy machine\n";

namespace {

// Reads an int from `least` to INT_MAX that fills the whole text; out is written only on success.
// Empty text is refused up front because strtol would give 0 with end at the terminator, which a
// `least` of 0 would let through.
bool WholeNumber(const std::string& text, int least, int& out) {
  // strtol alone would skip leading spaces.
  if (text.empty() || std::isspace(static_cast<unsigned char>(text[0]))) return false;
  char* end = nullptr;
  // strtol sets errno on overflow but does not clear it, so an earlier ERANGE would refuse a good
  // number.
  errno = 0;
  const long n = std::strtol(text.c_str(), &end, 10);
  // A long may be wider than an int, so the INT_MAX test must come before the cast; ERANGE catches
  // what even a long cannot hold. For "12x" end stops at the x and the text is refused.
  if (*end != '\0' || errno == ERANGE || n < least || n > INT_MAX) return false;
  out = static_cast<int>(n);
  return true;
}

// A finite number that fills the text from `from` up to `stop` (the end, or the first `stop`
// character); strtod alone would also take leading spaces, "nan", "inf" and overflows to infinity.
bool Number(const char* from, char stop, double& out, const char** rest = nullptr) {
  if (std::isspace(static_cast<unsigned char>(*from))) return false;
  char* end = nullptr;
  out = std::strtod(from, &end);
  if (end == from || *end != stop || !std::isfinite(out)) return false;
  // With a stop of '\0' this points past the terminator and must not be read; Numbers returns
  // before using it.
  if (rest) *rest = end + 1;
  return true;
}

// One number, or several separated by commas.
bool Numbers(const char* from, std::vector<double>& out) {
  out.clear();
  // For "1,2.5" the first round stops at the comma and moves `at` to "2.5"; the second finds no
  // comma, demands the end of the text and returns. A trailing comma leaves an empty last piece,
  // which Number refuses.
  for (const char* at = from;;) {
    double value = 0;
    const char* comma = std::strchr(at, ',');
    if (!Number(at, comma ? ',' : '\0', value, &at)) return false;
    out.push_back(value);
    if (!comma) return true;
  }
}

// A number 0 or more that a float holds.
bool BloomNumber(const char* from, char stop, float& out, const char** rest = nullptr) {
  double value = 0;
  // The range is tested as a double, since converting a value beyond float's range is undefined.
  if (!Number(from, stop, value, rest) || value < 0 || value > FLT_MAX) return false;
  out = static_cast<float>(value);
  return true;
}

bool OneOf(const std::string& text, std::initializer_list<const char*> choices) {
  for (const char* c : choices)
    if (text == c) return true;
  return false;
}

// "R,G,B", each a whole number from 0 to 255.
bool Channels(const std::string& text, int (&rgb)[3]) {
  size_t from = 0;
  for (int i = 0; i < 3; ++i) {
    // The last channel runs to the end of the text, so a fourth one falls inside it: "1,2,3,4"
    // leaves "3,4", which WholeNumber refuses.
    const size_t comma = i < 2 ? text.find(',', from) : text.size();
    if (comma == std::string::npos || !WholeNumber(text.substr(from, comma - from), 0, rgb[i]) || rgb[i] > 255)
      return false;
    from = comma + 1;
  }
  return true;
}

// "NAME=VALUE" with a name of at least one character; false when the text is not one.
bool NameAndValue(const std::string& text, std::string& name, std::string& value) {
  // The first '=' splits, so "title=a=b" gives the value "a=b". An empty value passes here: --text
  // accepts it, while Numbers and Channels refuse it.
  const size_t eq = text.find('=');
  if (eq == 0 || eq == std::string::npos) return false;
  name = text.substr(0, eq);
  value = text.substr(eq + 1);
  return true;
}

struct OptionSpec {
  const char* name;
  const char* takes;  // what its value must be; null for a switch
  bool (*apply)(Options&, const std::string&);
};

// A switch has a null `takes`, so its function must return true: the refusal message in
// ParseOptions joins `takes` into a string. When repeated, --param, --text, --bundle and
// --instance-color append, while the other options that take a value overwrite.
const OptionSpec kOptions[] = {
    {"--input", "an image file", [](Options& o, const std::string& v) { o.input = v; return !v.empty(); }},
    {"--output", "a file name", [](Options& o, const std::string& v) { o.output = v; return !v.empty(); }},
    {"--frames", "a whole number of at least 1",
     [](Options& o, const std::string& v) { return WholeNumber(v, 1, o.frames); }},
    {"--scenario", "a scenario file", [](Options& o, const std::string& v) { o.scenario = v; return !v.empty(); }},
    {"--show-landmarks", nullptr, [](Options& o, const std::string&) { return o.show_landmarks = true; }},
    {"--param", "NAME=NUMBER[,NUMBER...] of finite numbers",
     [](Options& o, const std::string& v) {
       Param p;
       if (!NameAndValue(v, p.name, p.text) || !Numbers(p.text.c_str(), p.values)) return false;
       o.params.push_back(p);
       return true;
     }},
    {"--text", "NAME=TEXT",
     [](Options& o, const std::string& v) {
       std::string name, text;
       if (!NameAndValue(v, name, text)) return false;
       o.text_params.push_back({name, text});
       return true;
     }},
    {"--gl", "compat, core or 2.1",
     [](Options& o, const std::string& v) {
       using V = HeadlessGL::Variant;
       // Unknown text lands on Compat33 here, and the OneOf below turns it away.
       o.gl = v == "core" ? V::Core33 : v == "2.1" ? V::GL21 : V::Compat33;
       return OneOf(v, {"compat", "core", "2.1"});
     }},
    {"--path", "item, full, bundles or split",
     [](Options& o, const std::string& v) {
       o.path = v;
       return OneOf(v, {"item", "full", "bundles", "split"});
     }},
    {"--bundle", "a package file", [](Options& o, const std::string& v) { o.bundles.push_back(v); return !v.empty(); }},
    {"--bloom", "THRESHOLD:INTENSITY, finite numbers of 0 or more",
     [](Options& o, const std::string& v) {
       const char* rest = nullptr;
       // bloom is true only if both halves parse, and && keeps `rest` from being read before the
       // first half has set it. For "0.8:1.5" it then points at "1.5".
       return o.bloom =
                  BloomNumber(v.c_str(), ':', o.bloom_threshold, &rest) && BloomNumber(rest, '\0', o.bloom_intensity);
     }},
    {"--instance-color", "NAME=R,G,B (0 to 255)",
     [](Options& o, const std::string& v) {
       InstanceColour c;
       std::string channels;
       if (!NameAndValue(v, c.name, channels) || !Channels(channels, c.rgb)) return false;
       o.colours.push_back(c);
       return true;
     }},
    {"--item-budget", "a whole number of milliseconds of at least 1",
     [](Options& o, const std::string& v) { return WholeNumber(v, 1, o.item_budget_ms); }},
    {"--help", nullptr, [](Options& o, const std::string&) { return o.help = true; }},
    {"-h", nullptr, [](Options& o, const std::string&) { return o.help = true; }},
};

const OptionSpec* Find(const std::string& name) {
  for (const OptionSpec& spec : kOptions)
    if (name == spec.name) return &spec;
  return nullptr;
}

// What the options ask for together; empty when they agree.
std::string Disagreement(const Options& o) {
  if (o.input.empty()) return "--input IMAGE is needed";
  if (!o.bundles.empty() && o.items.empty()) return "--bundle needs the controller item among the packages";
  if (o.bloom && o.bundles.empty()) return "--bloom needs --bundle";
  if (!o.colours.empty() && o.bundles.empty()) return "--instance-color needs --bundle";
  if (o.show_landmarks && o.scenario.empty()) return "--show-landmarks needs --scenario";
  if (o.show_landmarks && o.path == "split") return "--show-landmarks does not draw in split view";
  return "";
}

}  // namespace

bool ParseOptions(int argc, char** argv, Options& o, std::string& error) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a.empty() || a[0] != '-') {
      o.items.push_back(a);
      continue;
    }
    const OptionSpec* spec = Find(a);
    if (!spec) {
      error = "unknown option " + a;
      return false;
    }
    if (spec->takes && i + 1 >= argc) {
      error = a + " needs a value: " + spec->takes;
      return false;
    }
    // The next argument is the value whatever it looks like: "--output --frames" names a file
    // "--frames". Advancing i keeps it from being parsed again as an option.
    const std::string value = spec->takes ? argv[++i] : "";
    if (!spec->apply(o, value)) {
      error = a + " takes " + spec->takes + ", not \"" + value + "\"";
      return false;
    }
    // Help ends the parse before Disagreement, so --help succeeds without --input; arguments after
    // it are not looked at.
    if (o.help) return true;
  }
  error = Disagreement(o);
  return error.empty();
}
