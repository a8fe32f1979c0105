// Binary spatial data sets and faces: .bspatial, .battribute, .bindex,
// .face and .face.battribute.
constexpr bool kBinary = true;
#include "dataset_target.h"
