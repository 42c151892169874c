// Skeleton JSON read into fresh nodes, before anything reaches a tree. One member per bone, the
// key its name; the layout is the local one when the first bone has "parentname", else the index
// one (see NodeTrees::MergeNodes). A name given twice keeps its first bone.
#pragma once

#include "animator/animation/node.h"

namespace animator {

// Fills `bones` (empty on entry) and says which layout the text uses. False when there is
// nothing to merge: an empty or unparsable text (silently), a top level that is not an object or
// a malformed bone (one error line naming it; `bones` is left empty). An empty object reads as
// the local layout without bones.
bool ReadSkeletonText(char const* text, NodeMap& bones, bool& indexLayout);

}  // namespace animator
