// Releasing the locked memory page at the end of the acquisition.
#pragma once

#include "link/request_cycle.h"

namespace pq::harmonics {

// Writes the release page word (0x40000000) once. While the work is being
// stopped (shut-down) the request cycle sends nothing more, which would leave
// the instrument's page locked; the release then still goes out as one
// attempt that waits at most one reply timer. True when the instrument
// acknowledged it.
bool release_page(RequestCycle& link);

}  // namespace pq::harmonics
