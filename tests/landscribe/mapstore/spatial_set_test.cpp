// Spatial data set import and export: records paired by id into map
// objects, maps written back as pairs of records, and the round trip of
// geometry, heights, attributes and header fields.
#include <sys/resource.h>

#include <cmath>
#include <csignal>
#include <map>

#include "spatial_fixture.h"

namespace {

// A square of side s at (x, y), closed, counter-clockwise or not.
std::vector<base::VERTEX> Square(double x, double y, double s, bool ccw = true) {
  // From (x, y) along x first, so Square(0, 0, 10) gives (0,0), (10,0), (10,10), (0,10), (0,0).
  // The repeated start makes five vertices, which is why the tests expect part sizes of 5.
  std::vector<base::VERTEX> v{{x, y}, {x + s, y}, {x + s, y + s}, {x, y + s}, {x, y}};
  // The first and last vertices are equal, so the reversed ring is still closed and starts at the
  // same corner.
  if (!ccw) std::reverse(v.begin(), v.end());
  return v;
}

// Z, NoSpatial and NoAttribute keep their defaults: a plane record written to both files. Tests
// that need heights or a missing half set those fields on the result.
TSetRecord Rec(int32_t id, int32_t local, std::vector<std::vector<base::VERTEX>> parts, std::string code,
               std::vector<std::pair<std::string, std::string>> attrs = {}) {
  TSetRecord r;
  r.Id = id;
  r.Local = local;
  r.Parts = std::move(parts);
  r.ClassCode = std::move(code);
  r.Attrs = std::move(attrs);
  return r;
}

TEST_F(SpatialSetTest, BinarySetImportsBesideItself) {
  WriteSet(Path("A"), true, {Rec(1, 1, {{{10, 20}}}, "PNT1")});
  // WriteSet made A.bspatial, so the import has to find the set although the extension is given in
  // capitals.
  std::string name = Path("A.BSPATIAL");
  ASSERT_TRUE(ImportSpatialSet(name, reader_, sreader_));
  // The name goes in as the set and comes out as the map made beside it: A.BSPATIAL becomes
  // A###.sf.
  EXPECT_EQ(name, Path("A###.sf"));
  std::vector<TMapObj> m = ReadMap(name);
  ASSERT_EQ(m.size(), 1u);
  // The last character of the class code is the localisation digit and does not reach the map:
  // PNT1 becomes PNT.
  EXPECT_EQ(m[0].Code, "PNT");
  EXPECT_EQ(m[0].Loc, 1);
  // The map keeps the northing first.
  EXPECT_EQ(m[0].Pts[0].X, 20);
  EXPECT_EQ(m[0].Pts[0].Y, 10);
  // Left closed: the readers and the work map.
  EXPECT_EQ(reader_.Api(), nullptr);
  EXPECT_EQ(sreader_.Api(), nullptr);
  // Reset fails on a map that is not open, which makes it the probe for a closed work map.
  EXPECT_FALSE(WorkMap->Reset());
}

// The Part's cases of one record each, in text and binary form.
TEST_F(SpatialSetTest, RecordsBecomeObjects) {
  TSetRecord line3 = Rec(1, 2, {Verts({{0, 0}, {1, 1}}), Verts({{2, 2}, {3, 3}, {4, 4}}), Verts({{5, 5}, {6, 6}})},
                         "LIN2", {{"name", "river"}, {"k", "v"}});
  // One height per vertex over all vectors: 2 + 3 + 2 = 7. WriteSet passes the array on without
  // checking its length against the vertices.
  line3.Z = {1, 2, 3, 4, 5, 6, 7};
  // One record goes in and objs lists what comes out. Only the line splits, into an object per
  // vector; the multi-point, the caption and the area with a hole stay whole and take the
  // multi-part localisations 6, 7 and 9.
  struct Case {
    const char* what;
    TSetRecord rec;
    std::vector<std::pair<int32_t, std::vector<int32_t>>> objs;  // localisation, part sizes
    std::string attr;                                            // of every object
  } cases[] = {
      {"line of three vectors", line3, {{2, {2}}, {2, {3}}, {2, {2}}}, "name:river/k:v/"},
      {"area with a hole", Rec(1, 3, {Square(0, 0, 10), Square(2, 2, 2)}, "AREA3"), {{9, {5, 5}}}, ""},
      {"separators replaced", Rec(1, 1, {{{1, 1}}}, "P1", {{"a/b:c", "a/b:c"}}), {{1, {1}}}, "a\\b-c:a\\b-c/"},
      {"multi-point", Rec(1, 1, {{{1, 1}}, {{2, 2}}}, "P1"), {{6, {2}}}, ""},
      {"caption of two parts", Rec(1, 4, {Verts({{0, 0}, {1, 0}}), Verts({{0, 1}, {1, 1}})}, "T4"), {{7, {2, 2}}}, ""},
  };
  for (bool binary : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (binary ? " binary" : " text"));
      WriteSet(Path("s"), binary, {c.rec});
      std::string name = Path(binary ? "s.bspatial" : "s.spatial");
      ASSERT_TRUE(ImportSpatialSet(name, reader_, sreader_));
      std::vector<TMapObj> m = ReadMap(name);
      ASSERT_EQ(m.size(), c.objs.size());
      // Runs on across the objects of one record, because the heights are numbered through the
      // whole record. For the line of three vectors the objects take heights 1 to 2, 3 to 5 and 6
      // to 7.
      int32_t vertex = 0;
      for (size_t i = 0; i < m.size(); ++i) {
        // The expected code is the record's without its last digit, so every piece of the split
        // LIN2 line must be called LIN.
        EXPECT_EQ(m[i].Code, c.rec.ClassCode.substr(0, c.rec.ClassCode.size() - 1));
        EXPECT_EQ(m[i].Loc, c.objs[i].first);
        EXPECT_EQ(m[i].Parts, c.objs[i].second);
        EXPECT_EQ(m[i].Attr, c.attr);
        EXPECT_EQ(m[i].Dim, c.rec.Z.empty() ? 2 : 3);
        if (!c.rec.Z.empty()) {
          for (const TXYZ& p : m[i].Pts) EXPECT_EQ(p.Z, c.rec.Z[size_t(vertex++)]);
        }
      }
    }
  }
}

