// A serial port the user may not open. Serial devices belong to the group
// dialout; a user outside it gets "permission denied", and the remedy is
// membership of that group (then a new login).
#pragma once

#include <QString>

namespace pq {

// The open failed for lack of permission (EACCES, EPERM).
bool is_access_denied(int error_number);

// The reason, as the link reports why a request was not sent (pqlink shows it
// on one line): "permission denied; add USER to the group dialout ...".
QString port_denied_reason(const QString& user);

// The program's message for a message box.
QString port_denied_message(const QString& device, const QString& user);

// The name of the user running the program.
QString current_user_name();

}  // namespace pq
