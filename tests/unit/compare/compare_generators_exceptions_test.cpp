// Generators and exceptions: a database DDL, a script DDL, and the exact
// statements the comparison adds after its header.
#include <gtest/gtest.h>

#include "compare_test_util.h"

namespace {

using dbc::st_FireBird_2x;
using dbc::st_FireBird_3x;
using dbc::st_FireBird_4x;
using dbc::st_InterBase_6x;

using Case = cmptest::KindCase;

// Each row gives a test name, a server type, the database DDL, the script DDL and the expected
// statements in exact order; an empty list means the comparison must add nothing. The EXECUTE
// BLOCK rows keep the current value across a restart. With S at 42, V becomes 42, the restart puts
// S at 100, and GEN_ID(S, 42 - 100) adds -58, which brings it back to 42. GEN_ID(S, 0) reads
// without moving the sequence. New sequences need not come out in script order: S is declared
// before D, yet D is expected first.
const Case kCases[] = {
    // ------------------------------------------------------------ generators
    {"Fb2NewGenerator",
     st_FireBird_2x,
     "",
     "CREATE GENERATOR GEN_PEDIDO;",
     {"/* Create generator... */", "CREATE GENERATOR GEN_PEDIDO", "--"}},
    {"Fb2NewGeneratorWithDescription",
     st_FireBird_2x,
     "",
     "CREATE GENERATOR GEN_PEDIDO;\nCOMMENT ON GENERATOR GEN_PEDIDO IS 'numera''cao';",
     {"/* Create generator... */", "CREATE GENERATOR GEN_PEDIDO",
      "UPDATE RDB$GENERATORS SET RDB$DESCRIPTION = \r\n'numera''cao'\r\nWHERE RDB$GENERATOR_NAME = 'GEN_PEDIDO'",
      "--"}},
    {"Fb3NewGeneratorWithDescription",
     st_FireBird_3x,
     "",
     "CREATE SEQUENCE GEN_PEDIDO;\nCOMMENT ON SEQUENCE GEN_PEDIDO IS 'numera''cao';",
     {"/* Create generator... */", "CREATE GENERATOR GEN_PEDIDO", "COMMENT ON GENERATOR GEN_PEDIDO IS\r\n'numera''cao'",
      "--"}},
    {"Fb2CurrentValuesDiffer",
     st_FireBird_2x,
     "CREATE GENERATOR G;\nSET GENERATOR G TO 500;",
     "CREATE GENERATOR G;\nSET GENERATOR G TO 1;",
     {}},
    {"Fb3CurrentValuesDiffer",
     st_FireBird_3x,
     "CREATE SEQUENCE G;\nSET GENERATOR G TO 500;",
     "CREATE GENERATOR G;",
     {}},
    // Firebird 4's RESTART WITH sets the current value only.
    {"Fb4CurrentValuesDiffer",
     st_FireBird_4x,
     "CREATE SEQUENCE G;\nALTER SEQUENCE G RESTART WITH 500;",
     "CREATE GENERATOR G;",
     {}},
    // START WITH and INCREMENT BY: a new sequence has them; an existing one
    // takes a new increment in place; a new start is stored through a restart
    // that puts the current value back (Firebird 3), or stays (Firebird 4).
    {"Fb3NewSequenceWithStartAndIncrement",
     st_FireBird_3x,
     "",
     "CREATE SEQUENCE S START WITH -5 INCREMENT BY 10;\nCREATE SEQUENCE D START WITH 0 INCREMENT 1;",
     {"/* Create generator... */", "CREATE GENERATOR D", "CREATE SEQUENCE S START WITH -5 INCREMENT BY 10", "--"}},
    {"Fb4NewSequenceStartsAtOne",
     st_FireBird_4x,
     "",
     "CREATE SEQUENCE D;\nCREATE SEQUENCE S START WITH 0;\nCREATE GENERATOR O START WITH 1;",
     {"/* Create generator... */", "CREATE GENERATOR D", "CREATE GENERATOR O", "CREATE SEQUENCE S START WITH 0", "--"}},
    {"Fb3IncrementChanged",
     st_FireBird_3x,
     "CREATE SEQUENCE S INCREMENT BY 2;",
     "CREATE SEQUENCE S;\nALTER SEQUENCE S INCREMENT BY 7;",
     {"/* Alter sequence... */", "ALTER SEQUENCE S INCREMENT BY 7", "--"}},
    {"Fb3StartChanged",
     st_FireBird_3x,
     "CREATE SEQUENCE S START WITH 5;",
     "CREATE OR ALTER SEQUENCE S START WITH 100;",
     {"/* Alter sequence... */",
      "EXECUTE BLOCK AS\r\nDECLARE V BIGINT;\r\nBEGIN\r\n  V = GEN_ID(S, 0);\r\n"
      "  EXECUTE STATEMENT 'ALTER SEQUENCE S RESTART WITH 100';\r\n  V = GEN_ID(S, V - GEN_ID(S, 0));\r\nEND",
      "--"}},
    {"Fb3StartAndIncrementChanged",
     st_FireBird_3x,
     "CREATE SEQUENCE S START WITH 5;",
     "CREATE SEQUENCE S START WITH 6 INCREMENT BY 2;",
     {"/* Alter sequence... */",
      "EXECUTE BLOCK AS\r\nDECLARE V BIGINT;\r\nBEGIN\r\n  V = GEN_ID(S, 0);\r\n"
      "  EXECUTE STATEMENT 'ALTER SEQUENCE S RESTART WITH 6 INCREMENT BY 2';\r\n"
      "  V = GEN_ID(S, V - GEN_ID(S, 0));\r\nEND",
      "--"}},
    {"Fb3RestartWithStoresTheStart",
     st_FireBird_3x,
     "CREATE SEQUENCE S;",
     "CREATE SEQUENCE S;\nALTER SEQUENCE S RESTART WITH 1;",
     {"/* Alter sequence... */",
      "EXECUTE BLOCK AS\r\nDECLARE V BIGINT;\r\nBEGIN\r\n  V = GEN_ID(S, 0);\r\n"
      "  EXECUTE STATEMENT 'ALTER SEQUENCE S RESTART WITH 1';\r\n  V = GEN_ID(S, V - GEN_ID(S, 0));\r\nEND",
      "--"}},
    {"Fb4StartAndIncrementChanged",
     st_FireBird_4x,
     "CREATE SEQUENCE S START WITH 5;",
     "RECREATE SEQUENCE S START WITH 100 INCREMENT BY -1;",
     {"/* Alter sequence... */", "ALTER SEQUENCE S INCREMENT BY -1",
      "/* S keeps its initial value 5 (the script starts it at 100): Firebird 4 changes the initial value of no "
      "existing sequence; its current value stays */",
      "--"}},
    {"Fb2GeneratorOnlyInTheDatabase",
     st_FireBird_2x,
     "CREATE GENERATOR G;\nCREATE GENERATOR KEEP;",
     "CREATE GENERATOR KEEP;",
     {"/* Drop generator... */", "DROP GENERATOR G", "--"}},
    {"Fb3GeneratorOnlyInTheDatabase",
     st_FireBird_3x,
     "CREATE GENERATOR G;",
     "",
     {"/* Drop generator... */", "DROP GENERATOR G", "--"}},
    {"Ib6GeneratorOnlyInTheDatabase",
     st_InterBase_6x,
     "CREATE GENERATOR G;",
     "",
     {"/* Drop generator... */", "/* Drop generator: G */\r\nDELETE FROM RDB$GENERATORS WHERE RDB$GENERATOR_NAME = 'G'",
      "--"}},
    {"Fb2GeneratorDescriptionChanged",
     st_FireBird_2x,
     "CREATE GENERATOR G;\nCOMMENT ON GENERATOR G IS 'a';",
     "CREATE GENERATOR G;\nCOMMENT ON GENERATOR G IS 'b';",
     {"UPDATE RDB$GENERATORS SET RDB$DESCRIPTION = \r\n'b'\r\nWHERE RDB$GENERATOR_NAME = 'G'", "--"}},
    {"Fb3GeneratorDescriptionRemoved",
     st_FireBird_3x,
     "CREATE GENERATOR G;\nCOMMENT ON GENERATOR G IS 'a';",
     "CREATE GENERATOR G;",
     {"COMMENT ON GENERATOR G IS\r\n''", "--"}},
    {"Fb3QuotedGeneratorName",
     st_FireBird_3x,
     "CREATE GENERATOR \"gen nova\";",
     "",
     {"/* Drop generator... */", "DROP GENERATOR \"gen nova\"", "--"}},

    // ------------------------------------------------------------ exceptions
    {"Fb2NewException",
     st_FireBird_2x,
     "",
     "CREATE EXCEPTION E_SALDO 'Saldo insuficiente';",
     {"/* Create Exception... */", "CREATE EXCEPTION E_SALDO 'Saldo insuficiente'", "--"}},
    {"Fb3NewExceptionWithDescription",
     st_FireBird_3x,
     "",
     "CREATE EXCEPTION E_SALDO 'Saldo insuficiente';\nCOMMENT ON EXCEPTION E_SALDO IS 'usada no caixa';",
     {"/* Create Exception... */", "CREATE EXCEPTION E_SALDO 'Saldo insuficiente'",
      "COMMENT ON EXCEPTION E_SALDO IS\r\n'usada no caixa'", "--"}},
    {"Fb2ExceptionOnlyInTheDatabase",
     st_FireBird_2x,
     "CREATE EXCEPTION E_OLD 'x';",
     "",
     {"/* Drop Exception... */", "DROP EXCEPTION E_OLD", "--"}},
    {"Fb2MessageChangedToOneWithAnApostrophe",
     st_FireBird_2x,
     "CREATE EXCEPTION E 'Valor invalido';",
     "CREATE EXCEPTION E 'Valor d''entrada invalido';",
     {"/* Alter Exception... */", "ALTER EXCEPTION E 'Valor d''entrada invalido'", "--"}},
    {"Fb2MessageDiffersOnlyInLetterCase",
     st_FireBird_2x,
     "CREATE EXCEPTION E 'valor invalido';",
     "CREATE EXCEPTION E 'Valor invalido';",
     {"/* Alter Exception... */", "ALTER EXCEPTION E 'Valor invalido'", "--"}},
    {"Fb2MessageAndDescriptionChanged",
     st_FireBird_2x,
     "CREATE EXCEPTION E 'a';\nCOMMENT ON EXCEPTION E IS 'x';",
     "CREATE EXCEPTION E 'b';\nCOMMENT ON EXCEPTION E IS 'y';",
     {"/* Alter Exception... */", "ALTER EXCEPTION E 'b'",
      "UPDATE RDB$EXCEPTIONS SET RDB$DESCRIPTION = \r\n'y'\r\nWHERE RDB$EXCEPTION_NAME = 'E'", "--"}},
    {"Fb3OnlyTheDescriptionChanged",
     st_FireBird_3x,
     "CREATE EXCEPTION E 'a';",
     "CREATE EXCEPTION E 'a';\nCOMMENT ON EXCEPTION E IS 'y';",
     {"COMMENT ON EXCEPTION E IS\r\n'y'", "--"}},
    {"Fb2EqualException", st_FireBird_2x, "CREATE EXCEPTION E 'a';", "CREATE EXCEPTION E 'a';", {}},

    // ------------------------------------------------------------ order
    {"Fb3ExceptionsDroppedEarlyGeneratorsLate",
     st_FireBird_3x,
     "CREATE GENERATOR G_OLD;\nCREATE EXCEPTION E_OLD 'x';",
     "CREATE GENERATOR G_NEW;\nCREATE EXCEPTION E_NEW 'y';",
     {"/* Drop Exception... */", "DROP EXCEPTION E_OLD", "--", "/* Create generator... */", "CREATE GENERATOR G_NEW",
      "--", "/* Create Exception... */", "CREATE EXCEPTION E_NEW 'y'", "--", "/* Drop generator... */",
      "DROP GENERATOR G_OLD", "--"}},
};

// The fixture holds no state and exists to carry one table row as its parameter. The plain TEST
// further down uses the same suite name without a clash, because the parameterized suite is
// registered with the Compare prefix. That plain test does not derive from this class, so it
// cannot call GetParam.
class GeneratorsAndExceptions : public ::testing::TestWithParam<Case> {};

// One body serves the whole table: GetParam returns the row and ExpectKindCase does the checking.
// A new case therefore needs a new row and no new code, as long as it runs with the helper's usual
// settings; a case that must change the compared set needs its own test.
TEST_P(GeneratorsAndExceptions, Statements) { cmptest::ExpectKindCase(GetParam()); }

// ValuesIn makes one test from each row, listed as Compare/GeneratorsAndExceptions.Statements/
// followed by the name that KindCaseName returns. GoogleTest accepts only letters, digits and
// underscores in such names and aborts on a duplicate, so keep row names unique and free of spaces
// or dashes.
INSTANTIATE_TEST_SUITE_P(Compare, GeneratorsAndExceptions, ::testing::ValuesIn(kCases), cmptest::KindCaseName);

// Covers both ways a description could slip through when descriptions are not compared: as a
// difference on an object that exists on both sides, and as an extra statement after a newly
// created one.
TEST(GeneratorsAndExceptions, WithoutDescriptionsInTheSetNoDescriptionStatement) {
    // Firebird 3 would write descriptions as COMMENT ON statements, as the Fb3 rows of the table
    // show, so that is the form which must be missing here.
    cmptest::Comparison c(st_FireBird_3x);
    // This has to come before Run, since the statements are produced during that call and a later
    // change to the set could not take them back. Generators and exceptions themselves stay in the
    // set.
    c.comparer.CompareObjects.Exclude(dbc::coDescription);
    // G and E are equal on both sides except for the descriptions in the script, so they must give
    // nothing. H is new and described, so it must be created without its text. ASSERT stops the
    // test when the run fails, because the statements read afterwards would then mean nothing.
    ASSERT_TRUE(c.Run("CREATE GENERATOR G;\nCREATE EXCEPTION E 'a';",
                      "CREATE GENERATOR G;\nCOMMENT ON GENERATOR G IS 'g';\nCREATE EXCEPTION E 'a';\n"
                      "COMMENT ON EXCEPTION E IS 'e';\nCREATE GENERATOR H;\nCOMMENT ON GENERATOR H IS 'h';"));
    // Joining both lists turns the comparison into one of two strings, so a mismatch prints the
    // whole text. A leaked description of H would show up as COMMENT ON GENERATOR H between the
    // CREATE and the closing "--", the place it has in Fb3NewGeneratorWithDescription.
    EXPECT_EQ(cmptest::Joined(c.Body()), cmptest::Joined({"/* Create generator... */", "CREATE GENERATOR H", "--"}));
}

}  // namespace