TEST_F(SpatialSetTest, AreasAreNormalised) {
  // A clockwise outer contour, a counter-clockwise hole and a part too
  // short to be a ring: the outer contour turns, the short part goes.
  WriteSet(Path("n"), true, {Rec(1, 3, {Square(0, 0, 10, false), Square(2, 2, 2), Verts({{0, 0}, {1, 1}, {0, 0}})},
                                 "A3")});
  std::string name = Path("n.bspatial");
  ASSERT_TRUE(ImportSpatialSet(name, reader_, sreader_));
  std::vector<TMapObj> m = ReadMap(name);
  ASSERT_EQ(m.size(), 1u);
  // Two rings of five vertices remain. The third part had three vertices and only two different
  // points, so it encloses nothing.
  EXPECT_EQ(m[0].Parts, (std::vector<int32_t>{5, 5}));
  // With the hole still there the area is a multi-part one, hence 9 and not 3.
  EXPECT_EQ(m[0].Loc, 9);

  // An area with no part long enough to stay is not written, and counted.
  WriteSet(Path("e"), true, {Rec(1, 3, {Verts({{0, 0}, {1, 1}, {0, 0}})}, "A3"), Rec(2, 1, {{{5, 5}}}, "P1")});
  name = Path("e.bspatial");
  ASSERT_TRUE(ImportSpatialSet(name, reader_, sreader_));
  m = ReadMap(name);
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ(m[0].Code, "P");
  // back() on an empty list is undefined, so the test must stop here if no message was shown.
  ASSERT_FALSE(ask_.Questions().empty());
  EXPECT_NE(ask_.Questions().back().text.find(": 1"), std::string::npos);
}

