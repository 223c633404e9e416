// gzip of a request body (Content-Encoding: gzip): the points shrink about
// tenfold, and the servers a feed writes to all take it.
#pragma once

#include <QByteArray>

namespace pq::feed {

// At the fastest level: the link's machine compresses while the server waits.
QByteArray gzip(const QByteArray& data);

}  // namespace pq::feed
