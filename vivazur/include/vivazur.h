// C interface of the AI library. Functions carry the VKAI_ prefix.
#pragma once

#include "vivazur_base.h"
