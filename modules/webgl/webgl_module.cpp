// The gl object's module: one WebGL instance per process, its script object stored as the
// global "gl", its methods and its read-only constants on the class prototype.
#include "modules/webgl/webgl.h"

#include "script/dukglue/dukglue.h"

namespace {

WebGL* pWebGL = nullptr;

void RegisterMethods(duk_context* ctx) {
  dukglue_register_method(ctx, &WebGL::activeTexture, "activeTexture");
  dukglue_register_method(ctx, &WebGL::attachShader, "attachShader");
  dukglue_register_method(ctx, &WebGL::bindAttribLocation, "bindAttribLocation");
  dukglue_register_method(ctx, &WebGL::bindBuffer, "bindBuffer");
  dukglue_register_method(ctx, &WebGL::bindFramebuffer, "bindFramebuffer");
  dukglue_register_method(ctx, &WebGL::bindRenderbuffer, "bindRenderbuffer");
  dukglue_register_method(ctx, &WebGL::bindTexture, "bindTexture");
  dukglue_register_method(ctx, &WebGL::blendColor, "blendColor");
  dukglue_register_method(ctx, &WebGL::blendEquation, "blendEquation");
  dukglue_register_method(ctx, &WebGL::blendEquationSeparate, "blendEquationSeparate");
  dukglue_register_method(ctx, &WebGL::blendFunc, "blendFunc");
  dukglue_register_method(ctx, &WebGL::blendFuncSeparate, "blendFuncSeparate");
  dukglue_register_method(ctx, &WebGL::bufferData, "bufferData");
  dukglue_register_method(ctx, &WebGL::bufferSubData, "bufferSubData");
  dukglue_register_method(ctx, &WebGL::checkFramebufferStatus, "checkFramebufferStatus");
  dukglue_register_method(ctx, &WebGL::clear, "clear");
  dukglue_register_method(ctx, &WebGL::clearColor, "clearColor");
  dukglue_register_method(ctx, &WebGL::clearDepth, "clearDepth");
  dukglue_register_method(ctx, &WebGL::clearStencil, "clearStencil");
  dukglue_register_method(ctx, &WebGL::colorMask, "colorMask");
  dukglue_register_method(ctx, &WebGL::compileShader, "compileShader");
  dukglue_register_method(ctx, &WebGL::compressedTexImage2D, "compressedTexImage2D");
  dukglue_register_method(ctx, &WebGL::compressedTexSubImage2D, "compressedTexSubImage2D");
  dukglue_register_method(ctx, &WebGL::copyTexImage2D, "copyTexImage2D");
  dukglue_register_method(ctx, &WebGL::copyTexSubImage2D, "copyTexSubImage2D");
  dukglue_register_method(ctx, &WebGL::createProgram, "createProgram");
  dukglue_register_method(ctx, &WebGL::createShader, "createShader");
  dukglue_register_method(ctx, &WebGL::cullFace, "cullFace");
  dukglue_register_method(ctx, &WebGL::deleteBuffer, "deleteBuffer");
  dukglue_register_method(ctx, &WebGL::deleteFramebuffer, "deleteFramebuffer");
  dukglue_register_method(ctx, &WebGL::drawBuffers, "drawBuffers");
  dukglue_register_method(ctx, &WebGL::deleteProgram, "deleteProgram");
  dukglue_register_method(ctx, &WebGL::deleteRenderbuffer, "deleteRenderbuffer");
  dukglue_register_method(ctx, &WebGL::deleteShader, "deleteShader");
  dukglue_register_method(ctx, &WebGL::deleteTexture, "deleteTexture");
  dukglue_register_method(ctx, &WebGL::depthFunc, "depthFunc");
  dukglue_register_method(ctx, &WebGL::depthMask, "depthMask");
  dukglue_register_method(ctx, &WebGL::detachShader, "detachShader");
  dukglue_register_method(ctx, &WebGL::disable, "disable");
  dukglue_register_method(ctx, &WebGL::disableVertexAttribArray, "disableVertexAttribArray");
  dukglue_register_method(ctx, &WebGL::drawArrays, "drawArrays");
  dukglue_register_method(ctx, &WebGL::drawElements, "drawElements");
  dukglue_register_method(ctx, &WebGL::enable, "enable");
  dukglue_register_method(ctx, &WebGL::enableVertexAttribArray, "enableVertexAttribArray");
  dukglue_register_method(ctx, &WebGL::finish, "finish");
  dukglue_register_method(ctx, &WebGL::flush, "flush");
  dukglue_register_method(ctx, &WebGL::framebufferRenderbuffer, "framebufferRenderbuffer");
  dukglue_register_method(ctx, &WebGL::framebufferTexture2D, "framebufferTexture2D");
  dukglue_register_method(ctx, &WebGL::frontFace, "frontFace");
  dukglue_register_method(ctx, &WebGL::createBuffer, "createBuffer");
  dukglue_register_method(ctx, &WebGL::generateMipmap, "generateMipmap");
  dukglue_register_method(ctx, &WebGL::createFramebuffer, "createFramebuffer");
  dukglue_register_method(ctx, &WebGL::createRenderbuffer, "createRenderbuffer");
  dukglue_register_method(ctx, &WebGL::createTexture, "createTexture");
  dukglue_register_method(ctx, &WebGL::getParameter, "getParameter");
  dukglue_register_method(ctx, &WebGL::getActiveAttrib, "getActiveAttrib");
  dukglue_register_method(ctx, &WebGL::getActiveUniform, "getActiveUniform");
  dukglue_register_method(ctx, &WebGL::getAttachedShaders, "getAttachedShaders");
  dukglue_register_method(ctx, &WebGL::getAttribLocation, "getAttribLocation");
  dukglue_register_method(ctx, &WebGL::getBooleanv, "getBooleanv");
  dukglue_register_method(ctx, &WebGL::getBufferParameteriv, "getBufferParameteriv");
  dukglue_register_method(ctx, &WebGL::getError, "getError");
  dukglue_register_method(ctx, &WebGL::getFloatv, "getFloatv");
  dukglue_register_method(ctx, &WebGL::getFramebufferAttachmentParameteriv, "getFramebufferAttachmentParameteriv");
  dukglue_register_method(ctx, &WebGL::getFramebufferAttachmentParameteriv, "getFramebufferAttachmentParameter");
  dukglue_register_method(ctx, &WebGL::getIntegerv, "getIntegerv");
  dukglue_register_method(ctx, &WebGL::getProgramiv, "getProgramiv");
  dukglue_register_method(ctx, &WebGL::getProgramiv, "getProgramParameter");
  dukglue_register_method(ctx, &WebGL::getProgramInfoLog, "getProgramInfoLog");
  dukglue_register_method(ctx, &WebGL::getRenderbufferParameteriv, "getRenderbufferParameteriv");
  dukglue_register_method(ctx, &WebGL::getShaderiv, "getShaderiv");
  dukglue_register_method(ctx, &WebGL::getShaderiv, "getShaderParameter");
  dukglue_register_method(ctx, &WebGL::getShaderInfoLog, "getShaderInfoLog");
  dukglue_register_method(ctx, &WebGL::getShaderSource, "getShaderSource");
  dukglue_register_method(ctx, &WebGL::getString, "getString");
  dukglue_register_method(ctx, &WebGL::getTexParameterfv, "getTexParameterfv");
  dukglue_register_method(ctx, &WebGL::getTexParameteriv, "getTexParameteriv");
  dukglue_register_method(ctx, &WebGL::getUniformfv, "getUniformfv");
  dukglue_register_method(ctx, &WebGL::getUniformiv, "getUniformiv");
  dukglue_register_method(ctx, &WebGL::getUniformLocation, "getUniformLocation");
  dukglue_register_method(ctx, &WebGL::getVertexAttribfv, "getVertexAttribfv");
  dukglue_register_method(ctx, &WebGL::getVertexAttribiv, "getVertexAttribiv");
  dukglue_register_method(ctx, &WebGL::hint, "hint");
  dukglue_register_method(ctx, &WebGL::isBuffer, "isBuffer");
  dukglue_register_method(ctx, &WebGL::isEnabled, "isEnabled");
  dukglue_register_method(ctx, &WebGL::isFramebuffer, "isFramebuffer");
  dukglue_register_method(ctx, &WebGL::isProgram, "isProgram");
  dukglue_register_method(ctx, &WebGL::isRenderbuffer, "isRenderbuffer");
  dukglue_register_method(ctx, &WebGL::isShader, "isShader");
  dukglue_register_method(ctx, &WebGL::isTexture, "isTexture");
  dukglue_register_method(ctx, &WebGL::lineWidth, "lineWidth");
  dukglue_register_method(ctx, &WebGL::linkProgram, "linkProgram");
  dukglue_register_method(ctx, &WebGL::pixelStorei, "pixelStorei");
  dukglue_register_method(ctx, &WebGL::polygonOffset, "polygonOffset");
  dukglue_register_method(ctx, &WebGL::readPixels, "readPixels");
  dukglue_register_method(ctx, &WebGL::renderbufferStorage, "renderbufferStorage");
  dukglue_register_method(ctx, &WebGL::sampleCoverage, "sampleCoverage");
  dukglue_register_method(ctx, &WebGL::scissor, "scissor");
  dukglue_register_method(ctx, &WebGL::shaderSource, "shaderSource");
  dukglue_register_method(ctx, &WebGL::stencilFunc, "stencilFunc");
  dukglue_register_method(ctx, &WebGL::stencilFuncSeparate, "stencilFuncSeparate");
  dukglue_register_method(ctx, &WebGL::stencilMask, "stencilMask");
  dukglue_register_method(ctx, &WebGL::stencilMaskSeparate, "stencilMaskSeparate");
  dukglue_register_method(ctx, &WebGL::stencilOp, "stencilOp");
  dukglue_register_method(ctx, &WebGL::stencilOpSeparate, "stencilOpSeparate");
  dukglue_register_method(ctx, &WebGL::texImage2D, "texImage2D");
  dukglue_register_method(ctx, &WebGL::texParameterf, "texParameterf");
  dukglue_register_method(ctx, &WebGL::texParameterfv, "texParameterfv");
  dukglue_register_method(ctx, &WebGL::texParameteri, "texParameteri");
  dukglue_register_method(ctx, &WebGL::texParameteriv, "texParameteriv");
  dukglue_register_method(ctx, &WebGL::texSubImage2D, "texSubImage2D");
  dukglue_register_method(ctx, &WebGL::uniform1f, "uniform1f");
  dukglue_register_method(ctx, &WebGL::uniform1fv, "uniform1fv");
  dukglue_register_method(ctx, &WebGL::uniform1i, "uniform1i");
  dukglue_register_method(ctx, &WebGL::uniform1iv, "uniform1iv");
  dukglue_register_method(ctx, &WebGL::uniform2f, "uniform2f");
  dukglue_register_method(ctx, &WebGL::uniform2fv, "uniform2fv");
  dukglue_register_method(ctx, &WebGL::uniform2i, "uniform2i");
  dukglue_register_method(ctx, &WebGL::uniform2iv, "uniform2iv");
  dukglue_register_method(ctx, &WebGL::uniform3f, "uniform3f");
  dukglue_register_method(ctx, &WebGL::uniform3fv, "uniform3fv");
  dukglue_register_method(ctx, &WebGL::uniform3i, "uniform3i");
  dukglue_register_method(ctx, &WebGL::uniform3iv, "uniform3iv");
  dukglue_register_method(ctx, &WebGL::uniform4f, "uniform4f");
  dukglue_register_method(ctx, &WebGL::uniform4fv, "uniform4fv");
  dukglue_register_method(ctx, &WebGL::uniform4i, "uniform4i");
  dukglue_register_method(ctx, &WebGL::uniform4iv, "uniform4iv");
  dukglue_register_method(ctx, &WebGL::uniformMatrix2fv, "uniformMatrix2fv");
  dukglue_register_method(ctx, &WebGL::uniformMatrix3fv, "uniformMatrix3fv");
  dukglue_register_method(ctx, &WebGL::uniformMatrix4fv, "uniformMatrix4fv");
  dukglue_register_method(ctx, &WebGL::useProgram, "useProgram");
  dukglue_register_method(ctx, &WebGL::validateProgram, "validateProgram");
  dukglue_register_method(ctx, &WebGL::vertexAttrib1f, "vertexAttrib1f");
  dukglue_register_method(ctx, &WebGL::vertexAttrib1fv, "vertexAttrib1fv");
  dukglue_register_method(ctx, &WebGL::vertexAttrib2f, "vertexAttrib2f");
  dukglue_register_method(ctx, &WebGL::vertexAttrib2fv, "vertexAttrib2fv");
  dukglue_register_method(ctx, &WebGL::vertexAttrib3f, "vertexAttrib3f");
  dukglue_register_method(ctx, &WebGL::vertexAttrib3fv, "vertexAttrib3fv");
  dukglue_register_method(ctx, &WebGL::vertexAttrib4f, "vertexAttrib4f");
  dukglue_register_method(ctx, &WebGL::vertexAttrib4fv, "vertexAttrib4fv");
  dukglue_register_method(ctx, &WebGL::vertexAttribPointer, "vertexAttribPointer");
  dukglue_register_method(ctx, &WebGL::viewport, "viewport");
  dukglue_register_method(ctx, &WebGL::pointSize, "pointSize");
  dukglue_register_method(ctx, &WebGL::PushFBO, "PushFBO");
  dukglue_register_method(ctx, &WebGL::PopFBO, "PopFBO");
  dukglue_register_method(ctx, &WebGL::GetCurRttTex, "GetCurRttTex");
}

void RegisterConstants(duk_context* ctx) {
#define KELO_WEBGL_PROPERTY(name) dukglue_register_property(ctx, &WebGL::get##name, nullptr, #name);
  KELO_WEBGL_CONSTANTS(KELO_WEBGL_PROPERTY)
#undef KELO_WEBGL_PROPERTY
}

}  // namespace

int WebGL_module_init(void* context) {
  if (pWebGL) return 0;
  auto* handle = static_cast<DukValue::jscontext*>(context);
  duk_context* ctx = handle->get();
  // Never freed on a failed registration: the script object may already hold its address.
  auto* instance = new WebGL(handle);
  dukglue_register_global(ctx, instance, "gl");
  RegisterMethods(ctx);
  RegisterConstants(ctx);
  pWebGL = instance;
  return 1;
}

int WebGL_module_destory() {
  delete pWebGL;
  pWebGL = nullptr;
  return 1;
}
