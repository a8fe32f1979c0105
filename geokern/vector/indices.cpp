#include "geokern/vector/indices.h"

#include "geokern/geokern.h"

using topo::TInt64Index;
using topo::TStringIndex;

GK_API void* CreateII64() { return new TInt64Index; }
GK_ALIAS(CreateII64)
GK_API void FreeII64(void* h) { delete static_cast<TInt64Index*>(h); }
GK_ALIAS(FreeII64)
GK_API void ClearII64(void* h) { static_cast<TInt64Index*>(h)->map.clear(); }
GK_ALIAS(ClearII64)
GK_API bool InsertII64(void* h, int64_t key, int32_t value) {
  return static_cast<TInt64Index*>(h)->map.try_emplace(uint64_t(key), value).second;
}
GK_ALIAS(InsertII64)
GK_API bool FindII64(void* h, int64_t key, int32_t* value) {
  auto& m = static_cast<TInt64Index*>(h)->map;
  auto it = m.find(uint64_t(key));
  if (it == m.end()) return false;
  *value = it->second;
  return true;
}
GK_ALIAS(FindII64)
GK_API void DeleteII64(void* h, int64_t key) { static_cast<TInt64Index*>(h)->map.erase(uint64_t(key)); }
GK_ALIAS(DeleteII64)
GK_API int32_t CountII64(void* h) { return int32_t(static_cast<TInt64Index*>(h)->map.size()); }
GK_ALIAS(CountII64)

GK_API void* CreateSI() { return new TStringIndex; }
GK_ALIAS(CreateSI)
GK_API void FreeSI(void* h) { delete static_cast<TStringIndex*>(h); }
GK_ALIAS(FreeSI)
GK_API void ClearSI(void* h) { static_cast<TStringIndex*>(h)->map.clear(); }
GK_ALIAS(ClearSI)
GK_API bool InsertSI(void* h, const char* key, int32_t value) {
  return static_cast<TStringIndex*>(h)->map.try_emplace(std::string(key), value).second;
}
GK_ALIAS(InsertSI)
GK_API bool FindSI(void* h, const char* key, int32_t* value) {
  auto& m = static_cast<TStringIndex*>(h)->map;
  auto it = m.find(std::string(key));
  if (it == m.end()) return false;
  *value = it->second;
  return true;
}
GK_ALIAS(FindSI)
GK_API void DeleteSI(void* h, const char* key) { static_cast<TStringIndex*>(h)->map.erase(std::string(key)); }
GK_ALIAS(DeleteSI)
GK_API int32_t CountSI(void* h) { return int32_t(static_cast<TStringIndex*>(h)->map.size()); }
GK_ALIAS(CountSI)
