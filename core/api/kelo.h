/* The library's C interface for hosts: the exported C functions of core/api and the formats and
   records they take, and the face-geometry library (face_makeup/, face_change/). It compiles as
   strict C99 and as C++; the exports with C++ symbols are in kelo_cxx_api.h. Installed as
   <kelo/kelo.h>. The image flips and rotations and the texture load quality are declared beside
   their code (utils/image_flip_rotate.h, utils/load_quality.h). */
#pragma once

#include "core/api/frame_formats.h"
#include "core/api/kelo_ai_api.h"
#include "core/api/kelo_ai_types.h"
#include "core/api/kelo_animator_api.h"
#include "core/api/kelo_avatar_api.h"
#include "core/api/kelo_c_api.h"
#include "core/api/kelo_frame_api.h"
#include "core/api/kelo_glcontext_api.h"
#include "core/api/kelo_image_beauty_api.h"
#include "core/api/kelo_package_api.h"
#include "core/api/kelo_physics_api.h"
#include "core/api/kelo_profiling_api.h"
#include "core/api/kelo_query_api.h"
#include "core/api/kelo_render_api.h"
#include "core/api/kelo_settings_api.h"
#include "face_change/face_pose_api.h"
#include "face_change/mesh_blendshape_api.h"
#include "face_change/mls_api.h"
#include "face_change/triangulation_api.h"
#include "face_makeup/face_template_api.h"
#include "modules/makeup/lip_mask_api.h"
