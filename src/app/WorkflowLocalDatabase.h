// The product's local Firebird database as the update workflow uses it: the installed
// database version (SIS_VERSAO) and the update-service credentials (SIS_REGISTRO).
// It goes through the engine's Firebird connection layer.
//
// The connection is held only between Connect and Disconnect. Every failure raises
// ELocalDatabaseError with the server's own text; no message box is shown from here.
#pragma once

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

namespace vantiro {

class ELocalDatabaseError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One row of SIS_REGISTRO.
struct TRegistroRow {
    int IdRegistro = 0;    // ID_REGISTRO
    std::string User;      // TX_USUARIO
    std::string Password;  // TX_SENHA
};

class TWorkflowLocalDatabase {
public:
    // UserName and Password are the deployment's local-database account.
    TWorkflowLocalDatabase(std::string UserName, std::string Password);
    ~TWorkflowLocalDatabase();
    TWorkflowLocalDatabase(const TWorkflowLocalDatabase&) = delete;
    TWorkflowLocalDatabase& operator=(const TWorkflowLocalDatabase&) = delete;

    // Attaches to DatabasePath (server name, colon, path) with character set WIN1252
    // and SQL dialect 3. An empty name is refused without any attempt.
    void Connect(const std::string& DatabasePath);
    // Detaches; nothing happens when not connected. Never raises.
    void Disconnect() noexcept;
    bool Connected() const;

    // CD_VERSAO of the first row of "SELECT * FROM SIS_VERSAO"; empty when the table
    // has no row.
    std::string ReadInstalledVersion();
    // The current (first) row of
    // "SELECT ID_REGISTRO, TX_USUARIO, TX_SENHA FROM SIS_REGISTRO"; none when empty.
    std::optional<TRegistroRow> ReadRegistro();
    // Stores a new row and commits it.
    void AppendRegistro(const TRegistroRow& Row);
    // Stores the edited values of the row Row.IdRegistro and commits them.
    void PostRegistro(const TRegistroRow& Row);

private:
    struct TImpl;
    std::unique_ptr<TImpl> impl_;
};

}  // namespace vantiro
