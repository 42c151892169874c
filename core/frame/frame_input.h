// Input conversion's helper that output conversion and the frame's last step share.
#pragma once

// Binds the host's framebuffer and viewport the frame driver saved at the start of the frame.
void RestoreHostFramebuffer();
