/*
 * Moves whole files and pictures between disk and memory, turning each failure into a line on
 * stderr and a null or 0. Pictures go through stb with four channels both ways, so a packed row is
 * width * 4 bytes.
 */
#include "host_files.h"

#include <stb/stb_image.h>
#include <stb/stb_image_write.h>
#include <stdio.h>
#include <stdlib.h>

unsigned char* ReadWholeFile(const char* path, int* size) {
  FILE* file = fopen(path, "rb");
  unsigned char* bytes = NULL;
  long length = -1;
  if (file && fseek(file, 0, SEEK_END) == 0) length = ftell(file);
  /* An empty file still gets one byte, because malloc(0) may return null and that would count as a
     failed read. */
  if (length >= 0 && fseek(file, 0, SEEK_SET) == 0) bytes = malloc(length > 0 ? (size_t)length : 1);
  if (bytes && fread(bytes, 1, (size_t)length, file) != (size_t)length) {
    free(bytes);
    bytes = NULL;
  }
  if (file) fclose(file);
  if (!bytes) {
    fprintf(stderr, "cannot read %s\n", path);
    return NULL;
  }
  *size = (int)length;
  return bytes;
}

unsigned char* ReadPicture(const char* path, int* width, int* height) {
  int channels = 0;
  unsigned char* rgba = stbi_load(path, width, height, &channels, 4);
  if (!rgba) fprintf(stderr, "cannot read the picture %s: %s\n", path, stbi_failure_reason());
  return rgba;
}

int WritePicture(const char* path, const unsigned char* rgba, int width, int height) {
  if (stbi_write_png(path, width, height, 4, rgba, width * 4)) return 1;
  fprintf(stderr, "cannot write %s\n", path);
  return 0;
}
