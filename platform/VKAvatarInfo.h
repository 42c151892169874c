/* One avatar pose of the host's own, with the record (info) that a render call takes as its input
   in FRAME_FORMAT_AVATAR_INFO: its pointers lead to this object's arrays. The host fills the
   arrays, sets info.is_valid and passes &info; only the first 46 expression values are read.
   Part of libkelo_objc.so. */
#pragma once

#import <Foundation/NSObject.h>

#include "core/api/frame_formats.h"

@interface VKAvatarInfo : NSObject {
 @public
  float landmarks[150];
  float identity[75];
  float expression[56];
  float translation[3];
  float rotation[4];  // quaternion x, y, z, w
  float rotationMode;
  float pupilPos[2];
  int isValid;
  AvatarInfoFrame info;
}
/* Everything 0 but the rotation, which is the identity (0, 0, 0, 1). */
- (instancetype)init;
@end
