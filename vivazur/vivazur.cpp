// Deterministic stand-in for the AI library; functions are added as callers need them.
#include "vivazur.h"
