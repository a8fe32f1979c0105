// The classification's exported functions: each is one operation of the
// model, texts out by the copy-truncate rule.
#include "geokern/geokern.h"
#include "geokern/vector/classify.h"

namespace {

// Null texts from callers become empty ones here, because building a string or string_view from a
// null pointer is undefined.
const char* Str(const char* t) { return t ? t : ""; }

[[nodiscard]] bool Out(const std::string& text, char* buffer, int32_t size) {
  return support::TextOutTruncate(text, buffer, size);
}

// These casts check nothing: a handle must come from the function that yields its own kind,
// CreateCS for CS and the matching Get function for the others.
TClassify* CS(void* h) { return static_cast<TClassify*>(h); }
TFeature* FT(void* h) { return static_cast<TFeature*>(h); }
TAttribute* AT(void* h) { return static_cast<TAttribute*>(h); }
TClassGroup* GT(void* h) { return static_cast<TClassGroup*>(h); }
TGraph* RT(void* h) { return static_cast<TGraph*>(h); }

// An id that the file could not hold is refused; the entry keeps its id.
void SetEntryId(std::string& id, const char* text) {
  // Changes only the id stored in the entry. The list goes on finding it under its key, which
  // changes through the Rename functions.
  if (classify::IsValidId(Str(text))) id = Str(text);
}

void SetText(std::string& field, const char* text) { field = Str(text); }

}  // namespace

// ---------------------------------------------------------------------- CS

GK_API void* CreateCS() {
  try {
    return new TClassify;
  } catch (...) {
    // A failed construction reaches the caller as a null handle, not as an exception.
    return nullptr;
  }
}
GK_ALIAS(CreateCS)
GK_API void FreeCS(void* cs) {
  try {
    // The entries are held inside the classification, so handles got from it end here too. Freeing
    // null does nothing.
    delete CS(cs);
  } catch (...) {
  }
}
GK_ALIAS(FreeCS)
GK_API void ClearCS(void* cs) { CS(cs)->Clear(); }
// ClearCS destroys the entries but keeps the classification: its own handle stays usable, the
// entry handles do not.
GK_ALIAS(ClearCS)
GK_API bool LoadFileCS(void* cs, const char* path) { return CS(cs)->LoadFile(Str(path)); }
GK_ALIAS(LoadFileCS)
GK_API bool LoadMemoryCS(void* cs, const char* text, int32_t size) {
  // Refused input still empties the classification, so a failed load does not leave the former
  // entries in place. A size of 0 with a valid pointer goes on to LoadMemory.
  if (!text || size < 0) {
    CS(cs)->Clear();
    return false;
  }
  return CS(cs)->LoadMemory(text, size);
}
GK_ALIAS(LoadMemoryCS)
GK_API bool SaveFileCS(void* cs, const char* path) { return CS(cs)->SaveFile(Str(path)); }
GK_ALIAS(SaveFileCS)

