// The update-server connection against a real MariaDB catalogue loaded from
// db/update-server.sql, through the least-privilege updater account.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/UpdateServer.h"
#include "net_test_env.h"

using namespace vantiro;
using net_test::Cp1252;

namespace {

// Gives each test its own catalogue and a TUpdateServer built from that catalogue's settings.
// Tests prepare data and inspect results through Cat, with Cat->Admin for raw SQL, and exercise
// the product code through Server.
class UpdateServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        NET_NEED_MYSQL();
        Cat = std::make_unique<net_test::TCatalogue>();
        Server = std::make_unique<TUpdateServer>(Cat->Settings());
    }
    // Declared before Server, so it is destroyed after it: the connection object goes away while
    // its catalogue still exists.
    std::unique_ptr<net_test::TCatalogue> Cat;
    std::unique_ptr<TUpdateServer> Server;
};

}  // namespace

TEST_F(UpdateServerTest, OpensOnFirstUseAndKeepsTheConnection) {
    EXPECT_FALSE(Server->IsConnected());
    // Constructing the object does not connect. This first query has to open the connection, which
    // the next line confirms.
    EXPECT_FALSE(Server->IsInMaintenance());
    EXPECT_TRUE(Server->IsConnected());
    // Filtering on the updater's user name keeps the admin's own session out of the list. The ids
    // are kept because comparing them later also detects a reconnect, which would leave the count
    // at one but change the id.
    auto ids = Cat->Admin.Query("SELECT id FROM information_schema.processlist WHERE user = " +
                                Cat->Admin.Quote(Cat->UpdaterUser));
    ASSERT_EQ(ids.size(), 1u);
    // The results do not matter here; the calls just send two further kinds of query.
    Server->Login("X", "Y");
    Server->QueryVersions("X");
    EXPECT_EQ(Cat->Admin.Query("SELECT id FROM information_schema.processlist WHERE user = " +
                               Cat->Admin.Quote(Cat->UpdaterUser)),
              ids)
        << "one connection for every query";
}

TEST_F(UpdateServerTest, ReopensAConnectionTheServerDropped) {
    Cat->AddCustomer("ANA", "SENHA1");
    ASSERT_TRUE(Server->Login("ANA", "SENHA1"));
    auto ids = Cat->Admin.Query("SELECT id FROM information_schema.processlist WHERE user = " +
                                Cat->Admin.Quote(Cat->UpdaterUser));
    ASSERT_EQ(ids.size(), 1u);
    // The session is ended from the server side, so the client object learns of it only when it
    // next uses the connection. That Login must reconnect and still return the right answer
    // instead of raising an error.
    Cat->Admin.Exec("KILL CONNECTION " + *ids[0][0]);
    EXPECT_TRUE(Server->Login("ANA", "SENHA1"));
}

// One Server object is asked after every change, so the test also shows that the flag is read
// afresh and not remembered from the first call. Maintenance needs exactly an upper-case I; lower
// case, empty text and NULL all mean available.
TEST_F(UpdateServerTest, ReadsTheMaintenanceFlagOfTheFirstRow) {
    struct TCase {
        std::optional<std::string> Situation;
        bool Maintenance;
    } cases[] = {{"I", true}, {"A", false}, {"", false}, {std::nullopt, false}, {"i", false}};
    for (const auto& c : cases) {
        Cat->SetSituation(c.Situation);
        EXPECT_EQ(Server->IsInMaintenance(), c.Maintenance) << c.Situation.value_or("NULL");
    }
    // Only the first row counts.
    Cat->SetSituation("A");
    Cat->Admin.Exec("INSERT INTO configuracao (tx_endereco, tp_situacao) VALUES ('x', 'I')");
    EXPECT_FALSE(Server->IsInMaintenance());
    // No row at all: available.
    Cat->Admin.Exec("DELETE FROM configuracao");
    // ReadSituation reports a missing row as nullopt, and IsInMaintenance turns that into false.
    EXPECT_EQ(Server->ReadSituation(), std::nullopt);
    EXPECT_FALSE(Server->IsInMaintenance());
}

