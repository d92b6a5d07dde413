// Description statements of every kind in the three modes, identifier
// quoting, and the statement AddDescription makes.
#include <gtest/gtest.h>

#include <functional>

#include "model_test_util.h"

using namespace dbc;
using namespace modeltest;

namespace {

// Makes a T bound to o, names it and files it through AddObject, which takes ownership. The
// returned pointer is only borrowed from the structure. The cast back to T is sound because the
// object handed in was a T.
template <class T>
T* Add(TObjs& o, const std::string& name) {
    auto p = std::make_unique<T>(&o);
    p->Name = name;
    return static_cast<T*>(o.AddObject(std::unique_ptr<TDbObj>(p.release())));
}

// One row of the table: a way to make the object and the exact text wanted in each of the three
// modes. An empty string means that no statement is expected in that mode, and kind serves only to
// label failures.
struct DescCase {
    const char* kind;
    // Called once per row on a newly set up structure, so rows can reuse names such as V, P and
    // Order Lines without clashing.
    std::function<TDbObj*(TObjs&)> make;
    std::string sysTables, describe, comment;
};

// The description It's as an SQL literal: wrapped in single quotes with the inner quote doubled.
// It must stay above kDescCases, because the table copies it during static initialisation, which
// follows the order of definition.
const std::string D = "'It''s'";

// The system table form compares names as string values, so Order Lines stands in single quotes
// there, while the other two forms write it as an identifier in double quotes. For columns,
// DESCRIBE gives the column first and then its owner; COMMENT joins owner and column with a dot
// and quotes each part by itself, as in V."c1". A grant gives just a remark, in the first mode
// only, with its quote left undoubled.
const DescCase kDescCases[] = {
    {"domain", [](TObjs& o) { return Add<TDmnData>(o, "D_CODE"); },
     "UPDATE RDB$FIELDS SET RDB$DESCRIPTION = \r\n" + D + "\r\nWHERE RDB$FIELD_NAME = 'D_CODE'",
     "DESCRIBE DOMAIN D_CODE\r\n" + D, "COMMENT ON DOMAIN D_CODE IS\r\n" + D},
    {"table", [](TObjs& o) { return AddTable(o, "Order Lines"); },
     "UPDATE RDB$RELATIONS SET RDB$DESCRIPTION = \r\n" + D + "\r\nWHERE RDB$RELATION_NAME = 'Order Lines'",
     "DESCRIBE TABLE \"Order Lines\"\r\n" + D, "COMMENT ON TABLE \"Order Lines\" IS\r\n" + D},
    {"view", [](TObjs& o) { return AddView(o, "V", "SELECT 1 FROM RDB$DATABASE"); },
     "UPDATE RDB$RELATIONS SET RDB$DESCRIPTION = \r\n" + D + "\r\nWHERE RDB$RELATION_NAME = 'V'",
     "DESCRIBE VIEW V\r\n" + D, "COMMENT ON VIEW V IS\r\n" + D},
    {"procedure", [](TObjs& o) { return AddProcedure(o, "P", "BEGIN END"); },
     "UPDATE RDB$PROCEDURES SET RDB$DESCRIPTION = \r\n" + D + "\r\nWHERE RDB$PROCEDURE_NAME = 'P'",
     "DESCRIBE PROCEDURE P\r\n" + D, "COMMENT ON PROCEDURE P IS\r\n" + D},
    {"trigger", [](TObjs& o) { return Add<TTrgData>(o, "T_BI"); },
     "UPDATE RDB$TRIGGERS SET RDB$DESCRIPTION = \r\n" + D + "\r\nWHERE RDB$TRIGGER_NAME = 'T_BI'",
     "DESCRIBE TRIGGER T_BI\r\n" + D, "COMMENT ON TRIGGER T_BI IS\r\n" + D},
    {"exception", [](TObjs& o) { return Add<TExcData>(o, "E"); },
     "UPDATE RDB$EXCEPTIONS SET RDB$DESCRIPTION = \r\n" + D + "\r\nWHERE RDB$EXCEPTION_NAME = 'E'",
     "DESCRIBE EXCEPTION E\r\n" + D, "COMMENT ON EXCEPTION E IS\r\n" + D},
    {"index", [](TObjs& o) { return Add<TIdxData>(o, "IX"); },
     "UPDATE RDB$INDICES SET RDB$DESCRIPTION = \r\n" + D + "\r\nWHERE RDB$INDEX_NAME = 'IX'",
     "DESCRIBE INDEX IX\r\n" + D, "COMMENT ON INDEX IX IS\r\n" + D},
    {"function", [](TObjs& o) { return Add<TUdfData>(o, "F"); },
     "UPDATE RDB$FUNCTIONS SET RDB$DESCRIPTION = \r\n" + D + "\r\nWHERE RDB$FUNCTION_NAME = 'F'",
     "DESCRIBE FUNCTION F\r\n" + D, "COMMENT ON EXTERNAL FUNCTION F IS\r\n" + D},
    {"generator", [](TObjs& o) { return Add<TGnrData>(o, "G"); },
     "UPDATE RDB$GENERATORS SET RDB$DESCRIPTION = \r\n" + D + "\r\nWHERE RDB$GENERATOR_NAME = 'G'",
     "DESCRIBE GENERATOR G\r\n" + D, "COMMENT ON GENERATOR G IS\r\n" + D},
    {"role", [](TObjs& o) { return Add<TRolData>(o, "R"); },
     "UPDATE RDB$ROLES SET RDB$DESCRIPTION = \r\n" + D + "\r\nWHERE RDB$ROLE_NAME = 'R'", "DESCRIBE ROLE R\r\n" + D,
     "COMMENT ON ROLE R IS\r\n" + D},
    {"table column",
     [](TObjs& o) {
         // Returns the column, not the table, so the expected texts have to name both.
         return AddTable(o, "Order Lines", {{"QTY", dtInteger}})->Fields.Find("QTY");
     },
     "UPDATE RDB$RELATION_FIELDS SET RDB$DESCRIPTION = \r\n" + D +
         "\r\nWHERE RDB$RELATION_NAME = 'Order Lines' AND RDB$FIELD_NAME = 'QTY'",
     "DESCRIBE FIELD QTY TABLE \"Order Lines\"\r\n" + D, "COMMENT ON COLUMN \"Order Lines\".QTY IS\r\n" + D},
    {"view column",
     [](TObjs& o) { return AddColumn(AddView(o, "V", "SELECT 1 FROM RDB$DATABASE")->Columns, &o, "c1", dtInteger); },
     "UPDATE RDB$RELATION_FIELDS SET RDB$DESCRIPTION = \r\n" + D +
         "\r\nWHERE RDB$RELATION_NAME = 'V' AND RDB$FIELD_NAME = 'c1'",
     "DESCRIBE FIELD \"c1\" VIEW V\r\n" + D, "COMMENT ON COLUMN V.\"c1\" IS\r\n" + D},
    {"procedure parameter",
     [](TObjs& o) { return AddColumn(AddProcedure(o, "P", "BEGIN END")->OutputParams, &o, "X", dtInteger); },
     "UPDATE RDB$PROCEDURE_PARAMETERS SET RDB$DESCRIPTION = \r\n" + D +
         "\r\nWHERE RDB$PROCEDURE_NAME = 'P' AND RDB$PARAMETER_NAME = 'X'",
     "DESCRIBE PARAMETER X PROCEDURE P\r\n" + D, "COMMENT ON PARAMETER P.X IS\r\n" + D},
    {"column without owner",
     [](TObjs& o) {
         // Static because make returns a plain pointer and no list takes this column; a local
         // owner would destroy it on return. With no table, view or procedure around it there is
         // nothing to address, so all three texts are empty.
         static std::unique_ptr<TFldData> loose;
         loose = std::make_unique<TFldData>(&o);
         loose->Name = "X";
         return loose.get();
     },
     "", "", ""},
    {"grant", [](TObjs& o) { return Add<TGntData>(o, "G1"); }, "/* It's */", "", ""},
};

TEST(ObjDescription, EveryKindInEveryMode) {
    for (const DescCase& c : kDescCases) {
        SCOPED_TRACE(c.kind);
        TDBStructure s;
        SetupIB(*s.Objs);
        TDbObj* obj = c.make(*s.Objs);
        // A null here ends the whole test, so the rows after it do not run.
        ASSERT_NE(obj, nullptr);
        obj->Description = "It's";
        const std::pair<TUpdateDescriptionType, std::string> modes[] = {
            {udSysTables, c.sysTables}, {udDescribe, c.describe}, {udComment, c.comment}};
        for (auto& [mode, expected] : modes) {
            // The mode is looked up at each call, so one object can be asked for all three forms
            // in turn.
            s.Objs->IBServerOptions.IBCompareOptions.UpdateDescriptionMode = mode;
            EXPECT_EQ(obj->GetDescriptionSQL(), expected) << "mode " << int(mode);
        }
    }
}

// Dialect 1 has no quoted identifiers, so even a name with a blank is written bare. The test then
// takes away the database type, and lastly the owning structure itself.
TEST(ObjDescription, DialectOneAndOtherDialects) {
    TDBStructure s;
    SetupIB(*s.Objs, 1);
    TTblData* t = AddTable(*s.Objs, "Order Lines");
    t->Description = "x";
    s.Objs->IBServerOptions.IBCompareOptions.UpdateDescriptionMode = udComment;
    EXPECT_EQ(t->GetDescriptionSQL(), "COMMENT ON TABLE Order Lines IS\r\n'x'");
    EXPECT_EQ(t->QuoteName("order"), "order");

    // The table still has its description; the change of database type alone makes the statement
    // empty.
    s.Objs->SetDatabaseType(dbAbstract);
    EXPECT_EQ(t->GetDescriptionSQL(), "");
    // An object with no structure must still answer: names come back unquoted, the type is
    // dbAbstract, and the compare word is 8388607, which is 2^23 - 1, the low 23 bits all set.
    TTblData loose(nullptr);
    loose.Name = "a b";
    EXPECT_EQ(loose.QuoteName("a b"), "a b");
    EXPECT_EQ(loose.GetDatabaseType(), dbAbstract);
    EXPECT_EQ(loose.GetCompareObjects().Word(), 8388607u);
}

TEST(ObjDescription, QuotingFollowsDialectAndServerVersion) {
    TDBStructure s;
    SetupIB(*s.Objs);
    TTblData* t = AddTable(*s.Objs, "T");
    // Only a plain upper-case name stays bare. Lower case, a blank or a reserved word brings
    // quotes, and an empty name stays empty instead of turning into a pair of quotes.
    const std::pair<const char*, const char*> names[] = {{"CUSTOMER_ID", "CUSTOMER_ID"},
                                                         {"customer", "\"customer\""},
                                                         {"A B", "\"A B\""},
                                                         {"ORDER", "\"ORDER\""},
                                                         {"", ""}};
    for (auto& [in, out] : names) EXPECT_EQ(t->QuoteName(in), out) << in;
    // Switching the dialect on the live structure affects the next call, with no need to make the
    // table again.
    s.Objs->IBServerOptions.SetSQLDialect(1);
    EXPECT_EQ(t->QuoteName("customer"), "customer");
}

TEST(ObjDescription, AddDescriptionStatement) {
    TDBStructure s;
    SetupIB(*s.Objs);
    RecordingExec exec;
    s.Objs->SQLExec = &exec;
    TViwData* v = AddView(*s.Objs, "V", "SELECT 1 FROM RDB$DATABASE");
    TFldData* vc = AddColumn(v->Columns, s.Objs, "C", dtInteger);
    TPrcData* p = AddProcedure(*s.Objs, "P", "BEGIN END");
    TFldData* pp = AddColumn(p->InputParams, s.Objs, "A", dtInteger);
    TGnrData* g = Add<TGnrData>(*s.Objs, "G");
    // Has a structure but sits in no column list, so its statement is expected with okNone and an
    // empty parent.
    TFldData loose(s.Objs);
    loose.Name = "L";
    struct {
        TDbObj* obj;
        TStatementObjectKind kind;
        const char* parent;
    } cases[] = {
        {v, okView, ""}, {vc, okColumn, "V"}, {pp, okParameter, "P"}, {g, okGenerator, ""}, {&loose, okNone, ""}};
    for (auto& c : cases) {
        // The text ends in the object's own name, for example "about V", so a statement carrying
        // another object's description would show up.
        c.obj->Description = "about " + c.obj->Name;
        TStatement* st = exec.AddDescription(c.obj);
        ASSERT_NE(st, nullptr);
        EXPECT_EQ(st->StatementType, TStatementType::Description);
        EXPECT_EQ(st->ObjectKind, c.kind) << c.obj->Name;
        EXPECT_EQ(st->Action, saDescription);
        EXPECT_EQ(st->ObjectName, c.obj->Name);
        EXPECT_EQ(st->ParentName, c.parent);
        EXPECT_EQ(st->Description, "about " + c.obj->Name);
        // The terminator is kept apart from the text, which is why Text() below equals
        // GetDescriptionSQL() exactly. For the loose column that text is empty, yet a statement is
        // still returned.
        EXPECT_EQ(st->Terminator, ";\r\n");
        EXPECT_EQ(st->Text(), c.obj->GetDescriptionSQL());
    }
    // A null object is accepted and gives no statement.
    EXPECT_EQ(exec.AddDescription(nullptr), nullptr);
}

}  // namespace
