#import "platform/VKAvatarInfo.h"

@implementation VKAvatarInfo

// alloc zeroes every member: only the rotation and the record's pointers are set here.
- (instancetype)init {
  if (!(self = [super init])) return nil;
  rotation[3] = 1.0f;
  info.p_translation = translation;
  info.p_rotation = rotation;
  info.p_expression = expression;
  info.rotation_mode = &rotationMode;
  info.pupil_pos = pupilPos;
  info.is_valid = 0;
  return self;
}

@end
