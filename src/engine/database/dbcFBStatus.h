// Status-vector helpers of the Firebird implementation (internal: include
// only from .cpp files; it pulls in ibase.h).
#pragma once

#include <ibase.h>

#include <string>

#include "engine/database/dbcDBEngine.h"

namespace dbc {

// The client library's message lines for a status vector, joined by CR LF.
std::string FBStatusText(const ISC_STATUS* status);
// The same as an exception, with the first error code and the SQLCODE.
EDBCError FBStatusError(const ISC_STATUS* status);
// True when the status says the attachment is gone (network error, server
// shut down, attachment killed): nothing more can be sent on it.
bool FBStatusIsConnectionLoss(const ISC_STATUS* status);

}  // namespace dbc
