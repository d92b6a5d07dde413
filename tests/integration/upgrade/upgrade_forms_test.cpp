// vantiro-update upgrade on the real server, for the forms a Firebird 3 schema
// may be written in beyond plain CREATE: each older database with rows is
// upgraded to a script in those forms and converges (a new diff finds
// nothing, the system tables match a database made from the script, the kept
// rows are unchanged).
#include <string>

#include <gtest/gtest.h>

#include "convergence.h"

namespace {

struct TCase {
    const char* Name;
    const char* Older;  // schema and rows
    const char* Newer;  // the script upgraded to
};

const char* const kKeysOlder = R"(CREATE TABLE P (ID INTEGER NOT NULL, COD VARCHAR(5) NOT NULL, N SMALLINT NOT NULL,
  CONSTRAINT PK_P PRIMARY KEY (ID), CONSTRAINT UQ_P UNIQUE (COD, N));
CREATE TABLE F (ID INTEGER NOT NULL PRIMARY KEY, P_ID INTEGER, P_COD VARCHAR(5), P_N SMALLINT,
  CONSTRAINT FK_F_P FOREIGN KEY (P_ID) REFERENCES P (ID),
  CONSTRAINT FK_F_COD FOREIGN KEY (P_COD, P_N) REFERENCES P (COD, N) ON UPDATE CASCADE);
CREATE INDEX F_COD ON F (P_COD);
INSERT INTO P VALUES (1, 'a', 1);
INSERT INTO P VALUES (2, 'b', 2);
INSERT INTO F VALUES (10, 1, 'a', 1);
INSERT INTO F VALUES (11, 2, NULL, NULL);
)";
const char* const kKeysNewer = R"(CREATE DOMAIN D_ID AS INTEGER NOT NULL;
CREATE DOMAIN D_REF AS INTEGER;
CREATE DOMAIN D_COD AS VARCHAR(5);
CREATE DOMAIN D_N AS INTEGER;
CREATE TABLE P (ID D_ID NOT NULL, COD D_COD NOT NULL, N D_N NOT NULL,
  CONSTRAINT PK_P PRIMARY KEY (ID), CONSTRAINT UQ_P UNIQUE (COD, N));
CREATE TABLE F (ID D_ID NOT NULL PRIMARY KEY, P_ID D_REF, P_COD D_COD, P_N INTEGER,
  CONSTRAINT FK_F_P FOREIGN KEY (P_ID) REFERENCES P (ID),
  CONSTRAINT FK_F_COD FOREIGN KEY (P_COD, P_N) REFERENCES P (COD, N) ON UPDATE CASCADE);
CREATE INDEX F_COD ON F (P_COD);
)";

const TCase kCases[] = {
    // CREATE OR ALTER and RECREATE of every kind that has them, over objects
    // that exist already (in another shape) and objects that do not.
    {"create_or_alter_and_recreate",
     R"(CREATE TABLE A (ID INTEGER NOT NULL, N VARCHAR(10), V INTEGER);
INSERT INTO A VALUES (1, 'um', 5);
INSERT INTO A VALUES (2, 'dois', -7);
CREATE VIEW V_A (ID) AS SELECT ID FROM A;
CREATE VIEW V_OLD AS SELECT N FROM A;
CREATE EXCEPTION E_ONE 'old text';
CREATE SEQUENCE S_ONE;
SET TERM ^ ;
CREATE PROCEDURE P_ONE (I INTEGER) RETURNS (O INTEGER) AS BEGIN O = I; SUSPEND; END^
CREATE FUNCTION F_ONE (I INTEGER) RETURNS INTEGER AS BEGIN RETURN I; END^
CREATE TRIGGER T_ONE FOR A ACTIVE BEFORE INSERT POSITION 0 AS BEGIN NEW.V = 1; END^
CREATE PACKAGE PK AS BEGIN FUNCTION F(I INTEGER) RETURNS INTEGER; END^
CREATE PACKAGE BODY PK AS BEGIN FUNCTION F(I INTEGER) RETURNS INTEGER AS BEGIN RETURN 0; END END^
SET TERM ; ^
)",
     R"(CREATE TABLE A (ID INTEGER NOT NULL, N VARCHAR(10), V INTEGER);
RECREATE TABLE B (X INTEGER NOT NULL, Y VARCHAR(3));
CREATE OR ALTER VIEW V_A (ID, N) AS SELECT ID, N FROM A WHERE V > 0 WITH CHECK OPTION;
RECREATE VIEW V_B AS SELECT X FROM B;
CREATE OR ALTER EXCEPTION E_ONE 'new text';
RECREATE EXCEPTION E_TWO 'two';
CREATE OR ALTER SEQUENCE S_ONE RESTART;
RECREATE SEQUENCE S_TWO;
SET TERM ^ ;
CREATE OR ALTER PROCEDURE P_ONE (I INTEGER) RETURNS (O INTEGER) AS BEGIN O = I + 1; SUSPEND; END^
RECREATE PROCEDURE P_TWO RETURNS (O INTEGER) AS BEGIN O = 2; SUSPEND; END^
CREATE OR ALTER FUNCTION F_ONE (I INTEGER) RETURNS INTEGER AS BEGIN RETURN I * 2; END^
RECREATE FUNCTION F_TWO (I INTEGER) RETURNS INTEGER AS BEGIN RETURN I * 3; END^
CREATE OR ALTER TRIGGER T_ONE FOR A ACTIVE BEFORE INSERT POSITION 0 AS BEGIN NEW.V = COALESCE(NEW.V, 0); END^
RECREATE TRIGGER T_TWO FOR B ACTIVE BEFORE UPDATE POSITION 0 AS BEGIN NEW.Y = UPPER(NEW.Y); END^
CREATE OR ALTER PACKAGE PK AS BEGIN FUNCTION F(I INTEGER) RETURNS INTEGER; PROCEDURE P(I INTEGER) RETURNS (O INTEGER); END^
RECREATE PACKAGE BODY PK AS BEGIN FUNCTION F(I INTEGER) RETURNS INTEGER AS BEGIN RETURN I; END PROCEDURE P(I INTEGER) RETURNS (O INTEGER) AS BEGIN O = I; SUSPEND; END END^
SET TERM ; ^
)"},
    // Descriptions of packaged routines and their parameters: new, changed,
    // removed while the routine stays, and gone with a routine the header drops.
    {"packaged_routine_descriptions",
     R"(SET TERM ^ ;
CREATE PACKAGE PK AS BEGIN
  FUNCTION F(I INTEGER) RETURNS INTEGER;
  PROCEDURE P(I INTEGER) RETURNS (O INTEGER);
  PROCEDURE VELHA;
END^
CREATE PACKAGE BODY PK AS BEGIN
  FUNCTION F(I INTEGER) RETURNS INTEGER AS BEGIN RETURN I; END
  PROCEDURE P(I INTEGER) RETURNS (O INTEGER) AS BEGIN O = I; SUSPEND; END
  PROCEDURE VELHA AS BEGIN EXIT; END
END^
SET TERM ; ^
COMMENT ON FUNCTION PK.F IS 'old function text';
COMMENT ON PROCEDURE PARAMETER PK.P.I IS 'goes away';
COMMENT ON PROCEDURE PK.VELHA IS 'goes with its procedure';
CREATE TABLE A (ID INTEGER NOT NULL);
INSERT INTO A VALUES (1);
)",
     R"(SET TERM ^ ;
