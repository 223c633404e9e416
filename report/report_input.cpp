/*
 * Feeds a source's polls one by one into the statistics, reusing a single poll object.
 */
#include "report/report_input.h"

namespace pq::report {

quality::PollReport gather(PollSource& source, const quality::PollStatisticsOptions& options) {
  quality::PollStatistics statistics(options);
  quality::PolledValues poll;
  while (source.next(poll)) statistics.add(poll);
  return statistics.report();
}

}  // namespace pq::report
