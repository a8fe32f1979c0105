// Map passports (MP): the alias, bound and named attributes of a Spatial data
// set, kept in the ".passport" file beside it. Texts come out by the
// fit-or-fail rule: copied with their terminator only when shorter than the
// size, otherwise false and the buffer untouched.
#pragma once
#include <cstdint>

#include "geokern/api/bound.h"
#include "geokern/export.h"

GK_API void* CreateMP();
GK_API void FreeMP(void* h);
GK_API void SetFileNameMP(void* h, const char* path);
GK_API [[nodiscard]] bool GetFileNameMP(void* h, char* buffer, int32_t size);
GK_API void SetAliasMP(void* h, const char* text);
GK_API [[nodiscard]] bool GetAliasMP(void* h, char* buffer, int32_t size);
GK_API void SetBoundMP(void* h, const BOUND* bound);
GK_API void GetBoundMP(void* h, BOUND* bound);
// False for the names BOUND and ALIAS and for a name or value the file
// cannot hold (an empty name, "=" or a line break in the name, a name
// beginning with "[" or ";", a line break in the value).
GK_API [[nodiscard]] bool AddAttributeMP(void* h, const char* name, const char* value);
GK_API [[nodiscard]] bool RemoveAttributeMP(void* h, const char* name);
GK_API [[nodiscard]] bool GetAttributeMP(void* h, const char* name, char* buffer, int32_t size);
GK_API int32_t GetAttributeCountMP(void* h);
GK_API [[nodiscard]] bool GetAttributeIdPosMP(void* h, int32_t index, char* buffer, int32_t size);
GK_API [[nodiscard]] bool GetAttributePosMP(void* h, int32_t index, char* buffer, int32_t size);
GK_API [[nodiscard]] bool LoadMP(void* h, const char* path);
// Writes "<file name>.passport"; false when it cannot be written whole or
// the alias holds a line break (nothing is written then).
GK_API [[nodiscard]] bool SaveMP(void* h);
// The bound of the data set's geometry (texts left out); binary chooses
// ".bspatial" over ".spatial".
GK_API [[nodiscard]] bool FindMP(void* h, const char* path, bool binary);
