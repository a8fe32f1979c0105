/*
 * Keeps the kernel's data in lists numbered from 1: owning lists of inner lists, lists of
 * fixed-size records, and matrices laid over a flat list. The list classes add typed access and
 * checks on top of the shared containers, and points carry overlay marks that start at zero when
 * loaded from plain coordinates. A matrix must be given its size before cells can be written; a
 * failed sizing leaves it empty with width and height 0, so the range checks then reject any cell.
 * Bad indexes and sizes are reported by a false or null result or quietly ignored, depending on
 * the method.
 */
#include "landscribe/kernel/ListsMatrices.h"

#include <cmath>
#include <cstring>
#include <limits>

// ---------------------------------------------------------------------------
// Lists of lists

void TArrIntCont::AddVal(const TIntCont& Val) {
  // The spare 10 saves reallocations when groups come singly: the first call asks for room for 11,
  // the twelfth for 22. Growth moves just the owning pointers, so inner lists borrowed through
  // GetVal stay where they are. An empty Val still adds an empty group.
  Reserve(Count() + 1, 10);
  TIntCont* inner = Append();
  TIntCont& src = const_cast<TIntCont&>(Val);
  if (src.Count() > 0) inner->AddArrVal(src.GetPointerToData(), src.Count());
}

void TArrIntCont::AddEmptyGroup(int Count) {
  if (Count <= 0) return;
  // The final number is known, so no spare is asked for. The parameter hides the method Count,
  // hence this->.
  Reserve(this->Count() + Count, 0);
  for (int i = 0; i < Count; ++i) Append();
}

void TArr3IntCont::AddEmptyGroups(int Count) {
  if (Count <= 0) return;
  Reserve(this->Count() + Count, 0);
  for (int i = 0; i < Count; ++i) Append();
}

void TArrDoubleDoubleCont::AddVal(const TDoubleDoubleCont& Val) {
  Reserve(Count() + 1, 10);
  TDoubleDoubleCont* inner = Append();
  TDoubleDoubleCont& src = const_cast<TDoubleDoubleCont&>(Val);
  // Refused memory (the user told) leaves the new inner list empty.
  if (src.Count() > 0) (void)inner->AddSimpleMetric(src.GetPointerToMetric(), src.Count());
}

bool TArrDoubleDoubleCont::DelVal(int ind) {
  if (ind < 1 || ind > Count()) return false;
  // Frees the inner list, so pointers borrowed to it become invalid, and the lists behind it move
  // down by one number.
  Arr.erase(Arr.begin() + (ind - 1));
  return true;
}

// ---------------------------------------------------------------------------
// Record lists

TGabCont::TGabCont() { SetSizeRecInByte(sizeof(TObjGab)); }

void TGabCont::AddVal(const TObjGab& ValIn) { TRecCont::AddVal(&ValIn); }

// Out of range leaves Val as it was, which is what this form promises.
void TGabCont::GetVal(int ind, TObjGab& Val) const { (void)const_cast<TGabCont*>(this)->TRecCont::GetVal(ind, &Val); }

TAttrContMod::TAttrContMod() { SetSizeRecInByte(sizeof(TPointAttr)); }

bool TAttrContMod::SetVal(int ind, const TPointAttr& ValIn) { return TRecCont::SetVal(ind, &ValIn); }

bool TAttrContMod::AddVal(const TPointAttr& ValIn) {
  // The outcome is read from the count: a record that could not be added leaves it unchanged.
  const int before = Count();
  TRecCont::AddVal(&ValIn);
  return Count() > before;
}

bool TAttrContMod::InsertVal(int ind, const TPointAttr& ValIn) { return TRecCont::InsertVal(ind, &ValIn); }

void TAttrContMod::GetVal(int ind, TPointAttr& Val) const {
  // Out of range leaves Val as it was, which is what this form promises.
  (void)const_cast<TAttrContMod*>(this)->TRecCont::GetVal(ind, &Val);
}

bool TAttrContMod::AddMetric(const TPointAttr* Metric, int Cnt) {
  if (Metric == nullptr || Cnt <= 0) return false;
  return AddArrVal(Metric, Cnt);
}

bool TAttrContMod::SetAttrMetric(const TPointAttr* Metric, int Cnt) { return SetArrData(Metric, Cnt); }