TEST_F(UpdateServerTest, LoginNeedsUserAndPasswordExactly) {
    Cat->AddCustomer("CLIENTE1", "SEGREDO");
    // The accented letters are single bytes in Windows-1252. The pair must be accepted only if
    // both values reach the server with those bytes intact.
    Cat->AddCustomer(Cp1252("JOÃO"), Cp1252("SENHAÇ"));
    struct TCase {
        std::string User;
        std::string Password;
        bool Accepted;
    } cases[] = {
        {"CLIENTE1", "SEGREDO", true},      {"CLIENTE1", "segredo", false},  // the password compares byte for byte
        {"CLIENTE1", "SEGRED", false},      {"CLIENTE1", "", false},          {"CLIENTE2", "SEGREDO", false},
        {"CLIENTE1", "' OR '1'='1", false}, {"' OR '1'='1' -- ", "x", false}, {Cp1252("JOÃO"), Cp1252("SENHAÇ"), true},
        {Cp1252("JOÃO"), "SENHA", false},
    };
    // The quoted inputs would make the condition true, or comment out its remainder, if they were
    // pasted into the SQL text. As plain values they match no customer and no password.
    for (const auto& c : cases)
        EXPECT_EQ(Server->Login(c.User, c.Password), c.Accepted) << c.User << " / " << c.Password;
}

TEST_F(UpdateServerTest, WritesAccessRowsByteForByte) {
    // The fields are in the order in which Accesses returns the columns: customer, origin,
    // description, address, computer.
    TAccessLogRow row{"CLIENTE1", "Update 2.80.8.0", Cp1252("Autenticação Inválida"), "10.1.2.3", "ESTACAO01"};
    Server->InsertAccess(row);
    LogAccess(*Server, "CLIENTE1", "2.80.8.0", access::Connected);
    auto rows = Cat->Accesses();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0][0], "CLIENTE1");
    EXPECT_EQ(rows[0][1], "Update 2.80.8.0");
    EXPECT_EQ(rows[0][2], Cp1252("Autenticação Inválida"));
    EXPECT_EQ(rows[0][3], "10.1.2.3");
    EXPECT_EQ(rows[0][4], "ESTACAO01");
    // LogAccess fills origin, address and computer itself.
    EXPECT_EQ(rows[1][0], "CLIENTE1");
    EXPECT_EQ(rows[1][1], "Update 2.80.8.0");
    EXPECT_EQ(rows[1][2], Cp1252("Conexão Realizada"));
    // Address and computer depend on the machine running the test. The address can be compared
    // with the same lookup, while the computer name is only required to be present.
    EXPECT_EQ(rows[1][3], GetLocalIpAddress());
    EXPECT_FALSE(rows[1][4].value_or("").empty());
}

