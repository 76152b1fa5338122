/*
 * Tracks nested work separately for reading and writing. Only the outermost BeginWork resets the
 * counts and notifies, only the outermost EndWork notifies, and DoWork outside any work is
 * ignored.
 */
#include "net/IdComponent.h"

void TIdComponent::BeginWork(TWorkMode mode, std::int64_t size) {
  WorkInfo &info = FWorkInfos[mode];
  if (info.Level++ == 0) {
    info.CountMax = size;
    info.Count = 0;
    if (OnWorkBegin)
      OnWorkBegin(*this, mode, size);
  }
}

void TIdComponent::DoWork(TWorkMode mode, std::int64_t count) {
  WorkInfo &info = FWorkInfos[mode];
  if (info.Level > 0) {
    info.Count += count;
    if (OnWork)
      OnWork(*this, mode, info.Count);
  }
}

void TIdComponent::EndWork(TWorkMode mode) {
  WorkInfo &info = FWorkInfos[mode];
  if (info.Level == 1 && OnWorkEnd)
    OnWorkEnd(*this, mode);
  // An EndWork without a matching BeginWork leaves the level at zero.
  if (info.Level > 0)
    --info.Level;
}
