#include "geokern/vector/textnum.h"

#include "geokern/support/utils.h"

namespace topo::textnum {

double ParseDoubleSlow(std::string_view s) { return support::ParseDouble(std::string(s)); }

int64_t ParseInt64Slow(std::string_view s) { return support::ParseInt64(std::string(s)); }

}  // namespace topo::textnum
