#include "landscribe/mapstore/AppendObjects.h"

#include "landscribe/kernel/PolyMetric.h"
#include "landscribe/mapstore/SF_Api_int.h"
#include "landscribe/mapstore/SfFile.h"

bool AppendObjectsAllOrNone(ISFFile* SF, const std::string& Code, int32_t Loc, const std::string& Attr,
                            const std::vector<TPolyMetric*>& Metrics, std::vector<int32_t>& Written,
                            const std::function<void()>& AfterEach,
                            const std::function<bool(size_t K, TPolyMetric& M)>& WriteGeometry) {
  Written.clear();
  if (SF == nullptr) return false;
  for (size_t k = 0; k < Metrics.size(); ++k) {
    TPolyMetric* m = Metrics[k];
    const int32_t loc = Loc != 0 ? Loc : (m->CountPoly() > 1 ? 9 : 3);
    bool ok = SF->AddNewObject(0);
    if (ok) {
      Written.push_back(SF->GetNumbZap());
      ok = SF->SetCharCode(Code.c_str()) && SF->SetLoc(loc) && (Attr.empty() || SF->SetAttribLine(Attr.c_str())) &&
           (WriteGeometry ? WriteGeometry(k, *m) : SetObjMetric(SF, *m));
    }
    if (!ok) {
      for (int32_t r : Written)
        // Best-effort rollback of a failure the caller already reports; a record that will not go stays as
        // written and the failure is reported all the same.
        if (SF->GetNumbObject(r)) (void)!SF->DelCurrObject();
      Written.clear();
      return false;
    }
    if (AfterEach) AfterEach();
  }
  return true;
}
