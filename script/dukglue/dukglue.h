// The binding machinery in one include: values, conversions, calls and class registration.
#pragma once

#include "script/duk_value.h"
#include "script/dukglue/public_util.h"
#include "script/dukglue/register_class.h"
#include "script/dukglue/types.h"