TEST_F(UpdateServerTest, VersionsOfTheCustomersModulesAndTheCommonFiles) {
    Cat->AddCustomer("ANA", "1");
    Cat->AddCustomer("BIA", "2");
    Cat->AddModule("ANA", "VENDAS");
    Cat->AddModule("ANA", "ESTOQUE");
    Cat->AddModule("BIA", "FISCAL");
    std::string hash(64, 'a');
    // The only row here given a hash. The database.zip row below has none and must come back with
    // an empty Sha256.
    Cat->AddVersion("VENDAS", "Vendas.exe", "2.80.10.0", "", "", hash);
    Cat->AddVersion("FISCAL", "Fiscal.exe", "1.0.0.0");
    Cat->AddVersion("BASE", "database.zip", "2.80.1", "C", "D");
    Cat->AddVersion("ESTOQUE", "Estoque.chm", "1.2", "", "");
    Cat->AddVersion("UPDATE", "Update.exe", "3.0.0.0", "C", "");

    // Four of the five rows apply to ANA: her VENDAS and ESTOQUE modules and the two of type C.
    // They are expected in the order they were added, with Fiscal.exe left out, so index 1 is
    // database.zip.
    auto ana = Server->QueryVersions("ANA");
    ASSERT_EQ(ana.size(), 4u);
    EXPECT_EQ(ana[0].Module, "VENDAS");
    EXPECT_EQ(ana[0].FileName, "Vendas.exe");
    EXPECT_EQ(ana[0].Version, "2.80.10.0");
    EXPECT_EQ(ana[0].Sha256, hash);
    EXPECT_EQ(ana[1].FileName, "database.zip");
    EXPECT_EQ(ana[1].ModuleType, "C");
    EXPECT_EQ(ana[1].FileType, "D");
    EXPECT_EQ(ana[1].Sha256, "");
    EXPECT_EQ(ana[2].FileName, "Estoque.chm");
    EXPECT_EQ(ana[3].FileName, "Update.exe");

    auto bia = Server->QueryVersions("BIA");
    // One module of her own plus the two common files.
    ASSERT_EQ(bia.size(), 3u);
    EXPECT_EQ(bia[0].FileName, "Fiscal.exe");

    // No modulos rows: only the common files.
    auto nobody = Server->QueryVersions("CARLOS");
    ASSERT_EQ(nobody.size(), 2u);
    EXPECT_EQ(nobody[0].FileName, "database.zip");
    EXPECT_EQ(nobody[1].FileName, "Update.exe");

    // The customer name is a value, not SQL.
    EXPECT_TRUE(Server->QueryVersions("X') OR ('1'='1").size() == 2u);
}

TEST_F(UpdateServerTest, ACatalogueWithoutTheHashColumnIsReadOnlyWhenAllowed) {
    // Type C makes the row visible to any customer name, so ANY needs neither a customer nor a
    // module entry.
    Cat->AddVersion("BASE", "database.zip", "2.80.1", "C", "D", std::string(64, 'b'));
    Cat->Admin.Exec("ALTER TABLE versoes DROP COLUMN tx_sha256");
    // A try block is used instead of EXPECT_THROW because the message matters too: it has to name
    // the missing column.
    try {
        Server->QueryVersions("ANY");
        ADD_FAILURE() << "a catalogue without hashes must not be read by default";
    } catch (const EUpdateServerError& e) {
        EXPECT_NE(std::string(e.what()).find("tx_sha256"), std::string::npos) << e.what();
    }
    auto settings = Cat->Settings();
    // With the setting on, the row is still delivered and its hash is empty, so a caller can tell
    // that there is nothing to compare the file with.
    settings.AllowMissingHash = true;
    TUpdateServer allowing(settings);
    auto rows = allowing.QueryVersions("ANY");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].FileName, "database.zip");
    EXPECT_EQ(rows[0].Sha256, "");
}

