/*
 * Turns the status vector of a client library call into text, an exception or a yes or no about
 * the connection. The first two go through the function table, so the library must be loaded; the
 * test for a lost connection reads the vector alone.
 */
#include "engine/database/dbcFBStatus.h"

#include "engine/database/dbcFBClient.h"

namespace dbc {

std::string FBStatusText(const ISC_STATUS* status) {
    const ISC_STATUS* p = status;
    std::string text;
    char buf[1024];
    // Each call writes one message and moves p on to the next; it returns 0 when none is left.
    while (FBClient().fb_interpret(buf, sizeof buf, &p)) {
        if (!text.empty()) text += "\r\n";
        text += buf;
    }
    if (text.empty()) text = "Unknown error of the Firebird client library.";
    return text;
}

EDBCError FBStatusError(const ISC_STATUS* status) {
    return EDBCError(FBStatusText(status), status[1], static_cast<int32_t>(FBClient().isc_sqlcode(status)));
}

bool FBStatusIsConnectionLoss(const ISC_STATUS* status) {
    // Walks the vector entry by entry: a counted string takes three elements (kind, length,
    // pointer), the others two. A wrong step would read an argument as a kind.
    for (int i = 0; i + 1 < ISC_STATUS_LENGTH && status[i] != isc_arg_end;) {
        ISC_STATUS kind = status[i];
        if (kind == isc_arg_gds) {
            switch (status[i + 1]) {
                case isc_network_error:
                case isc_net_read_err:
                case isc_net_write_err:
                case isc_net_connect_err:
                case isc_lost_db_connection:
                case isc_conn_lost:
                case isc_att_shutdown:
                case isc_shutdown:
                case isc_bad_db_handle: return true;
                default: break;
            }
            i += 2;
        } else if (kind == isc_arg_cstring) {
            i += 3;
        } else {
            i += 2;
        }
    }
    return false;
}

}  // namespace dbc
