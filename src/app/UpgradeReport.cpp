/*
 * Turns the input and result of one upgrade run into a complete HTML page, returned as a string;
 * no file is read or written here. The outcome sentence and its colour class are settled first,
 * then one pass over the statement records counts the changes and gathers the failures, and only
 * then is the page put together from top to bottom. Texts stay in Windows-1252 until H makes them
 * escaped UTF-8, so a text that has accents or comes from the run must pass through H exactly
 * once.
 */
#include "app/UpgradeReport.h"

#include <fmt/format.h>

#include <map>
#include <utility>

#include "engine/model/dbcTextFile.h"

namespace vantiro {

namespace {

// Windows-1252 text for the page: UTF-8, with &, <, > and " escaped.
std::string H(const std::string& text) {
    // Escaping comes after the conversion and can go byte by byte: in UTF-8 the bytes of a
    // multi-byte character are all 0x80 or above, so none is mistaken for one of the four signs. A
    // single quote stays as it is, so the result fits between tags or inside a double-quoted
    // attribute, not a single-quoted one.
    std::string out;
    for (const char c : dbc::Win1252ToUtf8(text)) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            default: out += c;
        }
    }
    return out;
}

// Page texts are written in Windows-1252 like every other text of the program.
const char* PhaseText(TUpgradePhase phase) {
    switch (phase) {
        case TUpgradePhase::upLocking: return "Reserva do banco de dados";
        case TUpgradePhase::upReadingDatabase: return "Leitura do banco de dados";
        case TUpgradePhase::upReadingScript: return "Leitura do script";
        case TUpgradePhase::upPreScript: return "Pr\xE9-script";
        case TUpgradePhase::upBackup:
            // The literal is cut after \xE7 because a hex escape takes in every hex digit that
            // follows: the next letter, a, would become part of the number. The same cut stands
            // wherever a to f follows such an escape; before other letters, as in \xF3p, none is
            // needed.
            return "C\xF3pia de seguran\xE7"
                   "a";
        case TUpgradePhase::upComparing: return "Compara\xE7\xE3o";
        case TUpgradePhase::upCheckingData: return "Verifica\xE7\xE3o dos dados";
        case TUpgradePhase::upExecuting: return "Execu\xE7\xE3o";
        case TUpgradePhase::upVerifying: return "Confer\xEAncia";
        case TUpgradePhase::upRecording: return "Registro da vers\xE3o";
    }
    // Reached only by a value outside the cases above; the step's row then has an empty name.
    return "";
}

// The match is exact, case included, and a kind not in the map counts as "Outros". The map is
// built on the first call and kept; the texts are literals, so the returned pointer stays valid.
const char* KindText(const std::string& kind) {
    static const std::map<std::string, const char*> names{{"table", "Tabelas"},
                                                          {"column", "Colunas"},
                                                          {"view",
                                                           "Vis\xF5"
                                                           "es"},
                                                          {"procedure", "Procedimentos"},
                                                          {"trigger", "Gatilhos"},
                                                          {"function",
                                                           "Fun\xE7\xF5"
                                                           "es"},
                                                          {"exception",
                                                           "Exce\xE7\xF5"
                                                           "es"},
                                                          {"index", "\xCDndices"},
                                                          {"domain", "Dom\xEDnios"},
                                                          {"generator", "Geradores"},
                                                          {"parameter", "Par\xE2metros"},
                                                          {"database", "Banco de dados"},
                                                          {"constraint",
                                                           "Restri\xE7\xF5"
                                                           "es"},
                                                          {"primary key", "Chaves prim\xE1rias"},
                                                          {"foreign key", "Chaves estrangeiras"},
                                                          {"unique", "Chaves \xFAnicas"},
                                                          {"check",
                                                           "Verifica\xE7\xF5"
                                                           "es (CHECK)"},
                                                          {"role", "Pap\xE9is"},
                                                          {"grant",
                                                           "Permiss\xF5"
                                                           "es"},
                                                          {"package", "Pacotes"}};
    const auto it = names.find(kind);
    return it == names.end() ? "Outros" : it->second;
}

// These words are also the keys by which the table of changes looks up its counts. A word changed
// here but not there would make its column show 0.
const char* ActionText(const std::string& action) {
    if (action == "create") return "criados";
    if (action == "alter") return "alterados";
    if (action == "drop") return "removidos";
    return "outros";
}

