// The classification (CS) and its entries: features (FT), attribute
// definitions (AT), groups (GT) and graphs (RT). Entry handles belong to
// their classification and stay valid until the entry is erased or the
// classification is cleared, loaded again or freed. Texts come out by the
// copy-truncate rule: as strncpy with (buffer, size), no terminator when the
// text fills the size.
#pragma once
#include <cstdint>

#include "geokern/export.h"

// CS: the classification.
GK_API void* CreateCS();
// Every handle here is a void pointer, so the compiler accepts a feature where a classification is
// expected. Entry handles taken from cs end with this call.
GK_API void FreeCS(void* cs);
// Unlike FreeCS, this keeps cs itself usable; only the entry handles taken from it end.
GK_API void ClearCS(void* cs);
// A malformed text raises DataException to the caller, leaving the
// classification empty.
GK_API [[nodiscard]] bool LoadFileCS(void* cs, const char* path);
// The length travels beside the text as an int32_t, which limits one text to 2147483647 bytes.
// Loading into a filled classification ends the entry handles taken before, so fetch them again by
// id.
GK_API [[nodiscard]] bool LoadMemoryCS(void* cs, const char* text, int32_t size);
GK_API [[nodiscard]] bool SaveFileCS(void* cs, const char* path);
// The four Add functions report success only. To fill in a new entry, add it, then fetch its
// handle with the Get function of the same kind and the same id.
GK_API [[nodiscard]] bool AddFeatureCS(void* cs, const char* id);
GK_API [[nodiscard]] bool AddAttributeCS(void* cs, const char* id);
GK_API [[nodiscard]] bool AddGroupCS(void* cs, const char* id);
GK_API [[nodiscard]] bool AddGraphCS(void* cs, const char* id);
// A handle fetched for this id must not be used after the entry is erased.
GK_API [[nodiscard]] bool EraseFeatureCS(void* cs, const char* id);
GK_API [[nodiscard]] bool EraseAttributeCS(void* cs, const char* id);
GK_API [[nodiscard]] bool EraseGroupCS(void* cs, const char* id);
GK_API [[nodiscard]] bool EraseGraphCS(void* cs, const char* id);
// The rename goes through the classification and can report failure, whereas SetIdFT on the entry
// returns nothing.
GK_API [[nodiscard]] bool RenameFeatureCS(void* cs, const char* old_id, const char* new_id);
GK_API [[nodiscard]] bool RenameAttributeCS(void* cs, const char* old_id, const char* new_id);
GK_API [[nodiscard]] bool RenameGroupCS(void* cs, const char* old_id, const char* new_id);
GK_API [[nodiscard]] bool RenameGraphCS(void* cs, const char* old_id, const char* new_id);
// The handle is lent, not given: entries have no Free function of their own and go with their
// classification.
GK_API void* GetFeatureCS(void* cs, const char* id);
GK_API void* GetAttributeCS(void* cs, const char* id);
GK_API void* GetGroupCS(void* cs, const char* id);
GK_API void* GetGraphCS(void* cs, const char* id);
// Size counts the whole buffer. An id of 8 characters with size 8 fills it and leaves no
// terminator, while size 9 leaves room for one. Callers should reserve an extra byte and set it to
// zero themselves.
GK_API [[nodiscard]] bool GetFeatureIdCS(void* cs, int32_t index, char* buffer, int32_t size);
GK_API [[nodiscard]] bool GetAttributeIdCS(void* cs, int32_t index, char* buffer, int32_t size);
GK_API [[nodiscard]] bool GetGroupIdCS(void* cs, int32_t index, char* buffer, int32_t size);
GK_API [[nodiscard]] bool GetGraphIdCS(void* cs, int32_t index, char* buffer, int32_t size);
// Read the count again after adding, erasing or loading, since an earlier value no longer bounds
// the indices.
GK_API int32_t GetFeatureCountCS(void* cs);
GK_API int32_t GetAttributeCountCS(void* cs);
GK_API int32_t GetGroupCountCS(void* cs);
GK_API int32_t GetGraphCountCS(void* cs);

// FT: a feature.
GK_API void SetIdFT(void* ft, const char* text);
GK_API void SetNameFT(void* ft, const char* text);
GK_API void SetName2FT(void* ft, const char* text);
GK_API void SetAnnoFT(void* ft, const char* text);
// A feature names its graph by id text, not by handle. Reaching the graph takes GetGraphIdFT and
// then GetGraphCS on the classification.
GK_API void SetGraphIdFT(void* ft, const char* text);
GK_API [[nodiscard]] bool GetIdFT(void* ft, char* buffer, int32_t size);
GK_API [[nodiscard]] bool GetNameFT(void* ft, char* buffer, int32_t size);
GK_API [[nodiscard]] bool GetName2FT(void* ft, char* buffer, int32_t size);
GK_API [[nodiscard]] bool GetAnnoFT(void* ft, char* buffer, int32_t size);
GK_API [[nodiscard]] bool GetGraphIdFT(void* ft, char* buffer, int32_t size);
GK_API void SetLocalFT(void* ft, int32_t local);
GK_API int32_t GetLocalFT(void* ft);
// The feature refers to an attribute by id; the definition itself is reached with GetAttributeCS.
// No result is returned, so GetAttributeCountFT before and after shows whether the list grew.
GK_API void AddAttributeFT(void* ft, const char* id);
GK_API void EraseAttributeFT(void* ft, const char* id);
// The entry to replace is chosen by position, while EraseAttributeFT chooses by id.
GK_API [[nodiscard]] bool ReplaceAttributeFT(void* ft, int32_t index, const char* id);
GK_API [[nodiscard]] bool GetAttributeIdFT(void* ft, int32_t index, char* buffer, int32_t size);
GK_API int32_t GetAttributeCountFT(void* ft);
// It takes no handle, so the answer cannot be asked for a particular feature.
GK_API [[nodiscard]] bool IsAttributeMustBeFT();

