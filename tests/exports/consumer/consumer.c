/* A C host: the version text of the installed library. */
#include <kelo/kelo.h>
#include <stdio.h>

int main(void) {
  const char* version = vkGetVersion();
  if (!version || !version[0]) return 1;
  printf("%s\n", version);
  return 0;
}