CREATE PACKAGE PK AS BEGIN
  FUNCTION F(I INTEGER) RETURNS INTEGER;
  PROCEDURE P(I INTEGER) RETURNS (O INTEGER);
  PROCEDURE NOVA;
END^
CREATE PACKAGE BODY PK AS BEGIN
  FUNCTION F(I INTEGER) RETURNS INTEGER AS BEGIN RETURN I; END
  PROCEDURE P(I INTEGER) RETURNS (O INTEGER) AS BEGIN O = I; SUSPEND; END
  PROCEDURE NOVA AS BEGIN EXIT; END
END^
SET TERM ; ^
COMMENT ON FUNCTION PK.F IS 'the function';
COMMENT ON FUNCTION PARAMETER PK.F.I IS 'its argument';
COMMENT ON PROCEDURE PK.P IS 'the procedure';
COMMENT ON PARAMETER PK.P.O IS 'its output';
COMMENT ON PROCEDURE PK.NOVA IS 'new one';
CREATE TABLE A (ID INTEGER NOT NULL);
)"},
    // User collations: new ones (with the domains and columns on them, one
    // with a name that needs quotes), one whose attributes change while
    // nothing uses it, one removed; a kept column moved onto a collation.
    {"user_collations",
     R"(CREATE COLLATION MUDA FOR UTF8 FROM UNICODE;
CREATE COLLATION SAI FOR ISO8859_1 FROM PT_BR;
CREATE TABLE A (ID INTEGER NOT NULL, N VARCHAR(10) CHARACTER SET UTF8);
INSERT INTO A VALUES (1, 'um');
INSERT INTO A VALUES (2, NULL);
)",
     R"(CREATE COLLATION MUDA FOR UTF8 FROM UNICODE CASE INSENSITIVE 'NUMERIC-SORT=1';
CREATE COLLATION CI_NOME FOR UTF8 FROM UNICODE_CI;
CREATE COLLATION PTBR_NOPAD FOR ISO8859_1 FROM EXTERNAL ('PT_BR') NO PAD;
CREATE COLLATION AI_NOME FOR UTF8 FROM CI_NOME ACCENT INSENSITIVE;
CREATE COLLATION "ci nome" FOR UTF8 FROM UNICODE_CI;
CREATE DOMAIN D_NOME AS VARCHAR(20) CHARACTER SET UTF8 COLLATE CI_NOME;
CREATE DOMAIN D_MIN AS VARCHAR(20) CHARACTER SET UTF8 COLLATE "ci nome";
CREATE TABLE A (ID INTEGER NOT NULL, N VARCHAR(10) CHARACTER SET UTF8 COLLATE "ci nome", M D_NOME,
  Q VARCHAR(8) CHARACTER SET UTF8 COLLATE "ci nome");
CREATE TABLE B (K VARCHAR(5) CHARACTER SET UTF8 COLLATE AI_NOME, P CHAR(3) CHARACTER SET ISO8859_1 COLLATE PTBR_NOPAD,
  L VARCHAR(5) CHARACTER SET UTF8 COLLATE "ci nome", D D_MIN);
)"},
    // Descriptions of user collations (new, changed, removed), and a new
    // column and a new domain on a user collation of an existing table.
    {"collation_descriptions_and_new_columns",
     R"(CREATE COLLATION CI FOR UTF8 FROM UNICODE CASE INSENSITIVE;
CREATE COLLATION AI FOR UTF8 FROM UNICODE CASE INSENSITIVE ACCENT INSENSITIVE;
CREATE COLLATION NUM FOR UTF8 FROM UNICODE 'NUMERIC-SORT=1';
COMMENT ON COLLATION CI IS 'antes';
COMMENT ON COLLATION NUM IS 'sai';
CREATE TABLE A (ID INTEGER NOT NULL, N VARCHAR(10) CHARACTER SET UTF8 COLLATE CI);
INSERT INTO A VALUES (1, 'um');
)",
     R"(CREATE COLLATION CI FOR UTF8 FROM UNICODE CASE INSENSITIVE;
CREATE COLLATION AI FOR UTF8 FROM UNICODE CASE INSENSITIVE ACCENT INSENSITIVE;
CREATE COLLATION NUM FOR UTF8 FROM UNICODE 'NUMERIC-SORT=1';
CREATE COLLATION NOVA FOR ISO8859_1 FROM PT_BR CASE INSENSITIVE;
COMMENT ON COLLATION CI IS 'depois';
COMMENT ON COLLATION AI IS 'sem acento';
COMMENT ON COLLATION NOVA IS 'nova';
COMMENT ON CHARACTER SET UTF8 IS 'the server''s own: not compared';
CREATE DOMAIN D_AI AS VARCHAR(8) CHARACTER SET UTF8 COLLATE AI;
CREATE TABLE A (ID INTEGER NOT NULL, N VARCHAR(10) CHARACTER SET UTF8 COLLATE CI,
  M VARCHAR(6) CHARACTER SET UTF8 COLLATE AI, P CHAR(2) CHARACTER SET ISO8859_1 COLLATE NOVA, Q D_AI,
  R D_AI COLLATE CI);
)"},
    // DETERMINISTIC set and taken away.
    {"deterministic_functions",
     R"(SET TERM ^ ;
CREATE FUNCTION F_ON (I INTEGER) RETURNS INTEGER AS BEGIN RETURN I; END^
CREATE FUNCTION F_OFF (I INTEGER) RETURNS VARCHAR(10) DETERMINISTIC AS BEGIN RETURN 'x'; END^
SET TERM ; ^
CREATE TABLE A (ID INTEGER NOT NULL);
INSERT INTO A VALUES (1);
)",
     R"(SET TERM ^ ;
CREATE FUNCTION F_ON (I INTEGER) RETURNS INTEGER DETERMINISTIC AS BEGIN RETURN I; END^
CREATE FUNCTION F_OFF (I INTEGER) RETURNS VARCHAR(10) NOT DETERMINISTIC AS BEGIN RETURN 'x'; END^
CREATE OR ALTER FUNCTION F_NEW RETURNS INTEGER NOT DETERMINISTIC AS BEGIN RETURN 1; END^
SET TERM ; ^
CREATE TABLE A (ID INTEGER NOT NULL);
)"},
    // Triggers of an external engine: the server files them without loading
    // the module, so they are created and changed like any other.
    {"external_engine_triggers",
     R"(CREATE TABLE A (ID INTEGER NOT NULL, N VARCHAR(10));
INSERT INTO A VALUES (1, 'um');
SET TERM ^ ;
CREATE TRIGGER A_EXT FOR A ACTIVE AFTER INSERT POSITION 0 EXTERNAL NAME 'mod!velho' ENGINE UDR^
SET TERM ; ^
)",
     R"(CREATE TABLE A (ID INTEGER NOT NULL, N VARCHAR(10));
