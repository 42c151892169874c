// What a linked program reports of one of its uniform blocks, for the classes that pack blocks.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct UniformBlockMember {
  std::string name;  // as GL reports it, array suffix included
  uint32_t type = 0;
  int32_t count = 0;
  int32_t offset = 0;
  int32_t matrixStride = 0;
  int32_t arrayStride = 0;
};

struct UniformBlockLayout {
  std::string name;
  int32_t size = 0;  // never negative
  std::vector<UniformBlockMember> members;
};

// Reads block `index` of `program` with its members and binds the block to binding point `index`.
UniformBlockLayout ReadUniformBlockLayout(uint32_t program, uint32_t index);