TEST_F(UpdateServerTest, TheUpdaterCannotReadCustomersButLogsInThroughTheRoutine) {
    Cat->AddCustomer("ANA", "SENHA1");
    // Both customers share a password on purpose; the salt comparison at the end of the test
    // depends on it.
    Cat->AddCustomer("BIA", "SENHA1");
    // Raw SQL under the updater's account goes past TUpdateServer, so the rights granted in the
    // database are tested and not the behaviour of the class.
    net_test::TMysql updater(Cat->Host, Cat->Port, Cat->UpdaterUser, Cat->UpdaterPassword, Cat->Database);
    // Reading is refused for the whole table, for a single column and for a mere count. The
    // hashing function and the procedure that sets a password are closed to this account as well.
    for (const char* sql :
         {"SELECT * FROM clientes", "SELECT tx_senha_hash FROM clientes", "SELECT COUNT(*) FROM clientes",
          "SELECT fn_hash_senha('a', 'b', 1)", "CALL sp_definir_senha_cliente('ANA', 'x')"}) {
        std::string err;
        EXPECT_NE(updater.TryExec(sql, &err), 0u) << sql << " should be refused";
    }
    // Returns the routine's answer as text. NULL becomes the word NULL, so it cannot pass for the
    // refusal value 0.
    auto answer = [&](const std::string& User, const std::string& Password) {
        return updater
            .Query("SELECT fn_autenticar_cliente(" + updater.Quote(User) + ", " + updater.Quote(Password) + ")")[0][0]
            .value_or("NULL");
    };
    EXPECT_EQ(answer("ANA", "SENHA1"), "1");
    EXPECT_EQ(answer("ANA", "senha1"), "0");
    EXPECT_EQ(answer("ANA", "OUTRA"), "0");
    // An unknown customer gets the same 0 as a wrong password, so the answer does not reveal which
    // names exist.
    EXPECT_EQ(answer("NINGUEM", "SENHA1"), "0");
    EXPECT_EQ(answer("ANA", "' OR '1'='1"), "0");
    EXPECT_TRUE(Server->Login("ANA", "SENHA1"));
    EXPECT_FALSE(Server->Login("ANA", "SENHA2"));

    // Stored as salted hashes: no plain password, and two equal passwords differ.
    auto rows = Cat->Admin.Query(
        "SELECT tx_senha, tx_senha_sal, tx_senha_hash, "
        "nr_senha_iteracoes FROM clientes ORDER BY tx_cliente");
    ASSERT_EQ(rows.size(), 2u);
    for (const auto& r : rows) {
        EXPECT_FALSE(r[0].has_value());
        EXPECT_EQ(r[1].value_or("").size(), 32u);
        EXPECT_EQ(r[2].value_or("").size(), 64u);
        EXPECT_EQ(r[3].value_or(""), "10000");
    }
    // With the same password for both customers, different salts must lead to different hashes.
    EXPECT_NE(rows[0][1], rows[1][1]);
    EXPECT_NE(rows[0][2], rows[1][2]);
}

// Follows one row through the conversion: the old login works first, the schema is loaded over the
// existing data, and then the same password must work through the current login.
TEST_F(UpdateServerTest, ReloadingTheSchemaMovesAnOldCatalogueOver) {
    // A catalogue as the earlier schema left it: plain passwords, readable by the updater.
    Cat->Admin.Exec("INSERT INTO clientes (tx_cliente, tx_senha) VALUES ('VELHO', 'Antiga#1')");
    // Recreates the read right that the legacy login needs; the reload has to take it away again.
    Cat->Admin.Exec("GRANT SELECT ON `" + Cat->Database + "`.clientes TO " + Cat->Admin.Quote(Cat->UpdaterUser) +
                    "@'127.0.0.1'");
    auto legacySettings = Cat->Settings();
    legacySettings.LegacyLogin = true;
    TUpdateServer legacy(legacySettings);
    EXPECT_TRUE(legacy.Login("VELHO", "Antiga#1"));

    // The script runs over a populated catalogue, so it must convert the row in place. The
    // customer has to survive with the plain password emptied and a hash filled in.
    Cat->LoadSchema();
    auto rows = Cat->Admin.Query("SELECT tx_senha, tx_senha_hash FROM clientes");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_FALSE(rows[0][0].has_value()) << "the plain password is gone";
    EXPECT_TRUE(rows[0][1].has_value());
    // Built from settings without LegacyLogin. Success here shows that the hash was made from the
    // old password with its upper and lower case kept.
    TUpdateServer current(Cat->Settings());
    EXPECT_TRUE(current.Login("VELHO", "Antiga#1"));
    EXPECT_FALSE(current.Login("VELHO", "antiga#1"));
    net_test::TMysql updater(Cat->Host, Cat->Port, Cat->UpdaterUser, Cat->UpdaterPassword, Cat->Database);
    EXPECT_NE(updater.TryExec("SELECT * FROM clientes"), 0u) << "the old right is revoked";
    // Loading once more changes nothing.
    Cat->LoadSchema();
    // Hashing the row again with a new salt would change tx_senha_hash, so equality with the
    // earlier result shows that a converted row is left alone.
    EXPECT_EQ(Cat->Admin.Query("SELECT tx_senha, tx_senha_hash FROM clientes"), rows);
}

