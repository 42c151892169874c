// GLSL stages into shader and program objects, with their info logs.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct TShaderItem {
  uint32_t type;       // GL_VERTEX_SHADER or GL_FRAGMENT_SHADER
  std::string source;  // handed to GL as a NUL-terminated string
};

// Technique family: failures are logged and stored as the context's GL error (0x502).
bool glAddShader(uint32_t program, const std::string& source, uint32_t type);
uint32_t createProgramFromString(const std::vector<TShaderItem>& stages,
                                 const std::function<void(uint32_t)>& beforeLink);
uint32_t CreateProgramFromBinary(const std::vector<uint8_t>& bytes, uint32_t format);
std::string glGetProgramInfoLogString(uint32_t program);
std::string glGetShaderInfoLogString(uint32_t shader);

// Plain family: logs, never stores an error.
uint32_t compileShader(uint32_t type, const std::string& source);
std::string GetGLProgramInfoLogString(uint32_t program);
std::string GetGLShaderInfoLog(uint32_t shader);

bool startWith(const char* prefix, const char* text);

class GLProgram {
 public:
  GLProgram() = default;
  ~GLProgram();
  GLProgram(const GLProgram&) = delete;
  GLProgram& operator=(const GLProgram&) = delete;

  void Create(const std::string& vertexSource, const std::string& fragmentSource);

  uint32_t program = 0;
};
