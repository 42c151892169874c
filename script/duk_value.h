// DukValue with its template members and the conversions they use.
#pragma once

#include "script/duk_value_decl.h"
#include "script/dukglue/types.h"
#include "script/dukglue/public_util.h"
#include "script/duk_value_impl.h"
