#include "item_params.h"

#include <optional>

#include "core/api/kelo_c_api.h"
#include "library_log.h"
#include "stdout_capture.h"

namespace {

// An item that answered a value with a warning, and that warning.
struct Refused {
  const PackageItem* item = nullptr;
  std::string warning;
};

// Whether some item takes the value, each asked by `set`. An item that answers 0 or below and
// logs a warning while it does refused it; the first such one is kept.
template <typename Set>
bool Offer(const std::vector<PackageItem>& items, const char* call, Set&& set, std::optional<Refused>& refused) {
  bool taken = false;
  for (const PackageItem& item : items) {
    StdoutCapture capture;
    capture.Start();
    const int answer = set(item.handle);
    CallLog log(call);
    capture.Stop(&log);
    if (answer > 0) taken = true;
    else if (!log.first_warning().empty() && !refused) refused = Refused{&item, log.first_warning()};
  }
  return taken;
}

// The numbers to every item: one through vkItemSetParamd, several as the array form.
bool OfferNumbers(const std::vector<PackageItem>& items, const std::string& name, std::vector<double> values,
                  std::optional<Refused>& refused) {
  if (values.size() == 1)
    return Offer(
        items, "vkItemSetParamd", [&](int item) { return vkItemSetParamd(item, name.c_str(), values[0]); }, refused);
  return Offer(
      items, "vkItemSetParamdv",
      [&](int item) { return vkItemSetParamdv(item, name.c_str(), values.data(), int(values.size())); }, refused);
}

std::string Count(size_t n) { return n == 1 ? "one" : std::to_string(n); }

std::string RefusedLine(const Refused& r, const std::string& name, const std::string& value) {
  return "item " + std::to_string(r.item->handle) + " (" + r.item->path + ") refused " + name + "=" + value + ": " +
         r.warning;
}

// Why no item took the numbers. An item that holds an array under the name gives the count it
// takes; else an item that refused them with a warning says why; else an item that takes the
// first number alone takes a number, not an array (that offer sets the number, but the run ends
// here, so it never reaches a frame); else an item that holds as many numbers refused them
// without a word.
std::string Unanswered(const std::vector<PackageItem>& items, const Param& p, const std::optional<Refused>& refused) {
  const std::string parameter = "the parameter " + p.name;
  const PackageItem* holder = nullptr;
  for (const PackageItem& item : items) {
    const int held = vkItemGetParamdv(item.handle, p.name.c_str(), nullptr, 0);
    if (held <= 0) continue;
    if (static_cast<size_t>(held) != p.values.size())
      return parameter + " takes " + std::to_string(held) + (held == 1 ? " number" : " numbers") + ", not " +
             Count(p.values.size());
    if (!holder) holder = &item;
  }
  if (refused) return RefusedLine(*refused, p.name, p.text);
  std::optional<Refused> ignored;
  if (p.values.size() > 1 && OfferNumbers(items, p.name, {p.values[0]}, ignored))
    return parameter + " takes a number, not an array";
  if (holder)
    return "item " + std::to_string(holder->handle) + " (" + holder->path + ") refused " + p.name + "=" + p.text;
  return "no item takes " + parameter;
}

}  // namespace

bool SetParams(const std::vector<PackageItem>& items, const std::vector<Param>& params,
               const std::vector<TextParam>& texts, std::string& error) {
  for (const Param& p : params) {
    std::optional<Refused> refused;
    if (OfferNumbers(items, p.name, p.values, refused)) continue;
    error = Unanswered(items, p, refused);
    return false;
  }
  for (const TextParam& p : texts) {
    std::optional<Refused> refused;
    const auto set = [&](int item) { return vkItemSetParams(item, p.name.c_str(), p.value.c_str()); };
    if (Offer(items, "vkItemSetParams", set, refused)) continue;
    error = refused ? RefusedLine(*refused, p.name, p.value) : "no item takes the parameter " + p.name;
    return false;
  }
  return true;
}