SET TERM ^ ;
CREATE TRIGGER A_EXT FOR A ACTIVE AFTER INSERT POSITION 0 EXTERNAL NAME 'mod!novo' ENGINE UDR AS 'info'^
CREATE TRIGGER A_EXT2 FOR A ACTIVE BEFORE UPDATE POSITION 3 EXTERNAL NAME 'mod!outro' ENGINE UDR^
SET TERM ; ^
)"},
    // Several unnamed checks on one table, some of one text: each pairs with
    // one of its like, the surplus goes and the missing ones come.
    {"unnamed_checks_of_equal_text",
     R"(CREATE TABLE A (ID INTEGER NOT NULL, V INTEGER, W INTEGER, CHECK (V > 0), CHECK (W > 0), CHECK (V > 0));
INSERT INTO A VALUES (1, 5, 7);
CREATE TABLE B (X INTEGER CHECK (X > 0), Y INTEGER CHECK (Y > 0), Z INTEGER);
INSERT INTO B VALUES (1, 2, 3);
)",
     R"(CREATE TABLE A (ID INTEGER NOT NULL, V INTEGER, W INTEGER,
  CHECK (V > 0), CHECK (W > 0), CHECK (W > 0), CHECK (V < 100), CHECK (V < 100));
CREATE TABLE B (X INTEGER CHECK (X > 0), Y INTEGER, Z INTEGER CHECK (Z > 0), CHECK (Y > 0), CHECK (X > 0));
)"},
    // Cycles: views that read each other through a function and a procedure,
    // and tables whose computed columns read each other, one side removed.
    {"cycle_through_routines",
     R"(CREATE TABLE A (ID INTEGER NOT NULL, V INTEGER);
INSERT INTO A VALUES (1, 2);
SET TERM ^ ;
CREATE FUNCTION F_CNT RETURNS INTEGER AS BEGIN RETURN 0; END^
CREATE PROCEDURE P_CNT RETURNS (N INTEGER) AS BEGIN N = 0; SUSPEND; END^
SET TERM ; ^
CREATE VIEW V1 (ID, C) AS SELECT ID, F_CNT() FROM A;
CREATE VIEW V2 (ID, N) AS SELECT A.ID, P.N FROM A, P_CNT P;
SET TERM ^ ;
ALTER FUNCTION F_CNT RETURNS INTEGER AS BEGIN RETURN (SELECT COUNT(*) FROM V1); END^
ALTER PROCEDURE P_CNT RETURNS (N INTEGER) AS BEGIN SELECT COUNT(*) FROM V2 INTO :N; SUSPEND; END^
SET TERM ; ^
)",
     R"(CREATE TABLE A (ID INTEGER NOT NULL, V INTEGER);
SET TERM ^ ;
CREATE FUNCTION F_CNT RETURNS INTEGER AS BEGIN RETURN 0; END^
SET TERM ; ^
CREATE VIEW V2 (ID) AS SELECT A.ID FROM A;
)"},
    {"cycle_through_computed_columns",
     R"(CREATE TABLE T1 (ID INTEGER NOT NULL, X INTEGER);
CREATE TABLE T2 (ID INTEGER NOT NULL, Y INTEGER);
ALTER TABLE T1 ADD C COMPUTED BY ((SELECT COUNT(*) FROM T2 WHERE T2.ID = T1.ID));
ALTER TABLE T2 ADD D COMPUTED BY ((SELECT MAX(T1.C) FROM T1 WHERE T1.ID = T2.ID));
INSERT INTO T1 (ID, X) VALUES (1, 3);
INSERT INTO T2 (ID, Y) VALUES (1, 4);
CREATE TABLE T3 (ID INTEGER NOT NULL, Z INTEGER);
CREATE TABLE T4 (ID INTEGER NOT NULL);
ALTER TABLE T3 ADD E COMPUTED BY ((SELECT COUNT(*) FROM T4));
ALTER TABLE T4 ADD G COMPUTED BY ((SELECT MAX(E) FROM T3));
INSERT INTO T3 (ID, Z) VALUES (1, 5);
)",
     R"(CREATE TABLE T1 (ID INTEGER NOT NULL, X INTEGER);
CREATE TABLE T3 (ID INTEGER NOT NULL, Z INTEGER);
CREATE TABLE T4 (ID INTEGER NOT NULL);
ALTER TABLE T3 ADD E COMPUTED BY ((SELECT COUNT(*) FROM T4));
)"},
    // Domains under dependants: views that cast to a domain whose type
    // changes (widened in place, and converted through a new domain).
    {"domain_under_casting_view",
     R"(CREATE DOMAIN D_TXT AS VARCHAR(10);
CREATE DOMAIN D_NUM AS VARCHAR(10);
CREATE TABLE A (ID INTEGER NOT NULL, N VARCHAR(30), M VARCHAR(10));
INSERT INTO A VALUES (1, 'um', '12');
INSERT INTO A VALUES (2, NULL, '-3');
CREATE VIEW V_TXT (ID, N) AS SELECT ID, CAST(N AS D_TXT) FROM A WHERE CHAR_LENGTH(N) < 10;
CREATE VIEW V_NUM (ID, M) AS SELECT ID, CAST(M AS D_NUM) FROM A;
)",
     R"(CREATE DOMAIN D_TXT AS VARCHAR(30);
CREATE DOMAIN D_NUM AS INTEGER;
CREATE TABLE A (ID INTEGER NOT NULL, N VARCHAR(30), M VARCHAR(10));
CREATE VIEW V_TXT (ID, N) AS SELECT ID, CAST(N AS D_TXT) FROM A WHERE CHAR_LENGTH(N) < 10;
CREATE VIEW V_NUM (ID, M) AS SELECT ID, CAST(M AS D_NUM) FROM A;
)"},
    // Key columns moved onto a domain or given a new type, with the foreign
    // keys of other tables that point at them.
    {"key_columns_onto_domain", kKeysOlder, kKeysNewer},
    // Primary key columns that leave their own NOT NULL to a NOT NULL domain,
    // the key inline in the script (the server files a NOT NULL for it, as
    // for the old column), foreign keys of another table on them.
    {"key_columns_onto_not_null_domain",
     R"(CREATE TABLE P (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(10));
CREATE TABLE Q (ID INTEGER NOT NULL, CONSTRAINT PK_Q PRIMARY KEY (ID));
CREATE TABLE F (ID INTEGER NOT NULL PRIMARY KEY, P_ID INTEGER, Q_ID INTEGER,
  CONSTRAINT FK_F_P FOREIGN KEY (P_ID) REFERENCES P (ID), CONSTRAINT FK_F_Q FOREIGN KEY (Q_ID) REFERENCES Q (ID));
INSERT INTO P VALUES (1, 'um');
INSERT INTO P VALUES (2, NULL);
INSERT INTO Q VALUES (5);
INSERT INTO F VALUES (10, 1, 5);
INSERT INTO F VALUES (11, 2, NULL);
)",
     R"(CREATE DOMAIN D_ID AS INTEGER NOT NULL;