// AT: an attribute definition.
GK_API void SetIdAT(void* at, const char* text);
GK_API void SetNameAT(void* at, const char* text);
GK_API void SetName2AT(void* at, const char* text);
GK_API void SetAnnoAT(void* at, const char* text);
GK_API void SetUnitAT(void* at, const char* text);
GK_API void SetDataSubTypeAT(void* at, const char* text);
GK_API [[nodiscard]] bool GetIdAT(void* at, char* buffer, int32_t size);
GK_API [[nodiscard]] bool GetNameAT(void* at, char* buffer, int32_t size);
GK_API [[nodiscard]] bool GetName2AT(void* at, char* buffer, int32_t size);
GK_API [[nodiscard]] bool GetAnnoAT(void* at, char* buffer, int32_t size);
GK_API [[nodiscard]] bool GetUnitAT(void* at, char* buffer, int32_t size);
GK_API [[nodiscard]] bool GetDataSubTypeAT(void* at, char* buffer, int32_t size);
GK_API void SetDataTypeAT(void* at, int32_t type);
GK_API int32_t GetDataTypeAT(void* at);
// Defaults and limits cross the boundary as text whatever the data type, so a caller with a number
// must format it first.
GK_API void SetDefaultAT(void* at, const char* text);
GK_API void ClearDefaultAT(void* at);
GK_API [[nodiscard]] bool GetDefaultAT(void* at, char* buffer, int32_t size);
GK_API void SetMinAT(void* at, const char* text);
GK_API void SetMaxAT(void* at, const char* text);
GK_API [[nodiscard]] bool GetMinAT(void* at, char* buffer, int32_t size);
GK_API [[nodiscard]] bool GetMaxAT(void* at, char* buffer, int32_t size);
// Both limits go in one call; there is no separate way here to clear just one.
GK_API void ClearMinMaxAT(void* at);
GK_API [[nodiscard]] bool HasLimitsAT(void* at);
// A value and its annotation are added together and later read or changed separately under the
// same index.
GK_API void AddValueAT(void* at, const char* value, const char* anno);
GK_API void SetValueAT(void* at, int32_t index, const char* text);
GK_API void SetValueAnnoAT(void* at, int32_t index, const char* text);
GK_API [[nodiscard]] bool GetValueAT(void* at, int32_t index, char* buffer, int32_t size);
GK_API [[nodiscard]] bool GetValueAnnoAT(void* at, int32_t index, char* buffer, int32_t size);
// Indices obtained earlier, for example from FindValueIndexAT, should be looked up again after an
// erase.
GK_API void EraseValueAT(void* at, int32_t index);
GK_API void EraseValueAT2(void* at, const char* text);
GK_API void ClearValuesAT(void* at);
GK_API int32_t GetValueCountAT(void* at);
GK_API [[nodiscard]] bool HasValuesAT(void* at);
GK_API int32_t FindValueIndexAT(void* at, const char* text);
GK_API [[nodiscard]] bool CheckStringAT(void* at, const char* text);
GK_API [[nodiscard]] bool CheckDoubleAT(void* at, double value);
GK_API [[nodiscard]] bool CheckIntAT(void* at, int32_t value);
GK_API [[nodiscard]] bool GetReasonAT(void* at, char* buffer, int32_t size);

// GT: a group.
GK_API void SetIdGT(void* gt, const char* text);
GK_API void SetAnnoGT(void* gt, const char* text);
GK_API [[nodiscard]] bool GetIdGT(void* gt, char* buffer, int32_t size);
GK_API [[nodiscard]] bool GetAnnoGT(void* gt, char* buffer, int32_t size);

// RT: a graph.
GK_API void SetIdRT(void* rt, const char* text);
GK_API void SetAnnoRT(void* rt, const char* text);
GK_API void SetFileSymbolRT(void* rt, const char* text);
GK_API void SetStdSymbolRT(void* rt, const char* text);
GK_API [[nodiscard]] bool GetIdRT(void* rt, char* buffer, int32_t size);
GK_API [[nodiscard]] bool GetAnnoRT(void* rt, char* buffer, int32_t size);
GK_API [[nodiscard]] bool GetFileSymbolRT(void* rt, char* buffer, int32_t size);
GK_API [[nodiscard]] bool GetStdSymbolRT(void* rt, char* buffer, int32_t size);
GK_API void SetPriorityRT(void* rt, int32_t priority);
GK_API int32_t GetPriorityRT(void* rt);
// The two scales are set by separate calls, so between them a reader can see a new minimum beside
// an old maximum.
GK_API void SetMinScaleRT(void* rt, double scale);
GK_API void SetMaxScaleRT(void* rt, double scale);
GK_API double GetMinScaleRT(void* rt);
GK_API double GetMaxScaleRT(void* rt);
