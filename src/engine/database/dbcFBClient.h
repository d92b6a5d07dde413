// The Firebird client library's functions the engine calls, reached through
// one table. On Windows the table is filled from fbclient.dll, loaded when a
// database is first needed, so that the program starts and reads scripts
// without a Firebird installation; elsewhere it holds the functions of the
// linked libfbclient.
#pragma once

#include <ibase.h>

#include <string>

namespace dbc {

#define DBC_FB_CLIENT_FUNCTIONS(X) \
    X(fb_interpret)                \
    X(isc_attach_database)         \
    X(isc_cancel_blob)             \
    X(isc_close_blob)              \
    X(isc_commit_transaction)      \
    X(isc_create_blob2)            \
    X(isc_create_database)         \
    X(isc_database_info)           \
    X(isc_decode_sql_date)         \
    X(isc_decode_sql_time)         \
    X(isc_decode_timestamp)        \
    X(isc_detach_database)         \
    X(isc_dsql_allocate_statement) \
    X(isc_dsql_describe)           \
    X(isc_dsql_describe_bind)      \
    X(isc_dsql_execute)            \
    X(isc_dsql_execute2)           \
    X(isc_dsql_execute_immediate)  \
    X(isc_dsql_fetch)              \
    X(isc_dsql_free_statement)     \
    X(isc_dsql_prepare)            \
    X(isc_dsql_sql_info)           \
    X(isc_get_segment)             \
    X(isc_open_blob2)              \
    X(isc_put_segment)             \
    X(isc_rollback_transaction)    \
    X(isc_service_attach)          \
    X(isc_service_detach)          \
    X(isc_service_query)           \
    X(isc_service_start)           \
    X(isc_sqlcode)                 \
    X(isc_start_transaction)       \
    X(isc_vax_integer)

struct TFBClientApi {
#define DBC_FB_CLIENT_MEMBER(name) decltype(&::name) name = nullptr;
    DBC_FB_CLIENT_FUNCTIONS(DBC_FB_CLIENT_MEMBER)
#undef DBC_FB_CLIENT_MEMBER
};

// The client library's file name: fbclient.dll on Windows.
const char* FBClientLibraryName();

// Loads the client library when it is not loaded yet (once per process; a
// failure is final). False, with a message naming the library and where it
// was looked for, when it cannot be loaded or lacks one of the functions.
bool FBClientAvailable(std::string& error);

// The table. Throws EDBCError with FBClientAvailable's message when the
// library cannot be had; callers that attach ask FBClientAvailable first.
const TFBClientApi& FBClient();

}  // namespace dbc
