// The workflow's texts are Windows-1252 bytes of the Portuguese originals; each is
// checked against its UTF-8 spelling converted by iconv, which also catches a hex
// escape that swallowed the letter after it.

#include <string>

#include <gtest/gtest.h>

#include "app/Workflow.h"
#include "app/WorkflowTexts.h"
#include "cp1252.h"

namespace {

using test_support::Cp1252;

// Checks the bytes of the update window's texts against readable UTF-8 spellings. Each row of the
// table pairs a constant with its spelling; the first test converts the spelling with Cp1252 and
// compares the two as strings, and the second does the same for the line that SplashVersionLine
// builds. This source has to stay saved as UTF-8, or the expected side changes.
struct TTextCase {
    const char* Name;
    const char* Actual;
    const char* Utf8;
};

// A new text needs its own row, as nothing here notices one that is absent. In "Versões" the o
// with tilde is the byte F5 and the next letter, e, is a hexadecimal digit: written as one
// literal, the escape would run on to F5E, which the comparison is there to catch.
const TTextCase Texts[] = {
    {"MainCaption", vantiro::texts::MainCaption, "Update"},
    {"InitialMessage", vantiro::texts::InitialMessage, "Para iniciar clique no botão VERIFICAR ATUALIZAÇÕES."},
    {"BtnVerificar", vantiro::texts::BtnVerificar, "1 - Verificar Atualizações"},
    {"BtnBaixar", vantiro::texts::BtnBaixar, "2 - Baixar Arquivos"},
    {"BtnAtualizar", vantiro::texts::BtnAtualizar, "3 - Atualizar o Sistema"},
    {"MenuOpcoes", vantiro::texts::MenuOpcoes, "Opções"},
    {"MnuDesativarBackup", vantiro::texts::MnuDesativarBackup, "Desativar o Backup do Banco de Dados"},
    {"MnuLiberarSistema", vantiro::texts::MnuLiberarSistema, "Liberar Sistema para Utilização"},
    {"MnuAtualizarBanco", vantiro::texts::MnuAtualizarBanco, "Atualizar Banco de Dados com SQL"},
    {"MnuSair", vantiro::texts::MnuSair, "Sair"},
    {"MenuAjuda", vantiro::texts::MenuAjuda, "Ajuda"},
    {"MnuNotas", vantiro::texts::MnuNotas, "Notas das Versões"},
    {"MnuSobre", vantiro::texts::MnuSobre, "Sobre"},
    {"SistemaIniMissing", vantiro::texts::SistemaIniMissing,
     "Não foi encontrado o arquivo SISTEMA.INI.\r\rPor favor verifique o diretório do executável ou as "
     "propriedades do atalho."},
    {"StatusVersion", vantiro::texts::StatusVersion, " - Versão: "},
    {"StatusNoConnection", vantiro::texts::StatusNoConnection, "Não foi possível conectar a "},
    {"UsuarioCaption", vantiro::texts::UsuarioCaption, "Usuário e Senha"},
    {"UsuarioExplanation", vantiro::texts::UsuarioExplanation,
     "Informe o USUÁRIO e SENHA para iniciar a instalação do Vantiro."},
    {"UsuarioUser", vantiro::texts::UsuarioUser, "Usuário"},
    {"UsuarioPassword", vantiro::texts::UsuarioPassword, "Senha"},
    {"UsuarioOk", vantiro::texts::UsuarioOk, "OK"},
    {"UsuarioCancel", vantiro::texts::UsuarioCancel, "Cancelar"},
    {"SplashTitle", vantiro::texts::SplashTitle, "Atualização do Sistema"},
    {"SplashVersionPrefix", vantiro::texts::SplashVersionPrefix, "Versão "},
    {"NotasCaption", vantiro::texts::NotasCaption, "Notas das Versões"},
};

TEST(WorkflowTexts, AreTheWindows1252BytesOfThePortugueseTexts) {
    // Wrapped in std::string so that contents are compared and not pointers. EXPECT lets the loop
    // go on, so one run names each wrong text.
    for (const TTextCase& c : Texts) EXPECT_EQ(std::string(c.Actual), Cp1252(c.Utf8)) << c.Name;
}

TEST(WorkflowTexts, SplashVersionLineIsVersaoAndTheFileVersion) {
    EXPECT_EQ(vantiro::SplashVersionLine("2.80.8.0"), Cp1252("Versão 2.80.8.0"));
    // With no version the prefix remains, including its trailing space.
    EXPECT_EQ(vantiro::SplashVersionLine(""), Cp1252("Versão "));
}

}  // namespace
