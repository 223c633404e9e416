// Lists of device addresses as people type them: "1,2,5", "1-4" or both.
#pragma once

#include <QString>
#include <optional>
#include <vector>

namespace pq {

// "1,2,5", "1-4" or both ("1-3,7"): addresses 1-247 in the order given,
// none twice. Nothing when the text is not such a list.
std::optional<std::vector<int>> parse_address_list(const QString& text);
// The addresses as parse_address_list reads them, runs written as ranges.
QString address_list_text(const std::vector<int>& addresses);

}  // namespace pq
