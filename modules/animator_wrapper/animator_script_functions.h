// The animation functions of "Vantelisk": the loaders of animation data and one wrapper per
// animation C function (NameWrapper calls Name), each taking the script context and pushing one
// result.
#pragma once

#include "script/duk_value.h"

#define KELO_ANIMATOR_LOADER(Name, Native) int Name(DukValue::jscontext ctx);
#define KELO_ANIMATOR_WRAPPER(Name) int Name##Wrapper(DukValue::jscontext ctx);
#include "modules/animator_wrapper/animator_script_table.inc"
#undef KELO_ANIMATOR_LOADER
#undef KELO_ANIMATOR_WRAPPER
