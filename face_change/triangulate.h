// The triangulator behind trianglePlaneWithHole: Delaunay triangulation of a point set over Qhull.
#pragma once

#include "face_change/triangulation_api.h"

// Triangulates in's points under the switch string ("Qzq0a1000.000000YYS": Q quiet, z zero-based
// indices, q minimum angle, a maximum area, Y no points on segments, S limit of added points, no
// number meaning 0). The output's points are in's points in order, its triangles counter-clockwise.
// Switches that would add points, or ones not listed, are refused; so are fewer than three
// distinct points, points on one line, a point that is not finite and a maximum area that is not
// positive. Returns 0, or -1 with out left as it was. vorout is not written.
int triangulate(const char* switches, triangulateio* in, triangulateio* out, triangulateio* vorout);
