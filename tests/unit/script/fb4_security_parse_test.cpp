// Firebird 4's forms read from a script: the system privileges of roles (as
// CREATE ROLE and ALTER ROLE leave them), roles granted to roles and as
// default roles, and SQL SECURITY of each kind, in the texts the comparer
// matches them by.
#include <gtest/gtest.h>

#include "script_test_util.h"

using namespace dbc;
using scripttest::Reader;

namespace {

// Reads short Firebird 4 scripts and compares the create text of one named object with the text
// expected for it. Each row of the table holds a script, a selector such as "role R", and that
// text. The parameterized test gives the script to a fresh Reader, and TextOf turns the selector
// into an object's GetCreateSQL(), or into text gathered from the whole structure for "grants" and
// "database". Whole strings are compared, so spacing, \r\n and the order of names all count. A
// separate test covers a script that must fail to read.
struct TCase {
    const char* Name;
    const char* Script;
    const char* Object;  // "role R", "table T", "procedure P", ... or "grants"
    const char* Text;    // its create text (grants: one a line, in list order)
};

// gtest finds this by argument lookup and prints the case name in failure reports instead of the
// raw bytes of the struct.
void PrintTo(const TCase& c, std::ostream* os) { *os << c.Name; }

// The selector is split at its first space. A selector without one, such as "grants", gives npos;
// npos + 1 wraps to 0, so kind and name both become the whole word, which is harmless because
// those branches ignore the name.
std::string TextOf(TObjs& o, const std::string& object) {
    const std::string kind = object.substr(0, object.find(' '));
    const std::string name = object.substr(object.find(' ') + 1);
    TDbObj* x = nullptr;
    if (kind == "grants") {
        std::string r;
        // Each grant ends in a newline, the last one too, so an expected text for "grants" must
        // end in \n.
        for (TGntData* g : o.Grants) r += g->GetCreateSQL() + "\n";
        return r;
    }
    if (kind == "role") x = o.FindRole(name);
    if (kind == "table") x = o.FindTable(name);
    if (kind == "procedure") x = o.FindProcedure(name);
    if (kind == "function") x = o.FindFunction(name);
    if (kind == "trigger") x = o.FindTrigger(name);
    if (kind == "package") x = o.FindPackage(name);
    if (kind == "database") {
        TStringList lines;
        // The database default has no object of its own here, so the whole script is written and
        // its first line naming SQL SECURITY is taken. The scripts for this kind create T without
        // such a clause, or the table's line could be mistaken for the database's.
        o.WriteScript(lines);
        for (const auto& l : lines)
            if (l.find("SQL SECURITY") != std::string::npos) return l;
        // An empty text means that the written script states no default, which is what the INVOKER
        // case expects.
        return "";
    }
    // A name that is not found, or a kind not listed above, leaves x null; the case then fails on
    // a readable text mismatch and not on a null pointer.
    return x ? x->GetCreateSQL() : "<missing>";
}

// Privileges come back in upper case and in a fixed order, not the script's:
// "trace_any_attachment, USER_MANAGEMENT" gives "USER_MANAGEMENT, TRACE_ANY_ATTACHMENT". ALTER
// ROLE replaces the earlier set and does not add to it. In grants, "TO R1" becomes "TO ROLE R1"
// because R1 is a role of the script, while "TO USER U" loses its USER.
const TCase kCases[] = {
    {"RoleWithSystemPrivileges", "CREATE ROLE R SET SYSTEM PRIVILEGES TO trace_any_attachment, USER_MANAGEMENT;",
     "role R", "CREATE ROLE R SET SYSTEM PRIVILEGES TO USER_MANAGEMENT, TRACE_ANY_ATTACHMENT"},
    {"AlterRoleSetsThem",
     "CREATE ROLE R SET SYSTEM PRIVILEGES TO USER_MANAGEMENT;\n"
     "ALTER ROLE R SET SYSTEM PRIVILEGES TO REPLICATE_INTO_DATABASE, CREATE_DATABASE;",
     "role R", "CREATE ROLE R SET SYSTEM PRIVILEGES TO CREATE_DATABASE, REPLICATE_INTO_DATABASE"},
    {"AlterRoleDropsThem",
     "CREATE ROLE R SET SYSTEM PRIVILEGES TO READ_RAW_PAGES;\nALTER ROLE R DROP SYSTEM PRIVILEGES;", "role R",
     "CREATE ROLE R"},
    {"AutoAdminMappingPassedOver", "CREATE ROLE R;\nALTER ROLE RDB$ADMIN SET AUTO ADMIN MAPPING;", "role R",
     "CREATE ROLE R"},
    {"RoleGrants",
     "CREATE ROLE R1;\nCREATE ROLE R2;\nGRANT R1 TO ROLE R2 WITH ADMIN OPTION;\nGRANT R2 TO R1;\n"
     "GRANT DEFAULT R1 TO USER U;\nGRANT RDB$ADMIN TO U2;",
     "grants",
     "GRANT DEFAULT R1 TO U\nGRANT R1 TO ROLE R2 WITH ADMIN OPTION\nGRANT R2 TO ROLE R1\nGRANT RDB$ADMIN TO U2\n"},
    {"TableSqlSecurity", "CREATE TABLE T(ID INTEGER) SQL SECURITY DEFINER;", "table T",
     "CREATE TABLE T(ID INTEGER)\r\nSQL SECURITY DEFINER"},
    {"AlterTableSqlSecurity", "CREATE TABLE T(ID INTEGER);\nALTER TABLE T ALTER SQL SECURITY INVOKER;", "table T",
     "CREATE TABLE T(ID INTEGER)\r\nSQL SECURITY INVOKER"},
    {"AlterTableDropSqlSecurity", "CREATE TABLE T(ID INTEGER) SQL SECURITY INVOKER;\nALTER TABLE T DROP SQL SECURITY;",
     "table T", "CREATE TABLE T(ID INTEGER)"},
    {"ProcedureSqlSecurity", "SET TERM ^ ;\nCREATE PROCEDURE P SQL SECURITY DEFINER AS BEGIN EXIT; END^", "procedure P",
     "CREATE PROCEDURE P SQL SECURITY DEFINER\r\n AS\r\nBEGIN EXIT; END"},
    {"FunctionSqlSecurity",
     "SET TERM ^ ;\nCREATE FUNCTION F RETURNS INTEGER DETERMINISTIC SQL SECURITY INVOKER AS BEGIN RETURN 1; END^",
     "function F",
     "CREATE FUNCTION F()\r\nRETURNS INTEGER DETERMINISTIC SQL SECURITY INVOKER\r\nAS\r\nBEGIN RETURN 1; END"},
    {"TriggerSqlSecurity",
     "CREATE TABLE T(ID INTEGER);\nSET TERM ^ ;\n"
     "CREATE TRIGGER TR FOR T ACTIVE BEFORE INSERT POSITION 0 SQL SECURITY DEFINER AS BEGIN END^",
     "trigger TR", "CREATE TRIGGER TR FOR T\r\nACTIVE BEFORE INSERT POSITION 0 SQL SECURITY DEFINER \r\nAS BEGIN END"},
    // ALTER TRIGGER keeps what it does not state.
    {"AlterTriggerKeepsSqlSecurity",
     "CREATE TABLE T(ID INTEGER);\nSET TERM ^ ;\n"
     "CREATE TRIGGER TR FOR T ACTIVE BEFORE INSERT POSITION 0 SQL SECURITY INVOKER AS BEGIN END^\n"
     "ALTER TRIGGER TR AS BEGIN NEW.ID = 1; END^",
     "trigger TR",
     "CREATE TRIGGER TR FOR T\r\nACTIVE BEFORE INSERT POSITION 0 SQL SECURITY INVOKER \r\nAS BEGIN NEW.ID = 1; END"},
    {"AlterTriggerDropsSqlSecurity",
     "CREATE TABLE T(ID INTEGER);\nSET TERM ^ ;\n"
     "CREATE TRIGGER TR FOR T ACTIVE BEFORE INSERT POSITION 0 SQL SECURITY INVOKER AS BEGIN END^\n"
     "ALTER TRIGGER TR DROP SQL SECURITY AS BEGIN END^",
     "trigger TR", "CREATE TRIGGER TR FOR T\r\nACTIVE BEFORE INSERT POSITION 0 \r\nAS BEGIN END"},
    {"PackageSqlSecurity", "SET TERM ^ ;\nCREATE PACKAGE PK SQL SECURITY DEFINER AS BEGIN PROCEDURE Q; END^",
     "package PK", "CREATE PACKAGE PK SQL SECURITY DEFINER AS\r\nBEGIN PROCEDURE Q; END"},
    {"DatabaseDefault", "ALTER DATABASE SET DEFAULT SQL SECURITY DEFINER;\nCREATE TABLE T (ID INTEGER);", "database",
     "ALTER DATABASE SET DEFAULT SQL SECURITY DEFINER;"},
    // INVOKER is the server's own default: nothing to state.
    {"DatabaseDefaultInvoker", "ALTER DATABASE SET DEFAULT SQL SECURITY INVOKER;\nCREATE TABLE T (ID INTEGER);",
     "database", ""},
};

class Fb4FormsParse : public ::testing::TestWithParam<TCase> {};

TEST_P(Fb4FormsParse, ReadsTheForm) {
    const TCase& k = GetParam();
    Reader r(st_FireBird_4x);
    // A failed read stops the case here, so the text of a half-read structure is not compared and
    // the report shows the parser's own message.
    ASSERT_TRUE(r.Read(std::string("SET SQL DIALECT 1;\n") + k.Script)) << r.FirstError();
    EXPECT_EQ(TextOf(r.objs(), k.Object), k.Text);
}

// The case names become the ends of the test names, so they must be unique and hold just letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, Fb4FormsParse, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// An unknown system privilege is an error of the statement.
TEST(Fb4FormsParse, UnknownSystemPrivilegeIsAnError) {
    Reader r(st_FireBird_4x);
    EXPECT_FALSE(r.Read("SET SQL DIALECT 3;\nCREATE ROLE R SET SYSTEM PRIVILEGES TO FLY_TO_THE_MOON;"));
    // The message is searched for and not compared whole, so text around it may change; the
    // rejected name in parentheses must stay.
    EXPECT_NE(r.FirstError().find("Unknown system privilege (FLY_TO_THE_MOON)"), std::string::npos)
        << r.FirstError() << (r.errors.empty() ? "" : r.errors[0]);
}

}  // namespace
