// Texts of the update workflow and its windows, as Windows-1252 bytes. A hexadecimal
// escape is closed by splitting the literal wherever a hex digit follows it.
#pragma once

namespace vantiro::texts {

// Main window
inline constexpr const char* MainCaption = "Update";
// The literal breaks after \xD5 because E is a hex digit: joined, the compiler would read \xD5E as
// one escape too large for a char. Adjacent literals are concatenated, so the text itself has no
// gap.
inline constexpr const char* InitialMessage =
    "Para iniciar clique no bot\xE3o VERIFICAR ATUALIZA\xC7\xD5"
    "ES.";
// The step numbers 1 to 3 are typed into the three button captions, so adding or reordering a step
// means editing each of them.
inline constexpr const char* BtnVerificar =
    "1 - Verificar Atualiza\xE7\xF5"
    "es";
inline constexpr const char* BtnBaixar = "2 - Baixar Arquivos";
inline constexpr const char* BtnAtualizar = "3 - Atualizar o Sistema";
inline constexpr const char* MenuOpcoes =
    "Op\xE7\xF5"
    "es";
inline constexpr const char* MnuDesativarBackup = "Desativar o Backup do Banco de Dados";
inline constexpr const char* MnuLiberarSistema = "Liberar Sistema para Utiliza\xE7\xE3o";
inline constexpr const char* MnuAtualizarBanco = "Atualizar Banco de Dados com SQL";
inline constexpr const char* MnuSair = "Sair";
inline constexpr const char* MenuAjuda = "Ajuda";
inline constexpr const char* MnuNotas =
    "Notas das Vers\xF5"
    "es";
inline constexpr const char* MnuSobre = "Sobre";

// A lone \r is the line separator that message boxes expect, so \r\r leaves one blank line between
// the two sentences.
inline constexpr const char* SistemaIniMissing =
    "N\xE3o foi encontrado o arquivo SISTEMA.INI.\r\r"
    "Por favor verifique o diret\xF3rio do execut\xE1vel ou as propriedades do atalho.";
// The leading separator and trailing space are part of the text: it is meant to stand between two
// other pieces, the second being the version.
inline constexpr const char* StatusVersion = " - Vers\xE3o: ";
// Ends in a space because the name of what could not be reached is appended directly.
inline constexpr const char* StatusNoConnection = "N\xE3o foi poss\xEDvel conectar a ";
inline constexpr const char* AlreadyRunning =
    "O programa de atualiza\xE7\xE3o j\xE1 est\xE1 em execu\xE7\xE3o nesta pasta.";

// Database upgrade run
inline constexpr const char* BackingUp = "Fazendo backup do banco de dados, aguarde...";
inline constexpr const char* BackupFailed =
    "Ocorreu um erro inesperado. O backup n\xE3o foi conclu\xED"
    "do.";
inline constexpr const char* ConnectionFailed = "N\xE3o foi poss\xEDvel conectar ao banco de dados...";
inline constexpr const char* ExtractingScript =
    "Extraindo informa\xE7\xF5"
    "es na nova estrutura...";
inline constexpr const char* ExtractingDatabase =
    "Extraindo informa\xE7\xF5"
    "es do banco de dados...";
inline constexpr const char* EndOfComparison = "< Fim da compara\xE7\xE3o. >";
inline constexpr const char* UpdatingDatabase = "Atualizando o banco de dados...";
inline constexpr const char* DatabaseUpdated = "Fim da atualiza\xE7\xE3o do banco de dados.";
inline constexpr const char* StatusInstalledVersion = "Vers\xE3o Instalada: ";
// Stops of the run where it would otherwise go on with a partial or failed step;
// the text that follows names the error, its position or the run folder.
inline constexpr const char* ScriptNotRead = "N\xE3o foi poss\xEDvel ler o arquivo ";
inline constexpr const char* ReadFailed = "A atualiza\xE7\xE3o do banco de dados foi cancelada: ";
inline constexpr const char* PreScriptNotClosed =
    "A atualiza\xE7\xE3o do banco de dados foi cancelada: o bloco inicial do script n\xE3o termina com */.";
inline constexpr const char* PreScriptFailed = "A atualiza\xE7\xE3o do banco de dados foi cancelada: ";
inline constexpr const char* RunFolderFailed = "N\xE3o foi poss\xEDvel criar a pasta ";
inline constexpr const char* CompareFailed = "A atualiza\xE7\xE3o do banco de dados foi cancelada: ";
inline constexpr const char* UpgradeLocked =
    "A atualiza\xE7\xE3o do banco de dados foi cancelada: outra atualiza\xE7\xE3o est\xE1 em andamento neste banco "
    "de dados: ";
inline constexpr const char* FileNotWritten = "N\xE3o foi poss\xEDvel gravar o arquivo ";
// The first literal ends in a space so that the two sentences do not run together, and the second
// ends in one so that the folder can follow.
inline constexpr const char* UpgradeIncomplete =
    "A atualiza\xE7\xE3o do banco de dados terminou com erros e a vers\xE3o instalada n\xE3o foi alterada. "
    "Veja o log e o backup em ";

// Installation
inline constexpr const char* ModulesInUse =
    "N\xE3o \xE9 poss\xEDvel realizar a atualiza\xE7\xE3o neste momento.\r\r"
    "Os m\xF3"
    "dulos abaixo est\xE3o sendo utilizados e precisam ser fechados: \r\r";
// The opening sentence is also typed out in ModulesInUse, so rewording it means changing both
// constants.
inline constexpr const char* DatabaseInUse =
    "N\xE3o \xE9 poss\xEDvel realizar a atualiza\xE7\xE3o neste momento.\r\r"
    "O banco de dados est\xE1 em utiliza\xE7\xE3o, por favor feche todos os m\xF3"
    "dulos e tente novamente.";
inline constexpr const char* UnzipFailed =
    "Ocorreu um erro ao descompactar o arquivo para atualizac\xE3o do banco de dados.";
// Only the beginning of a message: the reason for the refusal goes after the colon.
inline constexpr const char* ArchiveRefused = "O arquivo database.zip foi recusado: ";
inline constexpr const char* Updating = "Atualizando ";
inline constexpr const char* InstallationDone = "Fim da atualiza\xE7\xE3o. Voc\xEA pode iniciar o sistema agora.";
inline constexpr const char* CopyFailed = "N\xE3o foi poss\xEDvel copiar ";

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
// Holds the same text as MnuNotas but is a separate constant, so the menu item and the window
// title must be changed together to stay alike.
inline constexpr const char* NotasCaption =
    "Notas das Vers\xF5"
    "es";

}  // namespace vantiro::texts