CREATE TABLE P (ID D_ID PRIMARY KEY, NAME VARCHAR(10));
CREATE TABLE Q (ID D_ID CONSTRAINT PK_Q PRIMARY KEY);
CREATE TABLE F (ID D_ID PRIMARY KEY, P_ID INTEGER, Q_ID INTEGER,
  CONSTRAINT FK_F_P FOREIGN KEY (P_ID) REFERENCES P (ID), CONSTRAINT FK_F_Q FOREIGN KEY (Q_ID) REFERENCES Q (ID));
)"},
    // The same with the keys added to the tables after them: the server
    // leaves the columns without a NOT NULL of their own.
    {"keys_added_onto_not_null_domain",
     R"(CREATE TABLE P (ID INTEGER NOT NULL, NAME VARCHAR(10), CONSTRAINT PK_P PRIMARY KEY (ID));
CREATE TABLE F (ID INTEGER NOT NULL PRIMARY KEY, P_ID INTEGER, CONSTRAINT FK_F_P FOREIGN KEY (P_ID) REFERENCES P (ID));
INSERT INTO P VALUES (1, 'um');
INSERT INTO P VALUES (2, NULL);
INSERT INTO F VALUES (10, 1);
INSERT INTO F VALUES (11, NULL);
)",
     R"(CREATE DOMAIN D_ID AS INTEGER NOT NULL;
CREATE TABLE P (ID D_ID, NAME VARCHAR(10));
CREATE TABLE F (ID D_ID, P_ID INTEGER);
ALTER TABLE P ADD CONSTRAINT PK_P PRIMARY KEY (ID);
ALTER TABLE F ADD PRIMARY KEY (ID);
ALTER TABLE F ADD CONSTRAINT FK_F_P FOREIGN KEY (P_ID) REFERENCES P (ID);
)"},
    {"key_columns_new_type",
     R"(CREATE TABLE P (ID INTEGER NOT NULL, K VARCHAR(10) NOT NULL, CONSTRAINT PK_P PRIMARY KEY (ID, K));
CREATE TABLE F (ID INTEGER NOT NULL, P_ID INTEGER, P_K VARCHAR(10), CONSTRAINT PK_F PRIMARY KEY (ID),
  CONSTRAINT FK_F_P FOREIGN KEY (P_ID, P_K) REFERENCES P (ID, K) ON DELETE CASCADE);
CREATE TABLE G (X VARCHAR(10) NOT NULL PRIMARY KEY, Y INTEGER UNIQUE);
INSERT INTO P VALUES (1, '7');
INSERT INTO P VALUES (2, '8');
INSERT INTO F VALUES (1, 1, '7');
INSERT INTO F VALUES (2, NULL, NULL);
INSERT INTO G VALUES ('15', 3);
INSERT INTO G VALUES ('16', NULL);
)",
     R"(CREATE TABLE P (ID BIGINT NOT NULL, K INTEGER NOT NULL, CONSTRAINT PK_P PRIMARY KEY (ID, K));
CREATE TABLE F (ID BIGINT NOT NULL, P_ID BIGINT, P_K INTEGER, CONSTRAINT PK_F PRIMARY KEY (ID),
  CONSTRAINT FK_F_P FOREIGN KEY (P_ID, P_K) REFERENCES P (ID, K) ON DELETE CASCADE);
CREATE TABLE G (X INTEGER NOT NULL PRIMARY KEY, Y VARCHAR(12) UNIQUE);
)"},
    // Computed columns that call packaged functions: new ones on new
    // functions (of a new package and of a changed header, in a new table
    // too), one whose function changes its signature, ones whose function the
    // package no longer has or whose package goes.
    {"computed_calls_packaged_function",
     R"(SET TERM ^ ;
CREATE PACKAGE PK AS BEGIN
  FUNCTION DOBRO(I INTEGER) RETURNS INTEGER;
  FUNCTION SAI(I INTEGER) RETURNS INTEGER;
END^
CREATE PACKAGE BODY PK AS BEGIN
  FUNCTION DOBRO(I INTEGER) RETURNS INTEGER AS BEGIN RETURN I * 2; END
  FUNCTION SAI(I INTEGER) RETURNS INTEGER AS BEGIN RETURN -I; END
END^
CREATE PACKAGE PKX AS BEGIN
  FUNCTION VAI(I INTEGER) RETURNS INTEGER;
END^
CREATE PACKAGE BODY PKX AS BEGIN
  FUNCTION VAI(I INTEGER) RETURNS INTEGER AS BEGIN RETURN 0; END
END^
SET TERM ; ^
CREATE TABLE A (ID INTEGER NOT NULL, X INTEGER, C COMPUTED BY (PK.DOBRO(X)), S COMPUTED BY (PK.SAI(X)),
  Z COMPUTED BY (PKX.VAI(X)), W COMPUTED BY (PK.SAI(X)));
COMMENT ON COLUMN A.C IS 'o dobro';
INSERT INTO A (ID, X) VALUES (1, 4);
INSERT INTO A (ID, X) VALUES (2, NULL);
)",
     R"(SET TERM ^ ;
CREATE PACKAGE PK AS BEGIN
  FUNCTION DOBRO(I INTEGER) RETURNS VARCHAR(20);
  FUNCTION NOVA(I INTEGER) RETURNS INTEGER;
END^
CREATE PACKAGE BODY PK AS BEGIN
  FUNCTION DOBRO(I INTEGER) RETURNS VARCHAR(20) AS BEGIN RETURN I || I; END
  FUNCTION NOVA(I INTEGER) RETURNS INTEGER AS BEGIN RETURN I + 1; END
END^
CREATE PACKAGE PK2 AS BEGIN
  FUNCTION TRIPLO(I INTEGER) RETURNS BIGINT;
END^
CREATE PACKAGE BODY PK2 AS BEGIN
  FUNCTION TRIPLO(I INTEGER) RETURNS BIGINT AS BEGIN RETURN I * 3; END
END^
SET TERM ; ^
CREATE TABLE A (ID INTEGER NOT NULL, X INTEGER, C COMPUTED BY (PK.DOBRO(X)), S COMPUTED BY (X - 1),
  Z COMPUTED BY (X * 10), W COMPUTED BY (PK.NOVA(X)), N COMPUTED BY (PK.NOVA(X)), T COMPUTED BY (PK2.TRIPLO(X)));