// A record missing from one file loses itself only; the rest pair by id.
TEST_F(SpatialSetTest, UnpartneredRecordsAreLeftOut) {
  struct Case {
    const char* what;
    int32_t missing;  // id of the record left out
    bool fromAttribute;
  } cases[] = {{"attribute record missing", 2, true}, {"geometry record missing", 2, false},
               {"first attribute missing", 1, true}};
  for (bool binary : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (binary ? " binary" : " text"));
      std::vector<TSetRecord> recs;
      for (int32_t id = 1; id <= 5; ++id) {
        // Codes carry the id before the localisation digit: id 3 is written as C31 and imports as
        // C3. The object can then be matched to its record by code as well as by coordinates.
        recs.push_back(Rec(id, 1, {{{double(id), double(id)}}}, ('C' + std::to_string(id)) += '1'));
        // The conditional yields a reference to one of the two flags, so the assignment marks the
        // record just added as lacking that half.
        if (id == c.missing) (c.fromAttribute ? recs.back().NoAttribute : recs.back().NoSpatial) = true;
      }
      WriteSet(Path("u"), binary, recs);
      std::string name = Path(binary ? "u.bspatial" : "u.spatial");
      // The messages pile up over all passes of both loops, so each pass compares with the count
      // it started from.
      const size_t asked = ask_.Questions().size();
      ASSERT_TRUE(ImportSpatialSet(name, reader_, sreader_));
      std::vector<TMapObj> m = ReadMap(name);
      ASSERT_EQ(m.size(), 4u);
      int32_t id = 0;
      for (const TMapObj& o : m) {
        // Steps over the id that was left out: with 2 missing the expected ids are 1, 3, 4, 5, and
        // with 1 missing they are 2, 3, 4, 5. One extra step is enough because a case leaves out a
        // single record.
        if (++id == c.missing) ++id;
        EXPECT_EQ(o.Code, 'C' + std::to_string(id));
        // Both coordinates of a record equal its id, so the exchange of axes on import does not
        // matter here.
        EXPECT_EQ(o.Pts[0].X, id);
      }
      // The left-out record is counted.
      ASSERT_EQ(ask_.Questions().size(), asked + 1);
      EXPECT_NE(ask_.Questions().back().text.find(": 1"), std::string::npos);
    }
  }
}