bool TAttrContMod::SetSimpleMetric(const TPointDouble* Metric, int Cnt) {
  // The old contents go before the arguments are checked, so a false result leaves the list empty.
  Clear();
  if (Metric == nullptr || Cnt <= 0) return false;
  // The last record first: the storage is reserved once, with zeroed
  // records in front that the loop then fills.
  TPointAttr last{};
  last.X = Metric[Cnt - 1].X;
  last.Y = Metric[Cnt - 1].Y;
  // Writing record Cnt makes the list Cnt long in one step; the count is checked as well before
  // the loop writes through the raw pointer.
  if (!SetVal(Cnt, last) || Count() != Cnt) {
    Clear();
    return false;
  }
  TPointAttr* p = GetPointerToMetric();
  for (int i = 0; i < Cnt - 1; ++i) {
    TPointAttr a{};
    a.X = Metric[i].X;
    a.Y = Metric[i].Y;
    std::memcpy(p + i, &a, sizeof(TPointAttr));
  }
  return true;
}

TPointAttr* TAttrContMod::GetPointerToMetric() const {
  return reinterpret_cast<TPointAttr*>(const_cast<TAttrContMod*>(this)->GetPointerToData());
}

TPointAttr* TAttrContMod::ResizeUninit(int Cnt) {
  if (Cnt < 0 || (Cnt > 0 && !SetMem(Cnt))) return nullptr;
  // The count is set directly, after SetMem has secured the room, so no record is initialised
  // here.
  fSpis.Count = Cnt;
  return GetPointerToMetric();
}

// Thins the 1-based, inclusive range indBeg..indEnd, given in either order. With Eps = 1 and
// points at x = 0, 0.6, 1.1, 1.2 the first swallows 0.6, then 1.1 is kept and swallows 1.2,
// leaving 0 and 1.1 with CountDel = 2. True with CountDel 0 means that there was nothing to
// remove.
bool TAttrContMod::DelDblExt(double Eps, int indBeg, int indEnd, int& CountDel) {
  CountDel = 0;
  const int n = Count();
  // Written as !(Eps >= 0) so that a NaN is refused along with negative values.
  if (n <= 1 || !(Eps >= 0) || indBeg == indEnd) return false;
  if (indBeg > indEnd) std::swap(indBeg, indEnd);
  if (indBeg < 1 || indBeg >= n) return false;
  if (indEnd > n) indEnd = n;
  // Each kept point swallows the points that follow it within Eps (measured
  // from the kept point, not from the previous one); done as one compaction
  // of the range, then the tail of the list moves up once.
  TPointAttr* p = GetPointerToMetric();
  auto within = [Eps](const TPointAttr& a, const TPointAttr& b) {
    const double dx = a.X - b.X;
    const double dy = a.Y - b.Y;
    // Zero asks for exactly equal coordinates. Squaring would lose tiny differences: 1e-200
    // squared underflows to 0 and would pass as equal.
    if (Eps == 0) return std::fabs(dx) + std::fabs(dy) <= Eps;
    return std::sqrt(dx * dx + dy * dy) <= Eps;
  };
  int wr = indBeg;  // 0-based slot after the last kept point
  int anchor = indBeg - 1;
  for (int i = indBeg; i < indEnd; ++i) {
    if (within(p[anchor], p[i])) continue;
    if (wr != i) std::memcpy(p + wr, p + i, sizeof(TPointAttr));
    anchor = wr++;
  }
  const int removed = indEnd - wr;
  if (removed > 0) {
    // wr is 0-based and just past the last kept point, so wr + 1 is the 1-based number of the
    // first record to drop.
    if (!DelArrVal(wr + 1, indEnd)) return false;
    CountDel = removed;
  }
  return true;
}

bool TAttrContMod::CalcGabarit(TGabarit& Gabarit) const {
  Gabarit = TGabarit{0, 0, 0, 0};
  const int n = Count();
  if (n == 0) return false;
  const TPointAttr* p = GetPointerToMetric();
  // Seeded from the first point rather than from zeros, which would wrongly stretch the box to the
  // origin when the points lie away from it.
  TGabarit g{p[0].X, p[0].Y, p[0].X, p[0].Y};
  for (int i = 1; i < n; ++i) {
    const double x = p[i].X;
    const double y = p[i].Y;
    if (x < g.Xmin) g.Xmin = x;
    if (x > g.Xmax) g.Xmax = x;
    if (y < g.Ymin) g.Ymin = y;
    if (y > g.Ymax) g.Ymax = y;
  }
  Gabarit = g;
  return true;
}

// ---------------------------------------------------------------------------
// Matrices