COMMENT ON COLUMN A.C IS 'o dobro';
CREATE TABLE B (ID INTEGER NOT NULL, T COMPUTED BY (PK2.TRIPLO(ID)), U COMPUTED BY (PK.NOVA(ID)));
)"},
    // Memberships of a user role and of RDB$ADMIN granted to users: the
    // schema's, revoked and granted as any other.
    {"role_memberships",
     R"(CREATE ROLE R1;
GRANT R1 TO U1;
GRANT R1 TO U2 WITH ADMIN OPTION;
GRANT RDB$ADMIN TO U3;
CREATE TABLE A (ID INTEGER NOT NULL);
INSERT INTO A VALUES (1);
)",
     R"(CREATE ROLE R1;
GRANT R1 TO U1 WITH ADMIN OPTION;
GRANT R1 TO U3;
GRANT RDB$ADMIN TO U4;
CREATE TABLE A (ID INTEGER NOT NULL);
)"},
    // Database settings: LINGER set, changed and dropped.
    {"linger_set", "CREATE TABLE A (ID INTEGER NOT NULL);\nINSERT INTO A VALUES (1);\n",
     "CREATE TABLE A (ID INTEGER NOT NULL);\nALTER DATABASE SET LINGER TO 30;\n"},
    {"linger_changed", "ALTER DATABASE SET LINGER TO 5;\nCREATE TABLE A (ID INTEGER NOT NULL);\n",
     "ALTER DATABASE SET LINGER TO 60;\nCREATE TABLE A (ID INTEGER NOT NULL);\n"},
    {"linger_dropped", "ALTER DATABASE SET LINGER TO 5;\nCREATE TABLE A (ID INTEGER NOT NULL);\n",
     "CREATE TABLE A (ID INTEGER NOT NULL);\nALTER DATABASE DROP LINGER;\n"},
    {"linger_not_stated", "ALTER DATABASE SET LINGER TO 5;\nCREATE TABLE A (ID INTEGER NOT NULL);\n",
     "CREATE TABLE A (ID INTEGER NOT NULL);\n"},
    // Sequences: new ones with a start and an increment, a changed increment
    // of live ones (their values set), a sequence that goes.
    {"sequence_increments",
     "CREATE SEQUENCE S_A;\nCREATE SEQUENCE S_B START WITH 5 INCREMENT BY 2;\nCREATE GENERATOR G_OLD;\n"
     "SET GENERATOR S_A TO 40;\nSET GENERATOR S_B TO 7;\n"
     "CREATE TABLE A (ID INTEGER NOT NULL);\nINSERT INTO A VALUES (NEXT VALUE FOR S_A);\n",
     "CREATE SEQUENCE S_A INCREMENT BY 5;\nCREATE SEQUENCE S_B START WITH 5 INCREMENT BY -1;\n"
     "CREATE SEQUENCE S_C START WITH 100 INCREMENT BY 10;\nCREATE GENERATOR G_NEW;\n"
     "CREATE TABLE A (ID INTEGER NOT NULL);\n"},
    // An identity column on a new table with its start.
    {"identity_new_table", "CREATE TABLE A (ID INTEGER NOT NULL);\nINSERT INTO A VALUES (1);\n",
     "CREATE TABLE A (ID INTEGER NOT NULL);\n"
     "CREATE TABLE B (ID BIGINT GENERATED BY DEFAULT AS IDENTITY (START WITH 0) PRIMARY KEY, N INTEGER);\n"},
};

// Firebird 4's own forms (skipped against Firebird 3).
const TCase kFb4Cases[] = {
    // An identity's kind and increment change in place; the rows stay.
    {"identity_kind_and_increment",
     "CREATE TABLE A (ID INTEGER GENERATED BY DEFAULT AS IDENTITY, N INTEGER);\n"
     "CREATE TABLE B (ID BIGINT GENERATED ALWAYS AS IDENTITY (INCREMENT BY 3) PRIMARY KEY, N INTEGER);\n"
     "INSERT INTO A (N) VALUES (1);\nINSERT INTO A (N) VALUES (2);\nINSERT INTO B (N) VALUES (3);\n",
     "CREATE TABLE A (ID INTEGER GENERATED ALWAYS AS IDENTITY (INCREMENT BY 5), N INTEGER);\n"
     "CREATE TABLE B (ID BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY, N INTEGER);\n"},
    // DROP IDENTITY keeps the values; the column then takes the script's nullability.
    {"identity_dropped",
     "CREATE TABLE A (ID INTEGER GENERATED BY DEFAULT AS IDENTITY, N INTEGER);\n"
     "CREATE TABLE B (ID INTEGER GENERATED ALWAYS AS IDENTITY, N INTEGER);\n"
     "INSERT INTO A (N) VALUES (1);\nINSERT INTO A (N) VALUES (2);\nINSERT INTO B (N) VALUES (3);\n",
     "CREATE TABLE A (ID INTEGER, N INTEGER);\nCREATE TABLE B (ID INTEGER NOT NULL, N INTEGER);\n"},
    // The publication: enabled, all tables in it but one, a new table joins it.
    {"publication_included",
     "CREATE TABLE A (ID INTEGER NOT NULL);\nCREATE TABLE B (ID INTEGER);\nINSERT INTO A VALUES (1);\n",
     "CREATE TABLE A (ID INTEGER NOT NULL);\nCREATE TABLE B (ID INTEGER);\nCREATE TABLE C (ID INTEGER);\n"
     "ALTER DATABASE ENABLE PUBLICATION;\nALTER DATABASE INCLUDE ALL TO PUBLICATION;\n"
     "ALTER DATABASE EXCLUDE TABLE B FROM PUBLICATION;\n"},
    // Tables named one by one, a new one that says ENABLE PUBLICATION.
    {"publication_tables",
     "CREATE TABLE A (ID INTEGER NOT NULL);\nCREATE TABLE B (ID INTEGER);\nINSERT INTO A VALUES (1);\n"
     "ALTER DATABASE INCLUDE TABLE B TO PUBLICATION;\n",
     "CREATE TABLE A (ID INTEGER NOT NULL) ENABLE PUBLICATION;\nCREATE TABLE B (ID INTEGER);\n"
     "CREATE TABLE C (ID INTEGER) ENABLE PUBLICATION;\nCREATE TABLE D (ID INTEGER);\n"},
    // A script that states no publication: disabled, no table in it.
    {"publication_not_stated",
     "CREATE TABLE A (ID INTEGER NOT NULL);\nINSERT INTO A VALUES (1);\nALTER DATABASE ENABLE PUBLICATION;\n"
     "ALTER DATABASE INCLUDE ALL TO PUBLICATION;\nCREATE TABLE B (ID INTEGER);\n",
     "CREATE TABLE A (ID INTEGER NOT NULL);\nCREATE TABLE B (ID INTEGER);\nCREATE TABLE C (ID INTEGER);\n"},
    // Roles with system privileges, roles granted to roles and as default
    // roles, SQL SECURITY of each kind and of the database; each created,
    // changed and taken away.
    {"role_system_privileges",
     R"(CREATE ROLE R_CHANGED SET SYSTEM PRIVILEGES TO USER_MANAGEMENT;
CREATE ROLE R_GAINS;
CREATE ROLE R_LOSES SET SYSTEM PRIVILEGES TO READ_RAW_PAGES, USE_GSTAT_UTILITY;
CREATE ROLE R_GONE SET SYSTEM PRIVILEGES TO MONITOR_ANY_ATTACHMENT;
CREATE TABLE A (ID INTEGER NOT NULL);
INSERT INTO A VALUES (1);
)",
     R"(CREATE ROLE R_CHANGED SET SYSTEM PRIVILEGES TO USER_MANAGEMENT, TRACE_ANY_ATTACHMENT;
CREATE ROLE R_GAINS;
ALTER ROLE R_GAINS SET SYSTEM PRIVILEGES TO CREATE_DATABASE;
CREATE ROLE R_LOSES;
CREATE ROLE R_NEW SET SYSTEM PRIVILEGES TO USE_GBAK_UTILITY, REPLICATE_INTO_DATABASE;
CREATE TABLE A (ID INTEGER NOT NULL);
)"},
    {"role_grants",
     R"(CREATE ROLE R1;
CREATE ROLE R2;
CREATE ROLE R3;
GRANT R1 TO ROLE R2;
GRANT R2 TO ROLE R3 WITH ADMIN OPTION;
GRANT DEFAULT R1 TO USER U1;
GRANT R3 TO USER U2;
GRANT RDB$ADMIN TO USER U3;
CREATE TABLE A (ID INTEGER NOT NULL);
INSERT INTO A VALUES (1);
)",
     R"(CREATE ROLE R1;
