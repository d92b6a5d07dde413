// One database for one test: created on the test server, the statements it
// starts with run in order (the first failure kept in Error), and a connection
// to it kept for queries until Disconnect.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "fb_extract_helpers.h"
#include "fb_test_env.h"

namespace fb_test {

struct TFbDdlDb {
    TFbEnv Env;
    std::unique_ptr<TFbTestDb> Db;
    std::unique_ptr<TFbConn> Conn;
    std::string Error;

    TFbDdlDb(const TFbEnv& env, const std::string& stem, const std::string& ddl)
        : TFbDdlDb(env, stem, fb_extract::SplitScript(ddl)) {}
    TFbDdlDb(const TFbEnv& env, const std::string& stem, const std::vector<std::string>& statements) : Env(env) {
        Db = std::make_unique<TFbTestDb>(env, stem);
        if (!Db->Created) {
            Error = Db->CreateError;
            return;
        }
        Conn = std::make_unique<TFbConn>(env, Db->TcpName);
        Conn->Conn.SetConnected(true);
        Error = Conn->AllErrors() + fb_extract::RunScript(*Conn, statements);
    }
    // Closes the kept connection (another attachment makes DDL fail with "object in use").
    void Disconnect() { Conn.reset(); }
    std::string Scalar(const std::string& sql) { return Conn->Scalar(sql); }
    // Every row of a query, its columns joined with '|', rows with '\n'.
    std::string Rows(const std::string& sql) {
        auto q = Conn->Conn.CreateQuery(nullptr);
        q->GetSQL().SetText(sql);
        q->Open();
        std::string r;
        while (!q->GetEof()) {
            auto* f = q->GetFields();
            for (int i = 0; i < f->Count(); ++i)
                r += (i ? "|" : "") + (f->Field(i).IsNull() ? std::string("<null>") : f->Field(i).AsString());
            r += "\n";
            q->Next();
        }
        return r;
    }
};

}  // namespace fb_test