namespace {

// Number of cells of a SizeX x SizeY matrix, or -1 when it cannot be held.
int64_t CellCount(int SizeX, int SizeY) {
  if (SizeX < 0 || SizeY < 0) return -1;
  // Multiplied in 64 bits, as the product may exceed an int: 50000 x 50000 is 2,500,000,000 cells
  // and gives -1. A zero side gives 0 cells, which is a valid empty matrix.
  const int64_t cells = static_cast<int64_t>(SizeX) * SizeY;
  if (cells > std::numeric_limits<int32_t>::max() - 16) return -1;
  return cells;
}

}  // namespace

// Drops the old cells and sizes first and sets the new sizes last, so a failure leaves an empty 0
// x 0 matrix. Writing the last cell grows the flat list to full length, then the cells are zeroed.
bool TMatrByteCont::SetMatrSize(int SizeX, int SizeY) {
  TByteCont::ClearAll();
  fWidth = 0;
  fHeight = 0;
  const int64_t cells = CellCount(SizeX, SizeY);
  if (cells < 0) return false;
  if (cells > 0) {
    TByteCont::SetVal(static_cast<int>(cells), 0);
    if (Count() != cells) {
      TByteCont::ClearAll();
      return false;
    }
    std::memset(TByteCont::GetPointerToData(), 0, static_cast<size_t>(cells));
  }
  fWidth = SizeX;
  fHeight = SizeY;
  return true;
}

void TMatrByteCont::GetMatrSize(int& SizeX, int& SizeY) const {
  SizeX = fWidth;
  SizeY = fHeight;
}

void TMatrByteCont::ClearAll() {
  // The sizes must fall with the storage; otherwise the range checks would go on accepting cells
  // that are gone.
  TByteCont::ClearAll();
  fWidth = 0;
  fHeight = 0;
}

void TMatrByteCont::FillAllData(uint8_t ValIn) {
  if (fWidth > 0 && fHeight > 0) (void)TByteCont::FillAllData(ValIn);  // refused only for an empty list
}

void TMatrByteCont::SetVal(int indX, int indY, uint8_t ValIn) {
  // Both indexes are checked separately, because a bad column can still give a valid flat index:
  // with width 4, cell (5,1) would land on element 5, which is cell (1,2). The valid cell (3,2) is
  // element 3 + 4 = 7.
  if (indX < 1 || indX > fWidth || indY < 1 || indY > fHeight) return;
  TByteCont::SetVal(indX + (indY - 1) * fWidth, ValIn);
}

uint8_t TMatrByteCont::GetVal(int indX, int indY) const {
  // Outside the matrix the answer is 0, which a caller cannot tell from a cell holding 0.
  if (indX < 1 || indX > fWidth || indY < 1 || indY > fHeight) return 0;
  return const_cast<TMatrByteCont*>(this)->TByteCont::GetVal(indX + (indY - 1) * fWidth);
}

uint8_t* TMatrByteCont::GetPointerToData() const { return const_cast<TMatrByteCont*>(this)->TByteCont::GetPointerToData(); }

// Works as the byte matrix does, with the sizes set last; the memset clears whole records, marks
// included.
bool TMatrAttrCont::SetMatrSize(int SizeX, int SizeY) {
  TAttrContMod::ClearAll();
  fWidth = 0;
  fHeight = 0;
  const int64_t cells = CellCount(SizeX, SizeY);
  if (cells < 0) return false;
  if (cells > 0) {
    TPointAttr zero{};
    (void)TAttrContMod::SetVal(static_cast<int>(cells), zero);  // the count check below tells
    if (Count() != cells) {
      TAttrContMod::ClearAll();
      return false;
    }
    std::memset(static_cast<void*>(GetPointerToMetric()), 0, static_cast<size_t>(cells) * sizeof(TPointAttr));
  }
  fWidth = SizeX;
  fHeight = SizeY;
  return true;
}

void TMatrAttrCont::ClearAll() {
  TAttrContMod::ClearAll();
  fWidth = 0;
  fHeight = 0;
}

void TMatrAttrCont::SetVal(int indX, int indY, const TPointAttr& Value) {
  if (indX < 1 || indX > fWidth || indY < 1 || indY > fHeight) return;
  (void)TAttrContMod::SetVal(indX + (indY - 1) * fWidth, Value);  // a cell inside the matrix, checked above
}

TPointAttr TMatrAttrCont::GetVal(int indX, int indY) const {
  // Zeroed beforehand, so a cell outside the matrix comes back as a point at (0,0) with no marks.
  TPointAttr v{};
  if (indX < 1 || indX > fWidth || indY < 1 || indY > fHeight) return v;
  TAttrContMod::GetVal(indX + (indY - 1) * fWidth, v);
  return v;
}