CREATE ROLE R2;
CREATE ROLE R3;
GRANT R1 TO ROLE R2 WITH ADMIN OPTION;
GRANT R1 TO ROLE R3;
GRANT R1 TO USER U1;
GRANT DEFAULT R3 TO USER U2;
GRANT RDB$ADMIN TO USER U4;
CREATE TABLE A (ID INTEGER NOT NULL);
)"},
    {"sql_security",
     R"(CREATE TABLE T_SET (ID INTEGER NOT NULL, N VARCHAR(10));
CREATE TABLE T_CHANGED (ID INTEGER NOT NULL) SQL SECURITY DEFINER;
CREATE TABLE T_DROPPED (ID INTEGER NOT NULL) SQL SECURITY INVOKER;
INSERT INTO T_SET VALUES (1, 'um');
INSERT INTO T_CHANGED VALUES (2);
INSERT INTO T_DROPPED VALUES (3);
SET TERM ^ ;
CREATE PROCEDURE P_SET (I INTEGER) RETURNS (O INTEGER) AS BEGIN O = I; SUSPEND; END^
CREATE PROCEDURE P_DROPPED SQL SECURITY DEFINER AS BEGIN EXIT; END^
CREATE FUNCTION F_CHANGED (I INTEGER) RETURNS INTEGER SQL SECURITY INVOKER AS BEGIN RETURN I; END^
CREATE TRIGGER TR_SET FOR T_SET ACTIVE BEFORE INSERT POSITION 0 AS BEGIN NEW.N = UPPER(NEW.N); END^
CREATE TRIGGER TR_DROPPED FOR T_CHANGED ACTIVE BEFORE INSERT POSITION 0 SQL SECURITY INVOKER AS BEGIN NEW.ID = NEW.ID; END^
CREATE PACKAGE PK SQL SECURITY DEFINER AS BEGIN FUNCTION F(I INTEGER) RETURNS INTEGER; END^
CREATE PACKAGE BODY PK AS BEGIN FUNCTION F(I INTEGER) RETURNS INTEGER AS BEGIN RETURN I; END END^
SET TERM ; ^
)",
     R"(ALTER DATABASE SET DEFAULT SQL SECURITY DEFINER;
CREATE TABLE T_SET (ID INTEGER NOT NULL, N VARCHAR(10)) SQL SECURITY DEFINER;
CREATE TABLE T_CHANGED (ID INTEGER NOT NULL) SQL SECURITY INVOKER;
CREATE TABLE T_DROPPED (ID INTEGER NOT NULL);
CREATE TABLE T_NEW (ID INTEGER NOT NULL) SQL SECURITY DEFINER;
SET TERM ^ ;
CREATE PROCEDURE P_SET (I INTEGER) RETURNS (O INTEGER) SQL SECURITY INVOKER AS BEGIN O = I; SUSPEND; END^
CREATE PROCEDURE P_DROPPED AS BEGIN EXIT; END^
CREATE PROCEDURE P_NEW SQL SECURITY DEFINER AS BEGIN EXIT; END^
CREATE FUNCTION F_CHANGED (I INTEGER) RETURNS INTEGER SQL SECURITY DEFINER AS BEGIN RETURN I; END^
CREATE FUNCTION F_NEW (I INTEGER) RETURNS INTEGER DETERMINISTIC SQL SECURITY INVOKER AS BEGIN RETURN I; END^
CREATE TRIGGER TR_SET FOR T_SET ACTIVE BEFORE INSERT POSITION 0 SQL SECURITY DEFINER AS BEGIN NEW.N = UPPER(NEW.N); END^
CREATE TRIGGER TR_DROPPED FOR T_CHANGED ACTIVE BEFORE INSERT POSITION 0 AS BEGIN NEW.ID = NEW.ID; END^
CREATE TRIGGER TR_NEW FOR T_NEW ACTIVE BEFORE INSERT POSITION 0 SQL SECURITY INVOKER AS BEGIN NEW.ID = NEW.ID; END^
CREATE PACKAGE PK SQL SECURITY INVOKER AS BEGIN FUNCTION F(I INTEGER) RETURNS INTEGER; END^
CREATE PACKAGE BODY PK AS BEGIN FUNCTION F(I INTEGER) RETURNS INTEGER AS BEGIN RETURN I; END END^
CREATE PACKAGE PK_NEW SQL SECURITY DEFINER AS BEGIN FUNCTION G RETURNS INTEGER; END^
CREATE PACKAGE BODY PK_NEW AS BEGIN FUNCTION G RETURNS INTEGER AS BEGIN RETURN 1; END END^
SET TERM ; ^
)"},
    {"default_sql_security_dropped",
     "ALTER DATABASE SET DEFAULT SQL SECURITY DEFINER;\nCREATE TABLE A (ID INTEGER NOT NULL);\n",
     "CREATE TABLE A (ID INTEGER NOT NULL);\n"},
    {"default_sql_security_invoker",
     "ALTER DATABASE SET DEFAULT SQL SECURITY DEFINER;\nCREATE TABLE A (ID INTEGER NOT NULL);\n",
     "ALTER DATABASE SET DEFAULT SQL SECURITY INVOKER;\nCREATE TABLE A (ID INTEGER NOT NULL);\n"},
};

