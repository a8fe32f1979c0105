// Conversion between a map and a Spatial data set: a geometry file
// (".spatial" text or ".bspatial" binary) whose records pair by id with those
// of an attribute file (".attribute" or ".battribute"), and the set's
// ".passport". The import builds a new map beside the set through WorkMap;
// the export writes every object of a map as one pair of records.
#pragma once
#include <string>

class ISFFile;
class TAttributeReader;
class TSpatialReader;
class TAttributeWriter;
class TSpatialWriter;

// Imports the set named by FileName (its ".spatial" or ".bspatial" file)
// into the map "<path and name>###.sf". On success FileName becomes that
// map's name. False, with no map left behind, when the set is missing, of
// another kind, cannot be read to its end or gives no object; records
// without a partner in the other file are left out and counted in a message.
[[nodiscard]] bool ImportSpatialSet(std::string& FileName, TAttributeReader& Reader, TSpatialReader& SReader);

// Writes every object of SF as a pair of records into the set named after
// FileName (binary when its extension is ".bspatial" or ".battribute", text
// otherwise) and the passport of SF's header. False, after a message naming
// the file and with the set's files removed, when a file cannot be written
// whole.
[[nodiscard]] bool ExportSpatialSet(ISFFile* SF, const std::string& FileName, TAttributeWriter& Writer, TSpatialWriter& SWriter);
