#include "item_params.h"

#include "core/api/kelo_c_api.h"

namespace {

// Whether some item takes the numbers: one through vkItemSetParamd, several as the array form. A
// SetParam answer of 0 or below refuses them.
bool Taken(const std::vector<int>& items, const std::string& name, std::vector<double> values) {
  bool taken = false;
  for (int item : items) {
    const int answer = values.size() == 1 ? vkItemSetParamd(item, name.c_str(), values[0])
                                          : vkItemSetParamdv(item, name.c_str(), values.data(), int(values.size()));
    taken = answer > 0 || taken;
  }
  return taken;
}

std::string Count(size_t n) { return n == 1 ? "one" : std::to_string(n); }

// Why no item took the numbers. An item that holds an array under the name gives the count it
// takes; one that takes the first number alone takes a number, not an array. That offer sets the
// number, but the run ends here, so it never reaches a frame.
std::string Refusal(const std::vector<int>& items, const Param& p) {
  const std::string parameter = "the parameter " + p.name;
  for (int item : items) {
    const int held = vkItemGetParamdv(item, p.name.c_str(), nullptr, 0);
    if (held <= 0) continue;
    if (static_cast<size_t>(held) != p.values.size())
      return parameter + " takes " + std::to_string(held) + (held == 1 ? " number" : " numbers") + ", not " +
             Count(p.values.size());
    // The count is right: the item refused what the numbers are, and its log says why.
    return "no item takes " + p.name + "=" + p.text + " (see the log above)";
  }
  if (p.values.size() > 1 && Taken(items, p.name, {p.values[0]})) return parameter + " takes a number, not an array";
  return "no item takes " + parameter;
}

}  // namespace

bool SetParams(const std::vector<int>& items, const std::vector<Param>& params, const std::vector<TextParam>& texts,
               std::string& error) {
  for (const Param& p : params) {
    if (!Taken(items, p.name, p.values)) {
      error = Refusal(items, p);
      return false;
    }
  }
  for (const TextParam& p : texts) {
    bool taken = false;
    for (int item : items) taken = vkItemSetParams(item, p.name.c_str(), p.value.c_str()) > 0 || taken;
    if (!taken) {
      error = "no item takes the parameter " + p.name;
      return false;
    }
  }
  return true;
}