// Bad input: false, and neither the new map nor an open work map remain.
TEST_F(SpatialSetTest, BadSetsLeaveNoMap) {
  std::vector<TSetRecord> three;
  for (int32_t id = 1; id <= 3; ++id) three.push_back(Rec(id, 2, {Verts({{0, 0}, {1, double(id)}})}, "L2"));
  std::vector<TSetRecord> shortSpatial = three;
  // The gap is at the end, so the geometry file runs out while an attribute record is still
  // waiting. That fails the whole import, unlike a gap further up, which costs only the one
  // record.
  shortSpatial.back().NoSpatial = true;
  std::vector<TSetRecord> empty{Rec(1, 2, {}, "L2"), Rec(2, 1, {}, "P1")};

  // make prepares the files, open is the name handed to the import, and map is the file that must
  // not be left behind. The lambdas hold the record lists by reference, so the lists must outlive
  // the table.
  struct Case {
    const char* what;
    std::function<void()> make;
    std::string open;
    std::string map;
  } cases[] = {
      {"missing set", [] {}, "x.bspatial", "x###.sf"},
      {"another extension", [&] { WriteSet(Path("e"), true, three); }, "e.battribute", "e###.sf"},
      {"binary geometry file with fewer records", [&] { WriteSet(Path("f"), true, shortSpatial); }, "f.bspatial",
       "f###.sf"},
      {"text geometry file with fewer records", [&] { WriteSet(Path("g"), false, shortSpatial); }, "g.spatial",
       "g###.sf"},
      {"text geometry cut inside a record",
       [&] {
         WriteSet(Path("h"), false, three);
         // Six bytes off the end leave the last record incomplete while the records before it are
         // still whole.
         Truncate(Path("h.spatial"), sys::FileSize(Path("h.spatial")) - 6);
       },
       "h.spatial", "h###.sf"},
      {"binary geometry cut inside a record",
       [&] {
         WriteSet(Path("i"), true, three);
         Truncate(Path("i.bspatial"), sys::FileSize(Path("i.bspatial")) - 6);
       },
       "i.bspatial", "i###.sf"},
      {"records of no vectors", [&] { WriteSet(Path("j"), true, empty); }, "j.bspatial", "j###.sf"},
      {"attribute file missing",
       [&] {
         WriteSet(Path("k"), true, three);
         // A fatal assertion leaves only the lambda it stands in, so after a failure here the loop
         // would still go on to the import.
         ASSERT_TRUE(sys::DeleteFile(Path("k.battribute")));
       },
       "k.bspatial", "k###.sf"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.make();
    std::string name = Path(c.open);
    EXPECT_FALSE(ImportSpatialSet(name, reader_, sreader_));
    // On failure the name argument must be left as it was; only a successful import replaces it
    // with the map's name.
    EXPECT_EQ(name, Path(c.open));
    EXPECT_FALSE(MapFilesExist(Path(c.map)));
    EXPECT_FALSE(WorkMap->Reset());
    EXPECT_EQ(reader_.Api(), nullptr);
    EXPECT_EQ(sreader_.Api(), nullptr);
  }
}

TEST_F(SpatialSetTest, TinyAttributeFileImports) {
  WriteSet(Path("t"), false, {Rec(1, 1, {{{1, 2}}}, "P1")});
  // Guards the point of the test: if the written file grew to 100 bytes or more, the import below
  // would no longer exercise a tiny attribute file.
  ASSERT_LT(sys::FileSize(Path("t.attribute")), 100);
  std::string name = Path("t.spatial");
  ASSERT_TRUE(ImportSpatialSet(name, reader_, sreader_));
  EXPECT_EQ(ReadMap(name).size(), 1u);
}

// ---------------------------------------------------------------------------
// Export and the round trip

class SpatialRoundTripTest : public SpatialSetTest {
 protected:
  // A map of every localisation, multi-part ones among them, with heights,
  // attributes (one longer than any fixed buffer) and header fields.
  std::string MakeMap() {
    const std::string name = Path("src.sf");
    // The map is built in the shared work map, so it has to be closed again before an import
    // borrows the same object.
    ISFFile* m = WorkMap;
    EXPECT_TRUE(m->NewMap(name.c_str()));
    EXPECT_TRUE(m->Reset());
    TStringCont names, values;
    const std::string longValue(700, 'v');
    // Builds one object from parts given in map order, X (northing) first. The points always go
    // into the 3D metric; a plane object gets a 2D copy of it, and AddObjToMem receives exactly
    // one of the two, the other being null. names and values are parallel lists, emptied for each
    // object so that attributes do not carry over.
    auto add = [&](const char* code, int32_t loc, std::vector<std::vector<TXYZ>> parts, bool z,
                   std::vector<std::pair<std::string, std::string>> attrs) {
      names.Clear();
      values.Clear();
      for (auto& [k, v] : attrs) names.AddVal(k), values.AddVal(v);
      TPolyMetric pm;
      TPolyMetric3D pm3;
      size_t n = 0;
      for (auto& p : parts) n += p.size();
      // The room for all points and part counts must be made before the pointers below are written
      // through. The fatal assertion is possible because the lambda returns nothing; MakeMap
      // itself returns a string and has to use EXPECT.
      ASSERT_TRUE(pm3.PrepareToDirectMove(int(n), int(parts.size())));
      // Numbers the points through all parts, since they lie in one array: for parts of 5 and 5
      // points the second part starts at 5.
      size_t k = 0;
      for (size_t i = 0; i < parts.size(); ++i) {
        pm3.GetPointerToArrCount()[i] = int32_t(parts[i].size());
        for (const TXYZ& p : parts[i]) pm3.GetPointerToPoints()[k++] = p;
      }
      ASSERT_TRUE(pm.CopyFrom3D(pm3));
      EXPECT_TRUE(m->AddObjToMem(code, loc, &names, &values, z ? nullptr : &pm, z ? &pm3 : nullptr));
    };
    // X is the northing, so (x, y) to (x, y + s) runs east and the ring as listed is
    // counter-clockwise. Outer contours are asked for clockwise and holes counter-clockwise; the
    // round trip compares point by point and needs that order to come back unchanged.
    auto ring = [](double x, double y, double s, bool ccw) {
      std::vector<TXYZ> v{{x, y, 1.25}, {x, y + s, 2.5}, {x + s, y + s, 3.75}, {x + s, y, 5}, {x, y, 1.25}};
      if (!ccw) std::reverse(v.begin(), v.end());
      return v;
    };
    // Sixteen significant digits each, as many as the text form keeps, so a coordinate cut any
    // shorter would show in the comparison.
    const double a = 6123456.123456789, b = 7412345.987654321;
    add("PNT", 1, {{{a, b, 0}}}, false, {{"name", "well"}});
    add("LIN", 2, {{{a, b, 0}, {a + 0.1, b + 1.0 / 3, 0}, {a + 2, b + 2, 0}}}, false, {{"long", longValue}});
    add("AREA", 3, {ring(a, b, 10, false)}, false, {});
    add("TXT", 4, {{{a, b, 0}, {a, b + 5, 0}}}, false, {{"9", "caption"}});
    add("MIX", 5, {{{a, b, 0}, {a + 1, b, 0}}}, false, {});
    add("MPT", 6, {{{a, b, 0}}, {{a + 1, b + 1, 0}}}, false, {});
    add("TXT", 7, {{{a, b, 0}, {a, b + 5, 0}}, {{a + 1, b, 0}, {a + 1, b + 5, 0}}}, false, {});
    add("LIN", 8, {{{a, b, 0}, {a + 1, b, 0}}, {{a + 3, b, 0}, {a + 4, b + 1, 0}}}, false, {});
    add("AREA", 9, {ring(a, b, 10, false), ring(a + 2, b + 2, 2, true)}, false, {{"k", "1"}, {"m", "2"}});
    // Heights that are hard on a text form: 0.1 + 0.2 is not exactly 0.3 as a double, and -3e-7 is
    // small and negative.
    add("HLIN", 2, {{{a, b, 101.125}, {a + 1, b + 1, 0.1 + 0.2}, {a + 2, b, -3e-7}}}, true, {});
    add("HAREA", 9, {ring(a, b, 10, false), ring(a + 2, b + 2, 2, true)}, true, {{"h", "x"}});
    EXPECT_TRUE(m->FinishWriteFromMemToFile());
    BaseSFType h;
    // The header is read first so that the fields not set below keep the values the map gave them.
    EXPECT_TRUE(m->GetSFHdr(h));
    h.Scale = 25000;
    std::memcpy(h.Name, "N-37-001-A-b-2", 14);
    std::memset(h.NameSity, 0, sizeof h.NameSity);
    // Exactly 32 characters, copied without a closing null, so the round trip also covers a name
    // that is not terminated within its text.
    std::memcpy(h.NameSity, "Town of Thirty-Two Characters!!!", 32);
    h.SistKoord = 3;
    h.Projection = 1;
    h.SistHeight = 2;
    EXPECT_TRUE(m->SetSFHdr(h));
    EXPECT_TRUE(RecalcMapFrame(m));
    EXPECT_TRUE(m->SaveToFile(name.c_str()));
    m->Close();
    return name;
  }

  // Reads through a map object of its own, which leaves the work map and sf_ alone. The header
  // starts zeroed, so a failed read compares against zeros and not against garbage.
  BaseSFType Header(const std::string& name) {
    ISFFile* m = nullptr;
    CreateSFFile(m);
    int32_t err = 0;
    BaseSFType h{};
    EXPECT_TRUE(m->Open(name.c_str(), false, err));
    EXPECT_TRUE(m->GetSFHdr(h));
    FreeSFFile(m);
    return h;
  }

  std::string Export(const std::string& src, const std::string& set) {
    // OpenMap takes a name relative to the test folder, so the folder and one separator are cut
    // off: with a folder of 4 characters, /t/m/src.sf becomes src.sf. src must therefore lie in
    // that folder.
    EXPECT_TRUE(OpenMap(src.substr(dir_.size() + 1)));
    EXPECT_TRUE(ExportSpatialSet(sf_, Path(set), writer_, swriter_));
    sf_->Close();
    return Path(set);
  }
};

TEST_F(SpatialRoundTripTest, MapComesBack) {
  const std::string src = MakeMap();
  // A multi-part line comes back as one line per part, with the code and
  // attributes of the whole; everything else as it was.
  std::vector<TMapObj> orig;
  for (const TMapObj& o : ReadMap(src)) {
    if (o.Loc != 8) {
      orig.push_back(o);
      continue;
    }
    // Start of the current part in the object's points. For parts {2, 2} the first line takes
    // points 0 and 1, then at becomes 2 and the second takes points 2 and 3.
    size_t at = 0;
    for (int32_t n : o.Parts) {
      TMapObj p = o;
      p.Loc = 2;
      p.Parts = {n};
      p.Pts.assign(o.Pts.begin() + long(at), o.Pts.begin() + long(at + size_t(n)));
      at += size_t(n);
      orig.push_back(p);
    }
  }
  // MakeMap adds eleven objects, and the line of two parts counts twice.
  ASSERT_EQ(orig.size(), 12u);
  const BaseSFType h0 = Header(src);
  // Indexed by the binary flag: 0 holds the text result, 1 the binary one.
  std::vector<TMapObj> results[2];
  for (bool binary : {false, true}) {
    SCOPED_TRACE(binary ? "binary" : "text");
    std::string set = Export(src, binary ? "rt.bspatial" : "rt.spatial");
    // The import overwrites its argument, so it works on a copy of the set's name.
    std::string name = set;
    ASSERT_TRUE(ImportSpatialSet(name, reader_, sreader_));
    std::vector<TMapObj> back = ReadMap(name);
    // Fatal because the loop indexes back by the positions of orig; the check of the point counts
    // further down is fatal for the same reason.
    ASSERT_EQ(back.size(), orig.size());
    for (size_t i = 0; i < orig.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(back[i].Code, orig[i].Code);
      EXPECT_EQ(back[i].Loc, orig[i].Loc);
      EXPECT_EQ(back[i].Dim, orig[i].Dim);
      EXPECT_EQ(back[i].Attr, orig[i].Attr);
      EXPECT_EQ(back[i].Parts, orig[i].Parts);
      ASSERT_EQ(back[i].Pts.size(), orig[i].Pts.size());
      for (size_t k = 0; k < orig[i].Pts.size(); ++k) {
        const TXYZ &p = back[i].Pts[k], &q = orig[i].Pts[k];
        // The binary form must keep every double bit for bit, which memcmp checks more strictly
        // than ==, as that takes -0 for 0. The text form may differ by 1e-15 of the value, twice
        // the largest relative error of rounding to 16 digits.
        if (binary) {
          EXPECT_EQ(std::memcmp(&p, &q, sizeof p), 0) << k;
        } else {
          // "%-.16g" keeps 16 significant digits.
          for (auto [u, v] : {std::pair{p.X, q.X}, {p.Y, q.Y}, {p.Z, q.Z}})
            EXPECT_LE(std::fabs(u - v), 1e-15 * std::fabs(v) + 1e-300) << k;
        }
      }
    }
    const BaseSFType h = Header(name);
    EXPECT_EQ(int32_t(h.Scale), int32_t(h0.Scale));
    EXPECT_EQ(std::memcmp(h.Name, h0.Name, sizeof h.Name), 0);
    EXPECT_EQ(std::memcmp(h.NameSity, h0.NameSity, sizeof h.NameSity), 0);
    EXPECT_EQ(int(h.SistKoord), 3);
    EXPECT_EQ(int(h.Projection), 1);
    EXPECT_EQ(int(h.SistHeight), 2);
    results[binary] = back;
  }
  // The text and the binary set import alike (coordinates to 16 digits).
  for (size_t i = 0; i < results[0].size(); ++i) {
    EXPECT_EQ(results[0][i].Attr, results[1][i].Attr);
    EXPECT_EQ(results[0][i].Loc, results[1][i].Loc);
  }
}

// The exported files read straight through the library: one record pair
// per object, the class code with the single-part digit.
TEST_F(SpatialRoundTripTest, ExportedRecordsThroughTheLibrary) {
  const std::string src = MakeMap();
  const std::vector<TMapObj> orig = ReadMap(src);
  for (bool binary : {false, true}) {
    SCOPED_TRACE(binary ? "binary" : "text");
    std::string set = Export(src, binary ? "lib.bspatial" : "lib.spatial");
    // Both readers get the geometry file's name; the attribute reader has to find its partner file
    // from it.
    void* s = CreateSR(set.c_str());
    void* a = CreateAR(set.c_str());
    ASSERT_TRUE(s && a);
    // Localisation of the map to that of the record, which has no multi-part kinds: 6 becomes 1, 7
    // becomes 4, 8 becomes 2 and 9 becomes 3. Entry 0 only fills the place, so that the
    // localisation can be the index.
    static const int32_t kBase[] = {0, 1, 2, 3, 4, 5, 1, 4, 2, 3};
    for (size_t i = 0; i < orig.size(); ++i) {
      SCOPED_TRACE(i);
      ASSERT_TRUE(NextSR(s));
      ASSERT_TRUE(NextAR(a));
      // Ids count the objects from 1 in record order and are the same in both files, which is what
      // lets the import pair them.
      EXPECT_EQ(GetIdSR(s), int32_t(i + 1));
      EXPECT_EQ(GetIdAR(a), int32_t(i + 1));
      EXPECT_EQ(GetLocalSR(s), kBase[orig[i].Loc]);
      // The second call marks heights by adding 10: an area with a hole gives 3 from the call
      // above in either case, but 13 here when it has heights.
      EXPECT_EQ(GetLocal3DSR(s), kBase[orig[i].Loc] + (orig[i].Dim == 3 ? 10 : 0));
      char code[64] = {};
      // The size passed is one less than the buffer, so the last zero stays and ends the string
      // even for a code that fills it.
      ASSERT_TRUE(GetClassCodeAR(a, code, sizeof code - 1));
      EXPECT_EQ(std::string(code), orig[i].Code + std::to_string(kBase[orig[i].Loc]));
      // A multi-part line is still one record with several vectors here; it is the import that
      // splits it.
      ASSERT_EQ(GetVectorCountSR(s), int32_t(orig[i].Parts.size()));
      const base::VERTEX* v = GetMetricSR(s);
      for (size_t k = 0; k < orig[i].Pts.size(); ++k) {
        // The axes are exchanged: the record's x is the map's Y. The tolerance covers the text
        // form, where 16 digits leave nine decimals for coordinates of seven integer digits.
        EXPECT_NEAR(v[k].x, orig[i].Pts[k].Y, 1e-8);
        EXPECT_NEAR(v[k].y, orig[i].Pts[k].X, 1e-8);
      }
    }
    // Both files must end together, with no record beyond the objects of the map.
    EXPECT_FALSE(NextSR(s));
    EXPECT_FALSE(NextAR(a));
    FreeSR(s);
    FreeAR(a);
  }
}

// Objects of maps that keep no dimension are written as plane ones, both
// records of each.
TEST_F(SpatialRoundTripTest, ObjectsWithoutDimensionExportAsPlane) {
  for (bool newFormat : {false, true}) {
    SCOPED_TRACE(newFormat ? "dimension 0" : "old generation");
    std::vector<TSfRawObject> objs{MakeObj("1", '2', Line(4), "a:1/"), MakeObj("2", '1', Line(1)),
                                   MakeObj("3", '2', Line(3), "b:2/")};
    // The new format gets an explicit 0, the old one the plane value 2.
    for (TSfRawObject& o : objs) o.Dimension = newFormat ? 0 : 2;
    WriteMap("old.sf", objs, newFormat);
    std::string set = Export(Path("old.sf"), "old.spatial");
    std::string name = set;
    ASSERT_TRUE(ImportSpatialSet(name, reader_, sreader_));
    std::vector<TMapObj> back = ReadMap(name);
    // The import leaves out a record whose partner is missing, so three objects back prove that
    // both halves of each were written.
    ASSERT_EQ(back.size(), 3u);
    EXPECT_EQ(back[0].Attr, "a:1/");
    EXPECT_EQ(back[2].Attr, "b:2/");
    EXPECT_EQ(back[2].Pts.size(), 3u);
  }
}

TEST_F(SpatialRoundTripTest, ExportIntoUnwritableFolderFails) {
  const std::string src = MakeMap();
  ASSERT_TRUE(OpenMap("src.sf"));
  const std::string set = Path("no/such/folder/x.spatial");
  EXPECT_FALSE(ExportSpatialSet(sf_, set, writer_, swriter_));
  ASSERT_FALSE(ask_.Questions().empty());
  // The message has to name the file, so that the user can tell which path failed.
  EXPECT_NE(ask_.Questions().back().text.find("x.spatial"), std::string::npos);
  EXPECT_FALSE(sys::FileExists(Path("no/such/folder/x.passport")));
}

// Writes the file system refuses (a full disk, here a file size limit)
// make the export fail with the file named, and nothing of the set stays.
TEST_F(SpatialRoundTripTest, LostWritesFailTheExport) {
  std::vector<TSfRawObject> objs;
  // 400 lines of 100 points are 40000 vertices. At two doubles each that is 640000 bytes of
  // coordinates in binary form, well over the limit set below.
  for (int i = 0; i < 400; ++i) objs.push_back(MakeObj("7", '2', Line(100, i), "name:line/"));
  WriteMap("big.sf", objs);
  for (bool binary : {false, true}) {
    SCOPED_TRACE(binary ? "binary" : "text");
    // The map is written and opened before the limit is lowered, so that only the export runs into
    // it.
    ASSERT_TRUE(OpenMap("big.sf"));
    const std::string set = Path(binary ? "full.bspatial" : "full.spatial");
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    // By default this signal ends the process when a write passes the limit. Ignored, it lets the
    // write fail with an error that the export can report.
    auto prev = std::signal(SIGXFSZ, SIG_IGN);
    rlimit lim = old;
    // 262144 bytes. Only the soft limit is lowered; an unprivileged process could not raise the
    // hard one again afterwards.
    lim.rlim_cur = 256 << 10;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &lim), 0);
    const bool ok = ExportSpatialSet(sf_, set, writer_, swriter_);
    // The limit and the signal handler are put back before anything is checked, because a fatal
    // assertion would leave the test at once and the tests after it would run under the limit.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, prev);
    sf_->Close();
    EXPECT_FALSE(ok);
    ASSERT_FALSE(ask_.Questions().empty());
    EXPECT_NE(ask_.Questions().back().text.find(binary ? "full.bspatial" : "full.spatial"), std::string::npos);
    // The names of both forms are checked in each pass, so a file of the other form would be
    // noticed too.
    for (const char* ext : {".spatial", ".bspatial", ".attribute", ".battribute", ".passport"})
      EXPECT_FALSE(sys::FileExists(Path(std::string("full") + ext))) << ext;
  }
}

}  // namespace
