/* Files for the example hosts: whole files into memory, PNG pictures in and out as RGBA buffers,
   top row first (the order the library's buffer formats use, in and out). */
#ifndef KELO_EXAMPLE_HOST_FILES_H
#define KELO_EXAMPLE_HOST_FILES_H

/* The file's bytes (free them), their count in *size; null after a line on stderr. */
unsigned char* ReadWholeFile(const char* path, int* size);
/* The picture as width x height RGBA, 4 bytes a pixel, rows packed (free it); null after a line
   on stderr. */
unsigned char* ReadPicture(const char* path, int* width, int* height);
/* 1 when the RGBA picture was written as PNG; 0 after a line on stderr. */
int WritePicture(const char* path, const unsigned char* rgba, int width, int height);

#endif
