// Text spatial data sets: .spatial, .attribute, .index, .face and
// .face.attribute.
constexpr bool kBinary = false;
#include "dataset_target.h"