#define GK_CS_KIND(Kind, list)                                                                         \
  GK_API bool Add##Kind##CS(void* cs, const char* id) { return CS(cs)->list.Add(Str(id)) != nullptr; } \
  GK_ALIAS(Add##Kind##CS)                                                                              \
  GK_API bool Erase##Kind##CS(void* cs, const char* id) { return CS(cs)->list.Erase(Str(id)); }       \
  GK_ALIAS(Erase##Kind##CS)                                                                            \
  GK_API bool Rename##Kind##CS(void* cs, const char* old_id, const char* new_id) {                     \
    return CS(cs)->list.Rename(Str(old_id), Str(new_id));                                              \
  }                                                                                                    \
  GK_ALIAS(Rename##Kind##CS)                                                                           \
  GK_API void* Get##Kind##CS(void* cs, const char* id) { return CS(cs)->list.Get(Str(id)); }          \
  GK_ALIAS(Get##Kind##CS)                                                                              \
  GK_API bool Get##Kind##IdCS(void* cs, int32_t index, char* buffer, int32_t size) {                   \
    return Out(CS(cs)->list.GetId(index), buffer, size);                                               \
  }                                                                                                    \
  GK_ALIAS(Get##Kind##IdCS)                                                                            \
  GK_API int32_t Get##Kind##CountCS(void* cs) { return CS(cs)->list.Count(); }                        \
  GK_ALIAS(Get##Kind##CountCS)

GK_CS_KIND(Feature, features)
GK_CS_KIND(Attribute, attributes)
GK_CS_KIND(Group, groups)
GK_CS_KIND(Graph, graphs)

// A text of an entry, copied out.
#define GK_TEXT_GETTER(Name, Entry, field)                                                                    \
  GK_API bool Get##Name(void* h, char* buffer, int32_t size) { return Out(Entry(h)->field, buffer, size); } \
  GK_ALIAS(Get##Name)

// A text field of an entry: its setter stores through `store`, its getter
// copies out.
#define GK_STORED_TEXT(Name, Entry, field, store)                                 \
  GK_API void Set##Name(void* h, const char* text) { store(Entry(h)->field, text); } \
  GK_ALIAS(Set##Name)                                                             \
  GK_TEXT_GETTER(Name, Entry, field)

#define GK_TEXT_FIELD(Name, Entry, field) GK_STORED_TEXT(Name, Entry, field, SetText)
#define GK_ID_FIELD(Name, Entry) GK_STORED_TEXT(Name, Entry, id, SetEntryId)

// A number field of an entry, set and got as it is.
#define GK_VALUE_FIELD(Name, Entry, field, Type)                                \
  GK_API void Set##Name(void* h, Type value) { Entry(h)->field = value; } \
  GK_ALIAS(Set##Name)                                                     \
  GK_API Type Get##Name(void* h) { return Entry(h)->field; }              \
  GK_ALIAS(Get##Name)

// ---------------------------------------------------------------------- FT

GK_ID_FIELD(IdFT, FT)
GK_TEXT_FIELD(NameFT, FT, name1)
GK_TEXT_FIELD(Name2FT, FT, name2)
GK_TEXT_FIELD(AnnoFT, FT, anno)
GK_TEXT_FIELD(GraphIdFT, FT, graph)

GK_VALUE_FIELD(LocalFT, FT, local, int32_t)
GK_API void AddAttributeFT(void* ft, const char* id) { FT(ft)->AddAttribute(Str(id)); }
// The feature stores just the upper-cased id and does not look it up among the attribute
// definitions. Adding "width" and then "Width" lists WIDTH once.
GK_ALIAS(AddAttributeFT)
GK_API void EraseAttributeFT(void* ft, const char* id) { FT(ft)->EraseAttribute(Str(id)); }
// An id that is not listed is ignored without notice.
GK_ALIAS(EraseAttributeFT)
// An index outside the list changes nothing and gives false.
GK_API bool ReplaceAttributeFT(void* ft, int32_t index, const char* id) {
  // False also means that the id is already listed, at this index or another.
  return FT(ft)->ReplaceAttribute(index, Str(id));
}
GK_ALIAS(ReplaceAttributeFT)
GK_API bool GetAttributeIdFT(void* ft, int32_t index, char* buffer, int32_t size) {
  // An index outside the list comes out as empty text; GetAttributeCountFT gives the limit.
  return Out(FT(ft)->GetAttribute(index), buffer, size);
}
GK_ALIAS(GetAttributeIdFT)
GK_API int32_t GetAttributeCountFT(void* ft) { return FT(ft)->AttributeCount(); }
GK_ALIAS(GetAttributeCountFT)
GK_API bool IsAttributeMustBeFT() { return false; }
// Takes no handle and gives one fixed answer: a feature keeps a plain list of ids, with no mark
// for required ones.
GK_ALIAS(IsAttributeMustBeFT)

// ---------------------------------------------------------------------- AT

GK_ID_FIELD(IdAT, AT)
GK_TEXT_FIELD(NameAT, AT, name1)
GK_TEXT_FIELD(Name2AT, AT, name2)
GK_TEXT_FIELD(AnnoAT, AT, anno)
GK_TEXT_FIELD(UnitAT, AT, unit)
GK_TEXT_FIELD(DataSubTypeAT, AT, data_subtype)

GK_VALUE_FIELD(DataTypeAT, AT, data_type, int32_t)
GK_API void SetDefaultAT(void* at, const char* text) { AT(at)->SetDefault(Str(text)); }
// A null text arrives as an empty one, which SetDefault stores as "0"; ClearDefaultAT is the call
// that leaves no default.
GK_ALIAS(SetDefaultAT)
GK_API void ClearDefaultAT(void* at) { AT(at)->ClearDefault(); }
GK_ALIAS(ClearDefaultAT)
GK_TEXT_GETTER(DefaultAT, AT, default_value)
GK_API void SetMinAT(void* at, const char* text) { AT(at)->SetMin(text); }
// The pointer goes through without Str because SetMin handles null itself, as the request to
// remove the bound.
GK_ALIAS(SetMinAT)
GK_API void SetMaxAT(void* at, const char* text) { AT(at)->SetMax(text); }
// Both bounds are converted with the data type held at the time of the call, and SetDataTypeAT
// does not convert them again, so the type is set first. Under type 1 a maximum of "2.9" counts as
// 2; under a text type "10" sorts below "9".
GK_ALIAS(SetMaxAT)
GK_TEXT_GETTER(MinAT, AT, min)
GK_TEXT_GETTER(MaxAT, AT, max)
GK_API void ClearMinMaxAT(void* at) { AT(at)->ClearMinMax(); }
GK_ALIAS(ClearMinMaxAT)
GK_API bool HasLimitsAT(void* at) { return AT(at)->limits; }
// True while at least one bound is present; CheckString then ignores the allowed values.
GK_ALIAS(HasLimitsAT)
GK_API void AddValueAT(void* at, const char* value, const char* anno) { AT(at)->AddValue(value, Str(anno)); }
// A null or empty value adds nothing and reports nothing; GetValueCountAT shows whether the list
// grew.
GK_ALIAS(AddValueAT)
GK_API void SetValueAT(void* at, int32_t index, const char* text) { AT(at)->SetValue(index, Str(text)); }
// Unlike AddValueAT this can store an empty value. An index outside the list is ignored.
GK_ALIAS(SetValueAT)
GK_API void SetValueAnnoAT(void* at, int32_t index, const char* text) { AT(at)->SetValueAnno(index, Str(text)); }
GK_ALIAS(SetValueAnnoAT)
GK_API bool GetValueAT(void* at, int32_t index, char* buffer, int32_t size) {
  return Out(AT(at)->GetValue(index), buffer, size);
}
GK_ALIAS(GetValueAT)
GK_API bool GetValueAnnoAT(void* at, int32_t index, char* buffer, int32_t size) {
  // Values and annotations share their indexes, so the index that reads a value here reads its
  // annotation.
  return Out(AT(at)->GetValueAnno(index), buffer, size);
}
GK_ALIAS(GetValueAnnoAT)
GK_API void EraseValueAT(void* at, int32_t index) { AT(at)->EraseValue(index); }
// Later values move down by one, so a loop that erases several by index should run from the end.
GK_ALIAS(EraseValueAT)
GK_API void EraseValueAT2(void* at, const char* text) { AT(at)->EraseValue(std::string_view(Str(text))); }
// Removes each value that matches, ignoring the case of A to Z, where EraseValueAT removes one by
// position.
GK_ALIAS(EraseValueAT2)
GK_API void ClearValuesAT(void* at) { AT(at)->ClearValues(); }
// The bounds stay as they are; ClearMinMaxAT removes those.
GK_ALIAS(ClearValuesAT)
GK_API int32_t GetValueCountAT(void* at) { return AT(at)->ValueCount(); }
GK_ALIAS(GetValueCountAT)
GK_API bool HasValuesAT(void* at) { return AT(at)->ValueCount() > 0; }
GK_ALIAS(HasValuesAT)
GK_API int32_t FindValueIndexAT(void* at, const char* text) { return AT(at)->FindValueIndex(Str(text)); }
// Compares converted values, so under type 1 "07" finds an allowed "7", and under a text type
// letter case is ignored. The bounds play no part, and -1 also stands for a lookup that failed
// with an exception.
GK_ALIAS(FindValueIndexAT)
GK_API bool CheckStringAT(void* at, const char* text) { return AT(at)->CheckString(Str(text)); }
// Each check first clears the reason, so GetReasonAT tells about the latest check only and is
// empty after one that passed. Copy it out before checking the next value.
GK_ALIAS(CheckStringAT)
GK_API bool CheckDoubleAT(void* at, double value) { return AT(at)->CheckDouble(value); }
GK_ALIAS(CheckDoubleAT)
GK_API bool CheckIntAT(void* at, int32_t value) { return AT(at)->CheckInt(value); }
// The value passes through double on its way to text, which is exact for each 32-bit integer.
GK_ALIAS(CheckIntAT)
GK_TEXT_GETTER(ReasonAT, AT, reason)

// ---------------------------------------------------------------------- GT

GK_ID_FIELD(IdGT, GT)
GK_TEXT_FIELD(AnnoGT, GT, anno)

// ---------------------------------------------------------------------- RT

GK_ID_FIELD(IdRT, RT)
GK_TEXT_FIELD(AnnoRT, RT, anno)
GK_TEXT_FIELD(FileSymbolRT, RT, file_symbol)
GK_TEXT_FIELD(StdSymbolRT, RT, std_symbol)

GK_VALUE_FIELD(PriorityRT, RT, priority, int32_t)
GK_VALUE_FIELD(MinScaleRT, RT, min_scale, double)
GK_VALUE_FIELD(MaxScaleRT, RT, max_scale, double)
