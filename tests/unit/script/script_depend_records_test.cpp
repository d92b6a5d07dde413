// The dependency records a script leaves: every record of the objects
// named, in list order, with its target, field name and source position.
#include <gtest/gtest.h>

#include <sstream>

#include "script_test_util.h"

using namespace dbc;
using scripttest::Reader;

namespace {

// " NAME/kind[:FIELD]@line:col" for each record of the list, in order.
std::string Records(const TDependList& list) {
    std::ostringstream s;
    for (TDependObj* d : list) {
        // The kind is printed as its enum number, so the expected texts depend on those values:
        // 100 is a domain, 101 a table, 102 a column, 103 a view. Renumbering TObjType would break
        // the rows without any change in the records.
        s << " " << d->Name() << "/" << static_cast<int>(d->ObjType());
        if (!d->FieldName().empty()) s << ":" << d->FieldName();
        // Positions count from the start of the whole text given to the Reader. They mark where
        // reading stood when the record was made, not where the name begins: in V1 the A of T.A is
        // at column 38 and its comma at 39, and the record says 40. Table T at column 55 is
        // recorded as 56.
        s << "@" << d->SourceLine << ":" << d->SourceColumn;
    }
    return s.str();
}

// An object of the structure by "kind NAME" or "column TABLE.NAME".
TDbObj* Lookup(TObjs& o, const std::string& what) {
    const size_t sp = what.find(' ');
    const std::string kind = what.substr(0, sp), name = what.substr(sp + 1);
    if (kind == "table") return o.FindTable(name);
    if (kind == "view") return o.FindView(name);
    if (kind == "domain") return o.FindDomain(name);
    if (kind == "index") return o.FindIndex(name);
    if (kind == "constraint") return o.FindConstraint(name);
    if (kind == "procedure") return o.FindProcedure(name);
    if (kind == "trigger") return o.FindTrigger(name);
    if (kind == "column") {
        // Column names are given as TABLE.NAME and split at the first dot, so the table name
        // itself must not contain one.
        const size_t dot = name.find('.');
        return o.FindTableColumn(name.substr(0, dot), name.substr(dot + 1));
    }
    // An unknown kind gives null, which the test reports together with the selector.
    return nullptr;
}

struct RecordCase {
    const char* name;
    const char* script;
    // per object: "what: <Dependencies> | <Dependents>"
    std::vector<std::string> expected;
};

void PrintTo(const RecordCase& c, std::ostream* os) { *os << c.name; }

// Adding or removing a line here shifts the positions in each expected text. T mixes columns with
// domains and B without one, so the rows can show that B brings no domain record.
const char* kDomains =
    "SET SQL DIALECT 3;\n"
    "CREATE DOMAIN D_ID AS INTEGER NOT NULL;\n"
    "CREATE DOMAIN D_NAME AS VARCHAR(20);\n"
    "CREATE TABLE T (ID D_ID, A D_NAME, B INTEGER, C D_NAME, E D_ID,\n"
    "  CONSTRAINT PK_T PRIMARY KEY (ID));\n"
    "CREATE TABLE U (ID D_ID, T_ID INTEGER, A D_NAME,\n"
    "  CONSTRAINT FK_U FOREIGN KEY (T_ID) REFERENCES T (ID));\n";

class DependRecords : public testing::TestWithParam<RecordCase> {};

TEST_P(DependRecords, AreRegisteredInOrder) {
    Reader r;
    ASSERT_TRUE(r.Read(std::string(kDomains) + GetParam().script)) << r.FirstError();
    for (const std::string& line : GetParam().expected) {
        // The selector ends at the first colon. Later colons belong to records such as
        // D_ID/100:ID, so a selector must not contain one.
        const std::string what = line.substr(0, line.find(':'));
        TDbObj* obj = Lookup(r.objs(), what);
        ASSERT_NE(obj, nullptr) << what;
        // The whole line is rebuilt and compared, so a missing, extra or moved record fails.
        // Records() puts a space before each entry and gives nothing for an empty list, hence
        // "view V1: ... |" with nothing after the bar when no object depends on V1.
        EXPECT_EQ(what + ":" + Records(obj->Dependencies) + " |" + Records(obj->Dependents), line);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, DependRecords,
    testing::Values(
        // Views reading columns of tables whose columns have domains: the
        // column, then the domains of all columns of that table, once per
        // view and table (a pair already held is not registered again).
        RecordCase{"view_over_domain_columns",
                   "CREATE VIEW V1 (X, Y, Z) AS SELECT T.A, T.B, U.A FROM T JOIN U ON U.T_ID = T.ID\n"
                   "  WHERE T.C = 'x' AND T.A > '';\n"
                   "CREATE VIEW V2 AS SELECT B, E FROM T;\n"
                   "CREATE VIEW V3 AS SELECT A1.A, A2.C, V2.B FROM T A1 JOIN T A2 ON A1.ID = A2.E, V2;\n",
                   {"view V1: T/101@8:56 U/101@8:63 A/102@8:40 D_ID/100:ID@8:40 D_NAME/100:A@8:40 D_NAME/100:C@8:40 "
                    "D_ID/100:E@8:40 B/102@8:45 A/102@8:54 T_ID/102@8:76 ID/102@9:8 C/102@9:15 |",
                    "view V3: T/101@11:49 V2/103@11:82 A/102@11:31 D_ID/100:ID@11:31 D_NAME/100:A@11:31 "
                    "D_NAME/100:C@11:31 D_ID/100:E@11:31 C/102@11:37 B/102@11:47 ID/102@11:74 E/102@11:79 |",
                    "view V2: T/101@10:37 B/102@10:28 D_ID/100:ID@10:28 D_NAME/100:A@10:28 D_NAME/100:C@10:28 "
                    "D_ID/100:E@10:28 E/102@10:35 | V3/103@11:82",
                    "domain D_ID: | ID/102@4:25 E/102@4:64 ID/102@6:25 V1/103:ID@8:40 V1/103:E@8:40 V2/103:ID@10:28 "
                    "V2/103:E@10:28 V3/103:ID@11:31 V3/103:E@11:31",
                    "domain D_NAME: | A/102@4:35 C/102@4:56 A/102@6:49 V1/103:A@8:40 V1/103:C@8:40 V2/103:A@10:28 "
                    "V2/103:C@10:28 V3/103:A@11:31 V3/103:C@11:31",
                    "column T.A: D_NAME/100@4:35 | V1/103@8:40 V3/103@11:31",
                    "column T.E: D_ID/100@4:64 | V2/103@10:35 V3/103@11:79",
                    "table T: | FK_U/114@7:56 V1/103@8:56 V2/103@10:37 V3/103@11:49 PK_T/113@11:82"}},
        // Indices and keys: the table, each column, the referenced table and
        // columns, a foreign key's key.
        RecordCase{
            "indices_and_keys",
            "CREATE UNIQUE INDEX UX_T ON T (C, A);\n"
            "CREATE INDEX IX_U ON U (A, T_ID);\n"
            "ALTER TABLE U ADD CONSTRAINT UQ_U UNIQUE (ID, A);\n"
            "ALTER TABLE T ADD CONSTRAINT CK_T CHECK (B > 0 AND E IS NOT NULL);\n",
            {"index UX_T: T/101@11:66 C/102@11:66 A/102@11:66 |",
             "index IX_U: U/101@11:66 A/102@11:66 T_ID/102@11:66 |",
             "constraint FK_U: U/101@7:56 T/101@7:56 T_ID/102@11:66 ID/102@11:66 PK_T/113@11:66 |",
             "constraint UQ_U: U/101@11:66 ID/102@11:66 A/102@11:66 |",
             "constraint CK_T: B/102@11:46 E/102@11:56 T/101@11:66 |", "column U.T_ID: | IX_U/104@11:66 FK_U/114@11:66",
             "table U: | FK_U/114@7:56 IX_U/104@11:66 UQ_U/115@11:66"}},
        // Bodies that are not views register the columns they read only.
        RecordCase{"procedure_and_trigger",
                   "SET TERM ^ ;\n"
                   "CREATE PROCEDURE P RETURNS (R INTEGER) AS BEGIN\n"
                   "  FOR SELECT T.B FROM T WHERE T.A = 'x' INTO :R DO SUSPEND;\n"
                   "  UPDATE U SET A = 'y' WHERE T_ID = 1;\n"
                   "END^\n"
                   "CREATE TRIGGER TR_U FOR U BEFORE INSERT AS BEGIN\n"
                   "  IF (NEW.A IS NULL) THEN NEW.A = OLD.A; NEW.T_ID = 0;\n"
                   "END^\n"
                   "SET TERM ; ^\n",
                   {"procedure P: T/101@10:24 B/102@10:22 A/102@10:37 U/101@11:11 A/102@11:20 T_ID/102@11:37 |",
                    "trigger TR_U: U/101@13:26 A/102@14:15 T_ID/102@14:50 |",
                    "column U.A: D_NAME/100@6:49 | P/105@11:20 TR_U/106@14:15"}}));

}  // namespace
