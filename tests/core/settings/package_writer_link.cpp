// The blendshape package writer of the mesh tests, for lite items with avatar data.
#include "../mesh/mesh_package_writer.cpp"