TEST_F(UpdateServerTest, AServerWithoutTheRoutineNeedsTheLegacySetting) {
    Cat->Admin.Exec("DROP FUNCTION fn_autenticar_cliente");
    Cat->Admin.Exec("INSERT INTO clientes (tx_cliente, tx_senha) VALUES ('VELHO', 'Antiga#1')");
    // The account may read clientes here, so the error expected next comes from the missing
    // routine and not from a missing table right. The legacy login further down needs the same
    // right.
    Cat->Admin.Exec("GRANT SELECT ON `" + Cat->Database + "`.clientes TO " + Cat->Admin.Quote(Cat->UpdaterUser) +
                    "@'127.0.0.1'");
    // The default settings must raise an error. Returning false would look like a wrong password,
    // and falling back to the plain column is reserved for LegacyLogin.
    EXPECT_THROW(Server->Login("VELHO", "Antiga#1"), EUpdateServerError);
    auto settings = Cat->Settings();
    settings.LegacyLogin = true;
    TUpdateServer legacy(settings);
    EXPECT_TRUE(legacy.Login("VELHO", "Antiga#1"));
    EXPECT_FALSE(legacy.Login("VELHO", "x"));
}

TEST_F(UpdateServerTest, TheUpdaterAccountMayOnlyReadTheCatalogueAndAppendToTheLog) {
    net_test::TMysql updater(Cat->Host, Cat->Port, Cat->UpdaterUser, Cat->UpdaterPassword, Cat->Database);
    // TryExec returns 0 on success. These statements mirror the class's work: the maintenance
    // flag, the login, the modules and versions, and the access log.
    const char* allowed[] = {
        "SELECT * FROM configuracao",
        "SELECT fn_autenticar_cliente('A', 'B')",
        "SELECT * FROM modulos",
        "SELECT * FROM versoes",
        "INSERT INTO acessos (tx_cliente, tx_descricao) VALUES ('A', 'B')",
    };
    for (const char* sql : allowed) {
        std::string err;
        EXPECT_EQ(updater.TryExec(sql, &err), 0u) << sql << ": " << err;
    }
    // The log is append-only for this account: it can insert into acessos but not read, change or
    // delete there. Any nonzero code counts as a refusal, so a new entry has to be valid SQL
    // against the current schema.
    const char* denied[] = {
        "INSERT INTO versoes (tx_modulo, tx_arquivo, tx_versao) VALUES ('M', 'x.exe', '9')",
        "UPDATE versoes SET tx_versao = '9'",
        "DELETE FROM versoes",
        "UPDATE configuracao SET tp_situacao = 'I'",
        "INSERT INTO clientes (tx_cliente, tx_senha) VALUES ('EVE', 'x')",
        "UPDATE clientes SET tx_senha = 'x'",
        "INSERT INTO modulos (tx_cliente, tx_modulo) VALUES ('EVE', 'M')",
        "SELECT * FROM acessos",
        "UPDATE acessos SET tx_descricao = 'x'",
        "DELETE FROM acessos",
        "DROP TABLE versoes",
        "ALTER TABLE versoes ADD COLUMN x INT",
        "CREATE TABLE intruso (x INT)",
        "SELECT * FROM mysql.user",
        "SELECT * FROM clientes",
    };
    for (const char* sql : denied) {
        std::string err;
        EXPECT_NE(updater.TryExec(sql, &err), 0u) << sql << " should be refused";
    }
}

