// A map object whose writes fail, and a way to put it in the project's place
// of an open map. Commands that overwrite a map's bytes in place (a header,
// an attribute, a localisation, a deletion mark) cannot be refused by the
// file-size limit, as a full disk refuses the ones that grow a file; a
// failing device or a map taken away under the program can still refuse
// them, and the commands must tell it.
#pragma once
#include <string>

#include "landscribe/mapstore/ProjectTables.h"
#include "landscribe/mapstore/SfFile.h"

namespace testmap {

// Refuses the writes named in Refused (by routine name, say
// "SetSFHdr SetLoc"); every other call goes to the map.
class TRefusingSF : public TSFFile {
 public:
  std::string Refused;
  int Refusals = 0;  // writes refused so far

  bool SetSFHdr(const BaseSFType& H) override { return Pass("SetSFHdr") && TSFFile::SetSFHdr(H); }
  bool SetLoc(int32_t Loc) override { return Pass("SetLoc") && TSFFile::SetLoc(Loc); }
  bool SetCode(int32_t Code) override { return Pass("SetCode") && TSFFile::SetCode(Code); }
  bool SetCharCode(const char* Code) override { return Pass("SetCharCode") && TSFFile::SetCharCode(Code); }
  bool DelCurrObject() override { return Pass("DelCurrObject") && TSFFile::DelCurrObject(); }
  bool DelNumbObject(int32_t Rec) override { return Pass("DelNumbObject") && TSFFile::DelNumbObject(Rec); }
  bool SetMetric(const TPointDouble* M, const int32_t* C, int32_t N) override {
    return Pass("SetMetric") && TSFFile::SetMetric(M, C, N);
  }
  bool SetMetric3D(const TXYZ* M, const int32_t* C, int32_t N) override {
    return Pass("SetMetric3D") && TSFFile::SetMetric3D(M, C, N);
  }
  bool SetHaracterByName(const char* Str, const char* Name) override {
    return Pass("SetHaracterByName") && TSFFile::SetHaracterByName(Str, Name);
  }
  bool SetAttribLine(const char* Line) override { return Pass("SetAttribLine") && TSFFile::SetAttribLine(Line); }

 private:
  bool Pass(const std::string& What) {
    if (Refused.find(What) == std::string::npos) return true;
    ++Refusals;
    return false;
  }
};

// Puts a map object of the test's own (one whose writes fail, say) in the
// project's place of an open map for as long as it lives.
class TStandInMap {
 public:
  TStandInMap(ISFFile* SF, const std::string& FileName) : k_(++Project.Count) {
    TElProject& el = Project.ElProject[k_];
    own_ = el.SFFile;
    el.SFFile = SF;
    el.FileName = FileName;
    el.SFFileOpen = el.SFFileVisible = true;
  }
  ~TStandInMap() {
    TElProject& el = Project.ElProject[k_];
    el.SFFile = own_;
    el.SFFileOpen = el.SFFileVisible = false;
    --Project.Count;
  }
  TStandInMap(const TStandInMap&) = delete;
  TStandInMap& operator=(const TStandInMap&) = delete;

  int32_t Slot() const { return k_; }

 private:
  int32_t k_;
  ISFFile* own_ = nullptr;
};

}  // namespace testmap
