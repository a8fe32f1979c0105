/*
 * Keeps a list of live seams, which join on construction and leave on destruction, so EmptySeams
 * can name those not filled.
 */
#include "landscribe/kernel/Seam.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "platform/ui/interaction.h"

std::vector<TSeamBase*>& AllSeams() {
  // Built at first use, so seams constructed during static initialization can register in whatever
  // order they come.
  static std::vector<TSeamBase*> seams;
  return seams;
}

TSeamBase::TSeamBase(const char* Name) : fName(Name) { AllSeams().push_back(this); }

// The list was made before the first seam, so it outlives every seam.
TSeamBase::~TSeamBase() {
  std::vector<TSeamBase*>& all = AllSeams();
  all.erase(std::remove(all.begin(), all.end(), this), all.end());
}

void TSeamBase::CalledEmpty() const {
#ifndef NDEBUG
  std::fprintf(stderr, "empty seam called: %s\n", fName);
  std::abort();
#else
  if (fReported) return;
  // Set before the message, so a repeated call while it is showing returns at once.
  fReported = true;
  ui::ShowMessage(std::string("Не подключена связь окон: ") + fName);
#endif
}

std::vector<std::string> EmptySeams() {
  std::vector<std::string> out;
  for (const TSeamBase* s : AllSeams())
    if (!s->Filled()) out.emplace_back(s->Name());
  return out;
}
