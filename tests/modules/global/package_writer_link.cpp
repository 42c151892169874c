// The mesh package writer of the mesh tests, linked into these tests too.
#include "../../core/mesh/mesh_package_writer.cpp"
