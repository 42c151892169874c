// Package and library files mapped read-only.
#import "platform/vk_renderer_internal.h"

#import <Foundation/NSFileManager.h>

#include <fcntl.h>
#include <limits.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

@implementation VKRenderer (Files)

+ (int)getFileSize:(int)fd {
  struct stat st;
  if (fstat(fd, &st) != 0) return -1;
  // The C API takes sizes as int: a larger file cannot be handed on.
  if (st.st_size < 0 || st.st_size > INT_MAX) {
    NSLog(@"vantelisk: bundle of %lld bytes is too large", (long long)st.st_size);
    return -1;
  }
  return (int)st.st_size;
}

+ (void*)mmap_bundleWithPath:(NSString*)path psize:(int*)psize {
  int ignored = 0;
  int* size = psize ? psize : &ignored;
  *size = 0;
  const char* file = [path fileSystemRepresentation];
  const int fd = file ? open(file, O_RDONLY | O_CLOEXEC) : -1;
  if (fd < 0) {
    NSLog(@"vantelisk: failed to open bundle");
    return NULL;
  }
  const int bytes = [self getFileSize:fd];
  void* mapping = bytes > 0 ? mmap(NULL, (size_t)bytes, PROT_READ, MAP_SHARED, fd, 0) : MAP_FAILED;
  close(fd);
  if (mapping == MAP_FAILED) {
    NSLog(@"vantelisk: failed to map bundle");
    return NULL;
  }
  *size = bytes;
  return mapping;
}

+ (int)itemWithContentsOfFile:(NSString*)path {
  if (![[NSFileManager defaultManager] fileExistsAtPath:path]) {
    NSLog(@"File: %@ is not exist", path);
    return 0;
  }
  int size = 0;
  void* mapping = [self mmap_bundleWithPath:path psize:&size];
  if (!mapping) return 0;
  const int item = [self createItemFromPackage:mapping size:size];
  munmap(mapping, (size_t)size);
  return item;
}

@end
