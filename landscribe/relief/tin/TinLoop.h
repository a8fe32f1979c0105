// The loop of the advancing front, shared by the front's own search and by
// its replay over a mesh: edges in list order, each left side once, the
// right sides of lines and of the first edge when the fronts have stopped,
// window messages now and then and the stop read every 100 edges.
#pragma once
#include <algorithm>
#include <cstdint>
#include <vector>

#include "landscribe/kernel/ProgressUnit.h"
#include "landscribe/relief/TriangleUnit.h"
#include "landscribe/relief/tin/TinDetail.h"
#include "platform/sys/clock.h"
#include "platform/ui/application.h"

template <class FLeft, class FRight>
[[nodiscard]] bool TTriangle::RunFront(IProgress* AProgress, FLeft&& Left, FRight&& Right) {
  const int32_t np = SpisPoints.NumbPoints;
  SpisEdges.NumbActEdge = 1;
  uint32_t lastMsg = sys::TickCount();
  int32_t e = 0;
  // Constraint edges and the first edge open only their left side; a right
  // side that no front reaches (a constraint on the hull of its own fan, a
  // lone segment) is opened once the fronts have stopped.
  std::vector<uint8_t> rightTried;
  int32_t rightFrom = 1;
  auto openRightSides = [&]() {
    rightTried.resize(static_cast<size_t>(SpisEdges.NumbEdges) + 1, 0);
    for (; rightFrom <= SpisEdges.NumbEdges; ++rightFrom) {
      const int32_t k = rightFrom;
      const TElEdge& E = fEdges[static_cast<size_t>(k)];
      if (rightTried[static_cast<size_t>(k)] || E.N1 <= 0 || E.N2 <= 0 || E.NRight != 0 || E.NumbLine == -1) continue;
      rightTried[static_cast<size_t>(k)] = 1;
      if (Right(k)) return true;
    }
    return false;
  };
  while (true) {
    if (!NextActiveEdge(e)) {
      if (openRightSides()) continue;
      break;
    }
    if (!fEdges[static_cast<size_t>(e)].FlagLeft) {
      if (!Left(e)) ++SpisEdges.NumbActEdge;
    }
    if (SpisEdges.NumbActEdge % 100 == 0) {
      const uint32_t now = sys::TickCount();
      if (now - lastMsg >= tin_detail::kMessagesEveryMs) {
        lastMsg = now;
        ui::ProcessMessages();
      }
      if (AProgress) {
        if (AProgress->GetFlagStop()) return false;
        const int64_t pos =
            std::min<int64_t>(100, static_cast<int64_t>(SpisEdges.NumbActEdge) * 100 / (3 * int64_t{np}));
        AProgress->SetMin(0);
        AProgress->SetMax(100);
        AProgress->SetPosition(static_cast<int32_t>(pos));
      }
    }
  }
  return true;
}
