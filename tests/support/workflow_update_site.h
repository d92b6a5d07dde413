// A customer site for the update check and download tests of the workflow and the
// command line: a program folder with sistema.ini and two modules of known versions,
// the product database on the Firebird test server (SIS_VERSAO, SIS_REGISTRO), a
// catalogue on the MariaDB test server and the files on the HTTP test server.
//
// The standard catalogue: customer LOJA / SEGREDO with module VENDAS; Vendas.exe
// 2.80.10.0 (installed 2.80.8.0: newer), Estoque.exe 1.5.0.0 (installed: current),
// the common database package database.zip 2.81.0.0 (installed database 2.80.8.0:
// newer).
#pragma once

#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "app/DeploymentSettings.h"
#include "fb_test_env.h"
#include "net_test_env.h"
#include "pe_builder.h"

namespace workflow_update_test {

inline std::string Module(uint16_t A, uint16_t B, uint16_t C, uint16_t D) { return petest::ModuleText(A, B, C, D); }

inline const char* const CustomerUser = "LOJA";
inline const char* const CustomerPassword = "SEGREDO-7341";

class TUpdateSite : public ::testing::Test {
public:  // the tables of cases arrange the site through these
    void SetUp() override {
        NET_NEED_MYSQL();
        NET_NEED_HTTP();
        FB_NEED_SERVER(Fb);
        Db = std::make_unique<fb_test::TFbTestDb>(Fb, "wfupdate");
        ASSERT_TRUE(Db->Created) << Db->CreateError;
        Catalogue = std::make_unique<net_test::TCatalogue>();
        Http = std::make_unique<net_test::THttpFolder>();
        App = std::make_unique<net_test::TScratchDir>("site");
        AppDir = App->Dir();
        UpdateDir = AppDir + "update/";

        net_test::WriteFile(App->Path() / "sistema.ini",
                            "[Empresas]\r\nAtiva=01\r\n[Dados]\r\nDir01=" + Db->TcpName + "\r\n");
        ExecFb("CREATE TABLE SIS_VERSAO (CD_VERSAO VARCHAR(10) NOT NULL)");
        ExecFb(
            "CREATE TABLE SIS_REGISTRO (ID_REGISTRO INTEGER NOT NULL, TX_USUARIO VARCHAR(20), "
            "TX_SENHA VARCHAR(20))");
        ExecFb("INSERT INTO SIS_VERSAO (CD_VERSAO) VALUES ('2.80.8.0')");

        net_test::WriteFile(App->Path() / "Vendas.exe", Module(2, 80, 8, 0));
        net_test::WriteFile(App->Path() / "Estoque.exe", Module(1, 5, 0, 0));
        VendasNew = Module(2, 80, 10, 0);
        Http->Put("Vendas.exe", VendasNew);
        Http->Put("Estoque.exe", Module(1, 5, 0, 0));
        Http->Put("database.zip", "PK database bytes", "2.81.0.0");

        Catalogue->AddCustomer(CustomerUser, CustomerPassword);
        Catalogue->AddModule(CustomerUser, "VENDAS");
        Catalogue->AddVersion("VENDAS", "Vendas.exe", "2.80.10.0", "", "", Http->Sha256("Vendas.exe"));
        Catalogue->AddVersion("VENDAS", "Estoque.exe", "1.5.0.0", "", "", Http->Sha256("Estoque.exe"));
        Catalogue->AddVersion("BASE", "database.zip", "2.81.0.0", "C", "D", Http->Sha256("database.zip"));

        const net_test::TCatalogue& c = *Catalogue;
        Vars = {
            {"VANTIRO_SETTINGS_FILE", AppDir + "no-such-update.ini"},
            {"VANTIRO_DB_USER", Fb.User},
            {"VANTIRO_DB_PASSWORD", Fb.Password},
            {"VANTIRO_UPDATE_HOST", c.Host},
            {"VANTIRO_UPDATE_PORT", std::to_string(c.Port)},
            {"VANTIRO_UPDATE_DATABASE", c.Database},
            {"VANTIRO_UPDATE_USER", c.UpdaterUser},
            {"VANTIRO_UPDATE_PASSWORD", c.UpdaterPassword},
            {"VANTIRO_UPDATE_TLS_CA_FILE", c.Settings().TlsCaFile},
            {"VANTIRO_UPDATE_USE_TLS", c.Settings().UseTls ? "S" : "N"},
            {"VANTIRO_DOWNLOAD_BASE_URL", Http->BaseUrl()},
            {"VANTIRO_DOWNLOAD_PUBLIC_KEY_FILE", net_test::TestSigningKey().PublicPem},
            // Something that answers on loopback stands in for the internet host.
            {"VANTIRO_PROBE_HOST", "127.0.0.1"},
            {"VANTIRO_PROBE_PORT", std::to_string(c.Port)},
            {"VANTIRO_PROBE_TIMEOUT_MS", "2000"},
        };
    }

    // SIS_REGISTRO's one row.
    void StoreCredentials(const std::string& User, const std::string& Password) {
        ExecFb("DELETE FROM SIS_REGISTRO");
        ExecFb("INSERT INTO SIS_REGISTRO (ID_REGISTRO, TX_USUARIO, TX_SENHA) VALUES (1, '" + User + "', '" + Password +
               "')");
    }

    void ExecFb(const std::string& Sql) {
        fb_test::TFbConn c(Fb, Db->TcpName);
        c.Conn.SetConnected(true);
        ASSERT_TRUE(c.Conn.GetConnected()) << c.AllErrors();
        c.Exec(Sql);
    }
    std::string ScalarFb(const std::string& Sql) {
        fb_test::TFbConn c(Fb, Db->TcpName);
        c.Conn.SetConnected(true);
        EXPECT_TRUE(c.Conn.GetConnected()) << c.AllErrors();
        return c.Scalar(Sql);
    }

    vantiro::TDeploymentSettings Settings() const {
        auto vars = Vars;
        return vantiro::TDeploymentSettings::Load("", [vars](const std::string& Name) -> std::optional<std::string> {
            auto it = vars.find(Name);
            if (it == vars.end()) return std::nullopt;
            return it->second;
        });
    }

    // Every password the site knows: none may ever be shown.
    std::vector<std::string> Secrets() const { return {CustomerPassword, Catalogue->UpdaterPassword, Fb.Password}; }

    fb_test::TFbEnv Fb;
    std::unique_ptr<fb_test::TFbTestDb> Db;
    std::unique_ptr<net_test::TCatalogue> Catalogue;
    std::unique_ptr<net_test::THttpFolder> Http;
    std::unique_ptr<net_test::TScratchDir> App;
    std::string AppDir, UpdateDir, VendasNew;
    std::map<std::string, std::string> Vars;
};

}  // namespace workflow_update_test
