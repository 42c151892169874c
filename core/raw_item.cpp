#include "core/raw_item.h"

#include "utils/log.h"

CRawItem::~CRawItem() {
  KLOGD(LOG_MODULE_PIPE, "CRawItem::~CRawItem");
  for (Asset& asset : m_assets) {
    if (asset.object && (asset.kind == 0 || asset.kind == 1)) delete asset.object;
  }
  m_assets.clear();
}
