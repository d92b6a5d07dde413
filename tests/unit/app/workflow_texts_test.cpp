// The workflow's texts are Windows-1252 bytes of the Portuguese originals; each is
// checked against its UTF-8 spelling converted by iconv, which also catches a hex
// escape that swallowed the letter after it.
#include <iconv.h>

#include <string>

#include <gtest/gtest.h>

#include "Workflow.h"
#include "WorkflowTexts.h"

namespace {

std::string Utf8ToCp1252(const std::string& Utf8) {
    iconv_t cd = iconv_open("CP1252", "UTF-8");
    EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1));
    std::string in = Utf8;
    std::string out(in.size() * 2 + 4, '\0');
    char* inp = in.data();
    size_t inLeft = in.size();
    char* outp = out.data();
    size_t outLeft = out.size();
    const size_t rc = iconv(cd, &inp, &inLeft, &outp, &outLeft);
    iconv_close(cd);
    EXPECT_NE(rc, static_cast<size_t>(-1)) << Utf8;
    out.resize(out.size() - outLeft);
    return out;
}

struct TTextCase {
    const char* Name;
    const char* Actual;
    const char* Utf8;
};

const TTextCase Texts[] = {
    {"MainCaption", vantiro::texts::MainCaption, "Update"},
    {"InitialMessage", vantiro::texts::InitialMessage,
     "Para iniciar clique no botão VERIFICAR ATUALIZAÇÕES."},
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
    for (const TTextCase& c : Texts) EXPECT_EQ(std::string(c.Actual), Utf8ToCp1252(c.Utf8)) << c.Name;
}

TEST(WorkflowTexts, SplashVersionLineIsVersaoAndTheFileVersion) {
    EXPECT_EQ(vantiro::SplashVersionLine("2.80.8.0"), Utf8ToCp1252("Versão 2.80.8.0"));
    EXPECT_EQ(vantiro::SplashVersionLine(""), Utf8ToCp1252("Versão "));
}

}  // namespace
