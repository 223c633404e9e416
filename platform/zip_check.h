// A check of a finished .xlsx before it replaces anything. libxlsxwriter does
// not notice every failed write (a full disk cuts its temporary files short
// and it zips what is there), so the zip's structure is checked and every XML
// part is inflated to see that its root element is closed.
#pragma once

#include <QString>

namespace pq {

bool xlsx_is_complete(const QString& path);

}  // namespace pq
