#include "app/WorkflowLocalDatabase.h"

#include <exception>
#include <utility>

#include "engine/database/dbcConnectionFB.h"

namespace vantiro {

namespace {

constexpr const char* SelectVersao = "SELECT * FROM SIS_VERSAO";
constexpr const char* SelectRegistro = "SELECT ID_REGISTRO, TX_USUARIO, TX_SENHA FROM SIS_REGISTRO";
// This statement and the update below use the same three parameter names, which is what lets Write
// bind either of them.
constexpr const char* InsertRegistro =
    "INSERT INTO SIS_REGISTRO (ID_REGISTRO, TX_USUARIO, TX_SENHA) VALUES (:ID_REGISTRO, :TX_USUARIO, :TX_SENHA)";
constexpr const char* UpdateRegistro =
    "UPDATE SIS_REGISTRO SET TX_USUARIO = :TX_USUARIO, TX_SENHA = :TX_SENHA WHERE ID_REGISTRO = :ID_REGISTRO";

// The stored value of a CHAR or VARCHAR column without the blanks CHAR pads with.
std::string TrimRight(std::string Text) {
    while (!Text.empty() && Text.back() == ' ') Text.pop_back();
    return Text;
}

}  // namespace

struct TWorkflowLocalDatabase::TImpl {
    std::string userName;
    std::string password;
    std::unique_ptr<dbc::TDBCConnectionFB> connection;
    // Filled by the error handler during Connect and read right after the attempt.
    std::string lastError;

    dbc::TDBCConnectionFB& Connection() {
        // Also catches a connection object that exists but is no longer connected.
        if (!connection || !connection->GetConnected())
            throw ELocalDatabaseError("The local database is not connected.");
        return *connection;
    }

    std::unique_ptr<dbc::TDBCQuery> Query(const char* Sql) {
        std::unique_ptr<dbc::TDBCQuery> q = Connection().CreateQuery(nullptr);
        q->GetSQL().SetText(Sql);
        return q;
    }

    // Runs one data statement with its parameters in a transaction of its own.
    void Write(const char* Sql, const TRegistroRow& Row) {
        // Fetched outside the try block: without a connection the error goes straight to the
        // caller and there is nothing to roll back.
        dbc::TDBCConnectionFB& conn = Connection();
        try {
            conn.StartTransaction();
            std::unique_ptr<dbc::TDBCQuery> q = Query(Sql);
            q->Prepare();
            q->FindParam("ID_REGISTRO")->SetAsInteger(Row.IdRegistro);
            q->FindParam("TX_USUARIO")->SetAsString(Row.User);
            q->FindParam("TX_SENHA")->SetAsString(Row.Password);
            q->ExecSQL();
            // The query is released before the commit, so no statement object is left over when
            // the transaction ends.
            q.reset();
            conn.Commit();
        } catch (const dbc::EDBCError& e) {
            // If StartTransaction itself failed, or the connection was lost, no transaction is
            // open and the rollback is left out. A failing rollback is swallowed so that the
            // caller gets the text of the first error.
            if (conn.GetConnected() && conn.InTransaction()) {
                try {
                    conn.Rollback();
                } catch (const std::exception&) {}
            }
            throw ELocalDatabaseError(e.what());
        }
    }
};

TWorkflowLocalDatabase::TWorkflowLocalDatabase(std::string UserName, std::string Password)
    : impl_(std::make_unique<TImpl>()) {
    impl_->userName = std::move(UserName);
    impl_->password = std::move(Password);
}

TWorkflowLocalDatabase::~TWorkflowLocalDatabase() { Disconnect(); }

void TWorkflowLocalDatabase::Connect(const std::string& DatabasePath) {
    // Comes before the path is tested, so any failed Connect, even one with an empty path, leaves
    // the object disconnected.
    Disconnect();
    if (DatabasePath.empty()) throw ELocalDatabaseError("No database name given.");
    auto conn = std::make_unique<dbc::TDBCConnectionFB>();
    conn->Database.DatabaseName = DatabasePath;
    conn->Database.UserName = impl_->userName;
    conn->Database.Password = impl_->password;
    conn->Database.SQLDialect = 3;
    conn->Database.CharSet = "WIN1252";
    conn->Database.Protocol = dbc::ptTCP;
    // Cleared so that a message from an earlier attempt is not reported for this one.
    impl_->lastError.clear();
    // Failures come back as text: no message box from here.
    conn->OnErrorMessage = [this](dbc::TObject*, const std::string& Text) { impl_->lastError = Text; };
    conn->SetConnected(true);
    // A failure may arrive through the handler instead of an exception, so the state is tested.
    // The connection is stored only after this test; until then conn owns it and discards it on a
    // throw.
    if (!conn->GetConnected()) {
        std::string text = impl_->lastError.empty() ? "Unable to connect to " + DatabasePath + "." : impl_->lastError;
        throw ELocalDatabaseError(text);
    }
    impl_->connection = std::move(conn);
}

void TWorkflowLocalDatabase::Disconnect() noexcept {
    if (!impl_ || !impl_->connection) return;
    try {
        // An error while closing is ignored and the object is released anyway, which lets the
        // destructor and error handlers call this at any time, even repeatedly.
        impl_->connection->SetConnected(false);
    } catch (const std::exception&) {}
    impl_->connection.reset();
}

bool TWorkflowLocalDatabase::Connected() const { return impl_->connection && impl_->connection->GetConnected(); }

std::string TWorkflowLocalDatabase::ReadInstalledVersion() {
    try {
        std::unique_ptr<dbc::TDBCQuery> q = impl_->Query(SelectVersao);
        q->Open();
        std::string version;
        // Only the first row counts; an empty table gives an empty version and no error.
        if (!q->GetEof()) version = TrimRight(q->FieldByName("CD_VERSAO")->AsString());
        q->Close();
        return version;
    } catch (const dbc::EDBCError& e) {
        throw ELocalDatabaseError(e.what());
    }
}

std::optional<TRegistroRow> TWorkflowLocalDatabase::ReadRegistro() {
    try {
        std::unique_ptr<dbc::TDBCQuery> q = impl_->Query(SelectRegistro);
        q->Open();
        // Stays empty when the table has no row, which callers take as the sign to append instead
        // of update.
        std::optional<TRegistroRow> row;
        if (!q->GetEof()) {
            row = TRegistroRow{q->FieldByName("ID_REGISTRO")->AsInteger(),
                               TrimRight(q->FieldByName("TX_USUARIO")->AsString()),
                               TrimRight(q->FieldByName("TX_SENHA")->AsString())};
        }
        q->Close();
        return row;
    } catch (const dbc::EDBCError& e) {
        throw ELocalDatabaseError(e.what());
    }
}

void TWorkflowLocalDatabase::AppendRegistro(const TRegistroRow& Row) { impl_->Write(InsertRegistro, Row); }

// The row is found by IdRegistro, so it should come from ReadRegistro; an id that matches nothing
// updates no row and raises no error.
void TWorkflowLocalDatabase::PostRegistro(const TRegistroRow& Row) { impl_->Write(UpdateRegistro, Row); }

}  // namespace vantiro