TEST_F(UpdateServerTest, ErrorsNeverCarryThePassword) {
    auto settings = Cat->Settings();
    // The random part makes the value unique, so finding it in an error text could only mean that
    // the password leaked into it.
    settings.Password = "Wrong-" + net_test::RandomHex(8);
    TUpdateServer wrong(settings);
    try {
        // The constructor does not connect, so the bad password first shows up in this query.
        wrong.IsInMaintenance();
        FAIL() << "a wrong password must not connect";
    } catch (const EUpdateServerError& e) {
        std::string text = e.what();
        // Finding the server's own wording proves that the message has real content; the two
        // searches after it would also succeed on an empty text.
        EXPECT_NE(text.find("Access denied"), std::string::npos) << text;
        EXPECT_EQ(text.find(settings.Password), std::string::npos) << text;
        EXPECT_EQ(text.find(Cat->UpdaterPassword), std::string::npos) << text;
    }

    // A server that is not there: the client library's own text.
    settings = Cat->Settings();
    // Nothing listens on this port, so the attempt fails before any login takes place, which is a
    // different error path from the rejected password above.
    settings.Port = net_test::ClosedLoopbackPort();
    TUpdateServer absent(settings);
    try {
        absent.Login("A", "B");
        FAIL() << "nothing listens there";
    } catch (const EUpdateServerError& e) {
        EXPECT_EQ(std::string(e.what()).find(settings.Password), std::string::npos);
        EXPECT_FALSE(absent.IsConnected());
    }
}

TEST_F(UpdateServerTest, TlsIsOnByDefaultAndTheCertificateVerified) {
    NET_NEED_ENV("VANTIRO_TEST_MYSQL_TLS_CA");
    // The account refuses connections without TLS.
    Cat->Admin.Exec("ALTER USER " + Cat->Admin.Quote(Cat->UpdaterUser) + "@'127.0.0.1' REQUIRE SSL");

    auto settings = Cat->Settings();
    settings.UseTls = false;  // switched off explicitly
    TUpdateServer plain(settings);
    EXPECT_THROW(plain.IsInMaintenance(), EUpdateServerError);

    // The default: TLS, verified against the system's CAs, which do not know the
    // test server's certificate.
    settings = Cat->Settings();
    settings.TlsCaFile.clear();
    // The value comes from a default-constructed settings object, which ties the test to the
    // product's default and not to what the test catalogue chooses. The assertion after it fails
    // if that default is ever switched off.
    settings.UseTls = TUpdateServerSettings{}.UseTls;
    ASSERT_TRUE(settings.UseTls);
    TUpdateServer untrusted(settings);
    try {
        untrusted.IsInMaintenance();
        ADD_FAILURE() << "an unverified server must be refused";
    } catch (const EUpdateServerError& e) {
        EXPECT_EQ(std::string(e.what()).find(settings.Password), std::string::npos);
    }
    EXPECT_FALSE(untrusted.IsConnected());

    // The CA file is the only setting that differs from the refused attempt, so the certificate
    // check alone decides between the two results.
    settings.TlsCaFile = net_test::Env("VANTIRO_TEST_MYSQL_TLS_CA");
    TUpdateServer verified(settings);
    EXPECT_NO_THROW(verified.IsInMaintenance());
    EXPECT_TRUE(verified.IsConnected());
}

TEST_F(UpdateServerTest, APrivateCaIsTrustedBesideTheSystemsCas) {
    NET_NEED_ENV("VANTIRO_TEST_MYSQL_TLS_CA", "VANTIRO_TEST_HTTPS_CA");
    // The system's store knows the server's certificate; the private CA is another
    // one. Both must count.
    net_test::TScratchDir store("store");
    net_test::TScopedCertificateStore system(store.Path(), net_test::Env("VANTIRO_TEST_MYSQL_TLS_CA"));
    auto settings = Cat->Settings();
    // This CA did not sign the database server's certificate. If the file replaced the system's
    // store instead of adding to it, the connection would fail.
    settings.TlsCaFile = net_test::Env("VANTIRO_TEST_HTTPS_CA");
    TUpdateServer server(settings);
    EXPECT_NO_THROW(server.IsInMaintenance());
}
