// The beauty example starts with the values the README's table gives it, and reads them back: a
// host that asks the item before setting anything learns what it draws with.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "core/api/kelo_c_api.h"
#include "support/example_package.h"
#include "support/item_frame_harness.h"
#include "tests/support/promised_bounds.h"

namespace kelo::test {
namespace {

// A parameter and the start value the table gives it: a number, or a text in double quotes.
struct StartValue {
  std::string name;
  std::string value;
};

// Each row names its parameters in the first cell and gives their start values in order in
// parentheses in the second, "(5; ...)", "(4, 1)" or "("origin", none)": the values that open a
// parenthesis, up to the first word that is none.
std::vector<StartValue> ReadmeStartValues() {
  std::ifstream readme(std::string(KELO_EXAMPLES_SOURCE) + "/../README.md");
  static const std::regex kName(R"(`([a-z_0-9]+)`)");
  static const std::regex kValue(R"(^\s*(-?[0-9.]+|"[^"]*")\s*([,;)]|$))");
  std::vector<StartValue> out;
  bool inside = false;
  for (std::string line; std::getline(readme, line);) {
    if (line.rfind("- `out/beauty.png`", 0) == 0) inside = true;
    else if (inside && line.rfind("- ", 0) == 0) break;
    if (!inside || line.rfind("  | `", 0) != 0) continue;
    const size_t bar = line.find(" | ", 4);
    const std::string names = line.substr(4, bar - 4), text = line.substr(bar + 3);
    std::vector<std::string> values;
    for (size_t open = text.find('('); open != std::string::npos; open = text.find('(', open + 1)) {
      std::string rest = text.substr(open + 1);
      for (std::smatch m; std::regex_search(rest, m, kValue); rest = m.suffix()) {
        values.push_back(m[1]);
        if (m[2] != ",") break;
      }
    }
    size_t i = 0;
    for (std::sregex_iterator it(names.begin(), names.end(), kName), end; it != end; ++it, ++i)
      out.push_back({(*it)[1], i < values.size() ? values[i] : "(none given)"});
  }
  return out;
}

class BeautyStartValues : public LibraryGLTest {
 protected:
  // Not about time: a first frame on a slow or busy machine fits this budget.
  const ScopedScriptBudget untimed_{kRoomyBudget};
};

TEST_F(BeautyStartValues, TheItemReadsBackTheReadmesStartValues) {
  const std::vector<StartValue> table = ReadmeStartValues();
  ASSERT_GT(table.size(), 30u) << "no parameter table of the beauty example in the README";
  const std::vector<unsigned char> package = ExamplePackage("beauty");
  const int item = vkCreateItemFromPackage(package.data(), int(package.size()));
  ASSERT_GT(item, 0);
  for (const StartValue& row : table) {
    SCOPED_TRACE(row.name);
    if (row.value.front() == '(') {
      ADD_FAILURE() << "the table gives no start value";
    } else if (row.value.front() == '"') {
      char text[64] = {};
      const int n = vkItemGetParams(item, row.name.c_str(), text, int(sizeof text) - 1);
      EXPECT_EQ("\"" + std::string(text, size_t(std::max(n, 0))) + "\"", row.value);
    } else {
      EXPECT_DOUBLE_EQ(vkItemGetParamd(item, row.name.c_str()), std::stod(row.value)) << row.value;
    }
  }
  vkDestroyAllItems();
}

}  // namespace
}  // namespace kelo::test
