// Selections (SE): a persistent set of integers kept in a text file of one
// number a line.
#pragma once
#include <cstdint>

#include "geokern/export.h"

GK_API void* CreateSE();
GK_API void FreeSE(void* h);
GK_API void ClearSE(void* h);
GK_API void AddSE(void* h, int32_t value);
GK_API void EraseSE(void* h, int32_t value);
GK_API [[nodiscard]] bool FindSE(void* h, int32_t value);
// False when the file cannot be created or not every value was written.
GK_API [[nodiscard]] bool SaveSE(void* h, const char* path);
// Adds the numbers of a selection file to the set; false when the file
// cannot be opened.
GK_API [[nodiscard]] bool LoadSE(void* h, const char* path);
