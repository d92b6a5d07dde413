// The package kind: found by its RDB$ object type and by name (as grants on
// a package look it up), and the texts of its header and body.
#include <gtest/gtest.h>

#include "model_test_util.h"

using namespace dbc;
using namespace modeltest;

namespace {

TEST(PackageKind, FoundBySystemCodeAndName) {
    TDBStructure s;
    SetupIB(*s.Objs);
    auto p = std::make_unique<TPkgData>(s.Objs);
    p->Name = "PK_VENDAS";
    TDbObj* raw = s.Objs->AddObject(std::move(p));
    ASSERT_NE(raw, nullptr);
    const TKindInfo* k = KindOfSystemCode(18);  // RDB$ object type of a package
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(k->Type, otPackage);
    EXPECT_EQ(k->Find(*s.Objs, "PK_VENDAS"), raw);
    EXPECT_EQ(s.Objs->Find(otPackage, "PK_VENDAS"), raw);
    EXPECT_EQ(As<TPkgData>(raw), s.Objs->FindPackage("PK_VENDAS"));
    EXPECT_EQ(As<TPrcData>(raw), nullptr);
}

TEST(PackageKind, Texts) {
    TDBStructure s;
    SetupIB(*s.Objs);
    TPkgData p(s.Objs);
    p.Name = "Pk";  // a name that needs quoting in dialect 3
    p.Source = "BEGIN PROCEDURE A; END";
    p.Description = "it's";
    EXPECT_EQ(p.GetCreateSQL(), "CREATE PACKAGE \"Pk\" AS\r\nBEGIN PROCEDURE A; END");
    EXPECT_EQ(p.GetAlterSQL(), "ALTER PACKAGE \"Pk\" AS\r\nBEGIN PROCEDURE A; END");
    EXPECT_EQ(p.GetDropSQL(), "DROP PACKAGE \"Pk\"");
    EXPECT_EQ(p.GetBodyDropSQL(), "DROP PACKAGE BODY \"Pk\"");
    // No body: nothing to create.
    EXPECT_EQ(p.GetBodyCreateSQL(), "");
    EXPECT_EQ(p.GetBodyRecreateSQL(), "");
    p.BodySource = "BEGIN PROCEDURE A AS BEGIN END END";
    EXPECT_EQ(p.GetBodyCreateSQL(), "CREATE PACKAGE BODY \"Pk\" AS\r\nBEGIN PROCEDURE A AS BEGIN END END");
    EXPECT_EQ(p.GetBodyRecreateSQL(), "RECREATE PACKAGE BODY \"Pk\" AS\r\nBEGIN PROCEDURE A AS BEGIN END END");
    s.Objs->IBServerOptions.IBCompareOptions.UpdateDescriptionMode = udComment;
    EXPECT_EQ(p.GetDescriptionSQL(), "COMMENT ON PACKAGE \"Pk\" IS\r\n'it''s'");
}

}  // namespace