// Two decimals with a decimal comma, as Portuguese writes them: 1.5 becomes "1,50 s".
std::string Seconds(double s) {
    std::string t = fmt::format("{:.2f} s", s);
    for (char& c : t)
        if (c == '.') c = ',';
    return t;
}

}  // namespace

// Copes with stopped and simulated runs as well as executed ones: the sections on changes,
// failures and rows at risk print a sentence when they have nothing to list.
std::string UpgradeReportHtml(const TUpgradeSequenceInput& in, const TUpgradeSequenceResult& r) {
    const TExecution& ex = r.Execution;
    std::string outcome, tone;
    // The order of the tests matters. Refused data is itself a stop, so it is asked for before the
    // general stop; a stopped run is sorted out before Executed is read, or it could pass for a
    // simulation.
    if (r.Stop == TUpgradeStop::usDataRefused) {
        outcome = "Recusada: h\xE1 linhas que a atualiza\xE7\xE3o perderia ou em que falharia; nada foi executado.";
        tone = "falha";
    } else if (r.Stop != TUpgradeStop::usNone) {
        outcome = "Interrompida antes de alterar o banco de dados" + (r.Detail.empty() ? "" : ": " + r.Detail) + ".";
        tone = "falha";
    } else if (!r.Executed) {
        outcome = "Simula\xE7\xE3o: o script foi escrito e nada foi executado.";
        tone = "aviso";
    } else if (r.Clean()) {
        outcome =
            "Conclu\xED"
            "da e conferida: o banco de dados tem a estrutura do script.";
        tone = "ok";
    } else {
        // Failed statements and a differing structure are told apart here. With Failed 0, Skipped
        // 0 and Verified false, the text gives two zeros and says that the structure still
        // differs.
        outcome = fmt::format("Falhou: {} comandos falharam, {} foram pulados; {}.", ex.Failed, ex.Skipped,
                              ex.Verified ? "a estrutura confere" : "a estrutura ainda difere do script");
        tone = "falha";
    }

    // What changed, by kind and action: the statements that change the database.
    std::map<std::string, std::map<std::string, int>> changes;
    // Points into r.Statements, which stays unchanged while the page is built.
    std::vector<const TStatementRecord*> failed;
    for (const TStatementRecord& s : r.Statements) {
        // Stands before the filter below, so that a failed Commit, Connect or undo statement is
        // still listed among the failures.
        if (!s.Error.empty()) failed.push_back(&s);
        // Leaves out undo statements, comments, session and transaction statements, and records
        // without a kind, none of which belongs in a count of changed objects.
        if (s.Undo || s.Type == "Comment" || s.Type == "Commit" || s.Type == "Connect" || s.Type == "ReConnect" ||
            s.Type == "Set" || s.Type == "SqlDialect" || s.Type == "SetNames" || s.Kind.empty())
            continue;
        // The key is the displayed text, so different unknown kinds add up in one "Outros" row.
        // Rows come out in byte order, which puts a name starting with an accented capital after
        // the plain ones.
        ++changes[KindText(s.Kind)][ActionText(s.Action)];
    }

    std::string h;
    h += "<!DOCTYPE html>\n<html lang=\"pt-BR\">\n<head>\n<meta charset=\"utf-8\">\n";
    // The page declares UTF-8, so literals with \x escapes go through H too; pure ASCII literals
    // are the same in both encodings and are appended directly.
    h += "<title>" + H("Relat\xF3rio da atualiza\xE7\xE3o do banco de dados") + "</title>\n";
    h += "<style>body{font-family:sans-serif;margin:2em;max-width:60em}table{border-collapse:collapse}"
         "td,th{border:1px solid #999;padding:.2em .6em;text-align:left}.ok{color:#060}.aviso{color:#850}"
         ".falha{color:#a00}code{font-size:90%}</style>\n</head>\n<body>\n";
    h += "<h1>" + H("Relat\xF3rio da atualiza\xE7\xE3o do banco de dados") + "</h1>\n";
    // tone is one of the three class names in the style sheet above (ok, aviso, falha), so it
    // needs no escaping.
    h += "<p id=\"resultado\" class=\"" + tone + "\"><strong>" + H(outcome) + "</strong></p>\n";
    h += "<table id=\"arquivos\">\n";
    h += "<tr><th>Banco de dados</th><td>" + H(in.DatabasePath) + "</td></tr>\n";
    h += "<tr><th>Script</th><td>" + H(in.ScriptFile) + "</td></tr>\n";
    h += "<tr><th>" +
         H("C\xF3pia de seguran\xE7"
           "a") +
         "</th><td id=\"backup\">" +
         (r.BackupFile.empty() ? H("Nenhuma c\xF3pia de seguran\xE7"
                                   "a foi feita.")
                               : H(r.BackupFile)) +
         "</td></tr>\n";
    h += "<tr><th>Script executado</th><td>" + H(in.UpgradeScriptFile) + "</td></tr>\n";
    h += "<tr><th>Registro (log)</th><td>" + H(in.LogFile) + "</td></tr>\n";
    h += "</table>\n";

    // Attempted includes the skipped statements, so they are taken off: 10 attempted with 2
    // skipped reads as 8 executed.
    if (r.Executed)
        h += "<p id=\"contagem\">" +
             H(fmt::format("{} comandos executados, {} falharam, {} pulados.", ex.Attempted - ex.Skipped, ex.Failed,
                           ex.Skipped)) +
             "</p>\n";

    h += "<h2>O que mudou</h2>\n";
    if (changes.empty()) {
        h += "<p>" +
             H("Nenhuma mudan\xE7"
               "a.") +
             "</p>\n";
    } else {
        h += "<table id=\"mudancas\"><tr><th>Tipo</th><th>Criados</th><th>Alterados</th><th>Removidos</th>"
             "<th>Outros</th></tr>\n";
        for (const auto& [kind, byAction] : changes) {
            // Looks the action up without inserting it, since byAction is const; an action that
            // did not occur for this kind shows as 0.
            auto n = [&](const char* a) {
                const auto it = byAction.find(a);
                return it == byAction.end() ? std::string("0") : std::to_string(it->second);
            };
            h += "<tr><td>" + H(kind) + "</td><td>" + n("criados") + "</td><td>" + n("alterados") + "</td><td>" +
                 n("removidos") + "</td><td>" + n("outros") + "</td></tr>\n";
        }
        h += "</table>\n";
    }

    h += "<h2>O que falhou</h2>\n";
    // Both lists must be empty: a structure can still differ although no statement reported an
    // error.
    if (failed.empty() && ex.StillDiffers.empty()) {
        h += "<p id=\"falhas\">Nada falhou.</p>\n";
    } else {
        h += "<ul id=\"falhas\">\n";
        // The text is cut to 200 bytes before H, while one byte is still one character. Cutting
        // afterwards could split a UTF-8 character or an escape.
        for (const TStatementRecord* s : failed)
            h += "<li><code>" + H(s->Text.substr(0, 200)) + "</code>: " + H(s->Error) + "</li>\n";
        for (const std::string& d : ex.StillDiffers) h += "<li>Ainda difere do script: " + H(d) + "</li>\n";
        h += "</ul>\n";
    }

    h += "<h2>Linhas em risco</h2>\n";
    h += "<p>" +
         H(fmt::format("{} mudan\xE7"
                       "as verificadas nos dados.",
                       r.DataChecks)) +
         "</p>\n";
    if (r.Findings.empty()) {
        h += "<p id=\"riscos\">Nenhuma linha em risco.</p>\n";
    } else {
        h += "<table id=\"riscos\"><tr><th>Objeto</th><th>Linhas</th><th>Motivo</th></tr>\n";
        // A negative Rows means that no exact count is at hand, and the cell says "at least 1"
        // instead of a number.
        for (const TDataFinding& f : r.Findings)
            h += "<tr><td>" + H(f.Object) + "</td><td>" + (f.Rows < 0 ? H("ao menos 1") : std::to_string(f.Rows)) +
                 "</td><td>" + H(f.What) + (f.Error.empty() ? "" : " (" + H(f.Error) + ")") + "</td></tr>\n";
        h += "</table>\n";
    }

    h += "<h2>Tempo de cada etapa</h2>\n<table id=\"etapas\"><tr><th>Etapa</th><th>Tempo</th></tr>\n";
    for (const auto& [phase, seconds] : r.PhaseSeconds)
        h += "<tr><td>" + H(PhaseText(phase)) + "</td><td>" + Seconds(seconds) + "</td></tr>\n";
    h += "</table>\n</body>\n</html>\n";
    return h;
}

}  // namespace vantiro