class UpgradeForms : public ::testing::TestWithParam<TCase> {};

TEST_P(UpgradeForms, ConvergesFromADatabaseWithRows) {
    fb_test::TFbEnv env;
    FB_NEED_SERVER(env);
    const TCase& c = GetParam();
    convergence::CheckUpgrade(std::string("frm_") + c.Name, std::string("SET SQL DIALECT 3;\n") + c.Older,
                              std::string("SET SQL DIALECT 3;\n") + c.Newer);
}

INSTANTIATE_TEST_SUITE_P(Firebird3Forms, UpgradeForms, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.Name); });

class UpgradeFb4Forms : public UpgradeForms {};

TEST_P(UpgradeFb4Forms, ConvergesFromADatabaseWithRows) {
    fb_test::TFbEnv env;
    FB_NEED_SERVER(env);
    if (fb_test::ServerMajor() != 4) GTEST_SKIP() << "Firebird 4's own forms";
    const TCase& c = GetParam();
    convergence::CheckUpgrade(std::string("frm4_") + c.Name, std::string("SET SQL DIALECT 3;\n") + c.Older,
                              std::string("SET SQL DIALECT 3;\n") + c.Newer);
}

INSTANTIATE_TEST_SUITE_P(Firebird4Forms, UpgradeFb4Forms, ::testing::ValuesIn(kFb4Cases),
                         [](const auto& info) { return std::string(info.param.Name); });

// A live sequence and identity column keep their current values across an
// upgrade that changes their increment (Firebird 4: the identity's too) and
// start: the next values follow on from the old ones. Firebird 3 stores the
// sequence's new start (through a restart that puts the value back);
// Firebird 4 keeps the start it has, and the script says so. Neither server
// changes an identity's stored start.
TEST(UpgradeForms, LiveSequenceAndIdentityKeepTheirValues) {
    fb_test::TFbEnv env;
    FB_NEED_SERVER(env);
    const bool fb4 = fb_test::ServerMajor() == 4;
    fb_script_db::TScriptDb db(env, "frm_live_values",
                               "SET SQL DIALECT 3;\nCREATE SEQUENCE S START WITH 5;\n"
                               "CREATE TABLE A (ID INTEGER GENERATED BY DEFAULT AS IDENTITY, N INTEGER);\n"
                               "INSERT INTO A (N) VALUES (1);\nINSERT INTO A (N) VALUES (2);\n"
                               "INSERT INTO A (N) VALUES (3);\nSET GENERATOR S TO 41;\nCOMMIT;\n");
    ASSERT_TRUE(db.Created) << db.Output;
    const std::string script = convergence::WriteTemp(
        "frm_live_values_newer", std::string("SET SQL DIALECT 3;\nCREATE SEQUENCE S START WITH 100 INCREMENT BY 5;\n") +
                                     "CREATE TABLE A (ID INTEGER GENERATED BY DEFAULT AS IDENTITY (START WITH 50" +
                                     (fb4 ? " INCREMENT BY 2" : "") + "), N INTEGER);\n");
    const std::string log = convergence::TempFile("frm_live_values", ".log");
    const auto run = convergence::RunCli(
        env, "upgrade --script '" + script + "' --database '" + db.TcpName + "' --log '" + log + "'");
    ASSERT_EQ(run.Exit, 0) << run.Out << run.Err << convergence::Slurp(log);
    EXPECT_NE(run.Out.find(", 0 failed, 0 skipped, verified;"), std::string::npos) << run.Out;
    const std::string upgrade = convergence::Slurp(log.substr(0, log.size() - 4) + ".sql");
    EXPECT_NE(upgrade.find("A.ID keeps its identity start"), std::string::npos) << upgrade;
    EXPECT_EQ(upgrade.find("S keeps its initial value 5") != std::string::npos, fb4) << upgrade;
    const auto again = convergence::RunCli(env, "diff --script '" + script + "' --database '" + db.TcpName + "'");
    EXPECT_TRUE(convergence::NonHeaderStatements(again.Out).empty()) << again.Out;

    fb_test::TFbConn c(env, db.TcpName);
    c.Conn.SetConnected(true);
    auto trimmed = [&c](const std::string& sql) {
        std::string v = c.Scalar(sql);
        v.erase(v.find_last_not_of(' ') + 1);
        return v;
    };
    EXPECT_EQ(trimmed("SELECT RDB$INITIAL_VALUE FROM RDB$GENERATORS WHERE RDB$GENERATOR_NAME = 'S'"),
              fb4 ? "5" : "100");
    EXPECT_EQ(trimmed("SELECT RDB$GENERATOR_INCREMENT FROM RDB$GENERATORS WHERE RDB$GENERATOR_NAME = 'S'"), "5");
    EXPECT_EQ(trimmed("SELECT GEN_ID(S, 0) FROM RDB$DATABASE"), "41");
    const std::string identity = trimmed(
        "SELECT RDB$GENERATOR_NAME FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = 'A' AND "
        "RDB$FIELD_NAME = 'ID'");
    ASSERT_FALSE(identity.empty());
    EXPECT_EQ(trimmed("SELECT GEN_ID(\"" + identity + "\", 0) FROM RDB$DATABASE"), "3");
    EXPECT_EQ(trimmed("SELECT RDB$INITIAL_VALUE FROM RDB$GENERATORS WHERE RDB$GENERATOR_NAME = '" + identity + "'"),
              fb4 ? "1" : "0");
    EXPECT_EQ(convergence::SortedRows(c, "SELECT ID, N FROM A"), "1|1\n2|2\n3|3\n");
    c.Exec("INSERT INTO A (N) VALUES (4)");
    EXPECT_EQ(trimmed("SELECT NEXT VALUE FOR S FROM RDB$DATABASE"), "46");
    EXPECT_EQ(trimmed("SELECT MAX(ID) FROM A"), fb4 ? "5" : "4");
}

// Firebird 3 stores a changed start of a live sequence: the upgrade and the
// upgrade script run by isql converge (Firebird 4 keeps the start: above).
TEST(UpgradeForms, Fb3SequenceStartChangesWithItsValueKept) {
    fb_test::TFbEnv env;
    FB_NEED_SERVER(env);
    if (fb_test::ServerMajor() != 3) GTEST_SKIP() << "Firebird 4 keeps a sequence's start";
    const std::string older =
        "SET SQL DIALECT 3;\nCREATE SEQUENCE S_A START WITH 7;\nCREATE SEQUENCE \"s b\";\n"
        "SET GENERATOR S_A TO 12;\nCREATE TABLE A (ID INTEGER NOT NULL);\nINSERT INTO A VALUES (1);\n";
    const std::string newer =
        "SET SQL DIALECT 3;\nCREATE SEQUENCE S_A START WITH -3 INCREMENT BY 4;\n"
        "CREATE SEQUENCE \"s b\";\nALTER SEQUENCE \"s b\" RESTART WITH 1000;\n"
        "CREATE TABLE A (ID INTEGER NOT NULL);\n";
    const auto u = convergence::CheckUpgrade("frm_fb3_seq_start", older, newer);
    EXPECT_NE(u.Script.find("EXECUTE BLOCK"), std::string::npos) << u.Script;
    convergence::CheckIsqlUpgrade("frm_fb3_seq_start_isql", older, newer);
}

