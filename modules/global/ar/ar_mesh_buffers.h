// GL buffers of the AI library's AR face mesh, kept as "gl_ar_vbo" and "gl_ar_ebo" in the
// context's named-buffer maps: positions (written by the AR passes each frame), 16-bit texture
// coordinates (written here once) and normals, and the triangle indices.
#pragma once

// Creates the buffers when missing, and again when the mesh's size no longer matches them.
void InitSparseARBuffer();
