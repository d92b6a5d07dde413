// Views and triggers upgraded on the real server: changed, dropped, created,
// made inactive, and dropped and created again around the changes of the
// columns and tables they read; every statement runs, the rows stay, and a
// new comparison finds nothing.
#include "kinds_fb3_helpers.h"

namespace {

using kindsfb::KindCase;

// Trigger bodies hold semicolons, so the scripts switch to ^ around them. Each CREATE TRIGGER ends
// in ^, while the views and comments outside the pair keep the plain semicolon.
#define TERM_ON "SET TERM ^ ;\n"
// It is read while ^ is still the terminator and so has to end with it. COMMENT ON TRIGGER comes
// after it, as an ordinary statement.
#define TERM_OFF "SET TERM ; ^\n"
// A second table for the triggers to write to. It stands in both scripts of a case, so it is not a
// difference itself; W lets a changed body store more than X.
#define LOG_TBL "CREATE TABLE L (X INTEGER, W VARCHAR(30));\n"
// The ORDER BY makes the rows comparable as text, and the columns are those of T that stay in both
// states; VELHA is left out because its cases drop it. ViewOnARetypedColumn has its own query: A
// turns from INTEGER into VARCHAR(12), so it is cast and reads as the same text before and after.
#define KEPT "SELECT ID, A, N FROM T ORDER BY ID"

// An entry holds a name, the starting database, the wanted script and the query for the kept rows.
// Where a view or trigger has the same text on both sides, as V2 over the changed V1 or the views
// on a retyped column, it must be there again after the upgrade. T_BU turns N into upper case on
// every update, so copying a column of T by UPDATE with that trigger at work would alter
// lower-case rows and the query would show it. The name "t novo" needs quotes wherever it is
// written, as it has a blank and lower-case letters.
const KindCase kCases[] = {
    // ------------------------------------------------------------- views
    {"ViewChanged", KINDS_ROWS "CREATE VIEW V (ID, N) AS SELECT ID, N FROM T;\nCOMMENT ON VIEW V IS 'velha';",
     KINDS_TBL "CREATE VIEW V (ID, N, A) AS SELECT ID, N, A FROM T WHERE A > 5;\nCOMMENT ON VIEW V IS 'nova';\n"
               "COMMENT ON COLUMN V.A IS 'valor';",
     KEPT},
    {"ViewsCreatedAndDropped", KINDS_ROWS "CREATE VIEW V_GONE (ID) AS SELECT ID FROM T;\n",
     KINDS_TBL "CREATE VIEW V_NEW (ID, N) AS SELECT ID, N FROM T WHERE ID > 1 WITH CHECK OPTION;\n"
               "COMMENT ON VIEW V_NEW IS 'nova';",
     KEPT},
    {"ViewOnAChangedView",
     KINDS_ROWS "CREATE VIEW V1 (ID, A) AS SELECT ID, A FROM T;\nCREATE VIEW V2 (ID) AS SELECT ID FROM V1;\n"
                "COMMENT ON VIEW V2 IS 'de cima';",
     KINDS_TBL
     "CREATE VIEW V1 (ID, A) AS SELECT ID, A FROM T WHERE A < 15;\nCREATE VIEW V2 (ID) AS SELECT ID FROM V1;\n"
     "COMMENT ON VIEW V2 IS 'de cima';",
     KEPT},
    {"ViewOnAWidenedColumn", KINDS_ROWS "CREATE VIEW V (ID, N) AS SELECT ID, N FROM T;\n",
     "CREATE TABLE T (ID INTEGER NOT NULL, A INTEGER, N VARCHAR(40));\nCREATE VIEW V (ID, N) AS SELECT ID, N FROM T;\n",
     KEPT},
    {"ViewOnARetypedColumn",
     KINDS_ROWS "CREATE VIEW V (ID, A) AS SELECT ID, A FROM T;\nCREATE VIEW V2 (N) AS SELECT N FROM T WHERE ID > 1;\n",
     "CREATE TABLE T (ID INTEGER NOT NULL, A VARCHAR(12), N VARCHAR(20));\n"
     "CREATE VIEW V (ID, A) AS SELECT ID, A FROM T;\nCREATE VIEW V2 (N) AS SELECT N FROM T WHERE ID > 1;\n",
     "SELECT ID, CAST(A AS VARCHAR(12)), N FROM T ORDER BY ID"},
    {"ViewOnANarrowedColumn", KINDS_ROWS "CREATE VIEW V (ID, N) AS SELECT ID, N FROM T;\n",
     "CREATE TABLE T (ID INTEGER NOT NULL, A INTEGER, N VARCHAR(10));\nCREATE VIEW V (ID, N) AS SELECT ID, N FROM T;\n",
     KEPT},
    {"ViewOnADroppedColumn",
     "CREATE TABLE T (ID INTEGER NOT NULL, A INTEGER, N VARCHAR(20), VELHA INTEGER);\n"
     "INSERT INTO T VALUES (1, 10, 'um', 7);\nINSERT INTO T VALUES (2, 20, 'dois', 8);\n"
     "CREATE VIEW V (ID, VELHA) AS SELECT ID, VELHA FROM T;\n",
     KINDS_TBL "CREATE VIEW V (ID, N) AS SELECT ID, N FROM T;\n", KEPT},
    {"ViewOnADroppedTable",
     KINDS_ROWS "CREATE TABLE B (X INTEGER);\nINSERT INTO B VALUES (5);\n"
                "CREATE VIEW V (ID, X) AS SELECT T.ID, B.X FROM T JOIN B ON B.X = T.ID;\n",
     KINDS_TBL "CREATE VIEW V (ID, X) AS SELECT ID, A FROM T;\n", KEPT},
    // ---------------------------------------------------------- triggers
    {"TriggerBodyChanged",
     KINDS_ROWS LOG_TBL TERM_ON "CREATE TRIGGER T_AI FOR T ACTIVE AFTER INSERT POSITION 0 AS BEGIN INSERT INTO L (X) "
                                "VALUES (NEW.ID); END^\n" TERM_OFF "COMMENT ON TRIGGER T_AI IS 'registra';",
     KINDS_TBL LOG_TBL TERM_ON "CREATE TRIGGER T_AI FOR T ACTIVE AFTER INSERT POSITION 0 AS\nBEGIN\n  INSERT INTO L "
                               "(X, W) VALUES (NEW.ID, NEW.N);\nEND^\n" TERM_OFF
                               "COMMENT ON TRIGGER T_AI IS 'registra';",
     KEPT},
    {"TriggerMadeInactiveAndMoved",
     KINDS_ROWS LOG_TBL TERM_ON
     "CREATE TRIGGER T_BI FOR T ACTIVE BEFORE INSERT OR UPDATE POSITION 0 AS BEGIN NEW.A = COALESCE(NEW.A, 0); END^\n"
     "CREATE TRIGGER T_AU FOR T ACTIVE AFTER UPDATE OR DELETE POSITION 1 AS BEGIN INSERT INTO L (X) VALUES (OLD.ID); "
     "END^\n" TERM_OFF "COMMENT ON TRIGGER T_BI IS 'zera';",
     KINDS_TBL LOG_TBL TERM_ON
     "CREATE TRIGGER T_BI FOR T INACTIVE BEFORE INSERT OR UPDATE POSITION 0 AS BEGIN NEW.A = COALESCE(NEW.A, 0); END^\n"
     "CREATE TRIGGER T_AU FOR T ACTIVE AFTER UPDATE OR DELETE POSITION 5 AS BEGIN INSERT INTO L (X) VALUES (OLD.ID); "
     "END^\n" TERM_OFF "COMMENT ON TRIGGER T_BI IS 'zera';",
     KEPT},
    {"TriggersCreatedAndDropped",
     KINDS_ROWS LOG_TBL TERM_ON "CREATE TRIGGER T_GONE FOR T ACTIVE BEFORE DELETE POSITION 0 AS BEGIN INSERT INTO L "
                                "(X) VALUES (OLD.ID); END^\n" TERM_OFF,
     KINDS_TBL LOG_TBL TERM_ON
     "CREATE TRIGGER \"t novo\" FOR T ACTIVE AFTER INSERT POSITION 2 AS\nDECLARE VARIABLE K INTEGER;\n"
     "BEGIN\n  K = NEW.ID * 2;\n  INSERT INTO L (X) VALUES (:K);\nEND^\n" TERM_OFF
     "COMMENT ON TRIGGER \"t novo\" IS 'novo';",
     KEPT},
    {"TableWithTriggersWhoseColumnsChange",
     KINDS_ROWS LOG_TBL TERM_ON
     "CREATE TRIGGER T_BU FOR T ACTIVE BEFORE UPDATE POSITION 0 AS BEGIN NEW.N = UPPER(NEW.N); END^\n"
     "CREATE TRIGGER T_AI FOR T ACTIVE AFTER INSERT POSITION 0 AS BEGIN INSERT INTO L (X, W) VALUES (NEW.A, NEW.N); "
     "END^\n" TERM_OFF,
     "CREATE TABLE T (ID INTEGER NOT NULL, A BIGINT, N VARCHAR(12));\n" LOG_TBL TERM_ON
     "CREATE TRIGGER T_BU FOR T ACTIVE BEFORE UPDATE POSITION 0 AS BEGIN NEW.N = UPPER(NEW.N); END^\n"
     "CREATE TRIGGER T_AI FOR T ACTIVE AFTER INSERT POSITION 0 AS BEGIN INSERT INTO L (X, W) VALUES (NEW.A, NEW.N); "
     "END^\n" TERM_OFF,
     KEPT},
    {"TriggerOfAnotherTableOnADroppedColumnAndTable",
     "CREATE TABLE T (ID INTEGER NOT NULL, A INTEGER, N VARCHAR(20), VELHA INTEGER);\n"
     "INSERT INTO T VALUES (1, 10, 'um', 7);\nCREATE TABLE B (X INTEGER);\n" LOG_TBL TERM_ON
     "CREATE TRIGGER L_AI FOR L ACTIVE AFTER INSERT POSITION 0 AS BEGIN\n"
     "  UPDATE T SET VELHA = NEW.X WHERE ID = NEW.X;\n  INSERT INTO B (X) VALUES (NEW.X);\nEND^\n" TERM_OFF,
     KINDS_TBL LOG_TBL TERM_ON "CREATE TRIGGER L_AI FOR L ACTIVE AFTER INSERT POSITION 0 AS BEGIN\n  UPDATE T SET A = "
                               "NEW.X WHERE ID = NEW.X;\nEND^\n" TERM_OFF,
     KEPT},
    // -------------------------------------------------- triggers of views
    {"ViewWithTriggersChanged",
     KINDS_ROWS "CREATE VIEW V (ID, N) AS SELECT ID, N FROM T;\n" TERM_ON
                "CREATE TRIGGER V_BI FOR V ACTIVE BEFORE INSERT POSITION 0 AS BEGIN INSERT INTO T (ID, A, N) VALUES "
                "(NEW.ID, 0, NEW.N); END^\n" TERM_OFF,
     KINDS_TBL "CREATE VIEW V (ID, N) AS SELECT ID, N FROM T WHERE ID > 0;\n" TERM_ON
               "CREATE TRIGGER V_BI FOR V ACTIVE BEFORE INSERT POSITION 0 AS BEGIN INSERT INTO T (ID, A, N) VALUES "
               "(NEW.ID, 0, NEW.N); END^\n" TERM_OFF "COMMENT ON TRIGGER V_BI IS 'insere';",
     KEPT},
    {"ViewWithTriggersDropped",
     KINDS_ROWS "CREATE VIEW V (ID, N) AS SELECT ID, N FROM T;\n" TERM_ON
                "CREATE TRIGGER V_BI FOR V ACTIVE BEFORE INSERT POSITION 0 AS BEGIN INSERT INTO T (ID, N) VALUES "
                "(NEW.ID, NEW.N); END^\n" TERM_OFF,
     KINDS_TBL, KEPT},
    {"TriggerOfATableReadingAChangedView",
     KINDS_ROWS LOG_TBL "CREATE VIEW V (ID, A) AS SELECT ID, A FROM T;\n" TERM_ON
                        "CREATE TRIGGER L_BI FOR L ACTIVE BEFORE INSERT POSITION 0 AS BEGIN SELECT MAX(A) FROM V INTO "
                        "NEW.X; END^\n" TERM_OFF,
     KINDS_TBL LOG_TBL "CREATE VIEW V (ID, A) AS SELECT ID, A FROM T WHERE A > 10;\n" TERM_ON
                       "CREATE TRIGGER L_BI FOR L ACTIVE BEFORE INSERT POSITION 0 AS BEGIN SELECT MAX(A) FROM V INTO "
                       "NEW.X; END^\n" TERM_OFF,
     KEPT},
};

// The class needs no members, since a case brings all its data in KindCase. The unnamed namespace
// keeps this file's kCases apart from the table of the same name for stored functions, so both can
// be linked into one program.
class ViewsAndTriggersFb3 : public ::testing::TestWithParam<KindCase> {};

// One body serves the whole table, so a new situation is added as an entry of kCases. Both of its
// scripts are written in full: what the second one leaves out is taken as dropped, as in
// ViewWithTriggersDropped, which gives the table alone.
TEST_P(ViewsAndTriggersFb3, RunAndConverge) { kindsfb::RunAndConverge(GetParam(), "cmp_viw_trg"); }

// The entry's name becomes the last part of the test's name. googletest accepts letters, digits
// and underscores there and refuses duplicates, so a name may not repeat within kCases.
INSTANTIATE_TEST_SUITE_P(Cases, ViewsAndTriggersFb3, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<KindCase>& i) { return std::string(i.param.name); });

}  // namespace
