/* The example hosts' optional last argument: each item's time budget in each call, in
   milliseconds (vkSetItemTimeBudget), for a machine far slower than a phone or a busy one; without
   it an item has the library's 3 s. */
#ifndef KELO_EXAMPLE_ITEM_BUDGET_H
#define KELO_EXAMPLE_ITEM_BUDGET_H

#include <kelo/kelo.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>

/* 1 when text is a whole number of milliseconds of at least 1 and the library took it; 0 after a
   line on stderr. */
static int SetItemBudget(const char* host, const char* text) {
  char* end = NULL;
  const long ms = strtol(text, &end, 10);
  if (*text != '\0' && *end == '\0' && ms >= 1 && ms <= INT_MAX && vkSetItemTimeBudget((int)ms) == 1) return 1;
  fprintf(stderr, "%s: the item budget is a whole number of milliseconds of at least 1, not \"%s\"\n", host, text);
  return 0;
}

#endif
