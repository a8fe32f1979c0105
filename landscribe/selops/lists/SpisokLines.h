// The lines the list window shows for an object list, and its files.
#pragma once
#include <string>
#include <vector>

class ISFFile;
class TSpisok;
struct TElSpis;

inline constexpr const char* kSpisokEmptyLine = "Список пустой";

// The entry's object positioned in its map; null when the map is not open
// or the record does not read (so no entry reaches an unrelated object).
ISFFile* SpisokEntryObject(const TElSpis& E);
// "0001   17          311110002": the number, the record, the code with
// its localisation; "0002   ..." for a bare point. The lines end before
// an entry whose object cannot be read; an empty list gives the one line
// "Список пустой".
std::vector<std::string> SpisokLines(const TSpisok& L);
// The chosen name with its extension replaced by ".spi". A list that
// cannot be written or read is told with these, followed by the file.
inline constexpr const char* kCantWriteListText = "Не могу записать файл ";
inline constexpr const char* kCantReadListText = "Не могу прочитать файл ";
[[nodiscard]] bool SaveSpisok(const TSpisok& L, const std::string& Chosen);
[[nodiscard]] bool LoadSpisok(TSpisok& L, const std::string& Chosen);
