# The item budget (kelo-render --item-budget) of the renders that are not about time: the golden
# images, the tests' renders and the shader-breaking tool. Their first frames take a few seconds
# at most on a free core, so they fit it on a machine many times slower or busier; the library's
# default for hosts stays 3 s. Sourced by the scripts that render.
untimed_item_budget_ms=120000
