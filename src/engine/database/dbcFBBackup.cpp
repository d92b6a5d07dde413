/*
 * Runs a server-side backup through the Firebird services manager and gathers its outcome. Execute
 * checks the properties, attaches, starts the backup action and then either reads the service's
 * text lines itself or hands the handle to receive, which passes the raw backup bytes to OnData.
 * Whether OnData is set decides between the two for the whole run. Failures go through fail, which
 * keeps the text for ErrorText and raises the event. The handle belongs to Execute: receive
 * returns without detaching it.
 */
#include "engine/database/dbcFBBackup.h"

#include <ibase.h>

#include <vector>

#include "engine/database/dbcFBClient.h"
#include "engine/database/dbcFBStatus.h"

namespace dbc {

namespace {

// The length is one byte, so value may hold at most 255 bytes; Execute tests this before calling.
// A name of 6 letters becomes the code, the byte 6 and the letters.
void addByteItem(std::vector<char>& b, char code, const std::string& value) {
    b.push_back(code);
    b.push_back(static_cast<char>(value.size()));
    b.insert(b.end(), value.begin(), value.end());
}

// The length is two bytes, low byte first, which allows 65535. A path of 300 bytes is sent with
// the length bytes 0x2C and 0x01.
void addWordItem(std::vector<char>& b, char code, const std::string& value) {
    b.push_back(code);
    b.push_back(static_cast<char>(value.size() & 0xFF));
    b.push_back(static_cast<char>((value.size() >> 8) & 0xFF));
    b.insert(b.end(), value.begin(), value.end());
}

}  // namespace

// The result is false in every case, so that a caller can report and leave with one return
// statement.
bool TFBBackupService::fail(const std::string& text) {
    errorText_ = text;
    if (OnErrorMessage) OnErrorMessage(this, text);
    return false;
}

bool TFBBackupService::Execute() {
    errorText_.clear();
    lineCount_ = 0;
    if (DatabaseName.empty()) return fail(ClassName() + "(" + Name + "): property DatabaseName not assigned.");
    streamed_ = 0;
    const bool streamed = static_cast<bool>(OnData);
    if (!streamed && BackupFile.empty()) return fail(ClassName() + "(" + Name + "): property BackupFile not assigned.");
    // These limits are those of the length fields: one byte in addByteItem, two in addWordItem. A
    // longer value would be sent with a wrapped length.
    if (UserName.size() > 255 || Password.size() > 255) return fail("User name or password too long.");
    if (DatabaseName.size() > 65535 || BackupFile.size() > 65535) return fail("Database or backup path too long.");

    std::vector<char> spb{static_cast<char>(isc_spb_version), static_cast<char>(isc_spb_current_version)};
    if (!UserName.empty()) addByteItem(spb, isc_spb_user_name, UserName);
    if (!Password.empty()) addByteItem(spb, isc_spb_password, Password);

    std::string loadError;
    // Asked before the first FBClient call, which throws when the library is not to be had; this
    // way the failure comes back as false like the others.
    if (!FBClientAvailable(loadError)) return fail(loadError);

    std::string service = ServerName.empty() ? "service_mgr" : ServerName + ":service_mgr";
    ISC_STATUS_ARRAY st;
    isc_svc_handle svc = 0;
    if (FBClient().isc_service_attach(st, 0, service.c_str(), &svc, static_cast<unsigned short>(spb.size()),
                                      spb.data()))
        return fail(FBStatusText(st));

    // Clears the handle, so a second call does nothing. It uses a status vector of its own, which
    // leaves the one describing a failure untouched.
    auto detach = [&] {
        ISC_STATUS_ARRAY st2;
        if (svc) FBClient().isc_service_detach(st2, &svc);
        svc = 0;
    };

    std::vector<char> req{static_cast<char>(isc_action_svc_backup)};
    addWordItem(req, isc_spb_dbname, DatabaseName);
    // The file name stdout makes the service send the backup through its output instead of writing
    // a file on the server.
    addWordItem(req, isc_spb_bkp_file, streamed ? std::string("stdout") : BackupFile);
    // Verbose text would share the one output channel with the backup bytes, so it is asked for
    // only when the server writes the file.
    if (Verbose && !streamed) req.push_back(static_cast<char>(isc_spb_verbose));
    if (NoGarbageCollection) {
        uint32_t options = isc_spb_bkp_no_garbage_collect;
        req.push_back(static_cast<char>(isc_spb_options));
        // The option mask travels as four bytes, lowest first.
        for (int i = 0; i < 4; ++i) req.push_back(static_cast<char>((options >> (8 * i)) & 0xFF));
    }
    if (FBClient().isc_service_start(st, &svc, nullptr, static_cast<unsigned short>(req.size()), req.data())) {
        std::string text = FBStatusText(st);
        detach();
        return fail(text);
    }

    if (streamed) {
        const bool ok = receive(svc);
        detach();
        return ok;
    }

    // Lines until one of length 0; a failure of the backup shows in the
    // status of a query, so every call is checked.
    const char item = isc_info_svc_line;
    // The size is passed as an unsigned short, so it has to stay below 65536.
    std::vector<char> buf(32 * 1024);
    std::string gbakError;
    for (;;) {
        if (FBClient().isc_service_query(st, &svc, nullptr, 0, nullptr, 1, &item,
                                         static_cast<unsigned short>(buf.size()), buf.data())) {
            std::string text = FBStatusText(st);
            detach();
            return fail(text);
        }
        const char* p = buf.data();
        if (*p != isc_info_svc_line) break;
        ++p;
        unsigned len = static_cast<unsigned>(FBClient().isc_vax_integer(p, 2));
        p += 2;
        if (len == 0) break;
        // A reply is the item byte, two length bytes and the text, so at most 32768 - 3 = 32765
        // bytes of text fit. The bound also catches a length that sign extension turned into a
        // huge number.
        if (len > buf.size() - 3) len = static_cast<unsigned>(buf.size() - 3);
        std::string line(p, len);
        ++lineCount_;
        // gbak errors arrive as ordinary output lines while the query itself succeeds. They are
        // collected and reading goes on, so that the lines after them still reach OnOutputLine.
        if (line.rfind("gbak: ERROR:", 0) == 0) gbakError += (gbakError.empty() ? "" : "\r\n") + line;
        if (OnOutputLine) OnOutputLine(line);
    }
    detach();
    if (!gbakError.empty()) return fail(gbakError);
    return true;
}

// The backup's bytes until the service reports their end: a reply with no
// data and nothing pending. A failure shows in the status of a query.
bool TFBBackupService::receive(isc_svc_handle& svc) {
    // Expects a handle on which the backup has been started with output to stdout.
    const char item = isc_info_svc_to_eof;
    std::vector<char> buf(60 * 1024);
    ISC_STATUS_ARRAY st;
    for (;;) {
        if (FBClient().isc_service_query(st, &svc, nullptr, 0, nullptr, 1, &item,
                                         static_cast<unsigned short>(buf.size()), buf.data()))
            return fail(FBStatusText(st));
        // Set by data as well as by a reply saying that more is to come; a reply with neither ends
        // the loop.
        bool more = false;
        const char* p = buf.data();
        const char* end = buf.data() + buf.size();
        while (p < end && *p != isc_info_end) {
            const char code = *p++;
            if (code == isc_info_svc_to_eof) {
                if (end - p < 2) return fail("Malformed reply of the backup service.");
                // Unsigned: isc_vax_integer sign-extends lengths of 32 KB and more.
                const unsigned len = static_cast<unsigned char>(p[0]) | (static_cast<unsigned char>(p[1]) << 8);
                p += 2;
                if (len > static_cast<unsigned>(end - p)) return fail("Malformed reply of the backup service.");
                if (len > 0) {
                    more = true;
                    streamed_ += len;
                    // In a streamed run the line count counts chunks of data.
                    ++lineCount_;
                    if (!OnData(p, len)) return fail("The backup could not be written.");
                }
                p += len;
            } else if (code == isc_info_truncated || code == isc_info_data_not_ready || code == isc_info_svc_timeout) {
                // No data yet, or more than fitted: the service is asked again.
                more = true;
            } else {
                return fail("Unexpected reply of the backup service.");
            }
        }
        if (!more) break;
    }
    // A backup is never empty, so a stream that ends without a byte counts as a failure.
    if (streamed_ == 0) return fail("The backup service returned no data.");
    return true;
}

}  // namespace dbc
