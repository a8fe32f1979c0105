// Int64-keyed and string-keyed indices (II64, SI).
#pragma once
#include <cstdint>

#include "geokern/export.h"

// Maps 64-bit integers (II64) or texts (SI) to int32_t values behind untyped handles. Each handle
// must stay with its own family up to its Free call, because the compiler cannot tell the two
// apart.
GK_API void* CreateII64();
GK_API void FreeII64(void* h);
GK_API void ClearII64(void* h);
GK_API [[nodiscard]] bool InsertII64(void* h, int64_t key, int32_t value);
GK_API [[nodiscard]] bool FindII64(void* h, int64_t key, int32_t* value);
GK_API void DeleteII64(void* h, int64_t key);
GK_API int32_t CountII64(void* h);
GK_API void* CreateSI();
GK_API void FreeSI(void* h);
GK_API void ClearSI(void* h);
GK_API [[nodiscard]] bool InsertSI(void* h, const char* key, int32_t value);
GK_API [[nodiscard]] bool FindSI(void* h, const char* key, int32_t* value);
GK_API void DeleteSI(void* h, const char* key);
GK_API int32_t CountSI(void* h);
