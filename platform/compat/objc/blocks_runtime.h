/* GNUstep's headers ask for the blocks runtime under this name; Debian's libBlocksRuntime has it as <Block.h>. */
#include <Block.h>
