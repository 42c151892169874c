// What one item's makeup set-up (MakeupDataInit and its twins) stores for its pipelines: its mesh
// data, shader texts and brow-warp data, with the template points derived from them. Each item
// has its own, made on first use and gone with the item; the library has its own for its realm.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "script/duk_value.h"

struct MakeupData {
  MakeupData() = default;
  ~MakeupData();
  MakeupData(const MakeupData&) = delete;
  MakeupData& operator=(const MakeupData&) = delete;

  // Keeps the brow-warp value until it is replaced, these data go, or the script object of the
  // item whose call stored it (or its heap) goes, whichever comes first.
  void StoreBrowWarpData(DukValue value);

  std::vector<int> m_landmarkIndexMap;
  std::vector<float> m_quadVertices;
  std::vector<int> m_quadIndices;
  bool m_useLandmarkIndexMap = false;
  std::vector<int> m_faceIndex;
  int m_faceImgWidth = 0;
  int m_faceImgHeight = 0;
  std::vector<float> m_faceUv;
  std::vector<float> m_faceUv2;
  std::vector<float> m_faceUvExtraStandard;
  std::vector<float> m_faceTemplatePoints;
  std::vector<int> m_faceEbo;
  std::vector<float> m_eyeTemplatePoints;
  std::vector<float> m_eyeUv;
  std::vector<float> m_eyeTemplatePoints2;
  std::vector<float> m_eyeUv2;
  std::vector<float> m_eyeUvStandard;
  std::vector<int> m_eyeEbo;
  int m_eyeImgWidth = 0;
  int m_eyeImgHeight = 0;
  std::vector<int> m_eyeInterpolate;
  std::string m_lipVertexShader;
  std::string m_lipFragmentShader;
  std::string m_lipFragmentShaderNew;
  std::string m_faceVertexShader;
  std::string m_faceFragmentShader;
  std::string m_eyeVertexShader;
  std::string m_eyeFragmentShader;
  std::string m_vertexShaderV3;
  std::string m_eyeFragmentShaderV2;
  std::string m_browVertexShader;
  std::string m_browFragmentShader;
  std::string m_browFragmentShaderV2;
  std::string m_occlusionFragmentShader;
  std::vector<float> m_browTemplatePoints;
  std::vector<float> m_browUv;
  std::vector<float> m_browTemplatePoints2;
  std::vector<float> m_browUv2;
  std::vector<float> m_browUvStandard;
  std::vector<int> m_browEbo;
  int m_browImgWidth = 0;
  int m_browImgHeight = 0;
  // The item's brow-warp object (StoreBrowWarpData); dropped when that item's script object or its
  // heap goes.
  DukValue m_browWarpData;
  std::vector<float> m_browOrigin;
  std::vector<int> m_browWarpEbo;
  std::vector<int> m_browInterpolate;
  std::string m_browWarpVertexShader;
  std::string m_browWarpVertexShader2;
  std::string m_browWarpFragmentShader;

  // The face-bounding quad of the second-generation pipeline; m_boundQuadUv holds the face outline
  // (22 points, normalised), rebuilt on every pipeline run.
  std::vector<float> m_boundQuadUv;
  std::vector<float> m_boundQuadPositions;

 private:
  // Finalizer of the brow-warp value's owner record: drops the value stored under its generation.
  static duk_ret_t OnBrowWarpOwnerGone(duk_context* ctx);

  uint32_t m_browWarpGeneration = 0;  // names the owner record of the stored brow-warp value
};
