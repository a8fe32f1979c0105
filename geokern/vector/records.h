// Records shared by the text and binary forms of Spatial data sets.
#pragma once
#include <cstdint>

namespace base {

// One vertex: x and y.
struct VERTEX {
  double x;
  double y;
};
static_assert(sizeof(VERTEX) == 16);

}  // namespace base

namespace topo {

// One record of a record index (88 bytes in the binary index). A text index
// gives only the first nine fields; the topology numbers are 0 there.
#pragma pack(push, 1)
struct INDEXRECORD {
  int32_t id;
  int32_t unused_int;
  int64_t spatial_pos;    // position of the record in the geometry file
  int64_t attribute_pos;  // position of the record in the attribute file
  double min_x;
  double min_y;
  double max_x;
  double max_y;
  double unused_real;
  int32_t left_face;
  int32_t right_face;
  int32_t left_edge;
  int32_t right_edge;
  int32_t start_node;
  int32_t end_node;
};
#pragma pack(pop)
static_assert(sizeof(INDEXRECORD) == 88);

}  // namespace topo
