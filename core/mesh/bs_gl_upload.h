// Upload of a package's blended dynamic stream into its GL array buffer, creating the buffer
// on first use. Runs on the GL thread; does nothing while no GL entry points are loaded.
#pragma once

namespace kelo {

class CBSBulkData;

void UploadBlendshapeDynamicVBO(CBSBulkData& data);

}  // namespace kelo
