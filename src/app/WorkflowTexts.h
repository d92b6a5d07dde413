// Texts of the update workflow and its windows, as Windows-1252 bytes. A hexadecimal
// escape is closed by splitting the literal wherever a hex digit follows it.
#pragma once

namespace vantiro::texts {

// Main window
inline constexpr const char* MainCaption = "Update";
inline constexpr const char* InitialMessage =
    "Para iniciar clique no bot\xE3o VERIFICAR ATUALIZA\xC7\xD5" "ES.";
inline constexpr const char* BtnVerificar = "1 - Verificar Atualiza\xE7\xF5" "es";
inline constexpr const char* BtnBaixar = "2 - Baixar Arquivos";
inline constexpr const char* BtnAtualizar = "3 - Atualizar o Sistema";
inline constexpr const char* MenuOpcoes = "Op\xE7\xF5" "es";
inline constexpr const char* MnuDesativarBackup = "Desativar o Backup do Banco de Dados";
inline constexpr const char* MnuLiberarSistema = "Liberar Sistema para Utiliza\xE7\xE3o";
inline constexpr const char* MnuAtualizarBanco = "Atualizar Banco de Dados com SQL";
inline constexpr const char* MnuSair = "Sair";
inline constexpr const char* MenuAjuda = "Ajuda";
inline constexpr const char* MnuNotas = "Notas das Vers\xF5" "es";
inline constexpr const char* MnuSobre = "Sobre";

inline constexpr const char* SistemaIniMissing =
    "N\xE3o foi encontrado o arquivo SISTEMA.INI.\r\r"
    "Por favor verifique o diret\xF3rio do execut\xE1vel ou as propriedades do atalho.";
inline constexpr const char* StatusVersion = " - Vers\xE3o: ";
inline constexpr const char* StatusNoConnection = "N\xE3o foi poss\xEDvel conectar a ";
inline constexpr const char* AlreadyRunning =
    "O programa de atualiza\xE7\xE3o j\xE1 est\xE1 em execu\xE7\xE3o nesta pasta.";
// Commands whose workflow is not part of this program yet.
inline constexpr const char* NotYetAvailable =
    "Esta fun\xE7\xE3o ainda n\xE3o est\xE1 dispon\xEDvel.";

// Credentials dialog
inline constexpr const char* UsuarioCaption = "Usu\xE1rio e Senha";
inline constexpr const char* UsuarioExplanation =
    "Informe o USU\xC1RIO e SENHA para iniciar a instala\xE7\xE3o do Vantiro.";
inline constexpr const char* UsuarioUser = "Usu\xE1rio";
inline constexpr const char* UsuarioPassword = "Senha";
inline constexpr const char* UsuarioOk = "OK";
inline constexpr const char* UsuarioCancel = "Cancelar";

// About window and notes window
inline constexpr const char* SplashTitle = "Atualiza\xE7\xE3o do Sistema";
inline constexpr const char* SplashVersionPrefix = "Vers\xE3o ";
inline constexpr const char* NotasCaption = "Notas das Vers\xF5" "es";

}  // namespace vantiro::texts