// The keys around key columns moved onto domains, cut off after each
// statement of the upgrade (the statements before it committed, as a lost
// connection leaves them): one more upgrade finishes the job, nothing lost.
TEST(UpgradeForms, KeyColumnsOntoDomainsCutOffAfterEachStatementConvergeInOneMoreRun) {
    fb_test::TFbEnv env;
    FB_NEED_SERVER(env);
    const std::string older = std::string("SET SQL DIALECT 3;\n") + kKeysOlder + "COMMIT;\n";
    const std::string newer = std::string("SET SQL DIALECT 3;\n") + kKeysNewer;
    fb_script_db::TScriptDb fresh(env, "frm_keys_cut_new", newer);
    ASSERT_TRUE(fresh.Created) << fresh.Output;
    const convergence::TSnapshot wanted = convergence::Take(env, fresh.TcpName);
    const std::string script = convergence::WriteTemp("frm_keys_cut_newer", newer);
    size_t total = 1;  // known after the first dry run
    for (size_t k = 1; k <= total; ++k) {
        SCOPED_TRACE("cut after statement " + std::to_string(k));
        fb_script_db::TScriptDb db(env, "frm_keys_cut_old", older);
        ASSERT_TRUE(db.Created) << db.Output;
        const convergence::TRowCheck plan =
            convergence::PlanRows(env, db.TcpName, convergence::Take(env, db.TcpName).Cols, wanted.Cols);
        const std::string log = convergence::TempFile("frm_keys_cut", ".log");
        const auto dry = convergence::RunCli(
            env, "upgrade --dry-run --script '" + script + "' --database '" + db.TcpName + "' --log '" + log + "'");
        ASSERT_EQ(dry.Exit, 0) << dry.Err;
        const std::vector<std::string> statements =
            convergence::NonHeaderStatements(convergence::Slurp(log.substr(0, log.size() - 4) + ".sql"));
        total = statements.size();
        ASSERT_GT(total, 4u);
        std::string prefix = "SET SQL DIALECT 3;\nSET AUTODDL ON;\nCONNECT '" + db.TcpName + "';\n";
        for (size_t i = 0; i < k; ++i) prefix += statements[i] + ";\n";
        const std::string cut = convergence::WriteTemp("frm_keys_cut_prefix", prefix + "COMMIT;\n");
        int status = 0;
        const std::string out = fb_script_db::Shell(
            "isql-fb -q -user '" + env.User + "' -password '" + env.Password + "' -i '" + cut + "' </dev/null 2>&1",
            status);
        ASSERT_EQ(status, 0) << out << prefix;
        const auto again = convergence::RunCli(
            env, "upgrade --script '" + script + "' --database '" + db.TcpName + "' --log '" + log + "'");
        EXPECT_EQ(again.Exit, 0) << again.Out << again.Err;
        EXPECT_NE(again.Out.find(", 0 failed, 0 skipped, verified;"), std::string::npos) << again.Out;
        EXPECT_EQ(convergence::Take(env, db.TcpName).Schema, wanted.Schema);
        convergence::ExpectRows(env, db.TcpName, plan);
        if (HasFailure()) return;
    }
}

// A function and a procedure of an external engine whose module is not
// installed: read and compared like any other, their creation refused by the
// server and reported as failed statements; the rest of the upgrade is made.
TEST(UpgradeForms, ExternalRoutinesWithoutTheirModuleFailAsStatements) {
    fb_test::TFbEnv env;
    FB_NEED_SERVER(env);
    fb_script_db::TScriptDb db(env, "frm_ext_missing",
                               "SET SQL DIALECT 3;\nCREATE TABLE A (ID INTEGER NOT NULL);\n"
                               "INSERT INTO A VALUES (1);\nCOMMIT;\n");
    ASSERT_TRUE(db.Created) << db.Output;
    const std::string script = convergence::WriteTemp(
        "frm_ext_missing_newer",
        "SET SQL DIALECT 3;\nCREATE TABLE A (ID INTEGER NOT NULL);\nCREATE TABLE B (X INTEGER);\n"
        "SET TERM ^ ;\n"
        "CREATE FUNCTION F_EXT (I INTEGER) RETURNS INTEGER EXTERNAL NAME 'vantiro_missing!f' ENGINE UDR^\n"
        "CREATE PROCEDURE P_EXT (I INTEGER) RETURNS (O INTEGER) EXTERNAL NAME 'vantiro_missing!p' ENGINE UDR^\n"
        "SET TERM ; ^\n");
    const std::string log = convergence::TempFile("frm_ext_missing", ".log");

    const auto diff = convergence::RunCli(env, "diff --script '" + script + "' --database '" + db.TcpName + "'");
    EXPECT_EQ(diff.Exit, 0) << diff.Err;
    EXPECT_NE(diff.Out.find("EXTERNAL NAME 'vantiro_missing!f' ENGINE UDR"), std::string::npos) << diff.Out;
    EXPECT_NE(diff.Out.find("EXTERNAL NAME 'vantiro_missing!p' ENGINE UDR"), std::string::npos) << diff.Out;

    const auto run = convergence::RunCli(
        env, "upgrade --script '" + script + "' --database '" + db.TcpName + "' --log '" + log + "'");
    EXPECT_EQ(run.Exit, 1) << run.Out << run.Err;
    EXPECT_NE(run.Out.find(", 2 failed, "), std::string::npos) << run.Out;
    EXPECT_NE(run.Out.find("not verified"), std::string::npos) << run.Out;
    EXPECT_NE(convergence::Slurp(log).find("UDR module not loaded"), std::string::npos) << convergence::Slurp(log);
    EXPECT_NE(run.Err.find("F_EXT"), std::string::npos) << run.Err;
    EXPECT_NE(run.Err.find("P_EXT"), std::string::npos) << run.Err;

    // The table came; nothing else differs but the two routines.
    const auto again = convergence::RunCli(env, "diff --script '" + script + "' --database '" + db.TcpName + "'");
    const auto left = convergence::NonHeaderStatements(again.Out);
    ASSERT_EQ(left.size(), 2u) << again.Out;
    EXPECT_NE(left[0].find("F_EXT"), std::string::npos) << left[0];
    EXPECT_NE(left[1].find("P_EXT"), std::string::npos) << left[1];
}

}  // namespace
